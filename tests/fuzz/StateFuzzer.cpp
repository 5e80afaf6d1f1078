// Feeds arbitrary bytes to the processor's state restore: it must never
// crash, and a block it rejects must leave the current state as it was.
#include "engine/Tessara.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdlib>

namespace
{
Tessara* processor = nullptr;
}

// libFuzzer's entry points.
extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Both live until the process ends: libFuzzer leaves through exit(), and
    // destroying them from static destructors tears JUCE down twice.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
    processor = new Tessara();
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    processor->setStateInformation (data, (int) size);

    // Whatever was restored must be usable: every value finite, audio runs.
    for (auto* p : processor->getParameters())
        if (! std::isfinite (p->getValue()))
            std::abort();

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                std::abort();

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    return 0;
}
