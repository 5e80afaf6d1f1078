// The built K-76.vst3's editor in the SLIM view, opened the way a DAW opens
// it after the user left it there: the strip fed with speech, then a stage's
// panel in the slim popup, opened by a real click on its tile's header.
#include "HostFixture.h"
#include "HostScreens.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/support/Signals.h"

namespace
{
using k76test::PluginHost;
using namespace k76test;

// The window settings a user has after leaving the editor in the SLIM view.
void storeSlimView()
{
    // The test run's own configuration folder (XDG_CONFIG_HOME, set by the tests' main).
    const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})).getChildFile ("brindell");
    ASSERT_TRUE (folder.isAbsolutePath (folder.getFullPathName()));
    folder.createDirectory();
    folder.getChildFile ("Window.settings")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"slimView.K-76\" val=\"1\"/>\n</PROPERTIES>\n");
}

bool isBlack (const juce::Image& image, juce::Point<int> p) { return (image.getPixelAt (p.x, p.y).getARGB() & 0xffffff) == 0; }
} // namespace

TEST_F (PluginHost, EditorOpensInTheSlimViewAndAHeaderOpensThePopup)
{
    // Where test programs share one display (run by hand, outside CTest), the
    // pointer lock keeps the windows and pointer of other tests out of these
    // pictures and clicks.
    const kittest::PointerLock display;
    storeSlimView();
    ignoreXErrors();
    const auto speech = k76test::speech (48000.0, 0.5f);
    ASSERT_FALSE (speech.empty()) << "espeak-ng is needed";

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto editor = openEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1420);
    EXPECT_EQ (editor->getHeight(), 150);

    {
        // Low on the screen, so that a whole panel fits above the window.
        HostWindow window (*editor, { 40, 820 });
        size_t position = 0;
        runWithSpeech (*plugin, speech, 2500, position);

        const auto strip = screenshotFile ("editor-slim.png");
        ASSERT_TRUE (grab (window, strip)) << "ImageMagick's import is needed";
        const auto image = juce::ImageFileFormat::loadFrom (strip);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 1420);
        EXPECT_EQ (image.getHeight(), 150);
        // The tile area's background, not a black window.
        EXPECT_EQ (image.getPixelAt (262, 75).getARGB(), 0xff1e1f24u);

        // The COMPRESSOR tile (x 702, 178 wide, default order): a real click on its header.
        const auto origin = window.getScreenPosition();
        ASSERT_TRUE (clickOnScreen (origin + juce::Point<int> (702 + 60, 14 + 12))) << "xdotool is needed";
        runWithSpeech (*plugin, speech, 1500, position);

        // The popup (the compressor panel, 168 x 524, plus its 6 pixel shadow margin) stands
        // 6 pixels above the window, centred on the tile.
        const juce::Rectangle<int> above (origin.x + 702 + 89 - 90, origin.y - 6 - 536, 180, 536);
        const auto area = above.getUnion (window.getScreenBounds()).expanded (20, 10);
        const auto inPicture = [&] (juce::Point<int> screen) { return screen - area.getPosition(); };
        // Pictures until the screen shows what is asked for: a loaded window
        // manager may take seconds to show or take away a window.
        const auto pictureUntil = [&] (const juce::File& png, bool blackAbove) {
            juce::Image picture;
            for (int tries = 0; tries < 30; ++tries)
            {
                if (tries > 0)
                    runWithSpeech (*plugin, speech, 500, position);
                if (! grab (area, png))
                    continue;
                picture = juce::ImageFileFormat::loadFrom (png);
                if (picture.isValid() && isBlack (picture, inPicture (above.getCentre())) == blackAbove)
                    break;
            }
            return picture;
        };
        const auto withPopup = screenshotFile ("editor-slim-popup.png");
        const auto picture = pictureUntil (withPopup, false);
        ASSERT_TRUE (picture.isValid());
        EXPECT_FALSE (isBlack (picture, inPicture (above.getCentre()))) << "no popup above the compressor tile";
        EXPECT_TRUE (isBlack (picture, inPicture ({ above.getX() - 15, above.getCentreY() }))); // the bare display beside it

        // A second press on the same header closes it.
        ASSERT_TRUE (clickOnScreen (origin + juce::Point<int> (702 + 60, 14 + 12)));
        runWithSpeech (*plugin, speech, 500, position);
        const auto closed = screenshotFile ("editor-slim-closed.png");
        const auto withoutPopup = pictureUntil (closed, true);
        ASSERT_TRUE (withoutPopup.isValid());
        EXPECT_TRUE (isBlack (withoutPopup, inPicture (above.getCentre())));
        closed.deleteFile();

        // The clicks gave the plug-in's window the keyboard focus: the editor
        // goes before its window, as a host closes it.
        editor.reset();
    }
    editor.reset();
    plugin->releaseResources();
}
