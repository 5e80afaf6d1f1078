/*
 * Builds a minimal stage panel and checks the frame around its content: where the LED, header and
 * body lie, the help texts, dragging by the header, the LED's link to its parameter, and the
 * painted colours. Each test makes a Rig first and then binds a ProbePanel to the Rig's parameter
 * state, so the state outlives the panel that listens to it. Mouse tests size the panel before
 * putting it in a Window, which copies that size once and places the panel at (0, 0), so window
 * and panel coordinates agree. Colour tests compare pixels of two snapshots, or two pixels of one,
 * instead of stored pictures.
 */
#include "engine/ParameterIds.h"
#include "kit/qev/ComponentProperties.h"
#include "panels/StagePanel.h"
#include "tests/panels/PanelTestSupport.h"

#include <gtest/gtest.h>

namespace ids = k76::ids;
using paneltest::Rig;
using paneltest::Window;

namespace
{
// The probe is built with this accent and the outline tests compute their expected colours from
// it, so both sides change together.
constexpr juce::uint32 compressorAccent = 0xff5da8cd;

// The smallest stage panel: it records what the frame hands it.
struct ProbePanel : StagePanel
{
    explicit ProbePanel (juce::AudioProcessorValueTreeState& state)
        : StagePanel (state, ids::compressorOn, "Compressor", compressorAccent)
    {
    }

    // Receives the rectangle left once the header, margins and reserve are taken off. Only the
    // latest one is kept, while the counter shows whether a setter caused another layout.
    void layoutContent (juce::Rectangle<int> area) override
    {
        body = area;
        ++layouts;
    }

    juce::Rectangle<int> body;
    int layouts = 0;
};

// One entry per onDrag call, in the order of arrival, so a test can check the number and the
// sequence of phases after the mouse has been released.
struct Call
{
    ModulePanel* panel;
    ModulePanel::DragPhase phase;
    juce::Point<int> position;
};

} // namespace

TEST (PanelFrame, ChildBoundsFollowSizeMarginsAndReserve)
{
    struct Case
    {
        int width, height;
        int side; // -1: margins never set
        int reserve;
        juce::Rectangle<int> led, header, body;
    };
    // The frame's right edge is the width less the reserve. The LED starts 38 pixels left of that
    // edge and ends 2 pixels plus the side margin before it; the header fills what is left of the
    // LED. With 500 wide, side 6 and reserve 154 the edge is 346, so the LED runs from 308 to 338
    // and the header is 308 wide. The body is inset by 10 plus the side margin: 346 - 2 * 16 =
    // 314. Setting any margin also adds 6 pixels at the top and at the bottom, even with side 0.
    const Case cases[] = {
        { 300, 400, -1, 0, { 262, 0, 36, 40 }, { 0, 0, 262, 40 }, { 10, 52, 280, 336 } },
        { 300, 400, 6, 0, { 262, 6, 30, 40 }, { 0, 0, 262, 46 }, { 16, 58, 268, 324 } },
        { 300, 400, 0, 0, { 262, 6, 36, 40 }, { 0, 0, 262, 46 }, { 10, 58, 280, 324 } },
        { 500, 300, 6, 154, { 308, 6, 30, 40 }, { 0, 0, 308, 46 }, { 16, 58, 314, 224 } },
        { 213, 97, 0, 0, { 175, 6, 36, 40 }, { 0, 0, 175, 46 }, { 10, 58, 193, 21 } },
        // Narrower than the LED: all of it goes to the LED, nothing to the header.
        { 30, 30, -1, 0, { 0, 0, 28, 30 }, { 0, 0, 0, 30 }, { 10, 52, 10, 0 } },
        { 37, 45, 6, 0, { 0, 6, 29, 39 }, { 0, 0, 0, 45 }, { 16, 58, 5, 0 } },
        // A reserve wider than the panel leaves nothing.
        { 100, 200, 0, 154, { 0, 6, 0, 40 }, { 0, 0, 0, 46 }, { 10, 58, 0, 124 } },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        // A new panel for each case, because setMargins (0) already brings in the top margin; the
        // state with margins never set exists only on a panel that has not had the call.
        ProbePanel panel (rig.state());
        if (c.side >= 0)
            panel.setMargins (c.side);
        panel.setRightReserve (c.reserve);
        panel.setSize (c.width, c.height);
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " side " + juce::String (c.side) + " reserve "
                      + juce::String (c.reserve));
        EXPECT_EQ (panel.getLed().getBounds(), c.led);
        EXPECT_EQ (panel.getHeaderArea().getBounds(), c.header);
        EXPECT_EQ (panel.body, c.body);
    }
}

TEST (PanelFrame, MarginsAndReserveLayOutAgainOnlyWhenTheyChange)
{
    Rig rig;
    ProbePanel panel (rig.state());
    panel.setSize (300, 400);
    // Sizing the panel lays it out too, so the checks below count from here and do not depend on
    // how many layouts came before.
    const int before = panel.layouts;

    panel.setMargins (0);
    EXPECT_EQ (panel.layouts, before + 1); // top margin 0 -> 6
    panel.setMargins (0);
    EXPECT_EQ (panel.layouts, before + 1);
    // Only the side changes this time, from 0 to 6, while the top margin is already 6. A change to
    // either one is enough for a new layout, and one call gives one layout.
    panel.setMargins (6);
    EXPECT_EQ (panel.layouts, before + 2);
    EXPECT_EQ (panel.getTopMargin(), 6);
    EXPECT_EQ (panel.getSideMargin(), 6);
    panel.setRightReserve (0);
    EXPECT_EQ (panel.layouts, before + 2);
    panel.setRightReserve (154);
    EXPECT_EQ (panel.layouts, before + 3);
}

TEST (PanelFrame, NamesAndHelpTexts)
{
    Rig rig;
    ProbePanel panel (rig.state());
    EXPECT_EQ (panel.getName(), "Compressor");
    EXPECT_EQ (panel.getLed().getTitle(), "Compressor on");
    EXPECT_EQ (qev::props::getString (panel.getLed(), qev::props::helpName), "Compressor On / Off");
    EXPECT_EQ (qev::props::getString (panel.getLed(), qev::props::helpDescription),
               "Switches the Compressor stage in (LED lit) or out (LED dark: bypassed, the sound passes straight through "
               "it). Alt-click to hear this stage on its own; Alt-click again to put the others back.");

    // The header strip sits behind everything and takes no clicks.
    auto& header = panel.getHeaderArea();
    // JUCE paints children in index order, so index 0 is the rearmost child and the LED stays in
    // front of the strip.
    EXPECT_EQ (panel.getIndexOfChildComponent (&header), 0);
    // Both flags start as true so that a false result can only have come from the call that fills
    // them in.
    bool ownClicks = true, childClicks = true;
    header.getInterceptsMouseClicks (ownClicks, childClicks);
    EXPECT_FALSE (ownClicks);
    EXPECT_FALSE (childClicks);

    EXPECT_FALSE (panel.isMovable());
    EXPECT_EQ (qev::props::getString (header, qev::props::helpName), "Compressor (Fixed)");
    EXPECT_EQ (qev::props::getString (header, qev::props::helpDescription),
               "INPUT is always first in the chain and OUTPUT always last. Drag the stages between them to change their "
               "order.");
    panel.setMovable (true);
    EXPECT_EQ (qev::props::getString (header, qev::props::helpName), "Move Compressor");
    EXPECT_EQ (qev::props::getString (header, qev::props::helpDescription),
               "Drag the header sideways to move the Compressor to a different place in the chain.");
    panel.setMovable (false);
    EXPECT_EQ (qev::props::getString (header, qev::props::helpName), "Compressor (Fixed)");
}

TEST (PanelFrame, HeaderDragPhasesWithRealMouseEvents)
{
    Rig rig;
    ProbePanel panel (rig.state());
    // The size has to be set before the Window is made, because the Window takes its own size from
    // the panel in its constructor and does not follow later changes.
    panel.setSize (300, 200);
    panel.setMargins (0);
    Window window (panel);
    std::vector<Call> calls;
    panel.onDrag = [&] (ModulePanel* p, const juce::MouseEvent& e, ModulePanel::DragPhase phase) {
        calls.push_back ({ p, phase, e.getPosition() });
    };

    // A fixed panel: no drag, normal cursor.
    window.move ({ 100, 20 });
    EXPECT_EQ (panel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    window.press ({ 100, 20 });
    window.dragTo ({ 140, 22 });
    window.release ({ 140, 22 });
    EXPECT_TRUE (calls.empty());
    EXPECT_FALSE (panel.isDragging());

    panel.setMovable (true);
    window.move ({ 100, 20 });
    EXPECT_EQ (panel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    window.move ({ 100, 120 });
    EXPECT_EQ (panel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // Press, moves of any size, release.
    window.press ({ 100, 20 });
    EXPECT_TRUE (panel.isDragging());
    // One pixel of movement is already reported as a drag: the panel applies no threshold of its
    // own. The press, two moves and the release therefore give exactly four calls.
    window.dragTo ({ 101, 20 });
    window.dragTo ({ 160, 80 });
    window.release ({ 160, 80 });
    EXPECT_FALSE (panel.isDragging());
    ASSERT_EQ (calls.size(), 4u);
    const ModulePanel::DragPhase phases[] = { ModulePanel::DragPhase::press, ModulePanel::DragPhase::drag,
                                              ModulePanel::DragPhase::drag, ModulePanel::DragPhase::release };
    for (size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ (calls[i].panel, &panel);
        EXPECT_EQ (calls[i].phase, phases[i]);
    }
    EXPECT_EQ (calls[0].position, juce::Point<int> (100, 20));
    EXPECT_EQ (calls[2].position, juce::Point<int> (160, 80));
    EXPECT_EQ ((int) ModulePanel::DragPhase::press, 0);
    EXPECT_EQ ((int) ModulePanel::DragPhase::drag, 1);
    EXPECT_EQ ((int) ModulePanel::DragPhase::release, 2);

    // Presses outside the zone: at the header's bottom edge, in the body, at the
    // LED's left edge (the LED takes that one).
    calls.clear();
    // With a width of 300 and no reserve the LED starts at 262. The drag zone is columns 0 to 261
    // and rows 0 to 45, so (100, 46) and (262, 20) miss it by one pixel and (261, 45) is its last
    // corner. Only that last press is reported, and as nothing moves, it gives a press and a
    // release with no drag between them.
    const int ledX = panel.getLed().getX();
    for (auto at : { juce::Point<float> (100, 46), juce::Point<float> (100, 150), juce::Point<float> ((float) ledX, 20) })
    {
        window.press (at);
        window.dragTo (at + juce::Point<float> (30, 0));
        window.release (at + juce::Point<float> (30, 0));
    }
    window.press ({ (float) ledX - 1.0f, 45 }); // the zone's last pixel
    window.release ({ (float) ledX - 1.0f, 45 });
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].phase, ModulePanel::DragPhase::press);
    EXPECT_EQ (calls[1].phase, ModulePanel::DragPhase::release);

    // Without a callback the flag still follows the press and the release.
    panel.onDrag = nullptr;
    window.press ({ 50, 10 });
    EXPECT_TRUE (panel.isDragging());
    window.release ({ 50, 10 });
    EXPECT_FALSE (panel.isDragging());
    panel.setLookAndFeel (nullptr);
}

TEST (PanelFrame, LedClickIsOneGestureAndAltClickReachesTheSoloHook)
{
    Rig rig;
    ProbePanel panel (rig.state());
    panel.setSize (300, 200);
    Window window (panel);
    const auto led = paneltest::centreOf (panel.getLed());
    // Clearing the log after the panel and window are up makes the counts below cover the clicks
    // alone.
    rig.log.clear();

    const bool before = rig.value (ids::compressorOn) > 0.5f;
    EXPECT_EQ (panel.getLed().getToggleState(), before);
    window.click (led);
    EXPECT_NE (rig.value (ids::compressorOn) > 0.5f, before);
    EXPECT_EQ (rig.log.begins, 1);
    EXPECT_EQ (rig.log.ends, 1);
    EXPECT_TRUE (rig.log.allChangesInsideGestures());

    int solos = 0;
    panel.getLed().onAltClick = [&] { ++solos; };
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    window.click (led, alt);
    EXPECT_EQ (solos, 1);
    EXPECT_NE (rig.value (ids::compressorOn) > 0.5f, before);
    // The count is still 1 from the plain click: an Alt-click runs the hook and opens no gesture
    // on the parameter.
    EXPECT_EQ (rig.log.begins, 1);

    // The LED follows the parameter when the host changes it.
    rig.set (ids::compressorOn, before ? 1.0f : 0.0f);
    EXPECT_EQ (panel.getLed().getToggleState(), before);
}

TEST (PanelFrame, RaisingOwnsADropShadowerOnlyWhileRaised)
{
    Rig rig;
    ProbePanel panel (rig.state());
    EXPECT_FALSE (panel.hasDropShadower());
    panel.setRaised (true);
    ASSERT_TRUE (panel.hasDropShadower());
    // Raising twice must keep this same object. The pointer is used only while the panel is
    // raised, since lowering it gives the shadower up.
    const auto* shadower = panel.getDropShadower();
    panel.setRaised (true);
    EXPECT_EQ (panel.getDropShadower(), shadower);
    panel.setRaised (false);
    EXPECT_FALSE (panel.hasDropShadower());
}

TEST (PanelFrame, VeilTitleAndOutlineColours)
{
    Rig rig;
    ProbePanel panel (rig.state());
    panel.setSize (260, 220);
    panel.setMargins (0);
    const auto accent = juce::Colour (compressorAccent);
    rig.set (ids::compressorOn, 1.0f);

    // Outline at column 0, against the body one pixel further in (in the header, clear of the grip).
    const auto outlineOver = [&] (int y) {
        // Returns the outline pixel and a plain header pixel of the same row, so the expected
        // outline can be blended over the real background without knowing its colour.
        const auto image = kittest::snapshot (panel);
        return std::make_pair (image.getPixelAt (0, y), image.getPixelAt (3, y));
    };
    {
        // overlaidWith puts its argument on top, so at rest the accent lies under a nearly opaque
        // grey (0xe6 is about 90 %) and only tints it. Highlighted or raised, the accent is
        // blended straight onto the body.
        const auto [edge, body] = outlineOver (20);
        EXPECT_TRUE (kittest::near (edge, body.overlaidWith (accent.withAlpha (0.1f).overlaidWith (
                                              juce::Colour (0xff2e3036).withAlpha ((juce::uint8) 0xe6)))))
            << edge.toString();
    }
    panel.setHighlighted (true);
    {
        const auto [edge, body] = outlineOver (20);
        EXPECT_TRUE (kittest::near (edge, body.overlaidWith (accent.withAlpha (0.5f)))) << edge.toString();
    }
    panel.setRaised (true); // raised wins over highlighted
    {
        const auto [edge, body] = outlineOver (20);
        EXPECT_TRUE (kittest::near (edge, body.overlaidWith (accent.withAlpha (0.7f)))) << edge.toString();
    }
    // Back to the resting frame, so that the lit and dark snapshots differ by the stage's switch
    // alone.
    panel.setRaised (false);
    panel.setHighlighted (false);

    // The veil: the body under the header darkens while the stage is off; the header does not.
    const auto lit = kittest::snapshot (panel);
    rig.set (ids::compressorOn, 0.0f);
    EXPECT_FALSE (panel.getLed().getToggleState());
    const auto dark = kittest::snapshot (panel);
    const auto veil = juce::Colour (0xff0f1012).withAlpha ((juce::uint8) 0x73);
    for (auto [x, y] : { std::pair (130, 46), std::pair (130, 120), std::pair (200, 210), std::pair (20, 219) })
        EXPECT_TRUE (kittest::near (dark.getPixelAt (x, y), lit.getPixelAt (x, y).overlaidWith (veil))) << x << "," << y;
    // Row 45 is the header's last and row 46 the first under the veil. The comparison is exact
    // because nothing is blended here.
    EXPECT_EQ (dark.getPixelAt (130, 45), lit.getPixelAt (130, 45));
    {
        const auto [edge, body] = outlineOver (20);
        EXPECT_TRUE (kittest::near (edge, body.overlaidWith (accent.withAlpha (0.045f).overlaidWith (
                                              juce::Colour (0xff2e3036).withAlpha ((juce::uint8) 0xe6)))))
            << edge.toString();
    }

    // Title alpha: the brightest title pixel stands above the header by 0.92 (on) against 0.40 (off).
    const juce::Rectangle<int> titleBox (40, 6, 260 - 72 - 8, 40);
    const auto brightest = [&] (const juce::Image& image) {
        float best = 0.0f;
        for (int y = titleBox.getY(); y < titleBox.getBottom(); ++y)
            for (int x = titleBox.getX(); x < titleBox.getRight(); ++x)
                best = std::max (best, (float) image.getPixelAt (x, y).getRed());
        return best;
    };
    const auto header = (float) lit.getPixelAt (titleBox.getX(), 20).getRed();
    // A title pixel is header + alpha * (title - header). Taking the header off and dividing
    // cancels the title colour and leaves the ratio of the alphas, 0.92 / 0.40 = 2.3. The header
    // value from the lit image serves both, as the veil does not reach it. The last check is
    // needed because a title too faint in both states could give the same ratio.
    const auto ratio = (brightest (lit) - header) / (brightest (dark) - header);
    EXPECT_NEAR (ratio, 0.92 / 0.40, 0.12);
    EXPECT_GT (brightest (lit), header + 0.8f * (233.0f - header));
}

TEST (PanelFrame, GripOnlyWhenMovableAndAReservedEdgeStaysClear)
{
    Rig rig;
    ProbePanel panel (rig.state());
    panel.setSize (400, 200);
    panel.setMargins (0);
    const auto fixed = kittest::snapshot (panel);
    panel.setMovable (true);
    const auto movable = kittest::snapshot (panel);
    // Grip strokes: dark at x = 13, 16, 19, 22, light one pixel right, rows 21..30.
    for (int i = 0; i < 4; ++i)
    {
        const int x = 13 + 3 * i;
        EXPECT_TRUE (kittest::near (movable.getPixelAt (x, 25),
                                    fixed.getPixelAt (x, 25).overlaidWith (juce::Colours::black.withAlpha (0.55f))));
        EXPECT_TRUE (kittest::near (movable.getPixelAt (x + 1, 25),
                                    fixed.getPixelAt (x + 1, 25).overlaidWith (juce::Colours::white.withAlpha (0.13f))));
    }
    // Rows 20 and 31 lie just outside the strokes and must match the fixed panel exactly, which
    // pins the grip's height.
    EXPECT_EQ (movable.getPixelAt (13, 20), fixed.getPixelAt (13, 20));
    EXPECT_EQ (movable.getPixelAt (13, 31), fixed.getPixelAt (13, 31));

    // With the loudness strip's reserve the frame ends 154 pixels early.
    panel.setRightReserve (154);
    const auto reserved = kittest::snapshot (panel);
    EXPECT_EQ (reserved.getPixelAt (245, 100).getAlpha(), 255); // last body column
    for (int x : { 270, 300, 399 })
        EXPECT_LT (reserved.getPixelAt (x, 100).getAlpha(), 40) << x; // the shadow follows the reserve
    // The frame is 246 wide here, so the LED ends at 244, keeping its 2-pixel gap to the frame's
    // edge and not to the component's.
    EXPECT_EQ (panel.getLed().getRight(), 400 - 154 - 2);
}
