#pragma once

#include "engine/Stages.h"
#include "panels/DynamicsPanel.h"

// The expander stage: threshold and ratio, attack and release, range, and
// a range reduction meter. Threshold and ratio glow with the stage's reduction.
class ExpanderPanel : public DynamicsPanel
{
public:
    static constexpr juce::uint32 accentColour = k76::stages::accent (k76::StageKey::expander);

    explicit ExpanderPanel (juce::AudioProcessorValueTreeState& state);
    ~ExpanderPanel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpanderPanel)
};
