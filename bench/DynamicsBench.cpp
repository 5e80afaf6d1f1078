/*
 * Feeds one second of a fixed stereo signal, frame by frame, through a dynamics unit and reports
 * the time per frame. The three Frame cases prepare a unit, set its parameters once and hand
 * runFrames a lambda, which it calls on a copy of each frame. A unit lives through its whole case,
 * so whatever it holds at the end of one pass carries into the next. The two RatioChange cases
 * process no audio and time setParameters alone.
 */
#include "engine/dsp/Compressor.h"
#include "engine/dsp/DeEsser.h"
#include "engine/dsp/Expander.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <vector>

// Nanoseconds per stereo frame at 48 kHz for each dynamics unit, on a
// voice-like signal: a tone burst with noise, loud and quiet phrases so the
// units both reduce and rest.
namespace
{
constexpr double fs = 48000.0;
constexpr int frames = 48000;

struct Stereo
{
    std::vector<float> left, right;
};

// Built on the first call and kept. runFrames asks for it before its timed loop, so making it is
// not measured.
const Stereo& testSignal()
{
    static const Stereo signal = [] {
        Stereo s { std::vector<float> ((size_t) frames), std::vector<float> ((size_t) frames) };
        uint32_t seed = 12345;
        for (int n = 0; n < frames; ++n)
        {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits of seed fit a float exactly: 0 to 16777215 over 8388608 gives 0 to
            // just under 2, so the noise runs from -1 to just under 1.
            const float noise = (float) (seed >> 8) / 8388608.0f - 1.0f;
            // Phrases last 6000 frames, or 125 ms: frames 0 to 5999 are loud, 6000 to 11999 quiet.
            // The eighth and last is quiet, so the next pass keeps the alternation.
            const float envelope = (n / 6000) % 2 == 0 ? 0.5f : 0.003f;
            const float tone = std::sin (2.0f * 3.14159265f * 180.0f * (float) n / (float) fs);
            s.left[(size_t) n] = envelope * (0.7f * tone + 0.3f * noise);
            s.right[(size_t) n] = 0.9f * s.left[(size_t) n];
        }
        return s;
    }();
    return signal;
}

template <typename Step>
void runFrames (benchmark::State& state, Step&& step)
{
    juce::ScopedNoDenormals noDenormals;
    const auto& s = testSignal();
    for (auto _ : state)
    {
        for (int n = 0; n < frames; ++n)
        {
            // The step overwrites its arguments, so it gets copies and every pass reads the same
            // source.
            float l = s.left[(size_t) n], r = s.right[(size_t) n];
            step (l, r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }
    k76bench::countFrames (state, (double) frames);
}
} // namespace

static void DeEsserFrame (benchmark::State& state)
{
    k76::DeEsser d;
    d.prepare (fs);
    d.setParameters (-40.0f, 5000.0f);
    runFrames (state, [&] (float& l, float& r) { d.processSample (l, r); });
}
BENCHMARK (DeEsserFrame);

static void ExpanderFrame (benchmark::State& state)
{
    k76::ExpanderModel e;
    e.prepare (fs);
    e.setParameters (-50.0f, 1.8629446f, 16.293333f, 141.47f, 60.0f);
    runFrames (state, [&] (float& l, float& r) { e.processSample (l, r); });
}
BENCHMARK (ExpanderFrame);

static void CompressorFrame (benchmark::State& state)
{
    k76::CompressorModel c;
    c.prepare (fs);
    c.setParameters (-20.0f, 2.5f, 16.293333f, 100.0f, 6.0f);
    runFrames (state, [&] (float& l, float& r) { c.processSample (l, r); });
}
BENCHMARK (CompressorFrame);

// A ratio change per chunk recomputes the onset: the cost of one update.
static void CompressorRatioChange (benchmark::State& state)
{
    k76::CompressorModel c;
    c.prepare (fs);
    float ratio = 2.5f;
    for (auto _ : state)
    {
        // 2.5 and 4 are exact in a float, so the comparison is reliable and every call brings a
        // ratio different from the last one.
        ratio = ratio == 2.5f ? 4.0f : 2.5f;
        c.setParameters (-20.0f, ratio, 16.293333f, 100.0f, 6.0f);
    }
}
BENCHMARK (CompressorRatioChange);

static void ExpanderRatioChange (benchmark::State& state)
{
    k76::ExpanderModel e;
    e.prepare (fs);
    float ratio = 2.5f;
    for (auto _ : state)
    {
        ratio = ratio == 2.5f ? 4.0f : 2.5f;
        e.setParameters (-50.0f, ratio, 16.293333f, 141.47f, 60.0f);
    }
}
BENCHMARK (ExpanderRatioChange);
