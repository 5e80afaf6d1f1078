// The one-stage editor of each build, through a real processor of that
// build: natural size, layout, the zoom it stores and the window-size menu.
#include "StageEditorTestSupport.h"

#include "engine/ParameterIds.h"
#include "kit/qev/WindowSettings.h"
#include "panels/PresetStore.h"
#include "tests/kit/KitTestSupport.h"

#include <cmath>

using k76test::PartBuild;
using k76test::partBuilds;

namespace
{
// The tests reach the same entry through this key and through getZoom and setZoom, so the format
// has to match the one WindowSettings uses, for example "zoom.K-76 EQ".
juce::String zoomKey (const PartBuild& build) { return juce::String ("zoom.") + build.name; }

// The settings file outlives each editor, so a zoom left by an earlier test would change the
// opening size. Call this before the editor is built, as the editor takes its size from the stored
// value while it is constructed.
void forgetZoom (const PartBuild& build) { qev::WindowSettings::file().removeValue (zoomKey (build)); }

// The zoom as the settings file on disk holds it, or -1 when absent.
double zoomOnDisk (const PartBuild& build)
{
    // Parses the file itself instead of asking the settings object, so a value that is set in
    // memory but not yet written counts as absent. The -1 cannot be mistaken for a zoom, since the
    // editor keeps those between 0.5 and 2.
    auto xml = juce::parseXML (qev::WindowSettings::file().getFile());
    if (xml == nullptr)
        return -1.0;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == zoomKey (build))
            return value->getStringAttribute ("val").getDoubleValue();
    return -1.0;
}

// The reference points into the static table of partBuilds(), so it stays valid for the whole run.
const PartBuild& buildNamed (const char* name)
{
    for (const auto& b : partBuilds())
        if (juce::String (b.name) == name)
            return b;
    // An unknown name ends the whole test program, not just the calling test, as there is no build
    // to return.
    std::abort();
}
} // namespace

TEST (PartEditor, OpensAtTheNaturalSizeAndLaysOutTheColumn)
{
    for (const auto& build : partBuilds())
    {
        SCOPED_TRACE (build.name);
        forgetZoom (build);
        Tessara processor (build.settings);
        PartEditor editor (processor, build.part);
        auto& content = editor.getContent();

        // The expected rectangles below follow from these two numbers. For the EQ build, w = 308
        // gives a header 288 wide and a panel box of 288 x 536.
        const int w = build.part.contentWidth, h = 672;
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, w, h));
        EXPECT_FALSE (editor.isResizable());
        EXPECT_EQ (editor.getNumChildComponents(), 1);

        // The first opening writes the zoom.
        EXPECT_EQ (qev::WindowSettings::getZoom (build.name, -1.0), 1.0);
        // Checked without pumping any messages, so the zoom has to be on disk by the time the
        // editor's constructor returns, not after a delayed save.
        EXPECT_EQ (zoomOnDisk (build), 1.0);

        // The two buttons mirror each other: BYPASS starts 30 px from the left edge and "100%"
        // ends at w - 82 + 52 = w - 30. Both start at y = 640 and end 8 px above the bottom.
        const std::pair<const char*, std::pair<juce::Rectangle<int>, juce::Rectangle<int>>> rows[] = {
            { "header", { content.getHeaderBounds(), { 10, 0, w - 20, 58 } } },
            { "panel box", { content.getPanelBounds(), { 10, 98, w - 20, h - 136 } } },
            { "100%", { content.getZoomButton().getBounds(), { w - 82, h - 32, 52, 24 } } },
            { "BYPASS", { content.getBypassButton().getBounds(), { 30, h - 32, 58, 24 } } },
            { "preset bar", { content.getPresetBar().getBounds(), { 14, 61, w - 28, 28 } } },
        };
        for (const auto& [what, r] : rows)
            EXPECT_EQ (r.first, r.second) << what;

        ASSERT_NE (content.getPanel(), nullptr);
        // The panel sits 12 px inside the panel box on every side: 10 + 12 = 22, 98 + 12 = 110, (w
        // - 20) - 24 = w - 44 and 536 - 24 = 512.
        EXPECT_EQ (content.getPanel()->getBounds(), juce::Rectangle<int> (22, 110, w - 44, 512));
        // Exactly one of the two is set in each build, and getPanel() is non-null in both cases.
        EXPECT_EQ (content.getLoudnessStrip() != nullptr, build.part.stage == k76::StageKey::loudness);
        EXPECT_EQ (content.getStagePanel() != nullptr, build.part.stage != k76::StageKey::loudness);

        // Front to back: BYPASS, "100%", the preset bar, the panel.
        const int n = content.getNumChildComponents();
        // JUCE paints children in index order, so the highest index is in front. Other children
        // may lie between the panel and the preset bar, but with fewer than four these checks
        // could not name four different components.
        ASSERT_GE (n, 4);
        EXPECT_EQ (content.getChildComponent (n - 1), &content.getBypassButton());
        EXPECT_EQ (content.getChildComponent (n - 2), &content.getZoomButton());
        EXPECT_EQ (content.getChildComponent (n - 3), &content.getPresetBar());
        EXPECT_EQ (content.getChildComponent (0), content.getPanel());
    }
}

// The same layout as plain numbers for the 308 px build, such as 308 - 82 = 226 and 672 - 32 =
// 640. A change to the column has to be made here as well as in the formulas above.
TEST (PartEditor, EqBuildRectangles)
{
    const auto& eq = buildNamed ("K-76 EQ");
    forgetZoom (eq);
    Tessara processor (eq.settings);
    PartEditor editor (processor, eq.part);
    auto& content = editor.getContent();

    EXPECT_EQ (content.getHeaderBounds(), juce::Rectangle<int> (10, 0, 288, 58));
    EXPECT_EQ (content.getPresetBar().getBounds(), juce::Rectangle<int> (14, 61, 280, 28));
    EXPECT_EQ (content.getPanelBounds(), juce::Rectangle<int> (10, 98, 288, 536));
    ASSERT_NE (content.getPanel(), nullptr);
    EXPECT_EQ (content.getPanel()->getBounds(), juce::Rectangle<int> (22, 110, 264, 512));
    EXPECT_EQ (content.getZoomButton().getBounds(), juce::Rectangle<int> (226, 640, 52, 24));
    EXPECT_EQ (content.getBypassButton().getBounds(), juce::Rectangle<int> (30, 640, 58, 24));
}

TEST (PartEditor, OpensAtTheStoredZoomClampedToHalfAndDouble)
{
    struct Case
    {
        double stored;
        int width, height;
        double storedAfter;
    };
    // Each size is 308 x 672 times the zoom, rounded to whole pixels. A zoom outside 0.5 to 2 is
    // clamped first: 3.0 opens at 616 x 1344 and is written back as 2.0.
    const Case cases[] = {
        { 1.37, 422, 921, 1.37 }, // 421.96 x 920.64
        { 3.0, 616, 1344, 2.0 },
        { 0.2, 154, 336, 0.5 },
        { 0.5, 154, 336, 0.5 },
        { 2.0, 616, 1344, 2.0 },
    };
    const auto& eq = buildNamed ("K-76 EQ");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        qev::WindowSettings::setZoom (eq.name, c.stored);
        Tessara processor (eq.settings);
        PartEditor editor (processor, eq.part);
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
        // An exact comparison: 1.37 stays 1.37 in the settings, although the rounded window gives
        // 422 / 308 = 1.37013.
        EXPECT_EQ (qev::WindowSettings::getZoom (eq.name, -1.0), c.storedAfter);
        EXPECT_EQ (zoomOnDisk (eq), c.storedAfter);

        // The content keeps its natural size, scaled by the window's.
        auto& content = editor.getContent();
        EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 308, 672));
        // Both axes take their factor from the width. The rounded height would give a slightly
        // different one, 921 / 672 = 1.37054 against 1.37013, and stretch the content.
        EXPECT_NEAR (content.getTransform().mat00, c.width / 308.0f, 1.0e-6f);
        EXPECT_NEAR (content.getTransform().mat11, c.width / 308.0f, 1.0e-6f);
    }

    // A stored value that is no number opens at the natural size.
    qev::WindowSettings::file().setValue (zoomKey (eq), "not a zoom");
    Tessara processor (eq.settings);
    PartEditor editor (processor, eq.part);
    EXPECT_EQ (editor.getWidth(), 154); // reads as 0, clamped to 0.5
}

TEST (PartEditor, AHostThatForcesTheWidthSetsTheStoredZoom)
{
    const auto& eq = buildNamed ("K-76 EQ");
    forgetZoom (eq);
    Tessara processor (eq.settings);
    PartEditor editor (processor, eq.part);
    // Stands in for a host that sets its own size. The live scale is the unrounded 400 / 308 =
    // 1.2987, while the zoom is stored as 1.3; 873 is 672 times that scale, rounded.
    editor.setSize (400, 873);

    EXPECT_NEAR (editor.getScale(), 400.0 / 308.0, 1.0e-12);
    EXPECT_NEAR (editor.getContent().getTransform().mat00, 400.0f / 308.0f, 1.0e-6f);
    EXPECT_EQ (qev::WindowSettings::getZoom (eq.name, -1.0), 1.3);

    // 129.9% is within half a percent of no menu entry.
    auto menu = editor.getContent().createZoomMenu();
    // The iterator refers to the menu instead of copying it, so the menu has to stay in a named
    // variable. Separators and headings would count as items too, so 7 means seven plain entries.
    juce::PopupMenu::MenuItemIterator items (menu);
    int ticked = 0, count = 0;
    while (items.next())
    {
        ++count;
        ticked += items.getItem().isTicked ? 1 : 0;
    }
    EXPECT_EQ (count, 7);
    EXPECT_EQ (ticked, 0);
}

TEST (PartEditor, WindowSizeMenuListsTheSizesAndTicksTheCurrentOne)
{
    const auto& deEsser = buildNamed ("K-76 De-Esser");
    forgetZoom (deEsser);
    Tessara processor (deEsser.settings);
    PartEditor editor (processor, deEsser.part);

    auto menu = editor.getContent().createZoomMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    // Each item id is its percentage. With the zoom forgotten the editor opens at scale 1, so 100
    // is the one that must be ticked.
    const std::pair<int, const char*> expected[] = { { 50, "50%" }, { 75, "75%" }, { 90, "90%" }, { 100, "100%   (default)" }, { 125, "125%" }, { 150, "150%" }, { 200, "200%" } };
    for (const auto& [id, text] : expected)
    {
        ASSERT_TRUE (items.next());
        EXPECT_EQ (items.getItem().itemID, id);
        EXPECT_EQ (items.getItem().text, text);
        EXPECT_TRUE (items.getItem().isEnabled);
        EXPECT_EQ (items.getItem().isTicked, id == 100) << text;
    }
    EXPECT_FALSE (items.next());
}

TEST (PartEditor, ChoosingASizeFromTheMenuResizesTheWindowWithKeyboardFocus)
{
    const auto& deEsser = buildNamed ("K-76 De-Esser");
    forgetZoom (deEsser);
    Tessara processor (deEsser.settings);
    PartEditor editor (processor, deEsser.part);
    // The editor needs a desktop window of its own to take keyboard focus, and the menu is then
    // driven by key presses.
    editor.addToDesktop (0);
    editor.setVisible (true);
    editor.toFront (true);
    kittest::pumpMessages (50);

    // Open the menu with the button, go down to 150% and pick it with Return.
    editor.getContent().getZoomButton().triggerClick();
    juce::Component* menuWindow = nullptr;
    // triggerClick only posts the click, so the menu cannot exist until messages have run. Polling
    // in up to 40 short pumps goes on as soon as the window appears and still allows for a slow
    // start.
    for (int i = 0; i < 40 && menuWindow == nullptr; ++i)
    {
        kittest::pumpMessages (10);
        menuWindow = k76test::findOpenMenuWindow();
    }
    ASSERT_NE (menuWindow, nullptr);
    // The first press highlights the first entry, so six presses go through 50, 75, 90, 100 and
    // 125 to 150%. Adding or removing a smaller size changes this count.
    for (int i = 0; i < 6; ++i)
        menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The menu reports its choice through the message loop, so the resize is visible only after
    // pumping. The new size is 212 x 1.5 = 318 by 672 x 1.5 = 1008.
    kittest::pumpMessages (200);

    EXPECT_EQ (editor.getWidth(), 318);
    EXPECT_EQ (editor.getHeight(), 1008);
    EXPECT_EQ (qev::WindowSettings::getZoom (deEsser.name, -1.0), 1.5);
    EXPECT_NEAR (editor.getContent().getTransform().mat00, 1.5f, 1.0e-6f);

    // The next tick shows the new size on the button.
    editor.getContent().tick();
    EXPECT_EQ (editor.getContent().getZoomButton().getButtonText(), "150%");
    editor.removeFromDesktop();
}

TEST (PartEditor, TheButtonShowsTheScaleFromTheSecondTickOn)
{
    const auto& limiter = buildNamed ("K-76 Limiter");
    // A stored zoom other than 1 is needed here, or the text before and after the tick would be
    // the same. No messages are pumped in this test, so a timer cannot tick in between.
    qev::WindowSettings::setZoom (limiter.name, 1.25);
    Tessara processor (limiter.settings);
    PartEditor editor (processor, limiter.part);

    // The first tick ran inside the content's constructor, before the editor
    // installed its scale.
    EXPECT_EQ (editor.getContent().getZoomButton().getButtonText(), "100%");
    editor.getContent().tick();
    EXPECT_EQ (editor.getContent().getZoomButton().getButtonText(), "125%");
}

TEST (PartEditor, BypassButtonTogglesTheBypassParameter)
{
    const auto& input = buildNamed ("K-76 Input");
    Tessara processor (input.settings);
    PartEditor editor (processor, input.part);
    auto& bypass = editor.getContent().getBypassButton();

    EXPECT_EQ (bypass.getButtonText(), "BYPASS");
    EXPECT_FALSE (bypass.getToggleState());
    bypass.triggerClick();
    // The click is posted, not run at once, so the parameter changes only while messages are
    // pumped.
    kittest::pumpMessages (50);
    EXPECT_EQ (processor.getRawValue (k76::ids::bypass), 1.0f);
    EXPECT_TRUE (bypass.getToggleState());

    // A host change shows on the button.
    auto* parameter = processor.getParameterState().getParameter (k76::ids::bypass);
    parameter->setValueNotifyingHost (0.0f);
    kittest::pumpMessages (50);
    EXPECT_FALSE (bypass.getToggleState());
}

TEST (PartEditor, LoudnessBuildTimerDrivesTheStrip)
{
    const auto& loudness = buildNamed ("K-76 Loudness");
    Tessara processor (loudness.settings);
    PartEditor editor (processor, loudness.part);
    ASSERT_NE (editor.getContent().getLoudnessStrip(), nullptr);
    EXPECT_EQ (editor.getContent().getStagePanel(), nullptr);

    // With loudness off, the strip's update cancels a running measurement.
    auto* on = processor.getParameterState().getParameter (k76::ids::loudnessOn);
    on->setValueNotifyingHost (0.0f);
    processor.startMeasurement();
    // Checked before the tick, since the last expectation would also hold if the measurement had
    // never started.
    ASSERT_TRUE (processor.isMeasuring());
    editor.getContent().tick();
    EXPECT_FALSE (processor.isMeasuring());
}

TEST (PartEditor, PresetBarHasNoArrowsAndWorksOnTheBuildsPresets)
{
    const auto& eq = buildNamed ("K-76 EQ");
    Tessara processor (eq.settings);
    PartEditor editor (processor, eq.part);
    auto& bar = editor.getContent().getPresetBar();
    EXPECT_FALSE (bar.getShowArrows());

    // The name button spans from the left edge to 4 px before Save.
    juce::Component *name = nullptr, *save = nullptr;
    for (auto* child : bar.getChildren())
    {
        if (child->getName() == "Presets")
            name = child;
        else if (child->getName() == "Save")
            save = child;
        else if (child->getName() == "Previous" || child->getName() == "Next")
        {
            EXPECT_FALSE (child->isVisible()) << child->getName();
        }
    }
    ASSERT_NE (name, nullptr);
    ASSERT_NE (save, nullptr);
    // The bar is 308 - 28 = 280 px wide. Save takes the last 32 px from x = 248, and the name ends
    // at 244. The window zoom does not alter these bounds, as it is applied as a transform on the
    // content.
    EXPECT_EQ (name->getBounds(), juce::Rectangle<int> (0, 1, 244, 26));
    EXPECT_EQ (save->getBounds(), juce::Rectangle<int> (248, 1, 32, 26));

    // The kept factory presets, then the build's own user presets.
    EXPECT_EQ (bar.getShownText(), "Default");
    bar.selectIndex (1);
    EXPECT_EQ (bar.getShownText(), processor.getProgramName (1));
    ASSERT_TRUE (PresetStore::save ("EQ only", processor));
    bar.refresh (true);
    EXPECT_TRUE (bar.getUserPresets().contains ("EQ only"));
    // Factory programs take the indices 0 to getNumPrograms() - 1 and user presets follow. The new
    // preset must therefore be first in the build's list; another one listed ahead of it would
    // shift the index.
    EXPECT_EQ (bar.currentIndex(), processor.getNumPrograms());
}

TEST (PartEditor, FeedsThePanelTapsWhileItExists)
{
    const auto& eq = buildNamed ("K-76 EQ");
    Tessara processor (eq.settings);
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    auto processOneBlock = [&] {
        // Refilled for each call because processBlock writes its output into the same buffer.
        for (int i = 0; i < 512; ++i)
            for (int ch = 0; ch < 2; ++ch)
                block.setSample (ch, i, 0.1f * std::sin (0.05f * (float) i));
        processor.processBlock (block, midi);
    };

    processOneBlock();
    EXPECT_EQ (processor.getEqTap().getNumReady(), 0);
    {
        PartEditor editor (processor, eq.part);
        processOneBlock();
        // The count is in sample frames, so a stereo block of 512 gives 512, not 1024. No messages
        // run inside this scope, so the editor's timer cannot empty the taps before they are read.
        EXPECT_EQ (processor.getEqTap().getNumReady(), 512);
        EXPECT_EQ (processor.getDeEsserTap().getNumReady(), 512);
    }
    // The block processed while the editor was open is still waiting in both taps. Without
    // draining, the last two checks would find those 512 samples and could not show that feeding
    // has stopped.
    processor.getEqTap().drain();
    processor.getDeEsserTap().drain();
    processOneBlock();
    EXPECT_EQ (processor.getEqTap().getNumReady(), 0);
    EXPECT_EQ (processor.getDeEsserTap().getNumReady(), 0);
}
