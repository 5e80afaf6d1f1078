// The full-strip editor window: natural size under a scale, the host's
// limits, the stored zoom per view, the window-size menu.
#include "editor/VoiceEditor.h"
#include "tests/editor/EditorTestSupport.h"

using namespace edtest;

namespace
{
// Clears the stored window settings on both sides of a test, so a zoom or view one test stores
// can't decide how the next one's editor opens. The rig is built with the fixture, before SetUp
// runs.
struct EditorZoom : ::testing::Test
{
    void SetUp() override
    {
        // The size follows from the fit rule tested below: 95 % of the width, 0.95 x 1567 =
        // 1488.65, still holds 1488, and the height less 30 holds 632. On a smaller display an
        // editor would open below 100 % and the sizes expected here would be wrong. A fatal
        // failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE (displayHoldsTheFullView()) << "needs a display of at least 1567 x 662";
        clearWindowSettings();
    }
    void TearDown() override { clearWindowSettings(); }

    Rig rig;
};

// Reads the horizontal factor of the content's transform, which is its scale as long as nothing
// rotates it. The matrix holds floats, so factors like 0.75 x 1.1 compare only at float precision.
double contentScale (const VoiceEditor& e) { return e.content.getTransform().mat00; }
} // namespace

TEST_F (EditorZoom, FirstStartOpensFullAtNaturalSizeAndWritesNothing)
{
    // The order matters: clearing may leave an unsaved change, saving flushes it, and only then is
    // the file deleted. Deleting first would let the save write the file again, and the checks at
    // the end could not tell who wrote it.
    auto& f = qev::WindowSettings::file();
    f.clear();
    qev::WindowSettings::saveNow (f);
    f.getFile().deleteFile();
    ASSERT_FALSE (f.getFile().exists());

    {
        // The editor lives in its own scope, so the checks after it also cover anything its
        // destructor might write.
        VoiceEditor editor (rig.processor);
        EXPECT_EQ (editor.getWidth(), 1488);
        EXPECT_EQ (editor.getHeight(), 632);
        EXPECT_EQ (editor.content.viewMode, 0);
        EXPECT_EQ (editor.content.getBounds(), juce::Rectangle<int> (0, 0, 1488, 632));
        EXPECT_DOUBLE_EQ (contentScale (editor), 1.0);
        EXPECT_DOUBLE_EQ (editor.content.getScale(), 1.0);
        EXPECT_EQ (editor.content.zoomButton.getButtonText(), "100%");
    }
    EXPECT_FALSE (f.getFile().exists());
    // A change still waiting in memory would reach the disk later, so the missing file alone
    // doesn't prove that nothing was stored.
    EXPECT_FALSE (f.needsToBeSaved());
    EXPECT_FALSE (f.containsKey ("zoom.K-76"));
    EXPECT_FALSE (f.containsKey ("slimView.K-76"));
}

TEST_F (EditorZoom, StoredZoomIsAppliedAsAScaleOfTheNaturalContent)
{
    // Stored before the editor is built, because the constructor picks the zoom up. 1488 x 0.75 =
    // 1116 and 632 x 0.75 = 474.
    qev::WindowSettings::setZoom ("K-76", 0.75);
    VoiceEditor editor (rig.processor);
    EXPECT_EQ (editor.getWidth(), 1116);
    EXPECT_EQ (editor.getHeight(), 474);
    EXPECT_EQ (editor.content.getBounds(), juce::Rectangle<int> (0, 0, 1488, 632)); // laid out at its natural size
    EXPECT_FLOAT_EQ ((float) contentScale (editor), 0.75f);
    EXPECT_DOUBLE_EQ (editor.content.getScale(), 0.75);
    // Called directly instead of waiting for the timer; the button's text is expected to follow
    // the scale once this has run.
    editor.content.timerCallback();
    EXPECT_EQ (editor.content.zoomButton.getButtonText(), "75%");
    EXPECT_DOUBLE_EQ (storedZoom ("K-76"), 0.75);
}

TEST_F (EditorZoom, StoredZoomOutsideTheRangeIsClampedWhenApplied)
{
    // 0.2 lies below the smallest scale, 0.5, so the window opens at 744 x 316.
    qev::WindowSettings::setZoom ("K-76", 0.2);
    VoiceEditor editor (rig.processor);
    EXPECT_EQ (editor.getWidth(), 744);
    EXPECT_EQ (editor.getHeight(), 316);
    EXPECT_DOUBLE_EQ (storedZoom ("K-76"), 0.2); // applying never stores
}

// Needs no window, as the function works on plain numbers. A stored zoom that fits is kept;
// otherwise 1.0, 0.9 and 0.75 are tried in that order, and 0.5 is the last resort even where it
// doesn't fit. The width may take 95 % of the display (1600 gives 1520), the height the display
// less 30 (660 gives 630). The slim case needs 2840 of 2850 in width and 300 of 370 in height.
TEST (EditorFit, ZoomFitsTheDisplayWithTheFirstCandidateThatFits)
{
    struct Case
    {
        double stored;
        int displayW, displayH;
        double expected;
    };
    const Case cases[] = {
        { 1.5, 1600, 900, 1.0 }, // 2232 > 1520; 1488 fits
        { 1.0, 1600, 900, 1.0 }, // fits as stored
        { 1.25, 1920, 1080, 1.0 }, // 1860 > 1824
        { 1.2, 1920, 1080, 1.2 }, // 1785.6 fits
        { 1.0, 1400, 900, 0.75 }, // 1488 and 1339.2 exceed 1330
        { 1.0, 1200, 800, 0.75 }, // 1116 fits 1140
        { 1.0, 1000, 800, 0.5 }, // none of 1, 0.9, 0.75 fits 950
        { 0.75, 1000, 800, 0.5 },
        { 0.5, 600, 400, 0.5 }, // nothing fits: 0.5
        { 1.0, 1920, 660, 0.9 }, // height: 632 > 630, 568.8 fits
        { 1.7, 0, 0, 1.7 }, // no display: the stored zoom stays
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (VoiceEditor::fitZoomToDisplay (c.stored, 1488, 632, { 0, 0, c.displayW, c.displayH }), c.expected)
            << c.stored << " on " << c.displayW << "x" << c.displayH;
    // The slim view is short: only its width counts on a wide, low display.
    EXPECT_DOUBLE_EQ (VoiceEditor::fitZoomToDisplay (2.0, 1420, 150, { 0, 0, 3000, 400 }), 2.0);
}

TEST_F (EditorZoom, TooLargeForTheDisplayOpensSmallerAndKeepsTheStoredZoom)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    // At 2.0 the window is 2976 wide, so a display of 3133 or more would hold it and there would
    // be nothing to shrink.
    ASSERT_LT (display->userArea.getWidth() * 0.95, 1488 * 2.0) << "the test display is too large for this test";

    qev::WindowSettings::setZoom ("K-76", 2.0);
    VoiceEditor editor (rig.processor);
    // The expected zoom comes from the same function and the real display area, so the test holds
    // on different display sizes. What it checks is that the editor applies the fit on opening.
    const double expected = VoiceEditor::fitZoomToDisplay (2.0, 1488, 632, display->userArea);
    EXPECT_LT (expected, 2.0);
    // nearbyint rounds halves to the even number in the default rounding mode, which the editor's
    // own sizes must match.
    EXPECT_EQ (editor.getWidth(), (int) std::nearbyint (1488 * expected));
    // The reduced zoom stays out of the settings, so a larger display can still open the window at
    // 2.0.
    EXPECT_DOUBLE_EQ (storedZoom ("K-76"), 2.0);
}

TEST_F (EditorZoom, HostResizeScalesTheContentAndStoresTheRoundedZoom)
{
    VoiceEditor editor (rig.processor);
    struct Case
    {
        int w, h;
        double stored;
    };
    // 1190 / 1488 is 0.7997: the content is drawn at exactly that factor, while the settings get
    // 0.8. The list ends at the natural size because the aspect checked below is that of the
    // current window.
    const Case cases[] = { { 744, 316, 0.5 }, { 1116, 474, 0.75 }, { 1190, 506, 0.8 }, { 2976, 1264, 2.0 }, { 1488, 632, 1.0 } };
    for (const auto& c : cases)
    {
        editor.setSize (c.w, c.h);
        EXPECT_FLOAT_EQ ((float) contentScale (editor), (float) (c.w / 1488.0)) << c.w;
        EXPECT_DOUBLE_EQ (storedZoom ("K-76"), c.stored) << c.w;
        EXPECT_EQ (editor.content.getBounds(), juce::Rectangle<int> (0, 0, 1488, 632));
    }

    // What the host may do: 744 x 316 up to 2976 x 1264 at 1488:632.
    EXPECT_TRUE (editor.isResizable());
    EXPECT_EQ (editor.getConstrainer(), &editor.constrainer);
    EXPECT_EQ (editor.constrainer.getMinimumWidth(), 744);
    EXPECT_EQ (editor.constrainer.getMinimumHeight(), 316);
    EXPECT_EQ (editor.constrainer.getMaximumWidth(), 2976);
    EXPECT_EQ (editor.constrainer.getMaximumHeight(), 1264);
    EXPECT_DOUBLE_EQ (editor.constrainer.getFixedAspectRatio(), 1488.0 / 632.0);
    // The four flags of checkBounds stand for the top, left, bottom and right edge. Here the lower
    // right corner is dragged, and the result must stop at the minimum size.
    juce::Rectangle<int> tooSmall (0, 0, 500, 200), limits (0, 0, 100000, 100000);
    editor.constrainer.checkBounds (tooSmall, editor.getBounds(), limits, false, false, true, true);
    EXPECT_EQ (tooSmall.getWidth(), 744);
    EXPECT_EQ (tooSmall.getHeight(), 316);
}

TEST_F (EditorZoom, EachViewHasItsOwnZoomAndTheViewIsRemembered)
{
    qev::WindowSettings::setZoom ("K-76", 1.2);
    VoiceEditor editor (rig.processor);
    EXPECT_EQ (editor.getWidth(), 1786);
    EXPECT_EQ (editor.zoomSettingsId(), "K-76");

    // triggerClick posts a message instead of clicking at once, so the message loop has to run
    // before the result can be seen.
    editor.content.slimButton.triggerClick();
    kittest::pumpMessages (50);
    EXPECT_EQ (editor.content.viewMode, 1);
    EXPECT_EQ (editor.zoomSettingsId(), "K-76 Slim");
    EXPECT_EQ (editor.getWidth(), 1420); // "zoom.K-76 Slim" absent: 1.0
    EXPECT_EQ (editor.getHeight(), 150);
    // The default passed is the opposite of the expected value, so a flag that was never written
    // fails the check. The same holds for the check after the return to the full view.
    EXPECT_TRUE (qev::WindowSettings::getFlag ("K-76", "slimView", false));
    // Opening a view at the default zoom must not store that zoom.
    EXPECT_FALSE (qev::WindowSettings::file().containsKey ("zoom.K-76 Slim"));
    EXPECT_EQ (editor.constrainer.getMinimumWidth(), 710);
    EXPECT_EQ (editor.constrainer.getMaximumHeight(), 300);

    // SLIM pressed in the SLIM view: nothing happens.
    auto& f = qev::WindowSettings::file();
    // With the file gone, a save of any kind would bring it back, which makes even a rewrite of
    // the same values visible.
    f.getFile().deleteFile();
    editor.content.slimButton.triggerClick();
    kittest::pumpMessages (50);
    EXPECT_EQ (editor.getWidth(), 1420);
    EXPECT_FALSE (f.getFile().exists());

    editor.setSize (1065, 112); // the host: 0.75 in the slim view
    EXPECT_DOUBLE_EQ (storedZoom ("K-76 Slim"), 0.75);
    // The host's resize goes to the zoom of the view on show; the full view's 1.2 must survive it,
    // as the return below relies on it.
    EXPECT_DOUBLE_EQ (storedZoom ("K-76"), 1.2);

    editor.content.fullButton.triggerClick();
    kittest::pumpMessages (50);
    // Back at the full view's 1.2: 1785.6 rounds to 1786 and 758.4 to 758.
    EXPECT_EQ (editor.getWidth(), 1786);
    EXPECT_EQ (editor.getHeight(), 758);
    EXPECT_FALSE (qev::WindowSettings::getFlag ("K-76", "slimView", true));
}

TEST_F (EditorZoom, StoredSlimViewOpensSlimAtItsOwnZoom)
{
    qev::WindowSettings::setFlag ("K-76", "slimView", true);
    qev::WindowSettings::setZoom ("K-76 Slim", 0.75);
    // A different zoom for the other view, so reading the wrong key would show as a wrong size.
    qev::WindowSettings::setZoom ("K-76", 1.5);
    VoiceEditor editor (rig.processor);
    EXPECT_EQ (editor.content.viewMode, 1);
    EXPECT_EQ (editor.getWidth(), 1065);
    EXPECT_EQ (editor.getHeight(), 112); // 112.5 rounds to even
    EXPECT_EQ (editor.content.getBounds(), juce::Rectangle<int> (0, 0, 1420, 150));
    EXPECT_DOUBLE_EQ (storedZoom ("K-76 Slim"), 0.75);
}

TEST (ZoomMenu, EntriesAndTicks)
{
    // An entry is ticked when the scale, rounded to a whole percent, equals its id: 0.754 gives 75
    // and 1.996 gives 200, while 0.8 gives 80, which has no entry. 0 matches no id, so such a case
    // expects no tick.
    const struct
    {
        double scale;
        int ticked; // 0: none
    } cases[] = { { 1.0, 100 }, { 0.9, 90 }, { 0.8, 0 }, { 0.5, 50 }, { 0.754, 75 }, { 1.996, 200 }, { 1.2, 0 } };
    const int expectedIds[] = { 50, 75, 90, 100, 125, 150, 200 };
    const char* expectedTexts[] = { "50%", "75%", "90%", "100%   (default)", "125%", "150%", "200%" };

    for (const auto& c : cases)
    {
        const auto menu = VoiceContent::makeZoomMenu (c.scale);
        juce::PopupMenu::MenuItemIterator it (menu);
        int n = 0;
        while (it.next())
        {
            const auto& item = it.getItem();
            // Stops before an extra entry would read past the end of the expected arrays. The
            // count after the loop catches a menu that is too short.
            ASSERT_LT (n, 7);
            EXPECT_EQ (item.itemID, expectedIds[n]);
            EXPECT_EQ (item.text, expectedTexts[n]);
            EXPECT_TRUE (item.isEnabled);
            EXPECT_EQ (item.isTicked, item.itemID == c.ticked) << c.scale << " " << item.text;
            ++n;
        }
        EXPECT_EQ (n, 7);
    }
}

TEST_F (EditorZoom, EachMenuEntrySetsThatScaleAndStoresIt)
{
    VoiceEditor editor (rig.processor);
    // The menu's result arrives after the menu closes, when the editor may be gone; a SafePointer
    // turns null then instead of dangling.
    juce::Component::SafePointer<VoiceContent> content (&editor.content);
    struct Case
    {
        int id, w, h;
        double stored;
    };
    // 75% and 90% are real fractions of the natural size.
    const Case cases[] = { { 75, 1116, 474, 0.75 }, { 90, 1339, 569, 0.9 }, { 50, 744, 316, 0.5 }, { 125, 1860, 790, 1.25 }, { 150, 2232, 948, 1.5 }, { 200, 2976, 1264, 2.0 }, { 100, 1488, 632, 1.0 } };
    // The ids are percentages. For 90, 1339.2 and 568.8 round to 1339 and 569. The last case is
    // 100, which leaves 1488 as the width the dismissal checks start from.
    for (const auto& c : cases)
    {
        VoiceContent::zoomMenuChosen (content, c.id);
        EXPECT_EQ (editor.getWidth(), c.w) << c.id;
        EXPECT_EQ (editor.getHeight(), c.h) << c.id;
        EXPECT_DOUBLE_EQ (storedZoom ("K-76"), c.stored) << c.id;
        editor.content.timerCallback();
        EXPECT_EQ (editor.content.zoomButton.getButtonText(), juce::String (c.id) + "%");
    }

    // Dismissed: nothing changes; a result after the editor closed does nothing.
    VoiceContent::zoomMenuChosen (content, 0);
    EXPECT_EQ (editor.getWidth(), 1488);
    VoiceContent::zoomMenuChosen (nullptr, 75);
    EXPECT_EQ (editor.getWidth(), 1488);
}

TEST_F (EditorZoom, TheZoomButtonOpensTheMenuAndDismissingChangesNothing)
{
    const kittest::PointerLock display; // a window on the shared display
    VoiceEditor editor (rig.processor);
    editor.setTopLeftPosition (50, 50);
    editor.addToDesktop (0);
    editor.setVisible (true);
    kittest::pumpMessages (100);

    // (A bare display has no window in front, so the menu would close itself
    // at its next tick: it is looked at at once.)
    editor.content.zoomButton.onClick();
    // The call returns true only if a menu was open, so it proves that the click opened one as
    // well as closing it.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // Gives the dismissed menu time to deliver its result before the size is checked.
    kittest::pumpMessages (150);
    EXPECT_EQ (editor.getWidth(), 1488);
    EXPECT_FALSE (qev::WindowSettings::file().containsKey ("zoom.K-76"));
    editor.removeFromDesktop();

    // Without the editor's scale hooks the button does nothing.
    VoiceContent bare (rig.processor);
    // This content belongs to no editor, so nobody has set its hooks. The false below shows that
    // no menu came up.
    bare.showZoomMenu();
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

// Width and height of a zoomed window are rounded each on its own, so a
// zoomed size lies up to a pixel off the exact aspect: it passes the
// constrainer as it is, whichever edges the caller says it moves, while a
// size further off (a user's drag) is still brought to the aspect.
TEST_F (EditorZoom, ZoomedSizesPassTheConstrainerUnchangedAndADragKeepsTheAspect)
{
    struct View
    {
        bool slim;
        int w, h;
    };
    const juce::Rectangle<int> limits (0, 0, 100000, 100000);
    for (const auto& view : { View { false, 1488, 632 }, View { true, 1420, 150 } })
    {
        // Set before the editor is built, since the constructor chooses the view from it.
        qev::WindowSettings::setFlag ("K-76", "slimView", view.slim);
        VoiceEditor editor (rig.processor);
        ASSERT_EQ (editor.content.getWidth(), view.w);
        const double aspect = (double) view.w / view.h;
        // Mixes menu entries with scales that only a resize can give. At 1.37 the full view
        // becomes 2039 x 866, from 2038.56 and 865.84, so its ratio differs slightly from
        // 1488:632. The list ends at 2.0, which doubles both sides exactly and leaves the
        // content's true aspect set for the drag below.
        for (const double z : { 0.5, 0.75, 0.9, 1.2, 1.25, 1.37, 1.5, 2.0 })
        {
            SCOPED_TRACE (juce::String (view.slim ? "SLIM " : "FULL ") + juce::String (z));
            editor.setScale (z);
            const auto zoomed = editor.getBounds();
            EXPECT_EQ (zoomed.getWidth(), (int) std::nearbyint (view.w * z));
            EXPECT_EQ (zoomed.getHeight(), (int) std::nearbyint (view.h * z));
            // The aspect handed to the host is the zoomed size's own, which lies
            // within a pixel of the content's.
            EXPECT_NEAR (editor.constrainer.getFixedAspectRatio() / ((double) zoomed.getWidth() / zoomed.getHeight()), 1.0, 1.0e-6);
            EXPECT_TRUE (editor.constrainer.onAspect (zoomed.getWidth(), zoomed.getHeight()));

            // Top, left, bottom, right: no edge, the lower right corner, the right edge, the
            // bottom edge, the upper left corner.
            const bool stretching[][4] = { { false, false, false, false }, { false, false, true, true }, { false, false, false, true }, { false, false, true, false }, { true, true, false, false } };
            for (const auto& s : stretching)
            {
                auto bounds = zoomed;
                // The previous bounds are the natural size, not the zoomed one, so the size must
                // pass on its own merits and not because nothing changed.
                editor.constrainer.checkBounds (bounds, juce::Rectangle<int> (0, 0, view.w, view.h), limits, s[0], s[1], s[2], s[3]);
                EXPECT_EQ (bounds, zoomed);
            }
        }

        // A drag to a size far off the aspect: brought to it.
        juce::Rectangle<int> dragged (0, 0, view.slim ? 1300 : 1000, view.slim ? 250 : 600);
        editor.constrainer.checkBounds (dragged, editor.getBounds(), limits, false, false, true, true);
        // Either side may lead: the width may follow from the height or the height from the width,
        // each within half a pixel of rounding.
        EXPECT_TRUE (std::abs (dragged.getWidth() - dragged.getHeight() * aspect) <= 0.5 + 1.0e-9
                     || std::abs (dragged.getHeight() - dragged.getWidth() / aspect) <= 0.5 + 1.0e-9)
            << dragged.toString();
    }
}

// The stored zooms the window opens with keep their exact sizes.
TEST_F (EditorZoom, StoredZoomsOpenAtTheirRoundedSizes)
{
    struct Case
    {
        bool slim;
        double zoom;
        int w, h;
    };
    // Two of these sit on a half: 150 x 0.75 = 112.5 goes down to 112 and 150 x 1.25 = 187.5 goes
    // up to 188, both to the even number.
    for (const auto& c : { Case { false, 1.2, 1786, 758 }, Case { true, 0.75, 1065, 112 }, Case { true, 1.25, 1775, 188 },
                           Case { false, 0.9, 1339, 569 } })
    {
        qev::WindowSettings::setFlag ("K-76", "slimView", c.slim);
        qev::WindowSettings::setZoom (c.slim ? "K-76 Slim" : "K-76", c.zoom);
        VoiceEditor editor (rig.processor);
        EXPECT_EQ (editor.getWidth(), c.w) << c.zoom;
        EXPECT_EQ (editor.getHeight(), c.h) << c.zoom;
        auto bounds = editor.getBounds();
        // No edge is named as moving and the previous bounds are empty, as with a size that is
        // simply set.
        editor.constrainer.checkBounds (bounds, {}, juce::Rectangle<int> (0, 0, 100000, 100000), false, false, false, false);
        EXPECT_EQ (bounds, editor.getBounds()) << c.zoom;
    }
}
