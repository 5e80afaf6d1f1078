#include "panels/StagePanel.h"

StagePanel::StagePanel (juce::AudioProcessorValueTreeState& state, const juce::String& onParameterId,
                        const juce::String& panelTitle, juce::uint32 accentColour)
    : ModulePanel (state, onParameterId, panelTitle, accentColour)
{
}

void StagePanel::update (const Tessara::MeterReadings&, float) {}
