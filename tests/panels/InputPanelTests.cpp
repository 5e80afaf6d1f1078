/*
 * Tests the input panel with hand-made values: each test builds a rig and a panel bound to its
 * state, sets parameters through the rig or feeds meter readings to update, then reads back
 * bounds, lights, meter levels, glows or pixels. Time passes for the panel through the seconds
 * given to update, so holds and fades are checked by counting fixed ticks instead of waiting.
 * Peaks go in as linear gain but are written in dB and converted by fromDb.
 */
#include "engine/ParameterIds.h"
#include "kit/qev/ComponentProperties.h"
#include "panels/InputPanel.h"
#include "tests/panels/PanelTestSupport.h"

#include <gtest/gtest.h>

namespace ids = k76::ids;
using paneltest::Rig;

namespace
{
constexpr float tick = 0.033f;

// Peaks are linear, so 1 is 0 dB, and a channel left at 0 is silent.
Tessara::MeterReadings stagePeak (float left, float right = 0.0f)
{
    Tessara::MeterReadings r;
    r.inputStagePeak[0] = left;
    r.inputStagePeak[1] = right;
    return r;
}

// -6 dB gives 10^(-0.3), about 0.501, and 0 dB gives 1.
float fromDb (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

// Updates until the glows have settled on their targets.
void settle (InputPanel& panel, const Tessara::MeterReadings& readings)
{
    // 60 ticks of 0.033 s are 1.98 s of panel time; a single update would catch a glow still on
    // its way.
    for (int i = 0; i < 60; ++i)
        panel.update (readings, tick);
}
} // namespace

TEST (InputPanel, ChildBoundsAtTheNaturalAndAtOddSizes)
{
    struct Case
    {
        int width, height, side; // side -1: no margins (one-stage editor)
        juce::Rectangle<int> trim, clarify, colour, drive, levels;
    };
    // In the first case 196 - 12 - 20 = 164 pixels are shared: Clarify takes 72 and Trim the other
    // 92, while Drive takes 64 after a gap of 8 and leaves the colour buttons 92. The levels box
    // gets the height left below, 548 - 274 - 18 = 256. At 100 wide the right column keeps its 72
    // and 64 and the left one shrinks to 8; at 60 wide the left one is 0 and the right one takes
    // the remaining 40.
    const Case cases[] = {
        // In the strip: 184 + 2 x 6 wide, the chain's height plus 12.
        { 196, 548, 6, { 16, 58, 92, 112 }, { 108, 58, 72, 112 }, { 16, 180, 92, 82 }, { 116, 180, 64, 82 }, { 16, 274, 164, 256 } },
        // In the one-stage editor.
        { 184, 512, -1, { 10, 52, 92, 112 }, { 102, 52, 72, 112 }, { 10, 174, 92, 82 }, { 110, 174, 64, 82 }, { 10, 268, 164, 232 } },
        // Too small: every height takes only what is left, widths stay clipped at 0.
        { 100, 200, -1, { 10, 52, 8, 112 }, { 18, 52, 72, 112 }, { 10, 174, 8, 14 }, { 26, 174, 64, 14 }, { 10, 188, 80, 0 } },
        { 60, 300, -1, { 10, 52, 0, 112 }, { 10, 52, 40, 112 }, { 10, 174, 0, 82 }, { 10, 174, 40, 82 }, { 10, 268, 40, 20 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        Rig rig;
        InputPanel panel (rig.state());
        // A side of -1 skips the call, so the panel is laid out with the margins it starts with.
        if (c.side >= 0)
            panel.setMargins (c.side);
        panel.setSize (c.width, c.height);
        EXPECT_EQ (panel.getTrimKnob().getBounds(), c.trim);
        EXPECT_EQ (panel.getClarifyKnob().getBounds(), c.clarify);
        EXPECT_EQ (panel.getColourButtons().getBounds(), c.colour);
        EXPECT_EQ (panel.getDriveKnob().getBounds(), c.drive);
        EXPECT_EQ (panel.getLevelsBox().getBounds(), c.levels);
    }
}

TEST (InputPanel, ControlsAreBoundToTheInputParameters)
{
    Rig rig;
    InputPanel panel (rig.state());
    EXPECT_EQ (panel.getName(), "Input");
    EXPECT_EQ (panel.getAccent(), juce::Colour (0xff9e8ed5));

    const std::pair<kast::Knob*, const char*> knobs[] = { { &panel.getTrimKnob(), ids::inputTrim },
                                                          { &panel.getDriveKnob(), ids::inputDrive },
                                                          { &panel.getClarifyKnob(), ids::inputClarify } };
    for (auto [knob, id] : knobs)
    {
        SCOPED_TRACE (id);
        auto& slider = knob->getSlider();
        EXPECT_EQ ((float) slider.getValue(), rig.value (id));
        // sendNotificationSync runs the slider's listeners before setValue returns, so the
        // parameter can be read on the next line without running the message loop.
        slider.setValue (slider.getMaximum(), juce::sendNotificationSync);
        EXPECT_NEAR (rig.value (id), (float) slider.getMaximum(), 1.0e-4f);
    }
    // A property that was never set reads as an empty var, which converts to false, so Drive
    // passes without carrying the flag at all.
    EXPECT_TRUE ((bool) panel.getTrimKnob().getSlider().getProperties()[qev::props::bipolar]);
    EXPECT_FALSE ((bool) panel.getDriveKnob().getSlider().getProperties()[qev::props::bipolar]);

    // The colour buttons stack CLEAN, TUBE, SOLID from the top, button i = choice i.
    auto& colour = panel.getColourButtons();
    // The buttons' y positions are compared below, so the panel needs a size first.
    panel.setSize (196, 548);
    ASSERT_EQ (colour.getNumButtons(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // Calls the handler directly, with no mouse event; an unset std::function would throw
        // here. The parameter and the toggle state must both have followed by the time it returns.
        colour.getButton (i).onClick();
        EXPECT_EQ (rig.value (ids::inputColour), (float) i);
        EXPECT_TRUE (colour.getButton (i).getToggleState());
        if (i > 0)
        {
            EXPECT_GT (colour.getButton (i).getY(), colour.getButton (i - 1).getY());
        }
    }
    EXPECT_EQ (colour.getButton (0).getButtonText(), "CLEAN");
    EXPECT_EQ (colour.getButton (2).getButtonText(), "SOLID");
}

TEST (InputPanel, HelpTexts)
{
    Rig rig;
    InputPanel panel (rig.state());
    // Clarify is listed twice because its knob and its meter are separate components with one
    // name. Names are compared exactly and descriptions just for being there, except Drive's,
    // which is checked word for word below.
    const std::pair<juce::Component*, const char*> names[] = {
        { &panel.getTrimKnob(), "Trim" },
        { &panel.getColourButtons().getButton (0), "Clean" },
        { &panel.getColourButtons().getButton (1), "Tube" },
        { &panel.getColourButtons().getButton (2), "Solid State" },
        { &panel.getDriveKnob(), "Drive" },
        { &panel.getClarifyKnob(), "Clarify" },
        { &panel.getInMeter(), "In" },
        { &panel.getClarifyMeter(), "Clarify" },
        { &panel.getOutMeter(), "Out" },
        { &panel.getLevelsBox(), "Levels" },
    };
    for (auto [c, name] : names)
    {
        EXPECT_EQ (qev::props::getString (*c, qev::props::helpName), name);
        EXPECT_TRUE (qev::props::getString (*c, qev::props::helpDescription).isNotEmpty()) << name;
    }
    EXPECT_EQ (qev::props::getString (panel.getDriveKnob(), qev::props::helpDescription),
               "How hard TUBE or SOLID is pushed. Changes the tone, not the volume. (Does nothing in CLEAN.)");
}

TEST (InputPanel, PeakLightStatesAndHolds)
{
    struct Case
    {
        float peakDb;
        // 0 is off, 1 amber, 2 red.
        int light;
    };
    // Amber within 5 dB of the limit, red from -1.2 dB; either channel counts.
    const Case cases[] = { { -60.0f, 0 }, { -5.01f, 0 }, { -5.0f, 1 }, { -3.0f, 1 }, { -1.21f, 1 }, { -1.2f, 2 }, { -1.0f, 2 }, { 0.0f, 2 }, { 6.0f, 2 } };
    for (const auto& c : cases)
    {
        // Each case gets a fresh panel, because a light still held from an earlier peak would hide
        // the result of the new one.
        Rig rig;
        InputPanel panel (rig.state());
        // The left channel is silent, so a light that looked at the left alone would fail here;
        // the hold checks below use the left.
        panel.update (stagePeak (0.0f, fromDb (c.peakDb)), tick);
        EXPECT_EQ (panel.getLevelsBox().getLight(), c.light) << c.peakDb;
    }

    // A single -3 dB peak: amber for 0.3 s, then off.
    {
        Rig rig;
        InputPanel panel (rig.state());
        panel.update (stagePeak (fromDb (-3.0f)), tick);
        for (int i = 1; i <= 9; ++i) // 0.297 s
        {
            panel.update (stagePeak (0.0f), tick);
            EXPECT_EQ (panel.getLevelsBox().getLight(), 1) << i;
        }
        // The tenth update after the peak: 0.33 s have passed, the first step beyond the 0.3 s
        // hold.
        panel.update (stagePeak (0.0f), tick);
        EXPECT_EQ (panel.getLevelsBox().getLight(), 0);
    }
    // A single -1 dB peak: red for 0.3 s, then straight off (both holds end together).
    {
        Rig rig;
        InputPanel panel (rig.state());
        // -1 dB is over both limits, so it starts the amber and the red hold together, and no
        // amber may show when red ends.
        panel.update (stagePeak (fromDb (-1.0f)), tick);
        for (int i = 1; i <= 9; ++i)
        {
            panel.update (stagePeak (0.0f), tick);
            EXPECT_EQ (panel.getLevelsBox().getLight(), 2) << i;
        }
        panel.update (stagePeak (0.0f), tick);
        EXPECT_EQ (panel.getLevelsBox().getLight(), 0);
    }
    // Red, then a -3 dB peak during the red hold: amber outlasts red.
    {
        Rig rig;
        InputPanel panel (rig.state());
        panel.update (stagePeak (fromDb (-1.0f)), tick);
        for (int i = 0; i < 5; ++i)
            panel.update (stagePeak (0.0f), tick);
        // This peak comes 6 ticks, 0.198 s, after the red one. Five ticks later red is 0.363 s old
        // and has ended, while amber, started again here, is 0.165 s old and still held.
        panel.update (stagePeak (fromDb (-3.0f)), tick);
        EXPECT_EQ (panel.getLevelsBox().getLight(), 2);
        for (int i = 0; i < 5; ++i)
            panel.update (stagePeak (0.0f), tick);
        EXPECT_EQ (panel.getLevelsBox().getLight(), 1);
    }
}

TEST (InputPanel, PeakLightIsDrawnInItsColour)
{
    Rig rig;
    InputPanel panel (rig.state());
    panel.setLookAndFeel (&rig.look);
    panel.setSize (196, 548);
    panel.setMargins (6);
    // Read after setMargins, which moves the box; bounds taken earlier would point at the wrong
    // pixel.
    const auto box = panel.getLevelsBox().getBounds();
    // The 9 x 9 light's centre: x = W - 19 + 4.5, y = (12 - 9) / 2 + 8 + 4.5 in the box.
    const auto centre = [&] {
        return kittest::snapshot (panel).getPixelAt (box.getX() + box.getWidth() - 15, box.getY() + 14);
    };
    // No reading has come in yet, so this is the unlit colour.
    EXPECT_TRUE (kittest::near (centre(), juce::Colour (0xff2a2b31), 6)) << centre().toString();
    panel.update (stagePeak (fromDb (-3.0f)), tick);
    EXPECT_TRUE (kittest::near (centre(), juce::Colour (0xfff5a524), 6)) << centre().toString();
    // The amber hold from the update before is still running, and red has to win over it.
    panel.update (stagePeak (fromDb (-0.5f)), tick);
    EXPECT_TRUE (kittest::near (centre(), juce::Colour (0xffef5b5b), 6)) << centre().toString();
    // The look belongs to the rig, so the panel lets go of it before the rig is destroyed.
    panel.setLookAndFeel (nullptr);
}

TEST (InputPanel, MetersReadTheirOwnValues)
{
    Rig rig;
    InputPanel panel (rig.state());
    Tessara::MeterReadings r;
    // The channels of a meter differ, and so do IN and OUT on the same channel, so a mix-up of
    // either kind gives a wrong number. The loudest value is -1 dB on both meters, which separates
    // their red limits below.
    r.inputPeak[0] = fromDb (-1.0f);
    r.inputPeak[1] = fromDb (-20.0f);
    r.inputStagePeak[0] = fromDb (-30.0f);
    r.inputStagePeak[1] = fromDb (-1.0f);
    r.clarifyReduction = 2.5f;
    panel.update (r, tick);
    EXPECT_NEAR (panel.getInMeter().getLevel (0), -1.0f, 1.0e-3f);
    EXPECT_NEAR (panel.getInMeter().getLevel (1), -20.0f, 1.0e-3f);
    EXPECT_NEAR (panel.getOutMeter().getLevel (0), -30.0f, 1.0e-3f);
    EXPECT_NEAR (panel.getOutMeter().getLevel (1), -1.0f, 1.0e-3f);
    EXPECT_NEAR (panel.getClarifyMeter().getLevel (0), 2.5f, 1.0e-4f);

    // OUT turns red from -1.2 dB, with the PEAK light; IN only from 0 dB.
    EXPECT_EQ (panel.getOutMeter().getNumberColour(), juce::Colour (0xffef5b5b));
    EXPECT_NE (panel.getInMeter().getNumberColour(), juce::Colour (0xffef5b5b));
    // 1.0 is exactly 0 dB, the point where IN turns red.
    r.inputPeak[0] = 1.0f;
    panel.update (r, tick);
    EXPECT_EQ (panel.getInMeter().getNumberColour(), juce::Colour (0xffef5b5b));

    // A bypassed stage still meters.
    rig.set (ids::inputOn, 0.0f);
    EXPECT_FALSE (panel.getLed().getToggleState());
    // Up from -20 dB, so the meter can show -3 dB only by taking this reading while the stage is
    // off.
    r.inputPeak[1] = fromDb (-3.0f);
    panel.update (r, tick);
    EXPECT_NEAR (panel.getInMeter().getLevel (1), -3.0f, 1.0e-3f);
}

TEST (InputPanel, DriveOnlyWithAColourAndTheGlows)
{
    Rig rig;
    InputPanel panel (rig.state());
    auto& drive = panel.getDriveKnob();

    struct Case
    {
        float colour, drive, peakDb;
        bool enabled;
        float glow; // settled drive glow: 0.85 x activity
    };
    // The expected activity is (0.6 x drive / 100 + 0.4) x level, where level is (peak dB + 30) /
    // 24 clamped to 0..1. Drive 100 at -18 dB gives 1.0 x 0.5, so a glow of 0.425. With colour 0
    // it is 0 even at full drive and 0 dB.
    const Case cases[] = {
        { 0.0f, 50.0f, -6.0f, false, 0.0f },
        { 1.0f, 50.0f, -6.0f, true, 0.85f * 0.7f }, // (0.3 + 0.4) x 1
        { 2.0f, 100.0f, -18.0f, true, 0.85f * 1.0f * 0.5f }, // (0.6 + 0.4) x 12 / 24
        { 1.0f, 0.0f, -30.0f, true, 0.0f }, // at -30 dB nothing
        { 2.0f, 0.0f, 0.0f, true, 0.85f * 0.4f }, // above -6 dB clamps at 1
        { 0.0f, 100.0f, 0.0f, false, 0.0f },
    };
    // One panel runs through the cases, so its glow has to fall as well as rise, and settle gives
    // it time for both.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.colour) + " " + juce::String (c.drive) + " " + juce::String (c.peakDb));
        rig.set (ids::inputColour, c.colour);
        rig.set (ids::inputDrive, c.drive);
        settle (panel, stagePeak (fromDb (c.peakDb)));
        EXPECT_EQ (drive.getSlider().isEnabled(), c.enabled);
        EXPECT_NEAR (drive.getGlowLevel(), c.glow, 0.01f);
    }

    // Trim never glows from the signal; Clarify is full at 4 dB of cut.
    Tessara::MeterReadings r = stagePeak (1.0f);
    // The expected glow is 0.85 x min (cut / 4, 1): 2 dB gives 0.425, and 9 dB stays at 0.85. The
    // 0 dB stage peak set above would light Trim if it followed the signal.
    for (auto [cut, glow] : { std::pair (0.0f, 0.0f), std::pair (2.0f, 0.425f), std::pair (4.0f, 0.85f), std::pair (9.0f, 0.85f) })
    {
        r.clarifyReduction = cut;
        settle (panel, r);
        EXPECT_NEAR (panel.getClarifyKnob().getGlowLevel(), glow, 0.01f) << cut;
        EXPECT_EQ (panel.getTrimKnob().getGlowLevel(), 0.0f);
    }
}
