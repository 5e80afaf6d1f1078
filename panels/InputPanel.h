#pragma once

#include "engine/Stages.h"
#include "kit/kast/Knob.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/Meters.h"
#include "kit/kast/Switches.h"
#include "panels/StagePanel.h"

// The INPUT stage, always first: trim, Clarify, the colour character with its
// drive, and a LEVELS box (IN, CLARIFY, OUT) with a PEAK light that warns
// before the input stage clips.
class InputPanel : public StagePanel
{
public:
    static constexpr juce::uint32 accentColour = k76::stages::accent (k76::StageKey::input);

    explicit InputPanel (juce::AudioProcessorValueTreeState& state);
    ~InputPanel() override;

    void layoutContent (juce::Rectangle<int> body) override;
    void update (const Tessara::MeterReadings& readings, float elapsedSeconds) override;

    kast::Knob& getTrimKnob() noexcept { return trimKnob; }
    kast::ChoiceButtons& getColourButtons() noexcept { return colourButtons; }
    kast::Knob& getDriveKnob() noexcept { return driveKnob; }
    kast::Knob& getClarifyKnob() noexcept { return clarifyKnob; }
    kast::Meter& getInMeter() noexcept { return inMeter; }
    kast::Meter& getClarifyMeter() noexcept { return clarifyMeter; }
    kast::Meter& getOutMeter() noexcept { return outMeter; }
    kast::MeterBox& getLevelsBox() noexcept { return levelsBox; }

private:
    kast::Knob trimKnob;
    kast::ChoiceButtons colourButtons;
    kast::Knob driveKnob;
    kast::Knob clarifyKnob;
    kast::Meter inMeter;
    kast::Meter clarifyMeter;
    kast::Meter outMeter;
    kast::MeterBox levelsBox;
    juce::AudioProcessorValueTreeState& state;
    float amberHold = 0.0f;
    float redHold = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputPanel)
};
