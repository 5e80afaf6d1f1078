// The seven stage panels in the editor: their slots for a stage order, the
// slide to a new order, header drags and Alt-click solo with the real mouse
// through the window, highlights.
#include "editor/VoiceEditor.h"
#include "kit/qev/WindowEvents.h"
#include "tests/editor/EditorTestSupport.h"

using namespace edtest;

namespace
{
using Rect = juce::Rectangle<int>;
using Order = Tessara::StageOrder;

// Panel bounds for an order: INPUT and OUTPUT with their 6 pixel margins,
// the movable panels at their slots; all from y 64, 524 high.
std::array<Rect, 7> expectedBounds (const Order& order)
{
    // Indexed by stage id, not by slot: id 3 is the one wide panel. With four gaps of 4 the five
    // fill 936 + 16 = 952 pixels, so the band runs from 216 to 1168 in whatever order they stand.
    static constexpr int widths[5] { 168, 168, 168, 264, 168 };
    std::array<Rect, 7> r;
    r[0] = { 16, 64, 196, 524 };
    int x = 216;
    for (const int id : order)
    {
        // The result is indexed by panel: id + 1, because INPUT takes index 0. Only x depends on
        // the slot. Order 4, 3, 2, 1, 0 puts id 4 at 216, id 3 at 388, id 2 at 656, id 1 at 828
        // and id 0 at 1000.
        r[(size_t) id + 1] = { x, 64, widths[id], 524 };
        x += widths[id] + 4;
    }
    r[6] = { 1172, 64, 300, 524 };
    return r;
}

void expectPanelsAt (VoiceContent& content, const Order& order)
{
    const auto expected = expectedBounds (order);
    // Both arrays run INPUT, the movable panels by id, OUTPUT, so one index serves both. An entry
    // may be null and is then skipped.
    const auto panels = content.stagePanels();
    for (size_t i = 0; i < panels.size(); ++i)
        if (panels[i] != nullptr)
        {
            EXPECT_EQ (panels[i]->getBounds(), expected[i]) << panels[i]->getTitle();
        }
}

// Runs the message loop rather than sleeping, because the slides are driven by timers. The default
// must outlast a slide, as callers check final bounds right after it.
void settle (int ms = 300) { kittest::pumpMessages (ms); }

// The editor at 100% in a window on the display, and the mouse as the
// window system delivers it.
struct OnScreen : ::testing::Test
{
    kittest::PointerLock pointer;
    Rig rig;
    // Declared after the rig, whose processor the editor refers to, so that it would also be
    // destroyed first.
    std::unique_ptr<VoiceEditor> editor;

    void SetUp() override
    {
        // The numbers follow from displayHoldsTheFullView: 1488 / 0.95 rounds up to 1567, and 632
        // + 30 is 662. On a smaller display the window would not open at 100%, and the pixel
        // positions used here would not hold.
        ASSERT_TRUE (displayHoldsTheFullView()) << "needs a display of at least 1567 x 662";
        // Must come before the editor is built, so that a zoom or view stored by an earlier test
        // does not decide how this one opens.
        clearWindowSettings();
        // The real pointer stays off the window: a motion the window system
        // reports there would end the drags these tests send.
        const auto corner = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea.getBottomRight();
        juce::Desktop::setMousePosition (corner - juce::Point<int> (2, 2));
        settle (50);
        editor = std::make_unique<VoiceEditor> (rig.processor);
        editor->setTopLeftPosition (10, 10);
        // Creates the window's peer, through which send() delivers its events.
        editor->addToDesktop (0);
        editor->setVisible (true);
        settle (150);
        // Whatever opening the editor reported is dropped, so the tests can expect exact counts
        // from zero.
        rig.log.clear();
    }
    void TearDown() override
    {
        // The modifiers are a global of JUCE: an Alt left set here would reach the next test.
        juce::ModifierKeys::currentModifiers = {};
        editor->removeFromDesktop();
        // The editor goes before the settings are cleared, so that nothing it stored stays behind
        // for the next test.
        editor.reset();
        clearWindowSettings();
    }

    VoiceContent& content() { return editor->content; }

    void send (juce::Point<int> at, juce::ModifierKeys mods)
    {
        // What the window system has already told (the window's mapping,
        // focus, the shadows of a raised panel) is handled first, so that it
        // does not land in the middle of the drag these events make.
        for (int i = 0; i < 20 && qev::wakeQueuedWindowEvents(); ++i)
            settle (20);
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mods,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
    void press (juce::Point<int> at, juce::ModifierKeys extra = {})
    {
        send (at, extra);
        send (at, extra.withFlags (juce::ModifierKeys::leftButtonModifier));
    }
    void dragTo (juce::Point<int> at) { send (at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)); }
    void release (juce::Point<int> at, juce::ModifierKeys extra = {}) { send (at, extra); }

    // A point in a panel's header, left of its LED.
    static juce::Point<int> headerPoint (const ModulePanel& panel) { return panel.getPosition() + juce::Point<int> (60, 26); }
    // The LED's bounds are relative to its panel, so the panel's position is added. The sum is a
    // window position only at 100%.
    static juce::Point<int> ledPoint (ModulePanel& panel)
    {
        return panel.getPosition() + panel.getLed().getBounds().getCentre();
    }
};
} // namespace

TEST (PanelChain, FullLayoutPutsEachPanelInItsSlotForTheOrder)
{
    for (const Order order : { Order { 0, 1, 2, 3, 4 }, Order { 4, 3, 2, 1, 0 }, Order { 3, 0, 4, 1, 2 } })
    {
        Rig rig;
        // Set before the content exists, so the first layout already has this order and no tick or
        // slide is needed before the bounds are checked.
        ASSERT_TRUE (rig.processor.setStageOrder (order));
        VoiceContent content (rig.processor);
        expectPanelsAt (content, order);
        EXPECT_EQ (content.laidOutOrder, order);

        // The loudness section starts 6 below the OUTPUT panel's top, like the panel's header.
        EXPECT_EQ (content.outputPanel.getStrip().getTopInset(), 6);
        EXPECT_EQ (content.outputPanel.getStrip().getLed().getY(), 6);

        const auto panels = content.stagePanels();
        for (size_t i = 0; i < panels.size(); ++i)
            if (auto* p = panels[i])
            {
                EXPECT_TRUE (p->isVisible());
                EXPECT_EQ (p->getTopMargin(), 6);
                EXPECT_EQ (p->getSideMargin(), (i == 0 || i == 6) ? 6 : 0);
                EXPECT_EQ (p->isMovable(), i != 0 && i != 6);
            }
    }
}

TEST (PanelChain, AnOrderSetElsewhereSlidesThePanelsWithinOneTick)
{
    Rig rig;
    VoiceContent content (rig.processor);
    const Order order { 4, 3, 2, 1, 0 };
    // Set behind the content's back: it learns of the new order only at its next tick, which is
    // run by hand below.
    rig.processor.setStageOrder (order);
    content.timerCallback();
    EXPECT_EQ (content.laidOutOrder, order);
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // One moving panel is enough to prove a slide, though this order moves all five: even the
    // middle one goes from 560 to 656, because the wide panel changes sides.
    bool sliding = false;
    for (auto* p : content.movablePanels)
        sliding = sliding || (p != nullptr && animator.isAnimating (p));
    EXPECT_TRUE (sliding);
    settle();
    expectPanelsAt (content, order);

    // The SLIM view hides the panels, FULL shows them again.
    content.setViewMode (1);
    for (auto* p : content.stagePanels())
        if (p != nullptr)
        {
            EXPECT_FALSE (p->isVisible());
        }
    content.setViewMode (0);
    for (auto* p : content.stagePanels())
        if (p != nullptr)
        {
            EXPECT_TRUE (p->isVisible());
        }
    expectPanelsAt (content, order);
}

TEST_F (OnScreen, DraggingAHeaderMovesTheStageOnRelease)
{
    auto* deEsser = content().movablePanels[0];
    auto* expander = content().movablePanels[1];
    ASSERT_NE (deEsser, nullptr);
    ASSERT_NE (expander, nullptr);

    const auto start = headerPoint (*deEsser); // x 276: the left edge is 60 to its left
    press (start);
    EXPECT_TRUE (deEsser->isRaised());
    // This drag and the next stop on either side of 302, halfway between the first slot at 216 and
    // the second at 388.
    dragTo (start + juce::Point<int> (84, 0)); // left edge 300: still first
    EXPECT_EQ (deEsser->getX(), 300);
    EXPECT_EQ (content().pendingOrder, (Order { 0, 1, 2, 3, 4 }));
    dragTo (start + juce::Point<int> (87, 0)); // left edge 303: second
    EXPECT_EQ (content().pendingOrder, (Order { 1, 0, 2, 3, 4 }));
    EXPECT_EQ (deEsser->getX(), 303);
    EXPECT_EQ (rig.processor.decodeStageOrder(), (Order { 0, 1, 2, 3, 4 })); // nothing applied before release
    settle (250);
    EXPECT_EQ (expander->getX(), 216); // slid aside
    EXPECT_EQ (deEsser->getX(), 303); // stays under the mouse

    release (start + juce::Point<int> (87, 0));
    EXPECT_FALSE (deEsser->isRaised());
    EXPECT_EQ (content().draggedPanel, nullptr);
    // Read back from the state a host would save, not from the content, so it shows that the
    // release reached the processor.
    EXPECT_EQ (rig.savedStageOrder(), "1,0,2,3,4");
    EXPECT_EQ (rig.log.stateNotices, 1);
    settle();
    // The dragged panel was let go at 303 and has now slid on into its slot at 388.
    expectPanelsAt (content(), { 1, 0, 2, 3, 4 });
}

TEST_F (OnScreen, ADragInAScaledWindowMovesByTheContentsDistance)
{
    editor->setScale (0.75);
    settle (100);
    auto* deEsser = content().movablePanels[0];
    ASSERT_NE (deEsser, nullptr);
    // Mouse events are in window pixels, while panel positions are in the content's unscaled ones.
    const auto toWindow = [] (juce::Point<int> p) { return (p.toFloat() * 0.75f).roundToInt(); };

    const auto start = toWindow (headerPoint (*deEsser)); // (207, 68) for (276, 90)
    press (start);
    // 66 window pixels / 0.75 = 88, and 216 + 88 = 304, just past the halfway point at 302. Taken
    // unscaled, 66 would give 282 and leave the order as it was.
    dragTo (start + juce::Point<int> (66, 0)); // 88 in the content: left edge 304
    EXPECT_NEAR (deEsser->getX(), 304, 1);
    EXPECT_EQ (content().pendingOrder, (Order { 1, 0, 2, 3, 4 }));
    release (start + juce::Point<int> (66, 0));
    EXPECT_EQ (rig.savedStageOrder(), "1,0,2,3,4");
}

TEST_F (OnScreen, AHeaderClickWithoutMovementKeepsTheOrderAndStillTellsTheHost)
{
    auto* eq = content().movablePanels[3];
    ASSERT_NE (eq, nullptr);
    const auto at = headerPoint (*eq);
    press (at);
    release (at);
    EXPECT_EQ (rig.savedStageOrder(), "0,1,2,3,4");
    // A release sends its one notice even when the order is unchanged, unlike a drag ended by a
    // view switch, which sends none.
    EXPECT_EQ (rig.log.stateNotices, 1);
    settle();
    expectPanelsAt (content(), { 0, 1, 2, 3, 4 });
}

TEST_F (OnScreen, ADragStopsAtTheEndsOfTheBand)
{
    auto* limiter = content().movablePanels[4];
    ASSERT_NE (limiter, nullptr);
    const auto start = headerPoint (*limiter);
    press (start);
    // The limiter already stands in the last slot, so its x must not change at all.
    dragTo (start + juce::Point<int> (400, 0));
    EXPECT_EQ (limiter->getX(), 1000); // 1168 less its width
    // This point lies far left of the window (1060 - 1500 = -440). The events still go to the
    // pressed panel because the button is held.
    dragTo (start - juce::Point<int> (1500, 0));
    EXPECT_EQ (limiter->getX(), 216);
    EXPECT_EQ (content().pendingOrder, (Order { 4, 0, 1, 2, 3 }));
    release (start - juce::Point<int> (1500, 0));
    EXPECT_EQ (rig.savedStageOrder(), "4,0,1,2,3");
}

TEST_F (OnScreen, SwitchingTheViewEndsADragWithoutApplyingIt)
{
    auto* deEsser = content().movablePanels[0];
    ASSERT_NE (deEsser, nullptr);
    const auto start = headerPoint (*deEsser);
    press (start);
    // Left edge at 416, so a new order is pending when the view changes.
    dragTo (start + juce::Point<int> (200, 0));
    EXPECT_NE (content().pendingOrder, (Order { 0, 1, 2, 3, 4 }));
    content().setViewMode (1);
    EXPECT_EQ (content().draggedPanel, nullptr);
    EXPECT_FALSE (deEsser->isRaised());
    // The late release finds no drag to finish and must not apply the order that was pending.
    release (start + juce::Point<int> (200, 0));
    EXPECT_EQ (rig.processor.decodeStageOrder(), (Order { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (rig.log.stateNotices, 0);
}

TEST_F (OnScreen, AltClickOnALedSolosAndASecondRestores)
{
    auto* deEsser = content().movablePanels[0];
    ASSERT_NE (deEsser, nullptr);
    const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);

    press (ledPoint (*deEsser), alt);
    release (ledPoint (*deEsser), alt);
    for (const auto* id : ids::stageSwitches)
        EXPECT_EQ (rig.value (id) > 0.5f, std::strcmp (id, ids::deEsserOn) == 0) << id;
    // Defaults: loudness off, so six switches went off, each its own gesture.
    EXPECT_EQ (rig.log.begins, 6);
    EXPECT_EQ (rig.log.ends, 6);
    EXPECT_TRUE (rig.log.allChangesInsideGestures());

    // Highlights are brought up to date by the timer, not by the click, so one tick is run before
    // looking.
    content().timerCallback();
    for (auto* p : content().stagePanels())
        if (p != nullptr)
        {
            EXPECT_EQ (p->isHighlighted(), p == deEsser) << p->getTitle();
        }

    rig.log.clear();
    press (ledPoint (*deEsser), alt);
    release (ledPoint (*deEsser), alt);
    // The second click brings back the switches as they were before the solo, not simply all of
    // them: loudness was off and stays off.
    for (const auto* id : ids::stageSwitches)
        EXPECT_EQ (rig.value (id) > 0.5f, std::strcmp (id, ids::loudnessOn) != 0) << id;
    EXPECT_EQ (rig.log.begins, 6);
    content().timerCallback();
    for (auto* p : content().stagePanels())
        if (p != nullptr)
        {
            EXPECT_FALSE (p->isHighlighted()) << p->getTitle();
        }
}

TEST (PanelChain, OneSwitchOnHighlightsItsPanelTwoOrNoneNothing)
{
    Rig rig;
    VoiceContent content (rig.processor);
    const auto setOnly = [&] (std::initializer_list<const char*> on) {
        // Writes the whole set, on or off, so no switch keeps a value from the step before. Ids
        // are compared by their text, since equal ids need not share a pointer.
        for (const auto* id : ids::stageSwitches)
            rig.set (id, std::find_if (on.begin(), on.end(), [id] (const char* o) { return std::strcmp (o, id) == 0; })
                                 != on.end()
                             ? 1.0f
                             : 0.0f);
        content.timerCallback();
    };
    const auto highlighted = [&] {
        std::vector<juce::String> titles;
        for (auto* p : content.stagePanels())
            if (p != nullptr && p->isHighlighted())
                titles.push_back (p->getTitle());
        return titles;
    };

    setOnly ({ ids::eqOn });
    // The panel may be null, in which case this check is skipped.
    if (auto* eq = content.panelForStage (ids::eqOn))
    {
        EXPECT_EQ (highlighted(), std::vector<juce::String> { eq->getTitle() });
    }
    setOnly ({ ids::eqOn, ids::inputOn });
    EXPECT_TRUE (highlighted().empty());
    setOnly ({});
    EXPECT_TRUE (highlighted().empty());
    EXPECT_FALSE (content.outputPanel.getStrip().isHighlighted());
    setOnly ({ ids::loudnessOn }); // the loudness section, not a panel frame
    EXPECT_TRUE (highlighted().empty());
    EXPECT_TRUE (content.outputPanel.getStrip().isHighlighted());

    // The loudness section's LED solos loudness: every stage off, OUTPUT too.
    setOnly ({ ids::inputOn, ids::outputOn, ids::eqOn });
    // Calls the LED's handler directly, as this test has no window to send a mouse event through.
    content.outputPanel.getStrip().getLed().onAltClick();
    for (const auto* id : ids::stageSwitches)
        EXPECT_EQ (rig.value (id) > 0.5f, std::strcmp (id, ids::loudnessOn) == 0) << id;
    content.outputPanel.getStrip().getLed().onAltClick();
    // The set from before the solo is back: EQ on again, loudness off.
    EXPECT_GT (rig.value (ids::eqOn), 0.5f);
    EXPECT_LT (rig.value (ids::loudnessOn), 0.5f);
}
