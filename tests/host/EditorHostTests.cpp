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
    // Where test programs share one display (run by hand, outside CTest), the
    // pointer lock keeps the windows of other tests out of this picture.
    const kittest::PointerLock display;
    ignoreXErrors();
    const auto speech = k76test::speech (48000.0, 0.5f);
    ASSERT_FALSE (speech.empty()) << "espeak-ng is needed";

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto editor = openEditor (*plugin);
    ASSERT_NE (editor, nullptr);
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
