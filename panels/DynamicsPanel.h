#pragma once

#include "engine/Stages.h"
#include "kit/kast/Knob.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/Meters.h"
#include "panels/StagePanel.h"

// What the expander and compressor panels share: threshold and ratio,
// attack and release, a fifth knob over the full width and a reduction box
// at the bottom. Threshold and ratio glow with the stage's reduction.
class DynamicsPanel : public StagePanel
{
public:
    // A knob's parameter id, name and help text.
    struct KnobText
    {
        const char* id;
        const char* name;
        const char* help;
    };

    // What one stage puts on the shared shape: its five knobs in order
    // (threshold, ratio, attack, release, the fifth), its box's caption and
    // the box's help title and text.
    struct Texts
    {
        KnobText threshold, ratio, attack, release, fifth;
        const char* boxCaption;
        const char* boxName;
        const char* boxHelp;
    };

    DynamicsPanel (juce::AudioProcessorValueTreeState& state, k76::StageKey stage, const Texts& texts);
    ~DynamicsPanel() override;

    void layoutContent (juce::Rectangle<int> body) override;
    void update (const Tessara::MeterReadings& readings, float elapsedSeconds) override;

    kast::Knob& getThresholdKnob() noexcept { return thresholdKnob; }
    kast::Knob& getRatioKnob() noexcept { return ratioKnob; }
    kast::Knob& getAttackKnob() noexcept { return attackKnob; }
    kast::Knob& getReleaseKnob() noexcept { return releaseKnob; }
    kast::Knob& getFifthKnob() noexcept { return fifthKnob; }
    kast::Meter& getReductionMeter() noexcept { return grMeter; }
    kast::MeterBox& getReductionBox() noexcept { return grBox; }

private:
    const k76::StageKey stage;
    kast::Knob thresholdKnob;
    kast::Knob ratioKnob;
    kast::Knob attackKnob;
    kast::Knob releaseKnob;
    kast::Knob fifthKnob;
    kast::Meter grMeter;
    kast::MeterBox grBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicsPanel)
};
