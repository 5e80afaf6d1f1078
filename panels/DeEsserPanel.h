/*
 * Declares a panel that holds its controls by value and lends them out by reference, so a
 * reference from a getter is good only while the panel lives. The order of the members matters,
 * because some of them refer to earlier ones.
 */
#pragma once

#include "engine/Stages.h"
#include "kit/kast/Knob.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/Meters.h"
#include "panels/SibilanceView.h"
#include "panels/StagePanel.h"

// The de-esser's panel: the sibilance view, FREQUENCY and THRESHOLD, the
// LISTEN switch and the sibilance gain-reduction meter.
class DeEsserPanel : public StagePanel
{
public:
    static constexpr juce::uint32 accent = k76::stages::accent (k76::StageKey::deEsser);

    DeEsserPanel (Tessara& processor, juce::AudioProcessorValueTreeState& state);
    ~DeEsserPanel() override;

    void layoutContent (juce::Rectangle<int> body) override;
    void update (const Tessara::MeterReadings& readings, float elapsedSeconds) override;

    SibilanceView& getSibilanceView() noexcept { return sibilanceView; }
    kast::Knob& getFrequencyKnob() noexcept { return frequencyKnob; }
    kast::Knob& getThresholdKnob() noexcept { return thresholdKnob; }
    juce::TextButton& getListenButton() noexcept { return listenButton; }
    kast::Meter& getMeter() noexcept { return grMeter; }
    kast::MeterBox& getMeterBox() noexcept { return grBox; }

private:
    SibilanceView sibilanceView;
    kast::Knob frequencyKnob;
    kast::Knob thresholdKnob;
    juce::TextButton listenButton;
    // Must stay below listenButton: members are destroyed in reverse order, and the attachment has
    // to let go of the button while it still exists.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> listenAttachment;
    // Must stay above grBox, which is constructed with this meter's address.
    kast::Meter grMeter;
    kast::MeterBox grBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeEsserPanel)
};
