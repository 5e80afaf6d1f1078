#pragma once

#include "engine/Stages.h"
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
    // The panel of a stage of the table: its switch, name and accent.
    StagePanel (juce::AudioProcessorValueTreeState& state, k76::StageKey stage);

    virtual void update (const Tessara::MeterReadings& readings, float elapsedSeconds);

    // The stage the panel shows; -1 for a panel made without one.
    int getStageKey() const noexcept { return stageKey; }

private:
    int stageKey = -1;
};
