// Opens each built one-stage VST3's editor the way a DAW does: in a window
// on its own virtual display (nothing else draws there), fed with speech,
// and takes a picture of it from the X server into the build folder.
#include "../PartHostSupport.h"
#include "tests/support/Signals.h"

#include <dlfcn.h>

namespace
{
using k76test::partBuilds;
using k76test::PartHost;
using k76test::pump;

// Xlib ends the process on an X error unless someone handles it; a bare
// display without a window manager answers some of JUCE's requests with one.
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    static void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;
    if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
        set ([] (void*, void*) { return 0; });
}

// Runs the message loop for a while, processing speech through the plug-in
// in real time so that its meters move.
void runWithSpeech (juce::AudioPluginInstance& plugin, const std::vector<float>& speech, int milliseconds)
{
    constexpr int block = 512;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    size_t position = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    double processedMs = 0.0;
    while (juce::Time::getMillisecondCounterHiRes() - start < milliseconds)
    {
        while (processedMs < juce::Time::getMillisecondCounterHiRes() - start && ! speech.empty())
        {
            for (int i = 0; i < block; ++i)
            {
                const float v = speech[position];
                position = (position + 1) % speech.size();
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            plugin.processBlock (buffer, midi);
            processedMs += 1000.0 * block / 48000.0;
        }
        pump (5);
    }
}

// The window a host puts the plug-in's editor in.
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::Component& editor)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setBounds (40, 40, editor.getWidth(), editor.getHeight());
        addToDesktop (0);
        setVisible (true);
    }
    ~HostWindow() override { removeFromDesktop(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

// The window's pixels as the X server shows them.
bool grab (juce::Component& window, const juce::File& png)
{
    png.deleteFile();
    const auto b = window.getScreenBounds();
    juce::ChildProcess import;
    const auto geometry = juce::String (b.getWidth()) + "x" + juce::String (b.getHeight()) + "+" + juce::String (b.getX()) + "+"
                          + juce::String (b.getY());
    if (! import.start (juce::StringArray { "import", "-window", "root", "-crop", geometry, "+repage", png.getFullPathName() }))
        return false;
    import.waitForProcessToFinish (20000);
    return png.existsAsFile();
}

juce::uint32 argbAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getARGB(); }
} // namespace

TEST_F (PartHost, EachEditorOpensAtItsNaturalSizeAndShowsItsStage)
{
    ignoreXErrors();
    const auto speech = k76test::speech (48000.0, 0.5f);
    ASSERT_FALSE (speech.empty()) << "espeak-ng is needed";

    for (const auto& build : partBuilds())
    {
        SCOPED_TRACE (build.name);
        auto plugin = load (describe (build.name));
        ASSERT_NE (plugin, nullptr);
        plugin->enableAllBuses();
        plugin->prepareToPlay (48000.0, 512);

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        ignoreXErrors();
        // A first opening: no window settings yet.
        EXPECT_EQ (editor->getWidth(), build.contentWidth);
        EXPECT_EQ (editor->getHeight(), 672);
        {
            HostWindow window (*editor);
            runWithSpeech (*plugin, speech, 1500);

            const auto png = juce::File (K76_SCREENSHOT_DIR).getChildFile ("editor-" + juce::String (build.name).removeCharacters (" ") + ".png");
            ASSERT_TRUE (grab (window, png)) << "ImageMagick's import is needed";
            const auto image = juce::ImageFileFormat::loadFrom (png);
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), build.contentWidth);
            EXPECT_EQ (image.getHeight(), 672);

            // Not a black window: the background, the panel box and the header's light text.
            EXPECT_EQ (argbAt (image, 4, 300), 0xff0f1012u);
            EXPECT_EQ (argbAt (image, 14, 300), 0xff1e1f24u);
            int lightInHeader = 0;
            for (int y = 10; y < 48; ++y)
                for (int x = 10; x < build.contentWidth - 10; ++x)
                    lightInHeader += image.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
            EXPECT_GT (lightInHeader, 50);
        }
        editor.reset();
        plugin->releaseResources();
    }
}
