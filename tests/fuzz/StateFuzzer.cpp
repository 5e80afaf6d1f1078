// libFuzzer target: any block handed to setStateInformation must leave the
// processor working (no crash, no undefined behaviour, finite audio), and a
// restored state must save and restore to itself.
#include "engine/Tessara.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
Tessara& processor()
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static Tessara p;
    static const bool prepared = [] {
        p.prepareToPlay (48000.0, 64);
        return true;
    }();
    juce::ignoreUnused (prepared);
    return p;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = processor();
    p.setStateInformation (data, (int) std::min (size, (size_t) 1 << 20));

    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.3f * std::sin (0.07f * (float) (i + ch)));
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                std::abort();

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    p.getStateInformation (again);
    if (saved != again)
        std::abort();
    return 0;
}
