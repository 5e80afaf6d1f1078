#pragma once

#include "engine/dsp/Primitives.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

// OUTPUT before the loudness section: the phase align all-pass around
// 724 Hz and the output level. The level is not applied here: its share of
// the output gain goes to the loudness section, which applies it in the same
// multiply as its own gain.
namespace k76
{
class OutputStage
{
public:
    void prepare (double sampleRate, int maxBlock);
    // The host's reset: the all-pass states.
    void reset() noexcept;

    // Once per chunk, from the parameter values in real units.
    void setParameters (bool on, bool alignOn, float levelDb) noexcept
    {
        outputOnRamp.setTargetValue (on ? 1.0f : 0.0f);
        phaseAlignRamp.setTargetValue (alignOn ? 1.0f : 0.0f);
        outputGain.setTargetValue (std::pow (10.0f, levelDb / 20.0f));
    }
    // The ramps and the level at their targets (after preparation).
    void snapToTargets() noexcept;

    // Phase align in place over a chunk, and the level's share of the output
    // gain per frame (the level, or 1 while OUTPUT is off).
    void process (float* left, float* right, int numSamples) noexcept;
    const float* levelShare() const noexcept { return share.data(); }

private:
    // An all-pass per channel; the flag is set while both states are known to be zero.
    struct PhaseAlign
    {
        SvfSection filters[2];
        bool statesZero = true;
    } phaseAlign;

    juce::SmoothedValue<float> outputOnRamp, phaseAlignRamp;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> outputGain { 1.0f };

    std::vector<float> share;
};
} // namespace k76
