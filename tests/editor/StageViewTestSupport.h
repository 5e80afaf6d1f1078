#pragma once

// Shared by the Stage View tests: a real processor, prepared, with parameter
// setters in real units and audio run through it block by block.
#include "editor/StageViewContent.h"
#include "engine/ParameterIds.h"
#include "engine/Tessara.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/panels/GestureLog.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace stagetest
{
constexpr double rate = 48000.0;
constexpr int frameSamples = 800; // one 60 Hz display frame at 48 kHz

struct Rig
{
    Tessara processor;

    explicit Rig (bool prepared = true)
    {
        if (prepared)
        {
            // As a host does: the rate the processor reports, then the preparation.
            processor.setRateAndBufferSizeDetails (rate, 512);
            processor.prepareToPlay (rate, 512);
        }
    }
    ~Rig() { processor.releaseResources(); }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.getParameterState().getParameter (id); }
    void set (const char* id, float realValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (realValue));
    }

    // Runs a mono signal through the processor (both channels) in blocks of `block` samples.
    void run (const float* samples, int count, int block = 512)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int start = 0; start < count; start += block)
        {
            const int n = std::min (block, count - start);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, samples + start, n);
            processor.processBlock (buffer, midi);
        }
    }
    void run (const std::vector<float>& x) { run (x.data(), (int) x.size()); }

    // Runs the signal a display frame at a time, advancing the content after each.
    void feed (StageViewContent& content, const std::vector<float>& x, int from = 0, int to = -1)
    {
        to = to < 0 ? (int) x.size() : to;
        for (int start = from; start + frameSamples <= to; start += frameSamples)
        {
            run (x.data() + start, frameSamples);
            content.advanceFrameBy (1.0 / 60.0);
        }
    }
};

// Where the test run writes its pictures: the build folder.
inline juce::File buildFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
}

inline bool writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = buildFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace stagetest
