#pragma once

#include "engine/dsp/HalfBandOversampler.h"
#include "engine/dsp/Primitives.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

namespace k76
{
// The INPUT stage's colour and drive: Clean, Tube or Solid State.
//
// Tube and Solid State are waveshapers run at four times the sample rate;
// Clean passes the signal through a delay of the oversampler's latency
// rounded to whole samples, so that changing character never moves the
// signal in time. Character changes crossfade over 30 ms, drive glides over
// 50 ms. Every path ends in the same soft clipper, held just under -0.2 dBFS.
class ColourSaturator
{
public:
    static constexpr int maxLatency = 16;
    static constexpr int maxChannels = 2;

    ColourSaturator();
    ~ColourSaturator();

    // Builds the oversampler for the largest block and channel count (the only
    // place that allocates), sizes the buffers, sets the ramp lengths and the
    // DC blocker, and leaves every ramp at its target.
    void prepare (double sampleRate, int maxBlockSize, int numChannels = maxChannels);

    // Clears the oversampler and the DC blockers; the latency delay keeps its
    // contents so the clean signal stays continuous.
    void reset() noexcept;

    // Per chunk: colour is the raw choice value (0 Clean, 1 Tube, 2 Solid
    // State, rounded; anything else gives the clean share alone), drive 0..100.
    void update (float colour, float drive) noexcept;

    // As update, but jumps to the values at once (after preparation).
    void snapToParameters (float colour, float drive) noexcept;

    // Processes one block in place; numChannels 1 or 2.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    // The oversampler's latency at the base rate, rounded and clamped to 0..16.
    int getLatencySamples() const noexcept { return latency; }

    double getSampleRate() const noexcept { return sampleRate; }

    static const SoftClipper& clipper() noexcept;

    // The shapers run on four lanes on every x86-64 processor and on eight
    // where AVX2 is there (the widest available is chosen at construction);
    // both give the same bits. For tests: pick one.
    enum class ShaperPath
    {
        baseline,
        avx2
    };
    static bool isAvailable (ShaperPath path) noexcept;
    void setShaperPath (ShaperPath path) noexcept;

private:
    void processChunk (float* const* channels, int numChannels, int numSamples) noexcept;
    void clearRunningState() noexcept;
    float delaySample (int channel, float x) noexcept;

    double sampleRate = 44100.0;
    int maxBlock = 0;
    int preparedChannels = 0;
    int latency = 0;

    HalfBandOversampler oversampler;
    bool prepared = false;
    juce::AudioBuffer<float> delayed;
    std::vector<float> tubeWeights, solidWeights, driveGains;

    juce::LinearSmoothedValue<float> tubeRamp, solidRamp, driveRamp;

    float dcCoefficient = 0.999f;
    std::array<float, maxChannels> dcPrevIn {}, dcPrevOut {};

    std::array<std::array<float, maxLatency>, maxChannels> delayRing {};
    std::array<int, maxChannels> delayIndex {};

    bool oversampledActive = false;
    ShaperPath shaperPath = ShaperPath::baseline;
};
} // namespace k76
