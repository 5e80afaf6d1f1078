/*
 * Tests the limiter panel with made-up meter readings: layout, threshold lights, knee buttons,
 * knobs, reduction meter and glows. Parameters are set through the rig and readings go in through
 * update, which moves the lights, the meter and the glows, while the knee buttons follow their
 * parameter without an update. The soft-knee onset is also checked against the limiter's own
 * model, so that the lights and the processing share one boundary.
 */
#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "engine/dsp/Limiter.h"
#include "kit/qev/ComponentProperties.h"
#include "panels/LimiterPanel.h"
#include "tests/panels/PanelTestSupport.h"

#include <gtest/gtest.h>

namespace ids = k76::ids;
using paneltest::Rig;

namespace
{
constexpr float tick = 0.033f;

// The level is in dB relative to the threshold, as the light cases below switch at 0. The other
// readings keep their defaults.
Tessara::MeterReadings level (float db)
{
    Tessara::MeterReadings r;
    r.limiterLevel = db;
    return r;
}
} // namespace

TEST (LimiterPanel, ChildBoundsAtTheNaturalAndAtOddSizes)
{
    struct Case
    {
        int width, height, side;
        juce::Rectangle<int> threshold, ratio, release, knee, lights, box;
    };
    // The box sits at the bottom, 144 high, and the lights are centred between it and the knee
    // buttons: in the first case 296 to 386 leaves 90, so the 32 pixels start at 296 + 29 = 325. A
    // side of 0 adds nothing left and right but still 6 above and below, hence y 58 against 52. At
    // 101 wide Ratio and Release share 81 pixels and get 40 each, the odd one staying free.
    const Case cases[] = {
        { 168, 548, 0, { 10, 58, 148, 94 }, { 10, 166, 74, 88 }, { 84, 166, 74, 88 }, { 16, 268, 136, 28 }, { 14, 325, 140, 32 }, { 10, 386, 148, 144 } },
        { 184, 512, -1, { 10, 52, 164, 94 }, { 10, 160, 82, 88 }, { 92, 160, 82, 88 }, { 16, 262, 152, 28 }, { 14, 307, 156, 32 }, { 10, 356, 164, 144 } },
        // Short: the rows take what is left; the lights keep their 32 pixels, centred on the nothing that remains.
        { 101, 380, -1, { 10, 52, 81, 94 }, { 10, 160, 40, 64 }, { 50, 160, 40, 64 }, { 16, 224, 69, 0 }, { 14, 208, 73, 32 }, { 10, 224, 81, 144 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        Rig rig;
        LimiterPanel panel (rig.state());
        if (c.side >= 0)
            panel.setMargins (c.side);
        panel.setSize (c.width, c.height);
        EXPECT_EQ (panel.getThresholdKnob().getBounds(), c.threshold);
        EXPECT_EQ (panel.getRatioKnob().getBounds(), c.ratio);
        EXPECT_EQ (panel.getReleaseKnob().getBounds(), c.release);
        EXPECT_EQ (panel.getKneeButtons().getBounds(), c.knee);
        EXPECT_EQ (panel.getThresholdLights().getBounds(), c.lights);
        EXPECT_EQ (panel.getReductionBox().getBounds(), c.box);
    }
}

TEST (LimiterPanel, SoftZoneStartsWhereTheCircuitActs)
{
    const auto onset = LimiterPanel::softKneeOnsetDb();
    // Pins the number, while the next check derives it from the model, so a change in the model
    // shows up here. The voltage is positive and the divisor negative: about 1.39 / -0.184 gives
    // -7.55 dB.
    EXPECT_NEAR (onset, -7.55f, 0.05f);
    EXPECT_FLOAT_EQ (onset, (float) (k76::LimiterModel::kneeOnsetVoltage() / -0.1844257302613099));
}

TEST (LimiterPanel, ThresholdLightsFollowLevelKneeAndStage)
{
    const float onset = LimiterPanel::softKneeOnsetDb();
    struct Case
    {
        float on, knee, level;
        // -1 is none, 0 BELOW, 1 SOFT, 2 ABOVE.
        int light;
    };
    const Case cases[] = {
        // Hard knee: BELOW under 0, SOFT at exactly 0 (the algorithm's rule), ABOVE over it.
        { 1, 0, -100.0f, 0 },
        { 1, 0, -0.01f, 0 },
        { 1, 0, 0.0f, 1 },
        { 1, 0, 0.01f, 2 },
        // Soft knee: SOFT from the onset up to 0.
        { 1, 1, -100.0f, 0 },
        { 1, 1, onset - 0.01f, 0 },
        { 1, 1, onset, 1 },
        { 1, 1, -1.0f, 1 },
        { 1, 1, 0.0f, 1 },
        { 1, 1, 3.0f, 2 },
        // Off: nothing lit, whatever the level.
        { 0, 0, 5.0f, -1 },
        { 0, 1, -3.0f, -1 },
        { 0, 0, -100.0f, -1 },
    };
    Rig rig;
    LimiterPanel panel (rig.state());
    // The same panel takes one update per case, so the lights must change within a single tick and
    // hold nothing over.
    for (const auto& c : cases)
    {
        rig.set (ids::limiterOn, c.on);
        rig.set (ids::limiterKnee, c.knee);
        panel.update (level (c.level), tick);
        EXPECT_EQ (panel.getThresholdLights().getActive(), c.light) << c.on << " " << c.knee << " " << c.level;
    }
}

TEST (LimiterPanel, KneeButtonsMeterAndGlows)
{
    Rig rig;
    LimiterPanel panel (rig.state());
    EXPECT_EQ (panel.getName(), "Limiter");
    // No reading has arrived yet, so no light may be on.
    EXPECT_EQ (panel.getThresholdLights().getActive(), -1);
    auto& knee = panel.getKneeButtons();
    ASSERT_EQ (knee.getNumButtons(), 2);
    EXPECT_EQ (knee.getButton (0).getButtonText(), "SOFT");
    EXPECT_EQ (knee.getButton (1).getButtonText(), "HARD");
    EXPECT_EQ (qev::props::getString (knee.getButton (0), qev::props::helpName), "Soft Knee");
    EXPECT_EQ (qev::props::getString (knee.getButton (1), qev::props::helpName), "Hard Knee");

    // Button order and parameter value run opposite ways: SOFT is button 0 and value 1, HARD is
    // button 1 and value 0.
    rig.set (ids::limiterKnee, 1.0f);
    EXPECT_TRUE (knee.getButton (0).getToggleState());
    EXPECT_FALSE (knee.getButton (1).getToggleState());
    rig.set (ids::limiterKnee, 0.0f);
    EXPECT_FALSE (knee.getButton (0).getToggleState());
    EXPECT_TRUE (knee.getButton (1).getToggleState());

    // Drops whatever the changes above have logged, so that one click can be checked to be exactly
    // one gesture.
    rig.log.clear();
    knee.getButton (0).onClick(); // SOFT
    EXPECT_EQ (rig.value (ids::limiterKnee), 1.0f);
    EXPECT_EQ (rig.log.begins, 1);
    EXPECT_EQ (rig.log.ends, 1);

    for (auto [knob, id] : { std::pair (&panel.getThresholdKnob(), ids::limiterThreshold),
                             std::pair (&panel.getRatioKnob(), ids::limiterRatio),
                             std::pair (&panel.getReleaseKnob(), ids::limiterRelease) })
    {
        EXPECT_EQ ((float) knob->getSlider().getValue(), rig.value (id)) << id;
        knob->getSlider().setValue (knob->getSlider().getMaximum(), juce::sendNotificationSync);
        EXPECT_NEAR (rig.value (id), (float) knob->getSlider().getMaximum(), 1.0e-4f) << id;
    }
    // 3.3 s of empty readings let any glow left by the knob moves above fade out; Release is
    // compared with exactly 0 below.
    for (int i = 0; i < 100; ++i)
        panel.update ({}, tick);

    for (float r : { 1.5f, 3.0f, 10.0f })
    {
        Tessara::MeterReadings readings;
        readings.stageReduction[k76::stages::stageId (k76::StageKey::limiter)] = r;
        readings.stageReduction[k76::stages::stageId (k76::StageKey::compressor)] = 20.0f; // the compressor's does not count
        for (int i = 0; i < 60; ++i)
            panel.update (readings, tick);
        // 1.5 dB gives half, 0.425, while 3 dB and 10 dB both give the full 0.85.
        const float target = std::min (r / 3.0f, 1.0f) * 0.85f;
        EXPECT_NEAR (panel.getThresholdKnob().getGlowLevel(), target, 0.005f) << r;
        EXPECT_NEAR (panel.getRatioKnob().getGlowLevel(), target, 0.005f) << r;
        EXPECT_EQ (panel.getReleaseKnob().getGlowLevel(), 0.0f);
        EXPECT_NEAR (panel.getReductionMeter().getLevel (0), r, 1.0e-4f);
    }
}
