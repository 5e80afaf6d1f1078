/*
 * Checks StageWindow in two ways: its placement arithmetic on plain rectangles, and live windows
 * opened on the test display. The live tests share a fixture that supplies the processor and look
 * a window is built with. It also clears the saved bounds first, because they sit in a settings
 * file that outlasts the window and would otherwise decide where the next test's window opens.
 * Delayed effects, such as storing bounds or leaving the top, show only while the message loop
 * runs, so the tests pump it before they look.
 */
#include "editor/StageWindow.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/qev/WindowSettings.h"
#include "tests/editor/StageViewTestSupport.h"
#include "tests/editor/StageViewX11.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

using Rect = juce::Rectangle<int>;
using stagetest::Rig;

namespace
{
const Rect screen1080 { 0, 0, 1920, 1080 };

// The user area equals the whole display here, so these cases clamp against the bare screen edges.
std::vector<StageWindow::DisplayArea> oneDisplay (Rect area) { return { { area, area, true } }; }

juce::String storedBoundsText() { return qev::WindowSettings::file().getValue ("stageView.bounds.K-76"); }
// An empty rectangle stands for no saved bounds; the text then reads back empty.
void forgetStoredBounds() { qev::WindowSettings::setBounds ("K-76", "stageView", {}); }

// Runs the message loop until the stored bounds read the text, for at most
// two seconds (a loaded display delays the window's events, and every move
// or resize they bring starts the countdown again).
bool storedBecomes (const juce::String& text)
{
    for (int waited = 0; waited < 2000 && storedBoundsText() != text; waited += 50)
        kittest::pumpMessages (50);
    return storedBoundsText() == text;
}
} // namespace

TEST (StageWindowPlacement, Examples)
{
    // An empty stored rectangle means nothing was saved, an empty editor that there is none to
    // stand beside.
    struct Case
    {
        const char* what;
        Rect stored, editor;
        std::vector<StageWindow::DisplayArea> displays;
        Rect expected;
    };
    // The user areas are 40 shorter than the displays, which tells the two apart: centring gives y
    // = (1040 - 540) / 2 = 250, where the full height would give 270.
    const std::vector<StageWindow::DisplayArea> twoDisplays { { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 }, true },
                                                              { { 1920, 0, 2560, 1440 }, { 1920, 0, 2560, 1400 }, false } };
    // Beside an editor the window starts 12 past its right edge: 0 + 600 + 12 = 612. For the
    // editor at 100 that would be 1600, and 1600 + 1090 passes 1920, so the window overlaps the
    // editor instead. Clamping gives 1920 - 1090 = 830 and 1080 - 540 = 540. A stored rectangle
    // wins only while its title strip can be reached: at (1800, 1060) a corner of 120 by 20 is
    // enough, but at y = -40 the strip is lost and the editor decides again.
    const Case cases[] = {
        { "no room right of the editor", {}, { 100, 100, 1488, 632 }, oneDisplay (screen1080), { 558, 416, 1090, 540 } },
        { "beside a small editor", {}, { 0, 0, 600, 400 }, oneDisplay (screen1080), { 612, 0, 1090, 540 } },
        { "no editor: centred on the main display", {}, {}, twoDisplays, { 415, 250, 1090, 540 } },
        { "the editor's display", {}, { 2000, 100, 600, 400 }, twoDisplays, { 2612, 100, 1090, 540 } },
        { "clamped into the user area", {}, { 1500, 900, 400, 100 }, oneDisplay (screen1080), { 830, 540, 1090, 540 } },
        { "a display smaller than the window", {}, { 0, 0, 300, 200 }, oneDisplay ({ 0, 0, 800, 480 }), { 0, 0, 800, 480 } },
        { "no display at all", {}, { 0, 0, 300, 200 }, {}, { 312, 0, 1090, 540 } },
        { "stored, mostly off screen, title strip in", { 1800, 1060, 1090, 540 }, { 100, 100, 1488, 632 }, oneDisplay (screen1080), { 1800, 1060, 1090, 540 } },
        { "stored, title strip above the display", { 100, -40, 1090, 540 }, { 0, 0, 600, 400 }, oneDisplay (screen1080), { 612, 0, 1090, 540 } },
        { "stored off every display", { 5000, 5000, 800, 500 }, { 0, 0, 600, 400 }, oneDisplay (screen1080), { 612, 0, 1090, 540 } },
        { "stored on the second display", { 2100, 300, 900, 600 }, {}, twoDisplays, { 2100, 300, 900, 600 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StageWindow::placement (c.stored, c.displays, c.editor), c.expected) << c.what;
}

class StageWindowOnScreen : public ::testing::Test
{
protected:
    // Windows from open() use this processor and look, so they must be gone before the fixture is.
    // The tests hold them in local pointers, which end with the test body.
    Rig rig;
    kast::LookAndFeel look;

    void SetUp() override
    {
        stagex11::ignoreXErrors();
        forgetStoredBounds();
    }
    std::unique_ptr<StageWindow> open (Rect editor = { 100, 100, 1488, 632 })
    {
        return std::make_unique<StageWindow> (rig.processor, &look, nullptr, editor);
    }
};

TEST_F (StageWindowOnScreen, OpensBesideTheEditorAndStoresItsBounds)
{
    auto window = open();
    EXPECT_EQ (window->getName(), juce::String (juce::CharPointer_UTF8 ("K-76 \xc2\xb7 Stage View")));
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_FALSE (window->getWantsKeyboardFocus());
    EXPECT_NE (window->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowIgnoresKeyPresses, 0);
    EXPECT_EQ (window->getBounds(), Rect (558, 416, 1090, 540));
    EXPECT_EQ (window->getContent().getBounds(), Rect (0, 0, 1090, 540));

    EXPECT_EQ (storedBoundsText(), ""); // stored about half a second after opening
    EXPECT_TRUE (storedBecomes ("558 416 1090 540"));

    window->setBounds (200, 150, 800, 500);
    // 200 ms stays under the 250 ms countdown that the resize started, so the old text must still
    // be there.
    kittest::pumpMessages (200);
    EXPECT_EQ (storedBoundsText(), "558 416 1090 540"); // not before 250 ms
    EXPECT_TRUE (storedBecomes ("200 150 800 500"));

    // The next opening restores the stored rectangle; closing stores once more.
    window->setBounds (300, 200, 900, 600);
    // No messages run between the last resize and this reset, so the new text can only come from
    // the closing itself.
    window.reset();
    EXPECT_EQ (storedBoundsText(), "300 200 900 600");
    window = open();
    EXPECT_EQ (window->getBounds(), Rect (300, 200, 900, 600));
}

TEST_F (StageWindowOnScreen, RefusesSizesBelow640x400)
{
    auto window = open();
    auto* constrainer = window->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 640);
    EXPECT_EQ (constrainer->getMinimumHeight(), 400);
    EXPECT_TRUE (window->isResizable());
    // A resize by the user goes through the constrainer.
    window->setBoundsConstrained ({ 200, 200, 500, 300 });
    EXPECT_EQ (window->getWidth(), 640);
    EXPECT_EQ (window->getHeight(), 400);
    EXPECT_EQ (window->getContent().getBoxBounds (0).getWidth(), 88);
}

TEST_F (StageWindowOnScreen, FeedIsOnWhileOpenAndTheCloseButtonAsksTheOwner)
{
    auto window = open();
    rig.run (k76test::whiteNoise (0.3, 1024));
    // The window's frames drain the taps: audio reached the graph.
    kittest::pumpMessages (100);
    // An empty tap alone would also fit a feed that never ran; the level check on the graph shows
    // that audio passed through.
    EXPECT_EQ (rig.processor.getGraphOutputTap().getNumReady(), 0);
    EXPECT_GT (window->getContent().getGraph().inputLevel, -100.0f);

    window->closeButtonPressed(); // no owner closure: nothing
    EXPECT_TRUE (window->isVisible());
    int asked = 0;
    window->onClose = [&] { ++asked; };
    window->closeButtonPressed();
    EXPECT_EQ (asked, 1);

    window.reset();
    // Clears whatever the closed window left unread, so that a count of zero after the next run
    // means the processor no longer feeds the tap.
    rig.processor.getGraphOutputTap().drain();
    rig.run (k76test::whiteNoise (0.3, 1024));
    EXPECT_EQ (rig.processor.getGraphOutputTap().getNumReady(), 0);
}

TEST_F (StageWindowOnScreen, FollowsTheStageOrderWithin250ms)
{
    auto window = open();
    auto& content = window->getContent();
    ASSERT_TRUE (rig.processor.setStageOrder ({ 2, 0, 4, 1, 3 }));
    kittest::pumpMessages (320);
    // The five movable stages stand between the fixed ends, -1 first and 5 last.
    EXPECT_EQ (content.chainCodes, (std::array<int, 7> { -1, 2, 0, 4, 1, 3, 5 }));
}

// Floats above other windows only while a window of this process is in front.
// (The only test that sets the active window: the display is shared.)
TEST_F (StageWindowOnScreen, OnTopOnlyWhileThisProcessIsInFront)
{
    const auto onTopBecomes = [] (StageWindow& w, bool state) {
        for (int waited = 0; waited < 2000 && w.isKeptOnTop() != state; waited += 50)
            kittest::pumpMessages (50);
        return w.isKeptOnTop() == state;
    };
    // A value left on the shared display would decide the first check; without an active window
    // the process counts as in front.
    stagex11::setActiveWindow (0);
    auto window = open();
    EXPECT_TRUE (StageWindow::isProcessInFront()); // no active window

    const auto foreign = stagex11::createForeignWindow();
    stagex11::setActiveWindow (foreign);
    EXPECT_FALSE (StageWindow::isProcessInFront());
    EXPECT_TRUE (onTopBecomes (*window, false));
    EXPECT_FALSE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isOnDesktop());

    // Changing the keep-on-top state can replace the native window, so the handle is fetched only
    // now, after the switch to false.
    ASSERT_NE (window->getPeer(), nullptr);
    stagex11::setActiveWindow ((unsigned long) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle());
    EXPECT_TRUE (StageWindow::isProcessInFront());
    EXPECT_TRUE (onTopBecomes (*window, true));
    EXPECT_TRUE (window->isAlwaysOnTop());

    // An active window that is already gone: the X error stays inside the
    // test and never reaches the program's handler (by default Xlib's, which
    // ends the process: the host's, for a plug-in).
    stagex11::setActiveWindow (foreign);
    // The property keeps naming the destroyed window, which is the state under test. Counting
    // starts after the destruction, so only errors from the query can be counted.
    stagex11::destroyWindow (foreign);
    stagex11::countXErrors();
    EXPECT_FALSE (StageWindow::isProcessInFront());
    EXPECT_EQ (stagex11::xErrorCount(), 0);
    stagex11::ignoreXErrors();

    // Leaves no dead window id behind on the shared display.
    stagex11::setActiveWindow (0);
    EXPECT_TRUE (StageWindow::isProcessInFront());
}
