#pragma once

#include "engine/Stages.h"
#include "kit/kast/Knob.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/Meters.h"
#include "kit/kast/Switches.h"
#include "panels/StagePanel.h"

#include <atomic>

// The limiter stage: threshold, ratio and release, the SOFT and HARD knee,
// three lights that say where the voice sits against the threshold (BELOW,
// in the soft zone, ABOVE) and a gain-reduction meter. The soft zone starts
// where the engine's limiter circuit starts to act.
class LimiterPanel : public StagePanel
{
public:
    static constexpr juce::uint32 accentColour = k76::stages::accent (k76::StageKey::limiter);

    explicit LimiterPanel (juce::AudioProcessorValueTreeState& state);
    ~LimiterPanel() override;

    void layoutContent (juce::Rectangle<int> body) override;
    void update (const Tessara::MeterReadings& readings, float elapsedSeconds) override;

    // Where the soft knee starts, in dB relative to the threshold (about -7.55).
    static float softKneeOnsetDb();
    // The light to show: -1 none (stage off), 0 BELOW, 1 SOFT, 2 ABOVE.
    static int lightIndex (bool stageOn, bool softKnee, float levelAboveThresholdDb);

    kast::Knob& getThresholdKnob() noexcept { return thresholdKnob; }
    kast::Knob& getRatioKnob() noexcept { return ratioKnob; }
    kast::Knob& getReleaseKnob() noexcept { return releaseKnob; }
    kast::ChoiceButtons& getKneeButtons() noexcept { return kneeButtons; }
    kast::StatusLights& getThresholdLights() noexcept { return thresholdLights; }
    kast::Meter& getReductionMeter() noexcept { return grMeter; }
    kast::MeterBox& getReductionBox() noexcept { return grBox; }

private:
    kast::Knob thresholdKnob;
    kast::Knob ratioKnob;
    kast::Knob releaseKnob;
    kast::ChoiceButtons kneeButtons;
    kast::StatusLights thresholdLights;
    std::atomic<float>* knee = nullptr;
    kast::Meter grMeter;
    kast::MeterBox grBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterPanel)
};
