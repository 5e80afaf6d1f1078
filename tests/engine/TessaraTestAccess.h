#pragma once

#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "engine/Tessara.h"

// Reaches the processor's audio-thread side from the tests: what the audio
// path would publish, and the values it keeps for itself.
struct TessaraTestAccess
{
    using ChunkMeters = Tessara::ChunkMeters;

    static void publish (Tessara& p, const ChunkMeters& chunk, bool feedOn) { p.publishChunkMeters (chunk, feedOn); }
    static void setIntegrated (Tessara& p, float lufs) { p.loudness.integratedLufsOut.store (lufs); }
    static void setRecording (Tessara& p, bool recording) { p.loudness.recording = recording; }
    static float gainTarget (const Tessara& p) { return p.loudness.loudnessGainTarget; }
    static float ceilingThresholdDb (const Tessara& p) { return p.loudness.ceilingThresholdDb; }
    static float ceilingThresholdLinear (const Tessara& p) { return p.loudness.ceilingThresholdLinear; }
    static float ceilingReleaseThresholdLinear (const Tessara& p) { return p.loudness.ceilingReleaseThresholdLinear; }
    static float ceilingEnableTarget (const Tessara& p) { return p.loudness.ceilingEnableRamp.getTargetValue(); }
    static bool resetRequested (const Tessara& p) { return p.loudness.measureResetRequest.load(); }
    static bool acxResetRequested (const Tessara& p) { return p.loudness.acxResetRequest.load(); }
    static bool loadingState (const Tessara& p) { return p.loadingState.load(); }
    static bool stageActive (const Tessara& p, int stage) { return p.stageActive[stage]; }
    static int dryRingLength (const Tessara& p) { return p.dryRing.length; }
    static float orderFade (const Tessara& p) { return p.orderFade; }
    static std::array<float, 6> deEsserState (const Tessara& p) { return p.deEsser.runningState(); }
};

namespace k76test
{
// Counts the processor's notices to its host.
struct HostNotices : juce::AudioProcessorListener
{
    int nonParameterState = 0, latency = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        nonParameterState += details.nonParameterStateChanged ? 1 : 0;
        latency += details.latencyChanged ? 1 : 0;
    }
};

// Sets a parameter the way a host does, by its value in real units.
inline void setParameter (Tessara& p, const char* id, float value)
{
    auto* param = p.getParameterState().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Every stage and every INPUT and OUTPUT option on, with a mid-band boost:
// the heaviest settings the audio path has.
inline void allStagesOn (Tessara& p)
{
    for (auto id : k76::ids::stageSwitches)
        setParameter (p, id, 1.0f);
    setParameter (p, "inputColour", 1.0f);
    setParameter (p, "inputClarify", 50.0f);
    setParameter (p, "eqHighPass", 1.0f);
    setParameter (p, "outputPhaseAlign", 1.0f);
    setParameter (p, "eqMidGain", 4.0f);
}

// Runs a stereo signal through the processor in blocks of the given size.
inline void processInBlocks (Tessara& p, juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, n);
        p.processBlock (block, midi);
    }
}

inline std::vector<float> channel (const juce::AudioBuffer<float>& b, int ch)
{
    return { b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples() };
}
} // namespace k76test
