/*
 * Times two units on sine mixtures: one works on whole blocks in place, the other sample by
 * sample. Both are prepared before the loop and keep their state through it, and an iteration
 * counts as 256 frames. The block case repeats the same 256 frames, while the sample case walks
 * through a one-second signal across iterations.
 */
#include "engine/dsp/Clarify.h"
#include "engine/dsp/ColourSaturator.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Nanoseconds per stereo frame at 48 kHz: items are frames.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The peaks add up to at most 0.4. The second sine lies at 3.7 times the first, for example 666 Hz
// over 180 Hz.
std::vector<float> testSignal (int length, double frequency)
{
    std::vector<float> x ((size_t) length);
    for (int n = 0; n < length; ++n)
        x[(size_t) n] = (float) (0.3 * std::sin (2.0 * 3.14159265358979323846 * frequency * n / sampleRate)
                                 + 0.1 * std::sin (2.0 * 3.14159265358979323846 * 3.7 * frequency * n / sampleRate));
    return x;
}

void ColourSaturatorFrame (benchmark::State& state)
{
    const float colour = (float) state.range (0);
    k76::ColourSaturator unit;
    unit.prepare (sampleRate, blockSize, 2);
    unit.snapToParameters (colour, 60.0f);
    const auto source = testSignal (blockSize, 180.0);
    std::vector<float> left (source), right (source);
    for (auto _ : state)
    {
        // process works in place, so both channels are refilled first; otherwise each iteration
        // would process the last one's output. The two copies are part of the measured time.
        std::copy (source.begin(), source.end(), left.begin());
        std::copy (source.begin(), source.end(), right.begin());
        float* channels[] = { left.data(), right.data() };
        // The values equal those snapped to before the loop, so this times an update without a
        // change.
        unit.update (colour, 60.0f);
        unit.process (channels, 2, blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }
    k76bench::countFrames (state, blockSize);
    state.SetLabel (colour == 0.0f ? "Clean" : (colour == 1.0f ? "Tube" : "Solid State"));
}

void ClarifyFrame (benchmark::State& state)
{
    k76::ClarifyProcessor unit;
    unit.prepare (sampleRate);
    unit.setAmount (0.6f);
    // One second holds 140 and 518 whole cycles of the two sines, so the signal loops without a
    // jump.
    const auto source = testSignal (48000, 140.0); // voiced and active: the pitch estimate runs
    size_t pos = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            float l = source[pos], r = source[pos];
            unit.processSample (l, r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
            // pos outlives the iteration: 48000 / 256 is 187.5, so the wrap to 0 can fall in the
            // middle of a block.
            pos = pos + 1 < source.size() ? pos + 1 : 0;
        }
    }
    k76bench::countFrames (state, blockSize);
}
} // namespace

BENCHMARK (ColourSaturatorFrame)->Arg (0)->Arg (1)->Arg (2);
BENCHMARK (ClarifyFrame);
