// The spectrum analysers' work alone, as one display frame gives it them:
// the Stage View's voice analyser (a long and a short transform per call,
// two analysers per frame) and the EQ and de-esser panels' band spectrum.
#include "bench/ui/UiBenchSupport.h"
#include "editor/VoiceAnalyser.h"
#include "panels/BandSpectrum.h"

namespace
{
using uibench::FrameClock;

// One frame's 800 new samples of speech, then one analysis.
template <typename Analyser>
void analyseSpeech (benchmark::State& state, Analyser& analyser, int samplesPerFrame)
{
    const auto& x = uibench::speech();
    size_t position = 0;
    std::vector<float> frame ((size_t) samplesPerFrame);
    const auto next = [&] {
        for (auto& s : frame)
        {
            s = x.empty() ? 0.0f : x[position];
            position = x.empty() ? 0 : (position + 1) % x.size();
        }
    };
    for (int i = 0; i < 20; ++i)
    {
        next();
        analyser.push (frame.data(), samplesPerFrame);
    }

    FrameClock clock (state);
    for (auto _ : state)
    {
        next();
        clock.time ([&] {
            analyser.push (frame.data(), samplesPerFrame);
            analyser.analyse (uibench::rate);
        });
        benchmark::DoNotOptimize (analyser);
    }
}

void VoiceAnalyserFrame (benchmark::State& state)
{
    VoiceAnalyser analyser;
    analyseSpeech (state, analyser, 800);
}
BENCHMARK (VoiceAnalyserFrame)->UseManualTime()->Unit (benchmark::kMicrosecond);

void BandSpectrumTick (benchmark::State& state)
{
    auto spectrum = std::make_unique<BandSpectrum>();
    analyseSpeech (state, *spectrum, 1584); // one 33 ms editor tick
}
BENCHMARK (BandSpectrumTick)->UseManualTime()->Unit (benchmark::kMicrosecond);
} // namespace
