// Opens each built one-stage VST3's editor the way a DAW does: in a window
// on its own virtual display (nothing else draws there), fed with speech,
// and takes a picture of it from the X server into the build folder.
#include "../HostScreens.h"
#include "../PartHostSupport.h"
#include "tests/support/Signals.h"

namespace
{
using k76test::partBuilds;
using k76test::PartHost;
using namespace k76test;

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
        auto editor = openEditor (*plugin);
        ASSERT_NE (editor, nullptr);
        // A first opening: no window settings yet.
        EXPECT_EQ (editor->getWidth(), build.contentWidth);
        EXPECT_EQ (editor->getHeight(), 672);
        {
            HostWindow window (*editor, { 40, 40 });
            runWithSpeech (*plugin, speech, 1500);

            // A loaded machine may show the window a moment later than the
            // speech ends: the picture is taken again until it is drawn.
            const auto png = screenshotFile ("editor-" + juce::String (build.name).removeCharacters (" ") + ".png");
            juce::Image image;
            for (int attempt = 0; attempt < 20; ++attempt)
            {
                ASSERT_TRUE (grab (window, png)) << "ImageMagick's import is needed";
                image = juce::ImageFileFormat::loadFrom (png);
                ASSERT_TRUE (image.isValid());
                if (argbAt (image, 4, 300) == 0xff0f1012u)
                    break;
                juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
            }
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
