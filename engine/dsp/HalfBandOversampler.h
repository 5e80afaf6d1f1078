#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace k76
{
// Four times oversampling by two polyphase IIR half-band stages, up and down,
// for one or two channels: the filters of JUCE's dsp::Oversampling at maximum
// quality without the fractional delay, with the same coefficients and the
// same operations in the same order per sample, so it gives the same floats.
//
// Both stages run in one pass per sample, with the two channels and the two
// polyphase paths of a stage side by side in one four-lane vector; the small
// states are snapped to zero at the end of each call, as JUCE does.
class HalfBandOversampler
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int factor = 4;

    // Designs the filters and sizes the buffers (allocates); numChannels 1 or 2.
    void prepare (int numChannels, int maxBlockSize);

    // Clears the filter states.
    void reset() noexcept;

    // Upsamples numSamples (at most the prepared block) of each channel into
    // the channel's buffer of 4 * numSamples samples (see upsampled). With one
    // channel, the second lane's state follows the first channel.
    void processUp (const float* const* channels, int numChannels, int numSamples) noexcept;

    // Downsamples the buffers (as left by processUp, changed in place) into
    // numSamples samples per channel.
    void processDown (float* const* channels, int numChannels, int numSamples) noexcept;

    float* upsampled (int channel) noexcept { return buffers[(std::size_t) channel].data(); }

    // The latency at the base rate, in samples (not rounded).
    float getLatencyInSamples() const noexcept { return latency; }

    // The number of first-order allpass sections per direction and stage.
    int sectionsUp (int stage) const noexcept { return stages[(std::size_t) stage].up.sections; }
    int sectionsDown (int stage) const noexcept { return stages[(std::size_t) stage].down.sections; }

private:
    static constexpr int maxSections = 16;

    using Lanes = float __attribute__ ((vector_size (16)));

    // One direction of one 2x stage. The lanes hold { left direct, right
    // direct, left delayed, right delayed }; a direct path with one section
    // more than the delayed path runs that section on the first two lanes.
    struct Cascade
    {
        std::array<Lanes, maxSections> alpha {};
        std::array<Lanes, maxSections> state {};
        int paired = 0; // sections where both paths have one
        bool extraDirect = false;
        int sections = 0;

        void design (float transitionWidth, float stopbandDb);
        Lanes run (Lanes v) noexcept;
        void snapToZero() noexcept;
    };

    struct Stage
    {
        Cascade up, down;
        Lanes downDelay {}; // the delayed path's previous output, per channel
    };

    std::array<Stage, 2> stages;
    std::array<std::vector<float>, maxChannels> buffers;
    int preparedChannels = 0;
    int maxBlock = 0;
    float latency = 0.0f;
};
} // namespace k76
