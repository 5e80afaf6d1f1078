// The true-peak kernels against the plain per-phase dot product they replace:
// every vector width must give the same bits.
#include "engine/dsp/TruePeak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// The filter at one sample also reads this many samples before it, so a run needs that much
// history in front.
constexpr int past = k76::TruePeakTable::numTaps - 1;

// Reads x[0] back to x[-past], so x must point at least that far into its buffer.
float scalarPeak (const float* x)
{
    const auto& table = k76::TruePeakTable::get();
    float largest = 0.0f;
    for (int p = 0; p < k76::TruePeakTable::numPhases; ++p)
    {
        float y = 0.0f;
        // Float addition rounds at each step, so the order of the taps is part of the expected
        // result; summing them differently could change the last bits.
        for (int k = 0; k < k76::TruePeakTable::numTaps; ++k)
            y += table.h[p][k] * x[-k];
        largest = std::max (largest, std::abs (y));
    }
    return largest;
}

TEST (TruePeakKernel, EveryKernelMatchesThePlainSumBitForBit)
{
    struct Signal
    {
        const char* name;
        float scale;
    };
    const Signal signals[] = { { "speech level", 0.3f }, { "full scale", 1.0f }, { "tiny", 1.0e-30f }, { "overflowing", 3.0e38f } };

    for (const auto& s : signals)
    {
        std::mt19937 random (5);
        std::uniform_real_distribution<float> dist (-s.scale, s.scale);
        // 203 is 25 x 8 + 3, so a kernel working on four or eight samples at a time also has a
        // remainder to handle.
        constexpr int count = 203;
        std::vector<float> x ((size_t) (past + count + 8));
        for (auto& v : x)
            v = dist (random);
        const float* run = x.data() + past;

        for (auto kernel : { k76::PeakKernel::baseline, k76::PeakKernel::avx })
        {
            // A kernel this machine can't run is skipped without a failure.
            if (! k76::isAvailable (kernel))
                continue;
            std::vector<float> out ((size_t) count + 8);
            k76::interpolatedPeaks (run, count, out.data(), kernel);
            for (int i = 0; i < count; ++i)
            {
                const float expected = scalarPeak (run + i);
                // Comparing bytes tells 0.0 from -0.0, which == would call equal.
                ASSERT_EQ (0, std::memcmp (&expected, &out[(size_t) i], sizeof (float)))
                    << s.name << ", kernel " << (int) kernel << ", sample " << i << ": " << expected << " vs " << out[(size_t) i];
            }
        }
    }
}
} // namespace
