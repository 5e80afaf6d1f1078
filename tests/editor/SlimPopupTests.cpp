#include "editor/SlimPopup.h"
#include "engine/Tessara.h"
#include "kit/kast/LookAndFeel.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/support/Desktop.h"

#include <gtest/gtest.h>

namespace
{
// A stage panel of a chosen size: placement depends only on the panel's size.
struct SizedPanel : StagePanel
{
    SizedPanel (Tessara& p, int w, int h) : StagePanel (p.getParameterState(), "compressorOn", "COMPRESSOR", 0xff5da8cd)
    {
        setSize (w, h);
    }
    void layoutContent (juce::Rectangle<int>) override {}
};

// The editor window: a top-level component at given screen bounds.
struct EditorWindow : juce::Component
{
    explicit EditorWindow (juce::Rectangle<int> screenBounds)
    {
        setBounds (screenBounds);
        addToDesktop (0);
        setVisible (true);
        // A window manager takes a new window in, perhaps somewhere else
        // first: the popup is shown beside a window that stands still.
        if (desktop::windowManagerRunning())
        {
            EXPECT_TRUE (desktop::standsAt (*this, screenBounds));
        }
    }
    ~EditorWindow() override { removeFromDesktop(); }
};

juce::Rectangle<int> displayArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

// The height of the title bar a window manager drew above the popup, once it
// has told it and the popup has taken it into account (on a bare display
// without a window manager: 0 at once).
int settledTitleBar (Slim::Popup& popup)
{
    if (! desktop::windowManagerRunning())
        return 0;
    const auto window = desktop::windowOf (popup);
    const auto frame = desktop::waitForFrameExtents (window);
    const auto framed = [&] {
        return popup.getPeer()->getFrameSizeIfPresent() && desktop::clientArea (window) == popup.getScreenBounds();
    };
    EXPECT_TRUE (desktop::waitUntil (framed));
    desktop::pump (200); // a late report of the window manager changes nothing
    EXPECT_TRUE (desktop::waitUntil (framed));
    return frame ? frame->getTop() : -1;
}

struct PopupRig
{
    Tessara processor;
    kast::LookAndFeel look;
};
} // namespace

TEST (SlimPopup, TitleSizeAndTransform)
{
    PopupRig rig;
    SizedPanel panel (rig.processor, 300, 200);
    Slim::Popup popup (panel, Slim::Popup::titleFor ("deEsserOn"), 1.25f, rig.look);
    EXPECT_EQ (popup.getName(), juce::String::fromUTF8 ("DE-ESSER \xc2\xb7 K-76"));
    EXPECT_EQ (popup.getWidth(), 375 + 12);
    EXPECT_EQ (popup.getHeight(), 250 + 12);
    EXPECT_EQ (panel.getParentComponent(), &popup.holder);
    EXPECT_EQ (panel.getPosition(), juce::Point<int> (0, 0));
    EXPECT_EQ (popup.holder.getTransform(), juce::AffineTransform::scale (1.25f).translated (6.0f, 6.0f));

    // Sizes round to the nearest integer, ties to even: 0.5 x 301 = 150.5 -> 150.
    panel.setSize (301, 203);
    popup.setScale (0.5f);
    EXPECT_EQ (popup.getWidth(), 150 + 12);
    EXPECT_EQ (popup.getHeight(), 102 + 12); // 101.5 -> 102

    EXPECT_EQ (Slim::Popup::titleFor ("loudnessOn"), "OUTPUT + LOUDNESS");
    EXPECT_EQ (Slim::Popup::titleFor ("eqOn"), "3-BAND EQ");
}

TEST (SlimPopup, PlacementAboveBelowShrunkAndClamped)
{
    const auto d = displayArea();
    ASSERT_GT (d.getHeight(), 600);

    struct Case
    {
        const char* what;
        juce::Rectangle<int> editor; // relative to the display's top left
        int anchorX; // the anchor's centre, relative to the display's left
        int panelHeight;
        float expectedScale;
        bool above;
    };
    const int h = d.getHeight();
    const Case cases[] = {
        { "room above", { 100, 500, 800, 150 }, 400, 388, 1.0f, true },
        { "top of the screen: below", { 100, 0, 800, 150 }, 400, 388, 1.0f, false },
        { "300 above, 200 below, 400 high: above at 0.75", { 100, 340, 800, h - 580 }, 400, 388, 0.75f, true },
        { "200 above, 300 below: below at 0.75", { 100, 240, 800, h - 580 }, 400, 388, 0.75f, false },
        { "never below 0.3", { 100, 60, 800, h - 120 }, 400, 388, 0.3f, true },
        { "right edge: pushed left", { 100, 500, 800, 150 }, d.getWidth() - 5, 388, 1.0f, true },
        { "left edge: pushed right", { 100, 500, 800, 150 }, 5, 388, 1.0f, true },
    };

    for (const auto& c : cases)
    {
        PopupRig rig;
        SizedPanel panel (rig.processor, 500, c.panelHeight);
        EditorWindow editor (c.editor.translated (d.getX(), d.getY()));
        Slim::Popup popup (panel, "COMPRESSOR", 1.0f, rig.look);
        const juce::Rectangle<int> anchor (d.getX() + c.anchorX - 50, d.getY() + c.editor.getY() + 14, 100, 122);
        popup.showAt (anchor, editor);
        kittest::pumpMessages (50);
        const int t = settledTitleBar (popup);

        const auto s = editor.getScreenBounds();
        EXPECT_NEAR (popup.scale, c.expectedScale, 1e-6) << c.what;
        EXPECT_EQ (popup.getHeight(), (int) std::nearbyint ((float) c.panelHeight * c.expectedScale) + 12) << c.what;
        // Where the popup stands on the screen is where it believes it is.
        EXPECT_EQ (desktop::clientArea (desktop::windowOf (popup)), popup.getScreenBounds()) << c.what;
        // 6 pixels clear of the editor window, but never above the display's top.
        const int wanted = c.above ? s.getY() - popup.getHeight() - 6 : s.getBottom() + t + 6;
        EXPECT_EQ (popup.getY(), juce::jmax (wanted, d.getY() + t)) << c.what;

        const int centred = anchor.getCentreX() - popup.getWidth() / 2;
        const int expectedX = juce::jlimit (d.getX(), d.getRight() - popup.getWidth(), centred);
        EXPECT_EQ (popup.getX(), expectedX) << c.what;
        EXPECT_TRUE (popup.isOnDesktop() && popup.isVisible()) << c.what;
    }
}

TEST (SlimPopup, ClosesOnANewPressOutsideOnly)
{
    PopupRig rig;
    SizedPanel panel (rig.processor, 400, 300);
    const auto d = displayArea();
    EditorWindow editor ({ d.getX() + 100, d.getY() + 400, 800, 150 });
    Slim::Popup popup (panel, "COMPRESSOR", 1.0f, rig.look);
    int closes = 0;
    popup.onClose = [&] { ++closes; };
    popup.showAt ({ d.getX() + 300, d.getY() + 414, 100, 122 }, editor);

    const auto outside = juce::Point<int> (d.getRight() - 3, d.getBottom() - 3);
    const auto inPopup = popup.getScreenBounds().getCentre();
    const auto inEditor = editor.getScreenBounds().getCentre();

    // The press that opened the popup is still held: not counted.
    popup.poll (true, outside);
    kittest::pumpMessages (30);
    EXPECT_EQ (closes, 0);

    // New presses inside the popup or the editor window leave it open.
    for (auto at : { inPopup, inEditor })
    {
        popup.poll (false, at);
        popup.poll (true, at);
        popup.poll (true, at);
    }
    kittest::pumpMessages (30);
    EXPECT_EQ (closes, 0);

    // A new press anywhere else asks once, through a posted message.
    popup.poll (false, outside);
    popup.poll (true, outside);
    popup.poll (true, outside);
    EXPECT_EQ (closes, 0);
    kittest::pumpMessages (30);
    EXPECT_EQ (closes, 1);

    // The window system's close request goes the same way.
    popup.userTriedToCloseWindow();
    kittest::pumpMessages (30);
    EXPECT_EQ (closes, 2);
}

TEST (SlimPopup, CloseMessageAfterDeletionDoesNothingAndPanelSurvives)
{
    PopupRig rig;
    SizedPanel panel (rig.processor, 400, 300);
    int closes = 0;
    {
        Slim::Popup popup (panel, "COMPRESSOR", 1.0f, rig.look);
        popup.onClose = [&] { ++closes; };
        popup.requestClose();
    }
    kittest::pumpMessages (30);
    EXPECT_EQ (closes, 0);
    EXPECT_EQ (panel.getParentComponent(), nullptr); // taken out of the holder, not destroyed
}

TEST (SlimPopup, ResizingOnTheDesktopKeepsTheBottomEdge)
{
    PopupRig rig;
    SizedPanel panel (rig.processor, 400, 300);
    const auto d = displayArea();
    EditorWindow editor ({ d.getX() + 100, d.getY() + 500, 800, 150 });
    Slim::Popup popup (panel, "COMPRESSOR", 1.0f, rig.look);
    popup.showAt ({ d.getX() + 300, d.getY() + 514, 100, 122 }, editor);
    const int bottom = popup.getBottom();
    popup.setScale (0.5f);
    EXPECT_EQ (popup.getBottom(), bottom);
    EXPECT_EQ (popup.getHeight(), 150 + 12);
}
