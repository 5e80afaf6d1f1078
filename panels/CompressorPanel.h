#pragma once

#include "engine/Stages.h"
#include "panels/DynamicsPanel.h"

// The compressor stage: threshold and ratio, attack and release, makeup, and
// a gain reduction meter. Threshold and ratio glow with the stage's reduction.
class CompressorPanel : public DynamicsPanel
{
public:
    static constexpr juce::uint32 accentColour = k76::stages::accent (k76::StageKey::compressor);

    explicit CompressorPanel (juce::AudioProcessorValueTreeState& state);
    ~CompressorPanel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorPanel)
};
