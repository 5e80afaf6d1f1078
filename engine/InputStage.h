#pragma once

#include "engine/ParameterSource.h"
#include "engine/dsp/Clarify.h"
#include "engine/dsp/ColourSaturator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// The chain's first stage, INPUT: trim, Clarify, then colour and drive,
// crossfaded with its dry side by its on ramp. Its dry side always runs
// through the colour path's whole-sample latency, so switching INPUT on or
// off never moves the signal in time.
namespace k76
{
class InputStage
{
public:
    static constexpr int maxLatency = ColourSaturator::maxLatency;

    // The latency at the default rate is known before the first preparation.
    explicit InputStage (const ParameterSource& parameters);

    void prepare (double sampleRate, int maxBlock);
    // The host's reset: colour (with its oversampler) and Clarify.
    void reset() noexcept;

    // Once per chunk: the on switch and the trim in dB. Clarify and the
    // colour read their parameters only in chunks where INPUT runs.
    void setParameters (bool on, float trimDb) noexcept
    {
        inputOnRamp.setTargetValue (on ? 1.0f : 0.0f);
        trimGain.setTargetValue (std::pow (10.0f, trimDb / 20.0f));
    }
    // The on ramp, the trim and the colour at their targets (after preparation).
    void snapToTargets() noexcept;
    // Runs again from cleared state the next time it is on.
    void deactivate() noexcept { inputActive = false; }

    // The whole-sample latency of the colour path.
    int latency() const noexcept { return latencySamples; }

    // What Clarify did in a chunk, for the meters.
    struct ClarifyReading
    {
        bool ran = false;
        float bands[4] {};
        float reduction = 0.0f;
    };

    // One chunk in place; the reading stays untouched while Clarify is idle
    // or INPUT is off.
    void process (juce::AudioBuffer<float>& chunk, int numChannels, int numSamples, ClarifyReading& reading) noexcept;

private:
    const ParameterSource& parameters;

    ColourSaturator colour;
    ClarifyProcessor clarify;

    juce::SmoothedValue<float> inputOnRamp;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> trimGain { 1.0f };

    bool inputActive = false;
    juce::AudioBuffer<float> inputDry;

    struct Delay
    {
        float frames[maxLatency][2] {};
        int position = 0;
    } delay;
    int latencySamples = 0;
};
} // namespace k76
