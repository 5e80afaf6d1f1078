#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace k76
{
// A lock-free ring of mono samples handed from the audio thread (the only
// writer) to a display (the only reader). A push writes what fits and drops
// the rest, so a reader that falls behind never blocks the audio thread.
class AudioTapFifo
{
public:
    static constexpr int ringSize = 32768;

    AudioTapFifo() : fifo (ringSize), ring ((size_t) ringSize, 0.0f) {}

    // Writes the average of the first numChannels channels, one sample per position.
    // Returns how many positions were written.
    int pushMixdown (const float* const* channels, int numChannels, int numSamples) noexcept
    {
        if (numChannels <= 0 || numSamples <= 0)
            return 0;

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToWrite (numSamples, start1, size1, start2, size2);
        const float scale = 1.0f / (float) numChannels;

        const auto mix = [&] (int destStart, int count, int sourceStart) {
            for (int i = 0; i < count; ++i)
            {
                float sum = 0.0f;
                for (int ch = 0; ch < numChannels; ++ch)
                    sum += channels[ch][sourceStart + i] * scale;
                ring[(size_t) (destStart + i)] = sum;
            }
        };
        mix (start1, size1, 0);
        mix (start2, size2, size1);
        fifo.finishedWrite (size1 + size2);
        return size1 + size2;
    }

    int pushMixdown (const juce::AudioBuffer<float>& buffer) noexcept
    {
        return pushMixdown (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples());
    }

    // Returns how many samples were written.
    int pushSamples (const float* samples, int count) noexcept
    {
        if (count <= 0)
            return 0;

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToWrite (count, start1, size1, start2, size2);
        std::copy (samples, samples + size1, ring.begin() + start1);
        std::copy (samples + size1, samples + size1 + size2, ring.begin() + start2);
        fifo.finishedWrite (size1 + size2);
        return size1 + size2;
    }

    // Reader side.
    int getNumReady() const noexcept { return fifo.getNumReady(); }

    // Copies at most maxCount of the waiting samples, oldest first; returns how many.
    int read (float* destination, int maxCount) noexcept
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (std::max (0, maxCount), start1, size1, start2, size2);
        if (destination != nullptr)
        {
            std::copy (ring.begin() + start1, ring.begin() + start1 + size1, destination);
            std::copy (ring.begin() + start2, ring.begin() + start2 + size2, destination + size1);
        }
        fifo.finishedRead (size1 + size2);
        return size1 + size2;
    }

    // Drops everything waiting, through the normal read path.
    void drain() noexcept { read (nullptr, fifo.getNumReady()); }

private:
    juce::AbstractFifo fifo;
    std::vector<float> ring;

    JUCE_DECLARE_NON_COPYABLE (AudioTapFifo)
};
} // namespace k76
