#pragma once

#include "engine/Tessara.h"
#include "panels/ModulePanel.h"

// A stage's panel: the frame with its LED bound to the stage's on/off
// parameter ("inputOn", "deEsserOn", ...), and the per-tick meter update
// that the owner's 33 ms timer drives with one snapshot of the processor's
// meters and the elapsed time in seconds.
class StagePanel : public ModulePanel
{
public:
    StagePanel (juce::AudioProcessorValueTreeState& state, const juce::String& onParameterId, const juce::String& title,
                juce::uint32 accent);

    virtual void update (const Tessara::MeterReadings& readings, float elapsedSeconds);
};
