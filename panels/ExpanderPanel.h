/*
 * Declares a panel that owns its knobs, meter and meter box by value, so they live exactly as long
 * as the panel does. The getters hand out references into it, which must not be kept after the
 * panel is gone.
 */
#pragma once

#include "engine/Stages.h"
#include "kit/kast/Knob.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/Meters.h"
#include "panels/StagePanel.h"

// The expander stage: threshold and ratio, attack and release, range, and
// a range reduction meter. Threshold and ratio glow with the stage's reduction.
class ExpanderPanel : public StagePanel
{
public:
    static constexpr juce::uint32 accentColour = k76::stages::accent (k76::StageKey::expander);

    explicit ExpanderPanel (juce::AudioProcessorValueTreeState& state);
    ~ExpanderPanel() override;

    void layoutContent (juce::Rectangle<int> body) override;
    void update (const Tessara::MeterReadings& readings, float elapsedSeconds) override;

    kast::Knob& getThresholdKnob() noexcept { return thresholdKnob; }
    kast::Knob& getRatioKnob() noexcept { return ratioKnob; }
    kast::Knob& getAttackKnob() noexcept { return attackKnob; }
    kast::Knob& getReleaseKnob() noexcept { return releaseKnob; }
    // Named for its place in the dynamics layout; here it is the knob bound to the expander's
    // range.
    kast::Knob& getFifthKnob() noexcept { return fifthKnob; }
    kast::Meter& getReductionMeter() noexcept { return grMeter; }
    kast::MeterBox& getReductionBox() noexcept { return grBox; }

private:
    kast::Knob thresholdKnob;
    kast::Knob ratioKnob;
    kast::Knob attackKnob;
    kast::Knob releaseKnob;
    kast::Knob fifthKnob;
    // Must stay declared before grBox, which is constructed with this meter's address. Members are
    // destroyed in reverse order, so the box also goes first.
    kast::Meter grMeter;
    kast::MeterBox grBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpanderPanel)
};
