// The whole strip with every stage on: nanoseconds per frame and the
// realtime factor (seconds of audio processed per second on one core).
#include "engine/ParameterIds.h"
#include "engine/Tessara.h"
#include "tests/engine/TessaraTestAccess.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <random>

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

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        if (position + blockSize > length)
            position = 0;
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, source, ch, position, blockSize);
        p.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position += blockSize;
        // Drain the taps as an editor would.
        p.getEqTap().drain();
        p.getDeEsserTap().drain();
    }

    k76bench::countFrames (state, blockSize);
    state.counters["realtime_factor"] = benchmark::Counter (blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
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
