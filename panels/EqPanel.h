#pragma once

#include "engine/Stages.h"
#include "kit/kast/Knob.h"
#include "kit/kast/LookAndFeel.h"
#include "panels/EqCurve.h"
#include "panels/StagePanel.h"

#include <array>
#include <memory>

// The 3-band EQ's panel: the curve with its dots and the HPF switch over its
// corner, and a 3 x 3 grid of knobs (FREQ, BW, GAIN rows under LOW, MID and
// HIGH columns).
class EqPanel : public StagePanel
{
public:
    static constexpr juce::uint32 accent = k76::stages::accent (k76::StageKey::eq);

    explicit EqPanel (Tessara& processor);
    ~EqPanel() override;

    void paintContent (juce::Graphics&) override;
    void layoutContent (juce::Rectangle<int> body) override;
    void update (const Tessara::MeterReadings& readings, float elapsedSeconds) override;

    EqCurve& getCurve() noexcept { return curve; }
    juce::TextButton& getHighPassButton() noexcept { return hpfButton; }
    // band 0 low, 1 mid, 2 high
    kast::Knob& getFrequencyKnob (int band) noexcept { return *frequencyKnobs[(size_t) band]; }
    kast::Knob& getBandwidthKnob (int band) noexcept { return *bandwidthKnobs[(size_t) band]; }
    kast::Knob& getGainKnob (int band) noexcept { return *gainKnobs[(size_t) band]; }
    juce::Rectangle<int> getColumnCaptionArea (int column) const noexcept { return columnCaptionAreas[(size_t) column]; }
    juce::Rectangle<int> getRowCaptionArea (int row) const noexcept { return rowCaptionAreas[(size_t) row]; }

private:
    EqCurve curve;
    juce::AudioProcessorValueTreeState& state;
    juce::TextButton hpfButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> hpfAttachment;
    std::array<std::unique_ptr<kast::Knob>, 3> frequencyKnobs, bandwidthKnobs, gainKnobs;
    std::array<juce::Rectangle<int>, 3> columnCaptionAreas, rowCaptionAreas;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqPanel)
};
