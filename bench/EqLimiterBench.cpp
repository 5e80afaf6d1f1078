/*
 * Times an equaliser and a limiter on a repeated 10 ms block of tone and noise. Each case sets its
 * unit up and builds the block before the loop, then passes copies of the samples through
 * processSample, so the input stays the same while the unit's state runs on. One iteration is one
 * block, and countFrames turns that into time per frame.
 */
#include "engine/Tapers.h"
#include "engine/dsp/EqBands.h"
#include "engine/dsp/Limiter.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Nanoseconds per stereo frame at 48 kHz, read from the "per_frame" counter.
namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 480; // one 10 ms chunk

// The tone peaks at 0.6 * 0.4 = 0.24 and the noise at 0.2 * 0.5 = 0.1, so samples stay within
// about 0.34. A block of 480 frames holds 1.8 cycles of the tone, so the waveform jumps where the
// block repeats.
std::vector<float> voiceLikeSignal (int length)
{
    std::vector<float> x ((size_t) length);
    uint32_t seed = 1;
    for (int n = 0; n < length; ++n)
    {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float) (seed >> 8) / 16777216.0f - 0.5f;
        const float tone = 0.4f * std::sin (2.0f * 3.14159265f * 180.0f * (float) n / (float) fs);
        x[(size_t) n] = 0.6f * tone + 0.2f * noise;
    }
    return x;
}

using Band = k76::EqBands::BandSetting;

// state.range(0): 0 settled, 1 every parameter gliding all the time.
void EqBandsFrame (benchmark::State& state)
{
    const bool gliding = state.range (0) != 0;
    k76::EqBands eq;
    eq.prepare (fs);
    Band low { 150.0f, 1.2f, 3.0f }, mid { 3200.0f, 1.2f, 3.0f }, high { 9000.0f, 2.0f, 1.5f };
    eq.setParameters (low, mid, high, true, 80.0f);
    const auto x = voiceLikeSignal (blockSize);
    int block = 0;
    for (auto _ : state)
    {
        if (gliding)
        {
            // t alternates between 0 and 1, so new targets arrive every 480 frames: the low band's
            // first value goes from 150 to 250 and back, its third from 3 to -3. The call is
            // inside the timed loop, so its cost is spread over the block's frames.
            const float t = (float) (block++ % 2);
            eq.setParameters ({ 150.0f + 100.0f * t, 1.2f + t, 3.0f - 6.0f * t },
                              { 3200.0f - 1000.0f * t, 1.2f, 3.0f + 3.0f * t },
                              { 9000.0f, 2.0f - t, 1.5f }, true, 80.0f + 40.0f * t);
        }
        for (int n = 0; n < blockSize; ++n)
        {
            float l = x[(size_t) n], r = -x[(size_t) n];
            eq.processSample (l, r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }
    k76bench::countFrames (state, blockSize);
}
BENCHMARK (EqBandsFrame)->Arg (0)->Arg (1)->ArgNames ({ "gliding" });

// state.range(0): knee (0 hard, 1 soft).
void LimiterFrame (benchmark::State& state)
{
    k76::LimiterModel lim;
    lim.prepare (fs);
    lim.setParameters (90.0f, k76::ratioTaperInverse (1.0f), (int) state.range (0), -18.0f);
    lim.reset();
    const auto x = voiceLikeSignal (blockSize);
    for (auto _ : state)
    {
        for (int n = 0; n < blockSize; ++n)
        {
            // The right channel is about 1.9 dB below the left, so the two sides carry different
            // levels.
            float l = x[(size_t) n], r = 0.8f * x[(size_t) n];
            lim.processSample (l, r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }
    k76bench::countFrames (state, blockSize);
}
BENCHMARK (LimiterFrame)->Arg (0)->Arg (1)->ArgNames ({ "soft" });
} // namespace
