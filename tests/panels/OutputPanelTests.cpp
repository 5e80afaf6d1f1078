/*
 * Drives an OutputPanel with made-up meter readings and parameter changes, then checks its layout,
 * peak light, level knob, phase button and loudness strip. Time passes for the panel only through
 * the tick length handed to its update call, so hold times are counted in ticks and not waited
 * for. Parameter changes go through the rig's processor, and some of them show in the panel only
 * after the next update. Each test, and each layout case, builds a fresh rig, while the steps of
 * the peak light test share one and depend on their order.
 */
#include "engine/ParameterIds.h"
#include "panels/OutputPanel.h"
#include "tests/panels/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace ids = k76::ids;
using paneltest::Rig;
using paneltest::Window;
using Readings = Tessara::MeterReadings;

namespace
{
// Seconds per update. Nine ticks make 0.297 s and ten make 0.33 s, so a 0.3 s hold ends on the
// tenth.
constexpr float tick = 0.033f;

struct OutputRig : Rig
{
    OutputRig()
    {
        panel = std::make_unique<OutputPanel> (processor, state());
        panel->setLookAndFeel (&look);
        panel->setBounds (0, 0, 284, 548);
        // Gesture counts start from zero once the panel is built, so a test sees only what it
        // causes itself.
        log.clear();
    }
    // Detaches the look while the panel still exists, since a JUCE component must not keep a look
    // and feel that is destroyed before it.
    ~OutputRig() { panel->setLookAndFeel (nullptr); }

    // Feeds the same peak to both channels for the given number of ticks, which moves the panel's
    // time on by ticks * 0.033 s.
    void update (float peak, int ticks = 1)
    {
        Readings r;
        r.outputPeak[0] = r.outputPeak[1] = peak;
        for (int i = 0; i < ticks; ++i)
            panel->update (r, tick);
    }

    // The PEAK light's colour as drawn.
    juce::Colour lightPixel()
    {
        auto& box = panel->getLevelsBox();
        const auto image = kittest::snapshot (box);
        return image.getPixelAt (box.getWidth() - 15, 12);
    }

    std::unique_ptr<OutputPanel> panel;
};
} // namespace

TEST (OutputPanel, LayoutLeavesTheRightReserveToTheLoudnessStrip)
{
    struct Case
    {
        int width, height, side; // side margin -1: none set
        juce::Rectangle<int> strip, knob, button, box;
    };
    const Case cases[] = {
        // 284 wide: the strip at x = 134..284, the panel's own content left of x = 130.
        { 284, 548, -1, { 134, 0, 150, 548 }, { 10, 52, 110, 112 }, { 12, 174, 106, 32 }, { 10, 218, 110, 318 } },
        // As the full strip places it: 300 wide with margins 6.
        { 300, 548, 6, { 150, 0, 150, 548 }, { 16, 58, 114, 112 }, { 18, 180, 110, 32 }, { 16, 224, 114, 306 } },
        // Short: the knob takes what there is and the rest shrinks to nothing.
        { 284, 150, -1, { 134, 0, 150, 150 }, { 10, 52, 110, 86 }, { 12, 138, 106, 0 }, { 10, 138, 110, 0 } },
        { 120, 300, -1, { 0, 0, 120, 300 }, { 10, 52, 0, 112 }, { 12, 174, 0, 32 }, { 10, 218, 0, 70 } },
    };
    for (const auto& c : cases)
    {
        OutputRig rig;
        // A side of -1 skips the call and tests the default margins. A margin of 6 moves the
        // content in on all four edges: the knob goes from (10, 52) to (16, 58).
        if (c.side >= 0)
            rig.panel->setMargins (c.side);
        rig.panel->setBounds (0, 0, c.width, c.height);
        auto& p = *rig.panel;
        EXPECT_EQ (p.getRightReserve(), 154);
        EXPECT_EQ (p.getStrip().getBounds(), c.strip) << c.width << "x" << c.height;
        EXPECT_EQ (p.getLevelKnob().getBounds(), c.knob) << c.width << "x" << c.height;
        EXPECT_EQ (p.getPhaseAlignButton().getBounds(), c.button) << c.width << "x" << c.height;
        EXPECT_EQ (p.getLevelsBox().getBounds(), c.box) << c.width << "x" << c.height;
        // At 120 wide the reserve of 154 exceeds the panel, so the limit is held at 0 instead of
        // -34.
        EXPECT_LE (p.getLed().getRight(), juce::jmax (0, c.width - 154));
    }
}

TEST (OutputPanel, PeakLightAmberNearFullScaleRedOnlyOver)
{
    OutputRig rig;
    auto& box = rig.panel->getLevelsBox();
    const juce::Colour amber (0xfff5a524), red (0xffef5b5b), off (0xff2a2b31);
    struct Step
    {
        float peak;
        int ticks, light;
        juce::Colour colour;
    };
    // Each step continues from the light and hold times the previous one left, so reordering them
    // changes the expected results. Light 0 is off, 1 amber and 2 red.
    const Step steps[] = {
        { 0.5f, 1, 0, off },
        { 0.9f, 1, 1, amber }, // about -0.9 dBFS
        { 0.0f, 8, 1, amber }, // held 0.3 s after the last such peak
        { 0.0f, 2, 0, off },
        { 0.89f, 1, 0, off }, // just under -1 dBFS
        { 1.0f, 1, 1, amber }, // full scale exactly is not over
        { 1.0002f, 1, 2, red },
        { 0.9f, 10, 1, amber }, // red ends 0.3 s after the last over; amber goes on
        { 0.0f, 9, 1, amber },
        { 0.0f, 1, 0, off },
    };
    int i = 0;
    for (const auto& s : steps)
    {
        rig.update (s.peak, s.ticks);
        EXPECT_EQ (box.getLight(), s.light) << "step " << i;
        EXPECT_TRUE (kittest::near (rig.lightPixel(), s.colour, 3)) << "step " << i << " " << rig.lightPixel().toString();
        ++i;
    }

    // The louder channel counts.
    Readings r;
    // The light is off after the last step, and 0.1 alone would keep it off, so only the second
    // channel can turn it on.
    r.outputPeak[0] = 0.1f;
    r.outputPeak[1] = 0.95f;
    rig.panel->update (r, tick);
    EXPECT_EQ (box.getLight(), 1);
}

TEST (OutputPanel, OutputLevelIsOutOfReachWhileLoudnessIsOn)
{
    OutputRig rig;
    auto& slider = rig.panel->getLevelKnob().getSlider();
    rig.update (0.0f);
    EXPECT_TRUE (slider.isEnabled());

    rig.set (ids::loudnessOn, 1.0f);
    EXPECT_TRUE (slider.isEnabled()); // it follows at the next tick
    rig.update (0.0f);
    EXPECT_FALSE (slider.isEnabled());

    // Dimmed: the caption is drawn in the disabled grey.
    const auto dimmed = kittest::snapshot (rig.panel->getLevelKnob());
    // The dimmed picture has to be taken before this, because the knob is enabled again by the
    // next update.
    rig.set (ids::loudnessOn, 0.0f);
    rig.update (0.0f);
    EXPECT_TRUE (slider.isEnabled());
    const auto lit = kittest::snapshot (rig.panel->getLevelKnob());
    // Compares the brightest pixel of the top 16 rows, where the caption is, so the result doesn't
    // depend on the exact shape of the letters.
    const auto brightestCaption = [] (const juce::Image& image) {
        float b = 0.0f;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                b = juce::jmax (b, image.getPixelAt (x, y).getPerceivedBrightness());
        return b;
    };
    EXPECT_LT (brightestCaption (dimmed), brightestCaption (lit) - 0.1f);
}

TEST (OutputPanel, PhaseAlignClickTogglesItsParameterInOneGesture)
{
    OutputRig rig;
    Window window (*rig.panel);
    const auto at = rig.panel->getPhaseAlignButton().getBounds().toFloat().getCentre();
    // The starting value is read, not assumed, so the test holds whichever way the parameter
    // defaults.
    const float before = rig.value (ids::outputPhaseAlign);
    window.click (at);
    kittest::pumpMessages (40);
    EXPECT_NE (rig.value (ids::outputPhaseAlign) > 0.5f, before > 0.5f);
    EXPECT_EQ (rig.panel->getPhaseAlignButton().getToggleState(), rig.value (ids::outputPhaseAlign) > 0.5f);
    EXPECT_EQ (rig.log.begins, 1);
    EXPECT_EQ (rig.log.ends, 1);
    EXPECT_TRUE (rig.log.allChangesInsideGestures());
}

TEST (OutputPanel, UpdateDrivesTheLoudnessStrip)
{
    OutputRig rig;
    rig.set (ids::loudnessOn, 1.0f);
    rig.set (ids::loudnessMode, 1.0f);
    rig.processor.startMeasurement();
    Readings r;
    r.measuredSeconds = 2.0f;
    rig.panel->update (r, tick);
    EXPECT_EQ (rig.panel->getStrip().getStatusText(), "MEASURING 2 S");

    // Back in Auto the panel's update cancels the measurement.
    rig.set (ids::loudnessMode, 0.0f);
    // The readings still say 2 s measured, so the mode change is the only thing that differs from
    // the update before.
    rig.panel->update (r, tick);
    EXPECT_FALSE (rig.processor.isMeasuring());
}
