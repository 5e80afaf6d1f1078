/*
 * Fills the panel frame from explicit values or from one row of the stage table.
 */
#include "panels/StagePanel.h"

StagePanel::StagePanel (juce::AudioProcessorValueTreeState& state, const juce::String& onParameterId,
                        const juce::String& panelTitle, juce::uint32 accentColour)
    : ModulePanel (state, onParameterId, panelTitle, accentColour)
{
}

StagePanel::StagePanel (juce::AudioProcessorValueTreeState& state, k76::StageKey stage)
    : ModulePanel (state, k76::stages::of (stage).switchId, k76::stages::of (stage).name, k76::stages::of (stage).accent),
      stageKey ((int) stage)
{
}

// Empty, so a panel with nothing to refresh per tick need not override it.
void StagePanel::update (const Tessara::MeterReadings&, float) {}
