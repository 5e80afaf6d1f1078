#pragma once

// What the interface benchmarks share: a prepared processor with the strip's
// stages on, speech from the test data run through it one display frame at
// a time, and the per-frame figures each benchmark reports.
#include "engine/ParameterIds.h"
#include "engine/Tessara.h"
#include "tests/support/Signals.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <vector>

namespace uibench
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// Speech as the galleries and the Stage View pictures use it, made once.
inline const std::vector<float>& speech()
{
    static const std::vector<float> samples = k76test::speech (rate, 0.7f);
    return samples;
}

struct Rig
{
    Tessara processor;
    juce::AudioBuffer<float> buffer { 2, block };
    juce::MidiBuffer midi;
    size_t position = 0;

    Rig()
    {
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
        namespace ids = k76::ids;
        for (const char* id : { ids::inputOn, ids::deEsserOn, ids::expanderOn, ids::compressorOn, ids::eqOn, ids::limiterOn,
                                ids::outputOn })
            set (id, 1.0f);
        set (ids::compressorThreshold, -28.0f);
        set (ids::compressorRatio, 4.0f);
        set (ids::deEsserThreshold, -40.0f);
        set (ids::limiterThreshold, -12.0f);
    }
    ~Rig() { processor.releaseResources(); }

    void set (const char* id, float realValue)
    {
        auto* p = processor.getParameterState().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (realValue));
    }

    // The audio of one display frame at this rate, through the processor in
    // host-sized blocks; the speech loops.
    void runFrame (double framesPerSecond)
    {
        const auto& x = speech();
        int remaining = (int) (rate / framesPerSecond);
        while (remaining > 0 && ! x.empty())
        {
            const int n = std::min (block, remaining);
            buffer.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                const float s = x[position];
                position = (position + 1) % x.size();
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            processor.processBlock (buffer, midi);
            remaining -= n;
        }
    }
};

// Times the measured part of each iteration by hand, so that the audio run
// between frames stays out of the figures, and reports per frame and as a
// share of one core at 60 and 144 frames a second.
class FrameClock
{
public:
    explicit FrameClock (benchmark::State& s) : state (s) {}
    ~FrameClock()
    {
        const double frames = (double) std::max<benchmark::IterationCount> (1, state.iterations());
        const double perFrame = total / frames;
        state.counters["ms_per_frame"] = perFrame * 1.0e3;
        state.counters["ms_per_s_at_60"] = perFrame * 60.0 * 1.0e3;
        state.counters["ms_per_s_at_144"] = perFrame * 144.0 * 1.0e3;
        state.counters["share_of_60Hz_frame"] = perFrame * 60.0;
    }

    template <typename Work>
    void time (Work&& work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        total += seconds;
        state.SetIterationTime (seconds);
    }

private:
    benchmark::State& state;
    double total = 0.0;
};
} // namespace uibench
