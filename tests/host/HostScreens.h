#pragma once

// What the test host needs to show a plug-in's editor the way a DAW does: a
// window on the (virtual) display, speech played through the plug-in in real
// time, pictures taken from the X server and presses made through it.
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/support/Desktop.h"

#include <dlfcn.h>
#include <vector>

namespace k76test
{
// Xlib ends the process on an X error unless someone handles it; a bare
// display without a window manager answers some of JUCE's requests with one.
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    static void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;
    if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
        set ([] (void*, void*) { return 0; });
}

// The bundle folder of a built binary: <name>.vst3/Contents/x86_64-linux/<name>.so.
inline juce::File bundleOf (const juce::File& binary)
{
    return binary.getParentDirectory().getParentDirectory().getParentDirectory();
}

// The one plug-in of a built VST3 binary, made as a host makes it (48 kHz,
// blocks of 512) through formats, which holds the VST3 format; null with the
// reason in error.
inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormatManager& formats, const juce::File& binary,
                                                              juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat().findAllTypesForFile (found, bundleOf (binary).getFullPathName());
    if (found.size() != 1)
    {
        error = "no single plug-in in " + bundleOf (binary).getFullPathName();
        return nullptr;
    }
    return formats.createPluginInstance (*found[0], 48000.0, 512, error);
}

// Readies a loaded plug-in for stereo 48 kHz blocks of 512 and opens its
// editor, as a host does before it shows the editor's window.
inline std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& plugin)
{
    plugin.enableAllBuses();
    plugin.prepareToPlay (48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ignoreXErrors(); // the plug-in's own windows have connected to the display by now
    return editor;
}

// Runs the message loop for a while, processing speech through the plug-in
// in real time (stereo, 48 kHz, 512-sample blocks) so that its meters move;
// position carries on from one call to the next.
inline void runWithSpeech (juce::AudioPluginInstance& plugin, const std::vector<float>& speech, int milliseconds, size_t& position)
{
    constexpr int block = 512;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    double processedMs = 0.0;
    while (juce::Time::getMillisecondCounterHiRes() - start < milliseconds)
    {
        while (processedMs < juce::Time::getMillisecondCounterHiRes() - start && ! speech.empty())
        {
            for (int i = 0; i < block; ++i)
            {
                const float s = speech[position];
                position = (position + 1) % speech.size();
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            plugin.processBlock (buffer, midi);
            processedMs += 1000.0 * block / 48000.0;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}

inline void runWithSpeech (juce::AudioPluginInstance& plugin, const std::vector<float>& speech, int milliseconds)
{
    size_t position = 0;
    runWithSpeech (plugin, speech, milliseconds, position);
}

// The window a host puts the plug-in's editor in.
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::Component& editor, juce::Point<int> topLeft = { 20, 20 })
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setBounds (topLeft.x, topLeft.y, editor.getWidth(), editor.getHeight());
        addToDesktop (0);
        setVisible (true);
    }
    ~HostWindow() override { removeFromDesktop(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

inline juce::File screenshotFile (const juce::String& name) { return juce::File (K76_SCREENSHOT_DIR).getChildFile (name); }

// An area of the screen as the X server shows it.
inline bool grab (juce::Rectangle<int> area, const juce::File& png) { return desktop::screenshot (area, png); }

inline bool grab (juce::Component& window, const juce::File& png) { return grab (window.getScreenBounds(), png); }

// A real press and release of the left button at a point of the screen,
// through the X server: the plug-in's own windows see it as a person's click.
inline bool clickOnScreen (juce::Point<int> at) { return desktop::click (at); }
} // namespace k76test
