// The Stage View window on a desktop with a window manager, as users see it:
// the manager frames the window (title bar and borders), closes it with the
// title bar's close button and moves it by its title bar. Measured with the
// X server's own tools, not with what the window believes.
#include "editor/StageWindow.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/qev/WindowSettings.h"
#include "tests/editor/StageViewTestSupport.h"
#include "tests/editor/StageViewX11.h"
#include "tests/support/Desktop.h"

#include <gtest/gtest.h>

using Rect = juce::Rectangle<int>;

namespace juce
{
inline void PrintTo (const Rectangle<int>& r, std::ostream* os) { *os << r.toString(); }
} // namespace juce

namespace
{
juce::String storedBoundsText() { return qev::WindowSettings::file().getValue ("stageView.bounds.K-76"); }

Rect userArea() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea; }

class StageWindowOnDesktop : public ::testing::Test
{
protected:
    stagetest::Rig rig;
    kast::LookAndFeel look;
    std::unique_ptr<StageWindow> window;
    bool closeAsked = false;

    void SetUp() override
    {
        ASSERT_TRUE (desktop::windowManagerRunning());
        stagex11::ignoreXErrors();
        qev::WindowSettings::setBounds ("K-76", StageWindow::boundsSetting, {});
    }
    void TearDown() override { window.reset(); }

    // Opens the window beside an editor and waits until the window manager
    // has framed it, it stands where it settles and its bounds are stored.
    unsigned long open (Rect editor)
    {
        closeAsked = false;
        window = std::make_unique<StageWindow> (rig.processor, &look, nullptr, editor);
        // As the editor does: hidden at once, deleted a moment later.
        window->onClose = [this] {
            closeAsked = true;
            window->setVisible (false);
        };
        const auto id = desktop::windowOf (*window);
        EXPECT_NE (id, 0u);
        EXPECT_TRUE (desktop::waitForFrameExtents (id).has_value());
        EXPECT_TRUE (desktop::waitUntil ([&] {
            const auto client = desktop::clientArea (id);
            return client && *client == window->getBounds() && storedBoundsText() == textOf (*client);
        })) << "client "
            << desktop::clientArea (id).value_or (Rect()).toString() << ", stored " << storedBoundsText();
        desktop::pump (600); // nothing moves any more, nothing is stored any more
        return id;
    }

    // The title bar's close button, then the owner deletes the window.
    void closeWithTitleBar (unsigned long id)
    {
        ASSERT_TRUE (desktop::closeWithWindowManager (id));
        EXPECT_TRUE (desktop::waitUntil ([this] { return closeAsked; }));
        desktop::pump (300); // the window manager lets go of the hidden window meanwhile
        window.reset();
    }

    static juce::String textOf (Rect r)
    {
        return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " "
               + juce::String (r.getHeight());
    }
};
} // namespace

// The frame goes on the screen with the window's own area: the title bar can
// be grabbed, nothing hangs below the screen's bottom.
TEST_F (StageWindowOnDesktop, FirstOpeningIsOnTheScreen)
{
    struct Case
    {
        const char* what;
        Rect editor;
        Rect expected; // the window's own area with openbox's frame (1, 1, 20, 5)
    };
    const Case cases[] = {
        { "no room right of the editor", { 100, 100, 1488, 632 }, { 558, 416, 1090, 540 } },
        { "beside a small editor at the top", { 0, 0, 600, 400 }, { 612, 20, 1090, 540 } },
        { "an editor low on the screen", { 200, 440, 1488, 632 }, { 658, 535, 1090, 540 } },
        { "in the corner", { 1500, 900, 400, 100 }, { 829, 535, 1090, 540 } },
    };
    const auto user = userArea();
    for (const auto& c : cases)
    {
        qev::WindowSettings::setBounds ("K-76", StageWindow::boundsSetting, {});
        const auto id = open (c.editor);
        const auto frame = desktop::frameExtents (id).value_or (juce::BorderSize<int>());
        ASSERT_EQ (frame, juce::BorderSize<int> (20, 1, 5, 1)) << "openbox's frame";
        const auto client = desktop::clientArea (id).value_or (Rect());
        const auto whole = desktop::frameArea (id).value_or (Rect());
        EXPECT_EQ (client, c.expected) << c.what;
        EXPECT_TRUE (user.contains (client)) << c.what << ": " << client.toString();
        EXPECT_TRUE (user.contains (whole)) << c.what << ": the frame " << whole.toString();
        EXPECT_EQ (storedBoundsText(), textOf (client)) << c.what;
        window.reset();
    }
}

// Closing with the title bar's close button and opening again, any number
// of times: the same place, and the stored text never changes.
TEST_F (StageWindowOnDesktop, ReopeningComesBackToTheSamePlace)
{
    const Rect editor { 200, 440, 1488, 632 };
    auto id = open (editor);
    const auto first = desktop::clientArea (id).value_or (Rect());
    const auto text = storedBoundsText();
    EXPECT_EQ (text, textOf (first));

    for (int opening = 2; opening <= 6; ++opening)
    {
        closeWithTitleBar (id);
        EXPECT_EQ (storedBoundsText(), text) << "closed before opening " << opening;
        id = open (editor);
        EXPECT_EQ (desktop::clientArea (id).value_or (Rect()), first) << "opening " << opening;
        EXPECT_EQ (storedBoundsText(), text) << "opening " << opening;
        if (opening == 4)
        {
            // The Stage View after three reopenings, as the user sees it.
            const auto whole = desktop::frameArea (id).value_or (Rect());
            EXPECT_TRUE (desktop::screenshot (whole.expanded (20).getIntersection (userArea()),
                                              juce::File (K76_SCREENSHOT_DIR).getChildFile ("stage-view-desktop-reopened.png")));
        }
    }
}

// A window the user moved by its title bar comes back where it was moved to.
TEST_F (StageWindowOnDesktop, AMovedWindowComesBackWhereItWasMoved)
{
    const Rect editor { 100, 100, 1488, 632 };
    auto id = open (editor);
    ASSERT_TRUE (desktop::moveWithWindowManager (id, { 300, 200 }));
    const Rect moved { 301, 220, 1090, 540 }; // the frame's corner at (300, 200)
    EXPECT_TRUE (desktop::waitUntil ([&] { return storedBoundsText() == textOf (moved); }))
        << "stored " << storedBoundsText();
    EXPECT_EQ (window->getBounds(), moved);

    for (int opening = 0; opening < 3; ++opening)
    {
        closeWithTitleBar (id);
        EXPECT_EQ (storedBoundsText(), textOf (moved));
        id = open (editor);
        EXPECT_EQ (desktop::clientArea (id).value_or (Rect()), moved) << "opening " << opening;
        EXPECT_EQ (storedBoundsText(), textOf (moved));
    }
}

// Floats above other windows only while a window of this process is in
// front, with the window manager deciding which window that is.
TEST_F (StageWindowOnDesktop, OnTopOnlyWhileThisProcessIsInFront)
{
    const auto id = open ({ 100, 100, 1488, 632 });
    const auto where = desktop::clientArea (id).value_or (Rect());
    const auto text = storedBoundsText();

    // Another program's window comes to the front.
    juce::ChildProcess other;
    ASSERT_TRUE (other.start (juce::StringArray { "xmessage", "-title", "another program", "-geometry", "+40+40", "hello" }));
    juce::Array<unsigned long> found;
    ASSERT_TRUE (desktop::waitUntil ([&] { return ! (found = desktop::windowsNamed ("another program")).isEmpty(); }));
    ASSERT_TRUE (desktop::activate (found.getLast()));
    EXPECT_TRUE (desktop::waitUntil ([&] { return ! window->isKeptOnTop(); }));
    EXPECT_FALSE (window->isAlwaysOnTop());

    // A window of this process comes to the front again.
    struct Plain : juce::DocumentWindow
    {
        Plain() : juce::DocumentWindow ("this program", juce::Colours::grey, 0, true)
        {
            setUsingNativeTitleBar (true);
            setBounds (60, 700, 300, 200);
            setVisible (true);
        }
    } mine;
    ASSERT_TRUE (desktop::waitForFrameExtents (desktop::windowOf (mine)).has_value());
    ASSERT_TRUE (desktop::activate (desktop::windowOf (mine)));
    EXPECT_TRUE (desktop::waitUntil ([&] { return window->isKeptOnTop(); }));
    EXPECT_TRUE (window->isAlwaysOnTop());
    other.kill();

    // Through all this the window stayed where it was. Each change of the
    // keep-on-top state gives it a new window of the window system, which the
    // manager frames anew, in its own time.
    EXPECT_TRUE (desktop::waitUntil ([&] {
        const auto now = desktop::windowOf (*window);
        return desktop::frameExtents (now).has_value() && desktop::clientArea (now) == where && window->getBounds() == where;
    })) << desktop::clientArea (desktop::windowOf (*window)).value_or (Rect()).toString();
    desktop::pump (600); // nothing moves any more, nothing is stored any more
    const auto now = desktop::windowOf (*window);
    EXPECT_EQ (desktop::clientArea (now).value_or (Rect()), where);
    EXPECT_EQ (window->getBounds(), where);
    EXPECT_EQ (storedBoundsText(), text);
}
