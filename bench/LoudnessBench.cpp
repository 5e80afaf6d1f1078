// Cost of the output's loudness meter, true-peak meter and ceiling limiter
// per stereo frame at 48 kHz, beside libebur128 on the same signal.
#include "engine/dsp/LoudnessMeter.h"
#include "engine/dsp/OutputLimiter.h"
#include "engine/dsp/TruePeak.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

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

void reportPerFrame (benchmark::State& state, double ours, double reference)
{
    const double iterations = (double) state.iterations();
    state.SetItemsProcessed ((int64_t) state.iterations() * frames);
    state.counters["ns_per_frame"] = 1e9 * ours / (iterations * frames);
    state.counters["ebur128_ns_per_frame"] = 1e9 * reference / (iterations * frames);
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

// The 8-phase true-peak meter against libebur128's true peak (4 x at 48 kHz).
void TruePeakMeterVsEbur128 (benchmark::State& state)
{
    const auto& x = programme();
    k76::TruePeakMeter meter;
    auto* reference = ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_TRUE_PEAK);
    double ours = 0.0, theirs = 0.0;
    for (auto _ : state)
    {
        ours += secondsOf ([&] {
            for (int n = 0; n < frames; ++n)
                meter.process (x[(size_t) (2 * n)], x[(size_t) (2 * n + 1)], 2);
        });
        theirs += secondsOf ([&] {
            for (int n = 0; n < frames; n += 480)
                ebur128_add_frames_float (reference, x.data() + 2 * n, 480);
            double peak = 0.0;
            ebur128_true_peak (reference, 0, &peak);
            benchmark::DoNotOptimize (peak);
        });
        benchmark::DoNotOptimize (meter.maximum());
    }
    reportPerFrame (state, ours, theirs);
    ebur128_destroy (&reference);
}
BENCHMARK (TruePeakMeterVsEbur128)->Unit (benchmark::kMillisecond);

// The ceiling limiter at work (amount 1, hot input), beside libebur128's
// true-peak measurement of the same signal, the nearest thing it does.
void OutputLimiterVsEbur128TruePeak (benchmark::State& state)
{
    const auto& x = programme();
    k76::OutputLimiter limiter;
    limiter.prepare (sampleRate);
    limiter.setCeiling (-1.0f);
    auto* reference = ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_TRUE_PEAK);
    double ours = 0.0, theirs = 0.0;
    float sink = 0.0f;
    for (auto _ : state)
    {
        ours += secondsOf ([&] {
            for (int n = 0; n < frames; ++n)
            {
                float l = x[(size_t) (2 * n)], r = x[(size_t) (2 * n + 1)];
                limiter.processSample (l, r, 1.0f);
                sink += l + r;
            }
        });
        theirs += secondsOf ([&] {
            for (int n = 0; n < frames; n += 480)
                ebur128_add_frames_float (reference, x.data() + 2 * n, 480);
        });
        benchmark::DoNotOptimize (sink);
    }
    reportPerFrame (state, ours, theirs);
    ebur128_destroy (&reference);
}
BENCHMARK (OutputLimiterVsEbur128TruePeak)->Unit (benchmark::kMillisecond);

// The limiter idle (amount 0, nothing pending): storing only.
void OutputLimiterIdle (benchmark::State& state)
{
    const auto& x = programme();
    k76::OutputLimiter limiter;
    limiter.prepare (sampleRate);
    float sink = 0.0f;
    for (auto _ : state)
    {
        for (int n = 0; n < frames; ++n)
        {
            float l = x[(size_t) (2 * n)], r = x[(size_t) (2 * n + 1)];
            limiter.processSample (l, r, 0.0f);
            sink += l;
        }
        benchmark::DoNotOptimize (sink);
    }
    k76bench::countFrames (state, frames);
}
BENCHMARK (OutputLimiterIdle)->Unit (benchmark::kMillisecond);
} // namespace
