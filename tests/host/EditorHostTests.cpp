// Opens the built K-76.vst3's editor the way a DAW does: in a window on the
// (virtual) display, fed with speech, and takes a picture of it from the X
// server into the build folder.
#include "HostFixture.h"
#include "HostScreens.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/support/Signals.h"

namespace
{
using k76test::PluginHost;
using namespace k76test;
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
    }
    editor.reset();
    plugin->releaseResources();
}
