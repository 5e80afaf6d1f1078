// Hosts a built K-76.vst3 the way a DAW does, for measuring what its
// interface costs the machine: the FULL editor in a window on the display,
// optionally the Stage View opened by a click on STAGE, and a 1 kHz tone,
// speech in a loop or silence played through the plug-in in real time by an
// audio thread of its own. Prints "ready" once everything is open, then keeps running for the
// given time; bench/ui-share.sh reads the process's CPU time meanwhile.
//
//   ui_load BUNDLE.vst3 [--stage] [--silence | --speech [--speech-for S]] [--seconds N]
//   ui_load --empty [--seconds N]
//
// --speech-for stops the speech S seconds after "ready" (silence follows),
// for measuring what the interface costs once its picture has come to rest.
//
// --empty shows only an empty window of the FULL editor's size: what JUCE's
// own window machinery costs with nothing of ours in it (on Linux each window
// has a timer at the display's refresh rate, 100 Hz on Xvfb), the floor under
// every other figure.
#include "NarratorSpeech.h"
#include "tests/host/HostScreens.h"
#include "tests/support/Desktop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <thread>

namespace
{
// Audio runs on a thread of its own beside the message thread's X calls.
void initialiseXThreads()
{
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto init = reinterpret_cast<int (*)()> (dlsym (x11, "XInitThreads")))
            init();
}

// Feeds the plug-in stereo blocks at 48 kHz, each when its time has come.
class AudioThread
{
public:
    enum class Source
    {
        tone,
        speech,
        silence
    };

    AudioThread (juce::AudioPluginInstance& p, Source s) : plugin (p), source (s)
    {
        if (source == Source::speech)
            voice = k76bench::narratorSpeech (rate);
        thread = std::thread ([this] { run(); });
    }
    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    // Silence from the next block on.
    void quieten() { quiet = true; }

private:
    static constexpr int block = 512;
    static constexpr double rate = 48000.0;

    void run()
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        double phase = 0.0;
        size_t at = 0;
        const double step = juce::MathConstants<double>::twoPi * 1000.0 / rate;
        auto due = std::chrono::steady_clock::now();
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (block / rate));
        while (! stop)
        {
            const bool speaking = source == Source::speech && ! quiet && ! voice.empty();
            for (int i = 0; i < block; ++i)
            {
                float s = 0.0f;
                if (source == Source::tone)
                    s = 0.25f * (float) std::sin (phase);
                else if (speaking)
                    s = voice[at++ % voice.size()];
                phase = std::fmod (phase + step, juce::MathConstants<double>::twoPi);
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            plugin.processBlock (buffer, midi);
            due += period;
            std::this_thread::sleep_until (due);
        }
    }

    juce::AudioPluginInstance& plugin;
    const Source source;
    std::vector<float> voice;
    std::atomic<bool> stop { false };
    std::atomic<bool> quiet { false };
    std::thread thread;
};

int fail (const juce::String& message)
{
    std::fprintf (stderr, "ui_load: %s\n", message.toRawUTF8());
    return 1;
}

// A window of the FULL editor's size with nothing in it.
int runEmpty (double seconds)
{
    juce::DocumentWindow window ("K-76 empty", juce::Colours::black, 0, true);
    auto* content = new juce::Component();
    content->setSize (1488, 632);
    window.setContentOwned (content, true);
    window.setTopLeftPosition (40, 60);
    window.setVisible (true);
    desktop::pump (1300);
    std::printf ("ready\n");
    std::fflush (stdout);
    desktop::pump ((int) (seconds * 1000.0));
    return 0;
}

int runLoad (const juce::StringArray& args)
{
    const int secondsAt = args.indexOf ("--seconds");
    const double seconds = secondsAt >= 0 ? args[secondsAt + 1].getDoubleValue() : 30.0;
    if (args.contains ("--empty"))
        return runEmpty (seconds);
    if (args.isEmpty())
        return fail ("usage: ui_load BUNDLE.vst3 [--stage] [--silence | --speech [--speech-for S]] [--seconds N]");
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (args[0]));
    const bool stage = args.contains ("--stage");
    const int speechForAt = args.indexOf ("--speech-for");
    const double speechFor = speechForAt >= 0 ? args[speechForAt + 1].getDoubleValue() : -1.0;
    const auto source = args.contains ("--silence")  ? AudioThread::Source::silence
                        : args.contains ("--speech") ? AudioThread::Source::speech
                                                     : AudioThread::Source::tone;

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat vst3;
    vst3.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.size() != 1)
        return fail ("no single plug-in in " + bundle.getFullPathName());
    juce::String error;
    auto plugin = formats.createPluginInstance (*found[0], 48000.0, 512, error);
    if (plugin == nullptr)
        return fail (error);

    auto editor = k76test::openEditor (*plugin);
    if (editor == nullptr)
        return fail ("the plug-in opened no editor");
    auto window = std::make_unique<k76test::HostWindow> (*editor, juce::Point<int> { 40, 60 });
    desktop::pump (800);

    int status = 0;
    {
        AudioThread audio (*plugin, source);
        desktop::pump (500);
        if (stage)
        {
            // The FULL view's STAGE button, in the row at the editor's bottom right.
            const auto at = window->getScreenPosition() + juce::Point<int> (window->getWidth() - 134 + 26, window->getHeight() - 32 + 12);
            const auto title = juce::String::fromUTF8 ("K-76 \xc2\xb7 Stage View");
            desktop::click (at);
            const bool open = desktop::waitUntil ([&] {
                for (auto w : desktop::windowsNamed (title))
                    if (desktop::isViewable (w))
                        return true;
                return false;
            });
            if (! open)
                status = fail ("no Stage View after a click on STAGE");
        }
        if (status == 0)
        {
            std::printf ("ready\n");
            std::fflush (stdout);
            if (speechFor >= 0.0 && speechFor < seconds)
            {
                desktop::pump ((int) (speechFor * 1000.0));
                audio.quieten();
                desktop::pump ((int) ((seconds - speechFor) * 1000.0));
            }
            else
                desktop::pump ((int) (seconds * 1000.0));
        }
    }
    window.reset();
    editor.reset();
    plugin->releaseResources();
    plugin.reset();
    return status;
}
} // namespace

int main (int argc, char** argv)
{
    initialiseXThreads();
    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        juce::StringArray args;
        for (int i = 1; i < argc; ++i)
            args.add (juce::String::fromUTF8 (argv[i]));
        status = runLoad (args);
    }
    return status;
}
