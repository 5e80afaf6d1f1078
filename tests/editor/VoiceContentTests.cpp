// The editor content: its layouts, the solo toggle, the reorder rules, the
// Stage View button.
#include "editor/StageWindow.h"
#include "editor/VoiceContent.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/Desktop.h"

using namespace edtest;

namespace
{
using Rect = juce::Rectangle<int>;
using Order = Tessara::StageOrder;

// One row of a layout table. The child pointer is borrowed from the content under test, so a table
// must not outlive that content.
struct Expected
{
    const char* what;
    juce::Component* child;
    Rect bounds;
};

// Checks a table of children against their bounds, which JUCE gives relative to the parent. EXPECT
// rather than ASSERT lets one run report all misplaced children, with the row's text naming which
// one failed.
void expectBounds (std::initializer_list<Expected> table)
{
    for (const auto& e : table)
        EXPECT_EQ (e.child->getBounds(), e.bounds) << e.what;
}
} // namespace

TEST (ContentLayout, FullViewAtItsNaturalSize)
{
    Rig rig;
    VoiceContent content (rig.processor);
    // The positions below hold for this size alone, so the test stops here if it differs.
    ASSERT_EQ (content.getBounds(), Rect (0, 0, 1488, 632));

    // The bottom row is packed from the right: the zoom button ends at 1412 + 56 = 1468, 20 short
    // of the edge. FULL, SLIM and STAGE touch one another (1250 + 52 = 1302, 1302 + 52 = 1354),
    // and the help strip ends at 1240, 10 before FULL. The preset bar is centred: 579 + 330 / 2 =
    // 744, half of 1488.
    expectBounds ({
        { "100%", &content.zoomButton, { 1412, 600, 56, 24 } },
        { "FULL", &content.fullButton, { 1250, 600, 52, 24 } },
        { "SLIM", &content.slimButton, { 1302, 600, 52, 24 } },
        { "STAGE", &content.stageButton, { 1354, 600, 52, 24 } },
        { "help strip", &content.infoStrip, { 20, 600, 1220, 24 } },
        { "BYPASS", &content.bypassButton, { 1352, 15, 78, 28 } },
        { "preset bar", &content.presetBar, { 579, 15, 330, 28 } },
    });
    EXPECT_EQ (content.headerBounds, Rect (10, 0, 1468, 58));
    // The chain starts where the header ends, at 58, and stops at 594, 6 above the bottom row. The
    // panel area is the chain less 12 on all sides: 10 + 12 = 22, 58 + 12 = 70, 1468 - 24 = 1444,
    // 536 - 24 = 512.
    EXPECT_EQ (content.chainBounds, Rect (10, 58, 1468, 536));
    EXPECT_EQ (content.panelBounds, Rect (22, 70, 1444, 512));
    // The drag band spans the movable slots, from 216 to 1168, and reaches 6 above and below the
    // panels.
    EXPECT_EQ (content.dragBandBounds, Rect (216, 64, 952, 524));

    EXPECT_TRUE (content.infoStrip.isVisible());
    EXPECT_FALSE (content.slimStrip.isVisible());
    EXPECT_TRUE (content.fullButton.getToggleState());
    EXPECT_FALSE (content.slimButton.getToggleState());
}

TEST (ContentLayout, SlimViewAtItsNaturalSize)
{
    Rig rig;
    VoiceContent content (rig.processor);
    // Mode 1 is the slim view and mode 0 the full one. The content resizes itself on the switch,
    // so no resize call follows.
    content.setViewMode (1);
    ASSERT_EQ (content.getBounds(), Rect (0, 0, 1420, 150));

    // The slim strip fills the whole content and the controls lie on top of it. The button row
    // runs without gaps from 78 to 210 + 44 = 254, which is also the right edge of the preset bar
    // (8 + 246).
    expectBounds ({
        { "slim strip", &content.slimStrip, { 0, 0, 1420, 150 } },
        { "BYPASS", &content.bypassButton, { 8, 116, 60, 26 } },
        { "FULL", &content.fullButton, { 78, 116, 42, 26 } },
        { "SLIM", &content.slimButton, { 120, 116, 42, 26 } },
        { "STAGE", &content.stageButton, { 162, 116, 48, 26 } },
        { "100%", &content.zoomButton, { 210, 116, 44, 26 } },
        { "preset bar", &content.presetBar, { 8, 61, 246, 28 } },
    });
    EXPECT_FALSE (content.infoStrip.isVisible());
    EXPECT_TRUE (content.slimStrip.isVisible());
    // The casts give the braced list a single element type, which the range-for needs to deduce
    // it. These six controls are shared by both views, so switching to slim must move them and not
    // hide them.
    for (juce::Component* b : { (juce::Component*) &content.bypassButton, (juce::Component*) &content.fullButton,
                                (juce::Component*) &content.slimButton, (juce::Component*) &content.stageButton,
                                (juce::Component*) &content.zoomButton, (juce::Component*) &content.presetBar })
        EXPECT_TRUE (b->isVisible());
    EXPECT_FALSE (content.fullButton.getToggleState());
    EXPECT_TRUE (content.slimButton.getToggleState());

    // The name ends at 224 whatever the font's width, at most 106 wide.
    const auto name = VoiceContent::slimNameBounds();
    EXPECT_EQ (name.getRight(), 224);
    EXPECT_EQ (name.getY(), 8);
    EXPECT_EQ (name.getHeight(), 26);
    EXPECT_GT (name.getWidth(), 2);
    EXPECT_LE (name.getWidth(), 106);

    // Going back must restore the full layout completely, with nothing kept from the slim one.
    content.setViewMode (0);
    EXPECT_EQ (content.getBounds(), Rect (0, 0, 1488, 632));
    EXPECT_EQ (content.zoomButton.getBounds(), Rect (1412, 600, 56, 24));
}

// panelSlots gives seven rectangles: INPUT at 0, the movable stages at 1 to 5 in the order shown,
// and OUTPUT at 6.
TEST (ContentLayout, PanelSlotsFollowTheStageOrder)
{
    struct Case
    {
        // Stage ids by place, left to right, whereas movableX is indexed by id. In the third case
        // stage 3 comes first, so movableX[3] is 216.
        Order order;
        int movableX[5]; // by stage id
    };
    // INPUT 22..206, the movable slots from 216, 4 apart, OUTPUT 1178..1466.
    const Case cases[] = {
        { { 0, 1, 2, 3, 4 }, { 216, 388, 560, 732, 1000 } },
        { { 4, 3, 2, 1, 0 }, { 1000, 828, 656, 388, 216 } },
        { { 3, 0, 4, 1, 2 }, { 484, 828, 1000, 216, 656 } },
    };
    for (const auto& c : cases)
    {
        // The last argument is the width of OUTPUT, which is set against the right edge: 22 + 1444
        // - 288 = 1178.
        const auto slots = VoiceContent::panelSlots (c.order, { 22, 70, 1444, 512 }, 288);
        EXPECT_EQ (slots[0], Rect (22, 70, 184, 512));
        EXPECT_EQ (slots[6], Rect (1178, 70, 288, 512));
        for (size_t k = 0; k < 5; ++k)
        {
            const int id = c.order[k];
            // A width belongs to the stage and moves with it. Stage 3 is 264 wide and the others
            // 168, so with stage 3 first the second slot starts at 216 + 264 + 4 = 484.
            EXPECT_EQ (slots[k + 1], Rect (c.movableX[id], 70, VoiceContent::movableWidth (id), 512)) << "stage " << id;
        }
    }

    // A narrow area: each slot takes what remains, gaps clipped.
    const auto narrow = VoiceContent::panelSlots ({ 0, 1, 2, 3, 4 }, { 0, 0, 380, 10 }, 288);
    EXPECT_EQ (narrow[0].getWidth(), 184);
    // INPUT ends at 184 and a gap of 10 follows, giving 194. That slot ends at 362, the next
    // starts at 366, and 380 - 366 leaves it 14 of its 168.
    EXPECT_EQ (narrow[1], Rect (194, 0, 168, 10));
    EXPECT_EQ (narrow[2], Rect (366, 0, 14, 10));
    // Once the area is used up the widths stay at zero and do not go negative.
    EXPECT_EQ (narrow[3].getWidth(), 0);
    EXPECT_EQ (narrow[6].getWidth(), 0);
}

// nearestOrder tries the dragged stage at all five places among the others, which keep their
// relative order, and picks the place whose left edge is nearest to x.
TEST (StageReorder, TheNearestSlotWinsAndTiesKeepTheEarlierPlace)
{
    struct Case
    {
        Order shown;
        int dragged, x;
        Order expected;
    };
    // The candidate edges depend on the stages left behind, not on the slots now shown. Dragging
    // stage 1 leaves 0, 2, 3, 4 and gives edges 216, 388, 560, 828 and 1000. An x outside that
    // range, such as -500, lands at the nearest end.
    const Case cases[] = {
        { { 0, 1, 2, 3, 4 }, 0, 300, { 0, 1, 2, 3, 4 } }, // 84 from 216, 88 from 388
        { { 0, 1, 2, 3, 4 }, 0, 303, { 1, 0, 2, 3, 4 } }, // 87 against 85
        { { 0, 1, 2, 3, 4 }, 3, 646, { 0, 1, 3, 2, 4 } }, // halfway between 560 and 732: the earlier
        { { 0, 1, 2, 3, 4 }, 3, 647, { 0, 1, 2, 3, 4 } },
        { { 0, 1, 2, 3, 4 }, 4, 216, { 4, 0, 1, 2, 3 } },
        { { 0, 1, 2, 3, 4 }, 4, 1000, { 0, 1, 2, 3, 4 } },
        { { 4, 0, 1, 2, 3 }, 4, 1000, { 0, 1, 2, 3, 4 } },
        { { 0, 1, 2, 3, 4 }, 1, 900, { 0, 2, 3, 1, 4 } }, // 72 from 828 (after the EQ), 100 from 1000
        { { 0, 1, 2, 3, 4 }, 2, -500, { 2, 0, 1, 3, 4 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VoiceContent::nearestOrder (c.shown, c.dragged, c.x, 216), c.expected) << c.dragged << " at " << c.x;
}

namespace
{
// Fixture for the solo tests. The rig is declared before the content because the content is built
// on its processor and must be destroyed first. State lists follow ids::stageSwitches: input is at
// 0, the de-esser at 1, the compressor at 3, EQ at 4, the limiter at 5 and loudness at 7.
struct Solo : ::testing::Test
{
    Rig rig;
    VoiceContent content { rig.processor };

    // Needs one value per switch, as the iterator advances once for each id without looking for
    // the end of the list.
    void setAll (std::initializer_list<bool> states)
    {
        auto it = states.begin();
        for (const auto* id : ids::stageSwitches)
            rig.set (id, *it++ ? 1.0f : 0.0f);
        // Drops the gestures made by the setup, so that the counts in a test come from toggleSolo
        // alone.
        rig.log.clear();
    }
    std::vector<bool> states()
    {
        std::vector<bool> s;
        for (const auto* id : ids::stageSwitches)
            s.push_back (rig.value (id) > 0.5f);
        return s;
    }
};
} // namespace

TEST_F (Solo, SoloAndRestoreEachSwitchItsOwnGesture)
{
    setAll ({ true, true, true, true, true, true, true, true });
    content.toggleSolo (ids::deEsserOn);
    EXPECT_EQ (states(), (std::vector<bool> { false, true, false, false, false, false, false, false }));
    // Seven and not eight: the De-Esser was on already, and a switch that keeps its value gets no
    // gesture.
    EXPECT_EQ (rig.log.begins, 7);
    EXPECT_EQ (rig.log.ends, 7);
    EXPECT_EQ (rig.log.changes, 7);
    EXPECT_TRUE (rig.log.allChangesInsideGestures());
    EXPECT_TRUE (content.isSoloed (ids::deEsserOn));
    // The memory holds all eight states, including that of the soloed switch, so a restore can
    // also turn that one off.
    EXPECT_EQ (rig.processor.getSoloMemory().size(), 8u);

    rig.log.clear();
    content.toggleSolo (ids::deEsserOn);
    EXPECT_EQ (states(), std::vector<bool> (8, true));
    EXPECT_EQ (rig.log.begins, 7);
    EXPECT_EQ (rig.log.ends, 7);
    EXPECT_TRUE (rig.log.allChangesInsideGestures());
    // Restoring empties the memory. Otherwise a later solo could bring back outdated states.
    EXPECT_TRUE (rig.processor.getSoloMemory().empty());
}

TEST_F (Solo, RestoreBringsBackWhatWasOff)
{
    setAll ({ true, false, true, true, false, true, true, false });
    content.toggleSolo (ids::eqOn); // off before: solo turns it on
    EXPECT_EQ (states(), (std::vector<bool> { false, false, false, false, true, false, false, false }));
    EXPECT_EQ (rig.log.begins, 6); // five off, one on; the two already off are left alone

    content.toggleSolo (ids::eqOn);
    EXPECT_EQ (states(), (std::vector<bool> { true, false, true, true, false, true, true, false }));
}

TEST_F (Solo, TheOnlySwitchOnWithAnEmptyMemoryTurnsAllOn)
{
    setAll ({ false, false, false, true, false, false, false, false });
    ASSERT_TRUE (rig.processor.getSoloMemory().empty());
    // The compressor counts as soloed because it is the only one on, whoever switched the others
    // off. With no states to restore, the toggle turns on the seven that are off.
    content.toggleSolo (ids::compressorOn);
    EXPECT_EQ (states(), std::vector<bool> (8, true));
    EXPECT_EQ (rig.log.begins, 7);
}

TEST_F (Solo, LoudnessSoloTurnsEveryStageOffIncludingOutput)
{
    setAll ({ true, true, true, true, true, true, true, false });
    content.toggleSolo (ids::loudnessOn);
    EXPECT_EQ (states(), (std::vector<bool> { false, false, false, false, false, false, false, true }));
    EXPECT_TRUE (content.isSoloed (ids::loudnessOn));
}

TEST_F (Solo, AnotherStageWhileOneIsSoloedReplacesTheMemory)
{
    setAll ({ true, true, true, true, true, true, true, true });
    content.toggleSolo (ids::deEsserOn);
    content.toggleSolo (ids::limiterOn); // off now, and deEsser is soloed
    EXPECT_EQ (states(), (std::vector<bool> { false, false, false, false, false, true, false, false }));
    content.toggleSolo (ids::limiterOn);
    // The memory held the states at the second Alt-click: only the De-Esser on.
    EXPECT_EQ (states(), (std::vector<bool> { false, true, false, false, false, false, false, false }));
}

TEST_F (Solo, TheMemoryLivesInTheProcessorAcrossEditors)
{
    // The inner block destroys the first editor before the second exists, so what the second one
    // restores must have come from the processor.
    setAll ({ true, true, true, true, true, true, true, true });
    {
        VoiceContent first (rig.processor);
        first.toggleSolo (ids::inputOn);
    }
    VoiceContent second (rig.processor);
    EXPECT_TRUE (second.isSoloed (ids::inputOn));
    second.toggleSolo (ids::inputOn);
    EXPECT_EQ (states(), std::vector<bool> (8, true));
}

// One reading of what is soloed serves the Alt-click and the highlights: the
// stage soloed is the only stage switched on.
TEST_F (Solo, TheSoloedStageIsTheOnlyOneOnAndItsPanelIsHighlighted)
{
    const struct
    {
        std::initializer_list<bool> on;
        const char* soloed; // null: none
    } cases[] = {
        { { false, false, false, false, false, false, false, false }, nullptr },
        { { false, false, false, true, false, false, false, false }, ids::compressorOn },
        { { true, false, false, false, false, false, false, false }, ids::inputOn },
        { { false, false, false, false, false, false, false, true }, ids::loudnessOn },
        { { false, true, false, false, true, false, false, false }, nullptr },
        { { true, true, true, true, true, true, true, true }, nullptr },
    };
    for (const auto& c : cases)
    {
        setAll (c.on);
        // Called directly to refresh the panel highlights without waiting for a timer tick.
        content.timerCallback();
        const char* soloed = content.soloedSwitch();
        // A null result and a null expectation both become an empty string, so the two can be
        // compared by content and not by pointer.
        EXPECT_EQ (soloed == nullptr ? juce::String() : juce::String (soloed), c.soloed == nullptr ? juce::String() : c.soloed);
        for (const auto* id : ids::stageSwitches)
            EXPECT_EQ (content.isSoloed (id), c.soloed != nullptr && juce::String (id) == c.soloed) << id;

        // stagePanels() and k76::stages::table run in the same order, so one index serves both.
        // Loudness has no entry of its own there: its highlight is the strip of the output panel,
        // checked below.
        const auto panels = content.stagePanels();
        for (size_t i = 0; i < panels.size(); ++i)
            EXPECT_EQ (panels[i]->isHighlighted(), c.soloed != nullptr && juce::String (k76::stages::table[i].switchId) == c.soloed)
                << k76::stages::table[i].title;
        EXPECT_EQ (content.outputPanel.getStrip().isHighlighted(), c.soloed != nullptr && juce::String (c.soloed) == ids::loudnessOn);
    }
}

TEST_F (Solo, AnUnknownIdSetsNothingForItself)
{
    setAll ({ true, true, true, true, true, true, true, true });
    EXPECT_FALSE (content.isSoloed ("noSuchOn"));
    content.toggleSolo ("noSuchOn");
    // No switch matches the id, so all eight count as "the others" and go off, while nothing is
    // turned on.
    EXPECT_EQ (states(), std::vector<bool> (8, false));
    EXPECT_TRUE (rig.log.allChangesInsideGestures());
}

namespace
{
// Runs the message loop until every message posted so far has been
// delivered (they arrive in order), however slow the machine.
bool messagesPosted()
{
    // The flag is shared with the posted lambda. If the wait gives up first, the late message
    // still writes to live memory and not to a dead local.
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return desktop::waitUntil ([delivered] { return *delivered; });
}
} // namespace

TEST (StageButton, OpensAndClosesTheStageView)
{
    Rig rig;
    VoiceContent content (rig.processor);
    content.stageButton.onClick();
    // The content holds the window as a plain Component, so the cast is needed to reach
    // closeButtonPressed().
    auto* window = dynamic_cast<StageWindow*> (content.stageWindow.get());
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (content.stageButton.getToggleState());
    content.stageButton.onClick();
    EXPECT_EQ (content.stageWindow, nullptr);
    EXPECT_FALSE (content.stageButton.getToggleState());

    // Its own close button: hidden at once, deleted by the deferred message.
    content.stageButton.onClick();
    // Fetched again because the earlier pointer refers to a window that has been deleted.
    window = dynamic_cast<StageWindow*> (content.stageWindow.get());
    ASSERT_NE (window, nullptr);
    // The window may not be deleted inside its own callback, so this only hides it. The pointer
    // stays usable until the messages run, and not after.
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    EXPECT_TRUE (messagesPosted());
    EXPECT_EQ (content.stageWindow, nullptr);
    EXPECT_FALSE (content.stageButton.getToggleState());

    // Closing the editor closes the window with it.
    content.stageButton.onClick();
    // The window is left open on purpose: the content's destructor has to take it down at the end
    // of the test.
    EXPECT_NE (content.stageWindow, nullptr);
}

TEST (StageButton, TheDeferredCloseClosesOnlyTheWindowItWasPostedFor)
{
    Rig rig;
    VoiceContent content (rig.processor);

    // The user closes the window: hidden at once, deleted by the message.
    content.stageWindow = std::make_unique<juce::Component>();
    // Any Component will do here, as this test is about ownership and timing. It is made visible
    // first so that the hiding below can be seen.
    content.stageWindow->setVisible (true);
    content.stageWindowClosedByUser();
    ASSERT_NE (content.stageWindow, nullptr);
    EXPECT_FALSE (content.stageWindow->isVisible());
    EXPECT_TRUE (messagesPosted());
    EXPECT_EQ (content.stageWindow, nullptr);

    // Closed by the user, then STAGE pressed before the message arrives: the
    // hidden window is deleted and the button shows off; a window opened
    // meanwhile is not closed by the late message.
    content.stageWindow = std::make_unique<juce::Component>();
    content.stageWindowClosedByUser();
    // With a hidden window still held, the press counts as closing and does not open a new one.
    content.stageButton.onClick();
    EXPECT_EQ (content.stageWindow, nullptr);
    EXPECT_FALSE (content.stageButton.getToggleState());
    // The new component may be given the address of the deleted one, so a raw pointer comparison
    // could not tell the late message that its window is gone.
    content.stageWindow = std::make_unique<juce::Component>();
    EXPECT_TRUE (messagesPosted());
    EXPECT_NE (content.stageWindow, nullptr);

    // A message for a content that is gone does nothing.
    {
        auto gone = std::make_unique<VoiceContent> (rig.processor);
        gone->stageWindow = std::make_unique<juce::Component>();
        // The content dies at the end of this block with its message still queued. Delivery below
        // must not touch it.
        gone->stageWindowClosedByUser();
    }
    EXPECT_TRUE (messagesPosted());
}
