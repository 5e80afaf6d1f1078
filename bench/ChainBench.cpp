// The whole strip with every stage on: nanoseconds per frame, the realtime
// factor (seconds of audio processed per second on one core) and the cost as
// a ratio to libebur128's true peak of the same blocks in the same run (a
// figure that carries over between machines).
#include "engine/ParameterIds.h"
#include "engine/Tessara.h"
#include "tests/engine/TessaraTestAccess.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <ebur128.h>

#include <chrono>
#include <random>
#include <vector>

namespace
{

void ChainFrame (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int channels = (int) state.range (1);
    constexpr int blockSize = 512;

    Tessara p;
    if (channels == 1)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        p.setBusesLayout (layout);
    }
    k76test::allStagesOn (p);
    p.prepareToPlay (rate, blockSize);
    p.setPanelTaps (true);
    p.startAcxCheck();

    // A second of noise at speech level, played in a loop.
    const int length = (int) rate;
    juce::AudioBuffer<float> source (channels, length);
    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-0.2f, 0.2f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            source.setSample (ch, i, noise (random));

    std::vector<float> interleaved ((size_t) (length * channels));
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < channels; ++ch)
            interleaved[(size_t) (i * channels + ch)] = source.getSample (ch, i);
    auto* reference = ebur128_init ((unsigned int) channels, (unsigned long) rate, EBUR128_MODE_TRUE_PEAK);

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    int position = 0;
    double ours = 0.0, theirs = 0.0;
    using clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        if (position + blockSize > length)
            position = 0;
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, source, ch, position, blockSize);
        const auto start = clock::now();
        p.processBlock (block, midi);
        const auto middle = clock::now();
        ebur128_add_frames_float (reference, interleaved.data() + position * channels, blockSize);
        const auto end = clock::now();
        ours += std::chrono::duration<double> (middle - start).count();
        theirs += std::chrono::duration<double> (end - middle).count();
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position += blockSize;
        // Drain the taps as an editor would.
        p.getEqTap().drain();
        p.getDeEsserTap().drain();
    }
    ebur128_destroy (&reference);

    const double processed = (double) state.iterations() * blockSize;
    state.counters["chain_ns_per_frame"] = 1e9 * ours / processed;
    state.counters["ebur128_tp_ns_per_frame"] = 1e9 * theirs / processed;
    state.counters["ratio_to_ebur128_tp"] = ours / theirs;
    state.counters["chain_realtime_factor"] = processed / rate / ours;
}
} // namespace

BENCHMARK (ChainFrame)
    ->ArgNames ({ "rate", "channels" })
    ->Args ({ 44100, 1 })
    ->Args ({ 44100, 2 })
    ->Args ({ 48000, 1 })
    ->Args ({ 48000, 2 })
    ->Args ({ 96000, 1 })
    ->Args ({ 96000, 2 })
    ->Unit (benchmark::kMicrosecond);
