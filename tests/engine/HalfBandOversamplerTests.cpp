// The hand-written oversampler against JUCE's dsp::Oversampling with the same
// settings: up and down, chunk after chunk, it must give the same bits.
#include "engine/dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// A signal that has loud passages, near-silence around the snap-to-zero
// threshold and runs of exact zeros, so every branch of the filters' state
// handling is reached.
std::vector<float> testSignal (int length, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const int section = (i / 700) % 4;
        const float scale = section == 0 ? 0.9f : section == 1 ? 3.0e-8f
                                              : section == 2   ? 0.0f
                                                               : 0.05f;
        x[(size_t) i] = scale * noise (random) + (section == 3 ? 0.3f * std::sin (0.01f * (float) i) : 0.0f);
    }
    return x;
}

// The shaper between up and down: something nonlinear that reaches the
// down filters with content the up filters did not make.
float shape (float v)
{
    return v > 0.0f ? v / (1.0f + v) : 1.5f * v;
}
} // namespace

TEST (HalfBandOversampler, MatchesJuceOversamplingBitForBit)
{
    const juce::ScopedNoDenormals noDenormals;
    constexpr int maxBlock = 512;
    // Prepared and processed channels: the processor prepares two and runs
    // one in mono.
    for (auto [preparedChannels, channels] : { std::pair { 1, 1 }, { 2, 2 }, { 2, 1 } })
    {
        juce::dsp::Oversampling<float> reference ((size_t) preparedChannels, 2,
                                                  juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        reference.initProcessing (maxBlock);
        k76::HalfBandOversampler ours;
        ours.prepare (preparedChannels, maxBlock);
        EXPECT_EQ (ours.getLatencyInSamples(), reference.getLatencyInSamples());
        EXPECT_GT (ours.sectionsUp (0), ours.sectionsUp (1));

        const int length = 20000;
        const auto left = testSignal (length, 1), right = testSignal (length, 2);
        std::vector<float> theirs[2] = { left, right }, mine[2] = { left, right };
        std::mt19937 random (7);
        std::uniform_int_distribution<int> sizes (1, maxBlock);
        int mismatches = 0;
        for (int start = 0, chunk = 0; start < length; ++chunk)
        {
            const int n = std::min (length - start, chunk % 5 == 0 ? 1 : sizes (random));
            if (chunk == 40)
            {
                reference.reset();
                ours.reset();
            }

            float* t[2] = { theirs[0].data() + start, theirs[1].data() + start };
            juce::dsp::AudioBlock<float> block (t, (size_t) channels, (size_t) n);
            auto up = reference.processSamplesUp (block);
            float* m[2] = { mine[0].data() + start, mine[1].data() + start };
            ours.processUp (m, channels, n);
            for (int ch = 0; ch < channels; ++ch)
            {
                float* a = up.getChannelPointer ((size_t) ch);
                float* b = ours.upsampled (ch);
                for (int k = 0; k < 4 * n; ++k)
                {
                    mismatches += sameBits (a[k], b[k]) ? 0 : 1;
                    a[k] = shape (a[k]);
                    b[k] = shape (b[k]);
                }
            }
            reference.processSamplesDown (block);
            ours.processDown (m, channels, n);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    mismatches += sameBits (t[ch][i], m[ch][i]) ? 0 : 1;
            start += n;
        }
        EXPECT_EQ (mismatches, 0) << preparedChannels << " channel(s) prepared, " << channels << " run";
        for (int ch = 0; ch < channels; ++ch)
            EXPECT_NE (theirs[ch], (ch == 0 ? left : right)); // the filters did run
    }
}
