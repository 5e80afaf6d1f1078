// Opens the built K-76.vst3's editor the way a DAW does: in a window on the
// (virtual) display, fed with speech, and takes a picture of it from the X
// server into the build folder.
#include "HostFixture.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/support/Signals.h"

#include <dlfcn.h>

namespace
{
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
void runWithSpeech (juce::AudioPluginInstance& plugin, const std::vector<float>& speech, int milliseconds, size_t& position)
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

// The window a host puts the plug-in's editor in.
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::Component& editor)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setBounds (20, 20, editor.getWidth(), editor.getHeight());
        addToDesktop (0);
        setVisible (true);
    }
    ~HostWindow() override { removeFromDesktop(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

juce::File screenshotFile (const char* name) { return juce::File (K76_SCREENSHOT_DIR).getChildFile (name); }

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

using k76test::PluginHost;
} // namespace

TEST_F (PluginHost, EditorOpensAtItsNaturalSizeAndShowsTheChain)
{
    // Test programs share the display: the pointer lock also keeps the
    // windows of other tests out of this picture.
    const kittest::PointerLock display;
    ignoreXErrors();
    const auto speech = k76test::speech (48000.0, 0.5f);
    ASSERT_FALSE (speech.empty()) << "espeak-ng is needed";

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->enableAllBuses();
    plugin->prepareToPlay (48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    ignoreXErrors();
    EXPECT_EQ (editor->getWidth(), 1488); // a first start: no window settings yet
    EXPECT_EQ (editor->getHeight(), 632);

    {
        HostWindow window (*editor);
        size_t position = 0;
        runWithSpeech (*plugin, speech, 2500, position);
        EXPECT_EQ (editor->getWidth(), 1488);
        EXPECT_EQ (editor->getHeight(), 632);

        const auto png = screenshotFile ("editor-full.png");
        ASSERT_TRUE (grab (window, png)) << "ImageMagick's import is needed";
        const auto image = juce::ImageFileFormat::loadFrom (png);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 1488);
        EXPECT_EQ (image.getHeight(), 632);

        // Not a black window: the chain's background and the header's text are there.
        EXPECT_EQ (image.getPixelAt (5, 300).getPixelARGB().getNativeARGB(), juce::Colour (0xff0f1012).getPixelARGB().getNativeARGB());
        EXPECT_EQ (image.getPixelAt (12, 300).getPixelARGB().getNativeARGB(), juce::Colour (0xff1e1f24).getPixelARGB().getNativeARGB());

        // The meters move: lit green segments in the INPUT panel's and the
        // OUTPUT panel's LEVELS boxes.
        const auto litSegments = [&image] (juce::Rectangle<int> area) {
            int lit = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto c = image.getPixelAt (x, y);
                    lit += (c.getGreen() > 150 && c.getRed() < 120 && c.getBlue() < 160) ? 1 : 0;
                }
            return lit;
        };
        EXPECT_GT (litSegments ({ 30, 340, 170, 220 }), 100);
        EXPECT_GT (litSegments ({ 1180, 290, 120, 270 }), 100);
    }
    editor.reset();
    plugin->releaseResources();
}
