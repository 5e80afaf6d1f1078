// Cost of the output's loudness meter, true-peak meter and ceiling limiter
// per frame, beside libebur128 on the same signal in the same run.
#include "engine/dsp/LoudnessMeter.h"
#include "engine/dsp/OutputLimiter.h"
#include "engine/dsp/TruePeak.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int frames = 48000; // one second

// Interleaved stereo noise with a slow level swing, hot enough to keep the
// limiter at work.
const std::vector<float>& programme()
{
    static const std::vector<float> x = [] {
        std::vector<float> v ((size_t) frames * 2);
        uint32_t state = 12345u;
        for (int n = 0; n < frames; ++n)
        {
            const double swing = 1.2 + std::sin (2.0 * 3.14159265358979 * 3.0 * n / sampleRate);
            for (int ch = 0; ch < 2; ++ch)
            {
                state = state * 1664525u + 1013904223u;
                v[(size_t) (2 * n + ch)] = (float) (swing * ((double) state / 2147483648.0 - 1.0));
            }
        }
        return v;
    }();
    return x;
}

template <typename Fn>
double secondsOf (Fn&& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void reportPerFrame (benchmark::State& state, double ours, double reference, int framesPerIteration = frames)
{
    const double iterations = (double) state.iterations();
    state.SetItemsProcessed ((int64_t) state.iterations() * framesPerIteration);
    state.counters["ns_per_frame"] = 1e9 * ours / (iterations * framesPerIteration);
    state.counters["ebur128_ns_per_frame"] = 1e9 * reference / (iterations * framesPerIteration);
    state.counters["ratio"] = ours / reference;
}

// Momentary, short-term and integrated loudness against libebur128's M, S and I.
void LoudnessMeterVsEbur128 (benchmark::State& state)
{
    const auto& x = programme();
    k76::LoudnessMeter meter;
    meter.prepare (sampleRate);
    auto* reference = ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I);
    double ours = 0.0, theirs = 0.0;
    for (auto _ : state)
    {
        ours += secondsOf ([&] {
            for (int n = 0; n < frames; ++n)
                meter.push (x[(size_t) (2 * n)], x[(size_t) (2 * n + 1)], 2);
        });
        theirs += secondsOf ([&] {
            // Readings every 100 ms, as often as our meter updates them.
            double m = 0.0, s = 0.0, i = 0.0;
            for (int n = 0; n < frames; n += 4800)
            {
                ebur128_add_frames_float (reference, x.data() + 2 * n, 4800);
                ebur128_loudness_momentary (reference, &m);
                ebur128_loudness_shortterm (reference, &s);
            }
            ebur128_loudness_global (reference, &i);
            benchmark::DoNotOptimize (i);
        });
        benchmark::DoNotOptimize (meter.integratedLoudness());
    }
    reportPerFrame (state, ours, theirs);
    ebur128_destroy (&reference);
}
BENCHMARK (LoudnessMeterVsEbur128)->Unit (benchmark::kMillisecond);

// Channels of the programme at the case's rate (the same samples at every
// rate: the cost per frame does not depend on what they sound like).
std::vector<std::vector<float>> programmeChannels (int channels)
{
    const auto& x = programme();
    std::vector<std::vector<float>> out ((size_t) channels, std::vector<float> ((size_t) frames));
    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < frames; ++n)
            out[(size_t) ch][(size_t) n] = x[(size_t) (2 * n + ch)];
    return out;
}

std::vector<float> interleavedProgramme (int channels)
{
    const auto& x = programme();
    std::vector<float> out ((size_t) (frames * channels));
    for (int n = 0; n < frames; ++n)
        for (int ch = 0; ch < channels; ++ch)
            out[(size_t) (n * channels + ch)] = x[(size_t) (2 * n + ch)];
    return out;
}

constexpr int blockSize = 512;
constexpr int blockFrames = frames / blockSize * blockSize; // the whole blocks of the programme

// The 8-phase true-peak meter against libebur128's true peak (4 x at 44.1
// and 48 kHz, 2 x at 96 kHz), both fed 512-frame blocks.
void TruePeakMeterVsEbur128 (benchmark::State& state)
{
    const auto rate = (unsigned long) state.range (0);
    const int channels = (int) state.range (1);
    const auto x = programmeChannels (channels);
    const auto interleaved = interleavedProgramme (channels);
    k76::TruePeakMeter meter;
    auto* reference = ebur128_init ((unsigned int) channels, rate, EBUR128_MODE_TRUE_PEAK);
    double ours = 0.0, theirs = 0.0;
    for (auto _ : state)
    {
        ours += secondsOf ([&] {
            for (int n = 0; n + blockSize <= frames; n += blockSize)
                meter.process (x[0].data() + n, x[(size_t) (channels - 1)].data() + n, blockSize, channels);
        });
        theirs += secondsOf ([&] {
            for (int n = 0; n + blockSize <= frames; n += blockSize)
                ebur128_add_frames_float (reference, interleaved.data() + channels * n, blockSize);
            double peak = 0.0;
            ebur128_true_peak (reference, 0, &peak);
            benchmark::DoNotOptimize (peak);
        });
        benchmark::DoNotOptimize (meter.maximum());
    }
    reportPerFrame (state, ours, theirs, blockFrames);
    ebur128_destroy (&reference);
}
BENCHMARK (TruePeakMeterVsEbur128)
    ->ArgNames ({ "rate", "channels" })
    ->Args ({ 44100, 2 })
    ->Args ({ 48000, 1 })
    ->Args ({ 48000, 2 })
    ->Args ({ 96000, 2 })
    ->Unit (benchmark::kMillisecond);

// The ceiling limiter at work (amount 1, hot input), beside libebur128's
// true-peak measurement of the same signal, the nearest thing it does. Mono
// runs the limiter's right channel as a copy of the left, as the processor does.
void OutputLimiterVsEbur128TruePeak (benchmark::State& state)
{
    const auto rate = (unsigned long) state.range (0);
    const int channels = (int) state.range (1);
    const auto source = programmeChannels (2);
    const auto interleaved = interleavedProgramme (channels);
    k76::OutputLimiter limiter;
    limiter.prepare ((double) rate);
    limiter.setCeiling (-1.0f);
    auto* reference = ebur128_init ((unsigned int) channels, rate, EBUR128_MODE_TRUE_PEAK);
    const std::vector<float> amount ((size_t) blockSize, 1.0f);
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    double ours = 0.0, theirs = 0.0;
    float sink = 0.0f;
    for (auto _ : state)
    {
        ours += secondsOf ([&] {
            for (int n = 0; n + blockSize <= frames; n += blockSize)
            {
                std::copy_n (source[0].data() + n, blockSize, left.data());
                std::copy_n (source[(size_t) (channels - 1)].data() + n, blockSize, right.data());
                limiter.process (left.data(), right.data(), amount.data(), blockSize);
                sink += left[0] + right[0];
            }
        });
        theirs += secondsOf ([&] {
            for (int n = 0; n + blockSize <= frames; n += blockSize)
                ebur128_add_frames_float (reference, interleaved.data() + channels * n, blockSize);
        });
        benchmark::DoNotOptimize (sink);
    }
    reportPerFrame (state, ours, theirs, blockFrames);
    ebur128_destroy (&reference);
}
BENCHMARK (OutputLimiterVsEbur128TruePeak)
    ->ArgNames ({ "rate", "channels" })
    ->Args ({ 44100, 2 })
    ->Args ({ 48000, 1 })
    ->Args ({ 48000, 2 })
    ->Args ({ 96000, 2 })
    ->Unit (benchmark::kMillisecond);

// The limiter idle (amount 0, nothing pending): storing only.
void OutputLimiterIdle (benchmark::State& state)
{
    const auto source = programmeChannels (2);
    k76::OutputLimiter limiter;
    limiter.prepare (sampleRate);
    const std::vector<float> silence ((size_t) blockSize, 0.0f);
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    float sink = 0.0f;
    for (auto _ : state)
    {
        for (int n = 0; n + blockSize <= frames; n += blockSize)
        {
            std::copy_n (source[0].data() + n, blockSize, left.data());
            std::copy_n (source[1].data() + n, blockSize, right.data());
            limiter.process (left.data(), right.data(), silence.data(), blockSize);
            sink += left[0];
        }
        benchmark::DoNotOptimize (sink);
    }
    k76bench::countFrames (state, blockFrames);
}
BENCHMARK (OutputLimiterIdle)->Unit (benchmark::kMillisecond);
} // namespace
