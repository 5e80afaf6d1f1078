#pragma once

#include "engine/dsp/Primitives.h"
#include "engine/dsp/TruePeak.h"

#include <array>

// The true-peak ceiling limiter at the very end of the chain. It measures
// each channel's inter-sample peaks, looks 32 samples ahead, pulls the gain
// down fast, holds it 5 ms and releases with 60 ms; a tanh soft clip shapes
// the last 0.2 dB under the threshold.
namespace k76
{
class OutputLimiter
{
public:
    static constexpr int lookAhead = 32;
    static constexpr int overshootSpan = 8;

    OutputLimiter();

    // Release coefficient and hold length for the rate, then reset.
    void prepare (double sampleRate) noexcept;

    // The chosen ceiling in dBTP (-1 or -3): the threshold sits 0.1 dB under
    // it, the soft clip's knee 0.2 dB under the threshold.
    void setCeiling (float ceilingDbtp) noexcept;

    // One stereo frame in place; amount 0..1 crossfades from the delayed
    // input to the limited signal. Always delays by 32 samples.
    void processSample (float& left, float& right, float amount) noexcept;

    // A run of frames in place, amount[i] for frame i: the same as
    // processSample frame by frame.
    void process (float* left, float* right, const float* amount, int numSamples) noexcept;

    // One channel: exactly what process gives for two equal channels (only
    // the first channel's history runs).
    void processMono (float* samples, const float* amount, int numSamples) noexcept;

    void reset() noexcept;

    // Clears the gain reduction, the hold count and the overshoot window but
    // keeps the look-ahead delay (the loudness meters starting again).
    void clearReduction() noexcept;

    float thresholdDb() const noexcept { return threshold; }
    float reductionDb() const noexcept { return reduction; }
    const SoftClipper& clipper() const noexcept { return clip; }

private:
    float threshold = -1.1f;
    float thresholdLinear = 0.0f;
    SoftClipper clip;

    // Up to TruePeakHistory::capacity frames at a time; the interpolators'
    // histories are also the look-ahead delay.
    template <int numChannels>
    void processPiece (float* left, float* right, const float* amount, int numSamples) noexcept;

    TruePeakHistory leftPeaks, rightPeaks;
    int position = 0;
    std::array<float, overshootSpan> overshoots {};

    float reduction = 0.0f;
    float releaseCoefficient = 0.0f;
    int holdLength = 0;
    int holdCounter = 0;
};
} // namespace k76
