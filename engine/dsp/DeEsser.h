#pragma once

#include "engine/dsp/Primitives.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Sibilance reduction: each channel is split by a state-variable low-pass
// into a low part and a high part (input minus low-pass); the high part's
// power, linked across the channels, turns down only the high part when it
// exceeds the threshold. The high part before reduction is the listen signal.
namespace k76
{
class DeEsser
{
public:
    DeEsser();

    void prepare (double sampleRate);
    void reset() noexcept;

    // Once per chunk, in real units: threshold dB, split frequency Hz.
    // The first frequency after prepare is taken at once; later changes glide over 50 ms.
    void setParameters (float thresholdDb, float frequencyHz) noexcept;

    // Turns down the high part of the pair and returns the reduction in dB.
    float processSample (float& left, float& right) noexcept;

    // One channel, exactly as two equal channels would come out (the listen
    // signal is then the same on both sides).
    float processSampleMono (float& x) noexcept;

    float getReduction() const noexcept { return reduction; }

    // The high parts of the last sample before reduction: the listen signal.
    float getListenLeft() const noexcept { return highLeft; }
    float getListenRight() const noexcept { return highRight; }

    // The split frequency now in use (it glides toward the set one).
    float getFrequency() const noexcept { return frequency.getCurrentValue(); }

    // Running state, for inspection: both sections' integrators and both powers.
    std::array<float, 6> runningState() const noexcept
    {
        return { sections[0].ic1eq, sections[0].ic2eq, sections[1].ic1eq, sections[1].ic2eq, powers[0], powers[1] };
    }

    // The split filter's quality, and its damping, the inverse.
    static constexpr double splitQuality = 0.72;
    static constexpr float damping = (float) (1.0 / splitQuality);

    // The response in dB at a frequency of the split with the high part
    // turned down by a reduction in dB, around the split frequency.
    static float responseDb (float frequency, float splitFrequency, float reductionDb) noexcept;

private:
    template <int numChannels>
    float processFrame (float* x) noexcept;
    void setFrequency (float hz) noexcept;

    double sampleRate = 44100.0;
    std::array<SvfSection, 2> sections {};
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> frequency;
    bool frequencySet = false;

    float threshold = -30.0f;
    float powerCoefficient = 0.0f;
    std::array<float, 2> powers {};

    float reduction = 0.0f;
    float highLeft = 0.0f, highRight = 0.0f;
};
} // namespace k76
