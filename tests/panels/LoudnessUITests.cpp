#include "engine/ParameterIds.h"
#include "panels/LoudnessUI.h"
#include "panels/PresetStore.h"
#include "tests/panels/PanelTestSupport.h"
#include "tests/panels/PresetTestSupport.h"
#include "tests/support/Desktop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ids = k76::ids;
using paneltest::Rig;
using paneltest::Window;

namespace
{
const juce::Colour teal (0xff54b0a4), green (0xff4ade80), red (0xffef5b5b), unlit (0xff2a2b31);
const juce::Colour light (0xffe8e8ec), dim (0xff5c5e66);

// The colour a person sees in the middle of segment i (value 2i - 40).
juce::Colour drawnSegment (LoudnessUI::Display& display, int i)
{
    const auto image = kittest::snapshot (display);
    const auto centre = display.geometry().segment (i).getCentre().roundToInt();
    return image.getPixelAt (centre.x, centre.y);
}

// What the ladder shows: a letter per segment from -38 (left) to -6.
juce::String ladderPicture (LoudnessUI::Display& display)
{
    juce::String s;
    for (int i = 1; i <= LoudnessUI::Display::segmentCount; ++i)
    {
        const auto c = drawnSegment (display, i);
        s << (kittest::near (c, green) ? "g" : kittest::near (c, teal) ? "t"
                                           : kittest::near (c, red)    ? "r"
                                           : kittest::near (c, unlit)  ? "."
                                                                       : "?");
    }
    return s;
}

void pump() { kittest::pumpMessages (40); }
} // namespace

TEST (LoudnessDisplay, LadderLightsAgainstTheTarget)
{
    struct Case
    {
        float ladder, target;
        const char* picture; // segments -38 .. -6
    };
    const Case cases[] = {
        // -38 .. -18 lit and green; -16, which would be teal, stays dark.
        { -17.5f, -16.0f, "ggggggggggg......" },
        // A custom -24: -24 and -22 teal, -20 and above red, -26 and below green.
        { -6.0f, -24.0f, "gggggggttrrrrrrrr" },
        // Lit from t - 1: a ladder at -39 lights -38 only.
        { -39.0f, -16.0f, "g................" },
        { -39.1f, -16.0f, "................." },
        { -100.0f, -16.0f, "................." },
        // Podcast: -18 is below target - 1, -16 and -14 teal, -12 red.
        { -12.0f, -16.0f, "gggggggggggttr..." },
    };
    LoudnessUI::Display display;
    display.setBounds (0, 0, 132, 144);
    for (const auto& c : cases)
    {
        display.ladderLufs = c.ladder;
        display.targetLufs = c.target;
        EXPECT_EQ (ladderPicture (display), c.picture) << "ladder " << c.ladder << " target " << c.target;
    }
}

TEST (LoudnessDisplay, GeometryOfLadderScaleAndNumber)
{
    LoudnessUI::Display display;
    display.setBounds (0, 0, 132, 144);
    const auto geo = display.geometry();
    EXPECT_EQ (geo.ladderX, 18.0f);
    EXPECT_EQ (geo.labelX, 34.0f);
    EXPECT_EQ (geo.numberX, 54.0f);
    EXPECT_EQ (geo.numberX + geo.numberWidth, 122.0f); // W - 10
    EXPECT_EQ (geo.ladderBottom, 136.0f);
    EXPECT_EQ (geo.ladderHeight, 108.0f); // 144 - 16 - 12 - 8
    EXPECT_FLOAT_EQ (geo.yOf (-40.0f), 136.0f);
    EXPECT_FLOAT_EQ (geo.yOf (-6.0f), 28.0f);

    // The target mark: teal, pinned to the scale's ends.
    for (float target : { -16.0f, -50.0f, 0.0f })
    {
        display.targetLufs = target;
        const auto image = kittest::snapshot (display);
        const int y = (int) std::floor (geo.yOf (juce::jlimit (-40.0f, -6.0f, target)) - 0.5f);
        EXPECT_TRUE (kittest::near (image.getPixelAt (16, y), teal, 4)) << target << " " << image.getPixelAt (16, y).toString();
    }
}

TEST (LoudnessDisplay, NumberCaptionAndTargetTexts)
{
    struct Case
    {
        float shown, target;
        bool autoMode;
        const char* number;
        juce::Colour colour;
        const char* caption;
        const char* targetLine;
    };
    const Case cases[] = {
        { -100.0f, -16.0f, true, "--.-", dim, "LIVE LEVEL", "TARGET -16.0" },
        { -99.0f, -16.0f, false, "--.-", dim, "LUFS", "TARGET -16.0" },
        { -17.0f, -16.0f, false, "-17.0", teal, "LUFS", "TARGET -16.0" },
        { -17.1f, -16.0f, false, "-17.1", light, "LUFS", "TARGET -16.0" },
        { -14.9f, -16.0f, true, "-14.9", light, "LIVE LEVEL", "TARGET -16.0" },
        { -23.4f, -23.0f, true, "-23.4", teal, "LIVE LEVEL", "TARGET -23.0" },
        { -24.06f, -24.3f, false, "-24.1", teal, "LUFS", "TARGET -24.3" },
    };
    LoudnessUI::Display display;
    for (const auto& c : cases)
    {
        display.shownLufs = c.shown;
        display.targetLufs = c.target;
        display.autoMode = c.autoMode;
        EXPECT_EQ (display.numberText(), c.number);
        EXPECT_EQ (display.numberColour(), c.colour) << c.shown;
        EXPECT_EQ (display.captionText(), c.caption);
        EXPECT_EQ (display.targetText(), c.targetLine);
    }
}

//==============================================================================
namespace
{
struct ListRig : Rig
{
    ListRig (int target = 0, int ceiling = 0)
    {
        set (ids::loudnessTarget, (float) target);
        pump(); // the processor's own Audiobook rule, before the ceiling wanted here
        set (ids::loudnessCeiling, (float) ceiling);
        pump();
        list = std::make_unique<LoudnessUI::TargetList> (processor);
        list->setLookAndFeel (&look);
        list->setBounds (0, 0, 132, 140);
        log.clear();
    }
    ~ListRig() { list->setLookAndFeel (nullptr); }

    juce::Point<float> rowCentre (int row) const { return { 30.0f, row * 25.0f + 12.5f }; }
    int target() { return juce::roundToInt (value (ids::loudnessTarget)); }
    int ceiling() { return juce::roundToInt (value (ids::loudnessCeiling)); }

    std::unique_ptr<LoudnessUI::TargetList> list;
};
} // namespace

TEST (LoudnessTargetList, AClickPicksItsRowInOneGestureOnlyOnAChange)
{
    ListRig rig;
    Window window (*rig.list);
    struct Step
    {
        juce::Point<float> at;
        int target, gestures;
    };
    const Step steps[] = {
        { rig.rowCentre (1), 1, 1 }, // STREAMING
        { rig.rowCentre (1), 1, 0 }, // the selected row again: nothing
        { rig.rowCentre (2), 2, 1 },
        { rig.rowCentre (0), 0, 1 },
        { rig.rowCentre (4), 4, 1 }, // CUSTOM, left of its number
        { { 30.0f, 130.0f }, 4, 0 }, // below the fifth row
        { { 131.0f, 30.0f }, 1, 1 }, // the last column still belongs to the list
    };
    for (const auto& s : steps)
    {
        rig.log.clear();
        window.click (s.at);
        pump();
        EXPECT_EQ (rig.target(), s.target) << s.at.toString();
        EXPECT_EQ (rig.log.begins, s.gestures) << s.at.toString();
        EXPECT_EQ (rig.log.ends, s.gestures);
        EXPECT_EQ (rig.list->getSelectedRow(), s.target);
    }
}

TEST (LoudnessTargetList, ChoosingAudiobookMovesTheCeilingOnceInItsOwnGesture)
{
    struct Case
    {
        int ceilingBefore;
        int gestures; // target + ceiling
    };
    for (const auto& c : { Case { 0, 2 }, Case { 1, 1 } })
    {
        ListRig rig (0, c.ceilingBefore);
        Window window (*rig.list);
        window.click (rig.rowCentre (3));
        pump(); // the processor's own rule runs from the message loop and finds nothing to do
        EXPECT_EQ (rig.target(), 3);
        EXPECT_EQ (rig.ceiling(), 1);
        EXPECT_EQ (rig.log.begins, c.gestures) << "ceiling before " << c.ceilingBefore;
        EXPECT_EQ (rig.log.ends, c.gestures);
        EXPECT_TRUE (rig.log.allChangesInsideGestures());
    }
}

TEST (LoudnessTargetList, AudiobookRuleOnlyOnATransitionWhoeverMakesIt)
{
    {
        // Built on a state that is already AUDIOBOOK with -1 dBTP: left alone.
        ListRig rig (3, 0);
        pump();
        EXPECT_EQ (rig.ceiling(), 0);
        EXPECT_EQ (rig.log.begins, 0);

        // The host moves away and back: that is a transition.
        rig.set (ids::loudnessTarget, 1.0f);
        rig.set (ids::loudnessCeiling, 0.0f);
        rig.log.clear();
        rig.set (ids::loudnessTarget, 3.0f);
        pump();
        EXPECT_EQ (rig.ceiling(), 1);
        EXPECT_EQ (rig.log.begins, 1); // the host's own change carries no gesture here

        // Setting AUDIOBOOK again while it is AUDIOBOOK is no transition.
        rig.set (ids::loudnessCeiling, 0.0f);
        rig.log.clear();
        rig.set (ids::loudnessTarget, 3.0f);
        pump();
        EXPECT_EQ (rig.ceiling(), 0);
        EXPECT_EQ (rig.log.begins, 0);
    }
    {
        // While a preset applies its values, neither the list nor the processor moves the ceiling.
        ListRig rig (0, 0);
        {
            Tessara::ScopedPresetApplication applying (rig.processor);
            rig.set (ids::loudnessTarget, 3.0f);
            rig.set (ids::loudnessCeiling, 0.0f);
        }
        pump();
        EXPECT_EQ (rig.target(), 3);
        EXPECT_EQ (rig.ceiling(), 0);
        EXPECT_EQ (rig.log.begins, 0);
    }
}

TEST (LoudnessTargetList, TypingTheCustomTargetWithKeyboardFocus)
{
    struct Case
    {
        const char* typed;
        float value;
        const char* shown;
    };
    const Case cases[] = {
        { "-24", -24.0f, "-24.0" },
        { "-20.5 LUFS", -20.5f, "-20.5" },
        { "-50", -36.0f, "-36.0" }, // out of range: clamped
        { "3", -6.0f, "-6.0" },
        { "abc", -6.0f, "-6.0" }, // no number reads 0, clamped to -6
        { "nan", -6.0f, "-6.0" }, // nor is "nan" a number
        { "inf", -6.0f, "-6.0" },
        { "-inf", -6.0f, "-6.0" },
        { "-1e999", -6.0f, "-6.0" },
    };
    for (const auto& c : cases)
    {
        ListRig rig (1, 0);
        Window window (*rig.list);
        auto& label = rig.list->getCustomLabel();
        EXPECT_EQ (label.getText(), "-18.0");

        // Clicking the number opens its editor and selects CUSTOM at once.
        window.click (label.getBounds().toFloat().getCentre());
        pump();
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (rig.target(), 4);
        EXPECT_EQ (rig.log.begins, 1);

        editor->setText (c.typed, false);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pump();
        EXPECT_EQ (label.getCurrentTextEditor(), nullptr);
        const float custom = rig.value (ids::loudnessCustom);
        EXPECT_TRUE (std::isfinite (custom)) << c.typed;
        EXPECT_NEAR (custom, c.value, 1e-4) << c.typed;
        EXPECT_NEAR (rig.processor.targetLufs(), c.value, 1e-4) << c.typed;
        EXPECT_TRUE (std::isfinite (rig.processor.loudnessOffset()));
        EXPECT_EQ (label.getText(), c.shown) << c.typed;
        EXPECT_EQ (rig.log.begins, 2) << c.typed; // selecting CUSTOM, then the value
        EXPECT_EQ (rig.log.ends, 2);
        EXPECT_EQ (rig.target(), 4);
    }
}

TEST (LoudnessTargetList, CustomValueFromTheHostShowsInTheLabelAndTheSelectedRowStaysReadable)
{
    ListRig rig (4, 0);
    auto& label = rig.list->getCustomLabel();
    rig.set (ids::loudnessCustom, -24.3f);
    EXPECT_EQ (label.getText(), "-24.3");
    EXPECT_EQ (rig.log.begins, 0);

    // Light text on the selected teal row, grey otherwise.
    const auto selectedText = label.findColour (juce::Label::textColourId);
    EXPECT_GT (selectedText.getPerceivedBrightness(), 0.85f);
    rig.set (ids::loudnessTarget, 0.0f);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xff8a8c94));
}

TEST (LoudnessTargetList, RowsAndLabelLayout)
{
    ListRig rig (3, 1);
    EXPECT_EQ (rig.list->getCustomLabel().getBounds(), juce::Rectangle<int> (74, 103, 54, 19));
    rig.list->setBounds (0, 0, 40, 125);
    EXPECT_EQ (rig.list->getCustomLabel().getBounds(), juce::Rectangle<int> (4, 103, 32, 19));

    // The selected row's background is teal at alpha 0.22 over the strip.
    rig.list->setBounds (0, 0, 132, 125);
    juce::Image image (juce::Image::ARGB, 132, 125, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff222328));
        rig.list->paintEntireComponent (g, false);
    }
    const auto expected = juce::Colour (0xff222328).overlaidWith (teal.withAlpha (0.22f));
    EXPECT_TRUE (kittest::near (image.getPixelAt (6, 3 * 25 + 12), expected, 3)) << image.getPixelAt (6, 87).toString();
    EXPECT_TRUE (kittest::near (image.getPixelAt (6, 0 * 25 + 12), juce::Colour (0xff222328), 1));
}

//==============================================================================
// A user preset saved on AUDIOBOOK with -1 dBTP comes back with -1 dBTP, also
// while a target list is open: neither the list's Audiobook rule nor the
// processor's moves the ceiling the preset sets.
TEST (LoudnessTargetList, UserPresetOnAudiobookKeepsItsCeiling)
{
    presettest::PresetHome home ("audiobook-preset");
    for (int ceilingBefore : { 0, 1 })
    {
        ListRig rig (3, 0);
        ASSERT_TRUE (PresetStore::save ("Narration at -1", rig.processor));

        rig.set (ids::loudnessTarget, 1.0f);
        rig.set (ids::loudnessCeiling, (float) ceilingBefore);
        pump();
        rig.log.clear();

        ASSERT_TRUE (PresetStore::load ("Narration at -1", rig.processor));
        pump(); // anything deferred has run
        EXPECT_EQ (rig.target(), 3);
        EXPECT_EQ (rig.ceiling(), 0) << "ceiling before " << ceilingBefore;
        EXPECT_EQ (rig.list->getSelectedRow(), 3);

        // Only the preset's own gestures: the target, and the ceiling where it differed.
        EXPECT_EQ (rig.log.begins, 1 + ceilingBefore);
        EXPECT_TRUE (rig.log.allChangesInsideGestures());

        // What the processor holds is what the file holds, so nothing reads as modified.
        auto file = PresetStore::fileFor (home.folders(), "Narration at -1");
        const auto tree = juce::ValueTree::fromXml (file.loadFileAsString());
        for (const char* id : { ids::loudnessTarget, ids::loudnessCeiling })
        {
            auto* parameter = rig.state().getParameter (id);
            EXPECT_FLOAT_EQ (parameter->getValue(), PresetStore::valueOf (tree, *parameter)) << id;
        }
        file.deleteFile();
    }
}

// A state restored while the list is open (the host reopening a project, an
// undo in the host) keeps the ceiling it holds, as it does with no editor.
TEST (LoudnessTargetList, RestoredStateOnAudiobookKeepsItsCeiling)
{
    ListRig rig (3, 0);
    juce::MemoryBlock saved;
    rig.processor.getStateInformation (saved);
    rig.set (ids::loudnessTarget, 0.0f);
    pump();
    rig.log.clear();

    rig.processor.setStateInformation (saved.getData(), (int) saved.getSize());
    pump();
    EXPECT_EQ (rig.target(), 3);
    EXPECT_EQ (rig.ceiling(), 0);
    EXPECT_EQ (rig.list->getSelectedRow(), 3);
    EXPECT_EQ (rig.log.begins, 0);
}

//==============================================================================
namespace
{
// The box of what is drawn in an area: the pixels far from its background.
juce::Rectangle<int> inkBox (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    juce::Rectangle<int> box;
    bool any = false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const int difference = juce::jmax (std::abs (c.getRed() - background.getRed()), std::abs (c.getGreen() - background.getGreen()),
                                               std::abs (c.getBlue() - background.getBlue()));
            if (difference > 40)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                box = any ? box.getUnion (pixel) : pixel;
                any = true;
            }
        }
    return box;
}

void savePicture (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (K76_SCREENSHOT_DIR).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image.rescaled (image.getWidth() * 4, image.getHeight() * 4, juce::Graphics::lowResamplingQuality),
                                               out);
}
} // namespace

// The number typed into the CUSTOM box sits where the number is shown: the
// same right edge, vertical centre and size of the text.
TEST (LoudnessTargetList, TheTypedCustomNumberSitsWhereTheNumberIsShown)
{
    ASSERT_EQ (desktop::windowManagerRunning(), desktop::windowManagerAsked()) << "a window manager asked for but not running, or the reverse";
    const juce::Colour strip (0xff222328), valueBox (0xff1a1b1f);
    for (const int selected : { 0, 4 })
    {
        SCOPED_TRACE (selected);
        ListRig rig (selected, 0);
        Window window (*rig.list);
        auto& label = rig.list->getCustomLabel();
        const auto render = [&rig] {
            juce::Image image (juce::Image::ARGB, rig.list->getWidth(), rig.list->getHeight(), true);
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff222328));
            rig.list->paintEntireComponent (g, false);
            return image;
        };
        // The shown number's background: the strip, or the selected teal row.
        const auto shownImage = render();
        const auto area = label.getBounds().reduced (2);
        const auto shownBackground = shownImage.getPixelAt (area.getX(), area.getY());
        if (selected != 4)
        {
            EXPECT_TRUE (kittest::near (shownBackground, strip, 2));
        }
        const auto shown = inkBox (shownImage, area, shownBackground);
        ASSERT_FALSE (shown.isEmpty());

        window.click (label.getBounds().toFloat().getCentre());
        pump();
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), "-18.0");
        // The text alone: no selection, no caret.
        editor->setHighlightedRegion ({});
        editor->setCaretVisible (false);
        pump();
        const auto typingImage = render();
        const auto typing = inkBox (typingImage, area, valueBox);
        ASSERT_FALSE (typing.isEmpty());
        if (selected == 0)
        {
            savePicture (shownImage, "custom-number-shown.png");
            savePicture (typingImage, "custom-number-typing.png");
        }

        EXPECT_NEAR (typing.getRight(), shown.getRight(), 1) << shown.toString() << " / " << typing.toString();
        EXPECT_NEAR (typing.getCentreY(), shown.getCentreY(), 1) << shown.toString() << " / " << typing.toString();
        EXPECT_NEAR (typing.getWidth(), shown.getWidth(), 1);
        EXPECT_NEAR (typing.getHeight(), shown.getHeight(), 1);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        pump();
    }
}
