// The built K-76.vst3's Stage View in a host on a desktop with a window
// manager, as a user meets it: opened from the editor by a real click on
// STAGE, closed with the title bar's close button, moved by its title bar,
// and opened again, with the window found and measured through the X server.
#include "HostFixture.h"
#include "HostScreens.h"
#include "tests/support/Desktop.h"
#include "tests/support/Signals.h"

namespace juce
{
inline void PrintTo (const Rectangle<int>& r, std::ostream* os) { *os << r.toString(); }
} // namespace juce

namespace
{
using namespace k76test;
using Rect = juce::Rectangle<int>;

const juce::String stageViewTitle = juce::String::fromUTF8 ("K-76 \xc2\xb7 Stage View");

// What the plug-in stored as the Stage View's bounds, read from the file the
// way the next process would.
juce::File settingsFile()
{
    // The test run's own configuration folder (XDG_CONFIG_HOME, set by the tests' main).
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
        .getChildFile ("brindell")
        .getChildFile ("Window.settings");
}

juce::String storedBoundsText()
{
    if (const auto xml = juce::parseXML (settingsFile()))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == "stageView.bounds.K-76")
                return value->getStringAttribute ("val");
    return {};
}

juce::String textOf (Rect r)
{
    return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " "
           + juce::String (r.getHeight());
}

class StageViewInHostOnDesktop : public PluginHost
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> hostWindow;
    Rect hostBounds;

    // The editor in the host's window, lower on the screen than the Stage
    // View's height leaves room for below its middle.
    void SetUp() override
    {
        PluginHost::SetUp();
        ASSERT_TRUE (desktop::windowManagerRunning());
        ASSERT_TRUE (juce::File::isAbsolutePath (settingsFile().getFullPathName()));
        settingsFile().deleteFile(); // a first start: the FULL view, no Stage View placed yet
        ignoreXErrors();
        plugin = load();
        ASSERT_NE (plugin, nullptr);
        editor = openEditor (*plugin);
        ASSERT_NE (editor, nullptr);
        hostBounds = { 200, 440, editor->getWidth(), editor->getHeight() };
        hostWindow = std::make_unique<HostWindow> (*editor, hostBounds.getPosition());
        ASSERT_TRUE (desktop::standsAt (*hostWindow, hostBounds));
        desktop::pump (500);
    }
    void TearDown() override
    {
        hostWindow.reset();
        editor.reset();
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    // A click on the editor's STAGE button, as a person makes it.
    void clickStage()
    {
        const Rect stage (hostBounds.getWidth() - 134, hostBounds.getHeight() - 32, 52, 24); // the FULL view's button row
        ASSERT_TRUE (desktop::click (hostBounds.getPosition() + stage.getCentre()));
    }

    // Opens the Stage View with STAGE and waits until the window manager has
    // framed it, it stands still and the plug-in has stored where it stands.
    unsigned long openStageView()
    {
        clickStage();
        unsigned long window = 0;
        EXPECT_TRUE (desktop::waitUntil ([&] {
            for (auto w : desktop::windowsNamed (stageViewTitle))
                if (desktop::isViewable (w))
                    window = w;
            return window != 0;
        })) << "no Stage View window after a click on STAGE";
        if (window == 0)
            return 0;
        EXPECT_TRUE (desktop::waitForFrameExtents (window).has_value());
        std::optional<Rect> last;
        const auto standsStill = [&] {
            const auto now = desktop::clientArea (window);
            const bool same = now.has_value() && now == last && storedBoundsText() == textOf (*now);
            last = now;
            return same;
        };
        EXPECT_TRUE (desktop::waitUntil (standsStill, 4000))
            << "client " << last.value_or (Rect()).toString() << ", stored " << storedBoundsText();
        desktop::pump (600);
        return window;
    }

    void closeWithTitleBar (unsigned long window)
    {
        ASSERT_TRUE (desktop::closeWithWindowManager (window));
        EXPECT_TRUE (desktop::waitUntil ([&] {
            for (auto w : desktop::windowsNamed (stageViewTitle))
                if (desktop::isViewable (w))
                    return false;
            return true;
        }));
        desktop::pump (300);
    }
};
} // namespace

// The first opening lies on the screen with its title bar; every reopening
// after the title bar's close comes back to the same place and leaves the
// stored text as it was; a window moved by its title bar comes back there.
TEST_F (StageViewInHostOnDesktop, OpensOnTheScreenAndComesBackWhereItWasLeft)
{
    const auto user = juce::Rectangle<int> (0, 0, 1920, 1080);
    auto window = openStageView();
    ASSERT_NE (window, 0u);
    const auto frame = desktop::frameExtents (window).value_or (juce::BorderSize<int>());
    ASSERT_EQ (frame, juce::BorderSize<int> (20, 1, 5, 1)) << "openbox's frame";
    const auto first = desktop::clientArea (window).value_or (Rect());
    // Beside the editor's right part from its middle, the whole frame pushed onto the screen.
    EXPECT_EQ (first, Rect (658, 535, 1090, 540));
    EXPECT_TRUE (user.contains (first));
    EXPECT_TRUE (user.contains (frame.addedTo (first)));
    const auto text = storedBoundsText();
    EXPECT_EQ (text, textOf (first));

    for (int opening = 2; opening <= 5; ++opening)
    {
        closeWithTitleBar (window);
        EXPECT_EQ (storedBoundsText(), text) << "closed before opening " << opening;
        window = openStageView();
        ASSERT_NE (window, 0u);
        EXPECT_EQ (desktop::clientArea (window).value_or (Rect()), first) << "opening " << opening;
        EXPECT_EQ (storedBoundsText(), text) << "opening " << opening;
        if (opening == 4) // after three reopenings, as the user sees the screen
        {
            EXPECT_TRUE (desktop::screenshot (user, screenshotFile ("stage-view-host-reopened.png")));
        }
    }

    // Dropped with the frame's corner at (300, 100).
    ASSERT_TRUE (desktop::moveWithWindowManager (window, { 300, 100 }));
    const Rect moved (301, 120, 1090, 540);
    EXPECT_TRUE (desktop::waitUntil ([&] { return storedBoundsText() == textOf (moved); })) << storedBoundsText();
    desktop::pump (600);
    for (int opening = 0; opening < 2; ++opening)
    {
        closeWithTitleBar (window);
        EXPECT_EQ (storedBoundsText(), textOf (moved));
        window = openStageView();
        ASSERT_NE (window, 0u);
        EXPECT_EQ (desktop::clientArea (window).value_or (Rect()), moved) << "after the move, opening " << opening;
        EXPECT_EQ (storedBoundsText(), textOf (moved));
    }
}
