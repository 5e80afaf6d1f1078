// The EQ curve: its drawing law against the EQ unit, the dots under real
// mouse events on the virtual display, and the repaint rule.
#include "engine/ParameterIds.h"
#include "engine/dsp/EqBands.h"
#include "panels/EqCurve.h"
#include "tests/panels/GestureLog.h"
#include "tests/panels/PanelTestSupport.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ids = k76::ids;
using paneltest::Rig;
using paneltest::Window;

namespace
{
struct Setting
{
    float low[3] { 120.0f, 1.0f, 0.0f }; // frequency, bandwidth, gain
    float mid[3] { 1000.0f, 1.0f, 0.0f };
    float high[3] { 8000.0f, 1.0f, 0.0f };
    bool highPass = false;
    float highPassFrequency = 80.0f;
};

void apply (Rig& rig, const Setting& s)
{
    const char* band[3][3] = { { ids::eqLowFrequency, ids::eqLowBandwidth, ids::eqLowGain },
                               { ids::eqMidFrequency, ids::eqMidBandwidth, ids::eqMidGain },
                               { ids::eqHighFrequency, ids::eqHighBandwidth, ids::eqHighGain } };
    const float* values[3] = { s.low, s.mid, s.high };
    for (int b = 0; b < 3; ++b)
        for (int i = 0; i < 3; ++i)
            rig.set (band[b][i], values[b][i]);
    rig.set (ids::eqHighPass, s.highPass ? 1.0f : 0.0f);
    rig.set (ids::eqHighPassFrequency, s.highPassFrequency);
}

// The level change of a steady sine through the EQ unit itself, in dB.
double measuredGainDb (const Setting& s, double frequency, double sampleRate)
{
    k76::EqBands eq;
    eq.prepare (sampleRate);
    auto setting = [] (const float* v) { return k76::EqBands::BandSetting { v[0], v[1], v[2] }; };
    eq.setParameters (setting (s.low), setting (s.mid), setting (s.high), s.highPass, s.highPassFrequency);

    const int length = (int) sampleRate; // one second, the second half measured
    auto x = k76test::sine (frequency, 0.25, sampleRate, length);
    auto y = x;
    for (auto& v : y)
    {
        float r = v;
        eq.processSample (v, r);
    }
    return k76test::toDb (k76test::toneAmplitude (y, frequency, sampleRate, length / 2)
                          / k76test::toneAmplitude (x, frequency, sampleRate, length / 2));
}

struct CurveRig : Rig
{
    EqCurve curve { state(), processor.getEqTap() };
    CurveRig (int width = 400, int height = 170)
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512); // as a host does before preparing
        curve.sampleRate = [this] { return processor.getSampleRate(); };
        curve.setSize (width, height);
        curve.setLookAndFeel (&look);
    }
    ~CurveRig() { curve.setLookAndFeel (nullptr); }
};

juce::Point<float> onWindow (const EqCurve& curve, juce::Point<float> local)
{
    return local + curve.getPosition().toFloat();
}
} // namespace

TEST (EqCurve, ResponseFollowsTheBandAndHighPassLaws)
{
    CurveRig rig;
    auto& curve = rig.curve;
    curve.readParameters();
    for (float f : { 20.0f, 120.0f, 1000.0f, 19000.0f })
        EXPECT_NEAR (curve.responseDb (f), 0.0f, 1e-5) << f; // every gain 0, high-pass off

    struct Case
    {
        Setting setting;
        float frequency, expectedDb, tolerance;
    };
    Setting boost;
    boost.mid[2] = 6.0f;
    Setting cut;
    cut.high[1] = 0.3f;
    cut.high[2] = -15.0f;
    cut.high[0] = 5000.0f;
    Setting highPass;
    highPass.highPass = true;
    highPass.highPassFrequency = 100.0f;
    Setting cancel; // a boost and a cut of the same shape cancel
    cancel.low[0] = 300.0f;
    cancel.mid[0] = 300.0f;
    cancel.low[2] = 9.0f;
    cancel.mid[2] = -9.0f;

    const Case cases[] = {
        { boost, 1000.0f, 6.0f, 1e-3f },
        { cut, 5000.0f, -15.0f, 1e-3f },
        // Second order: -3 dB at the corner, (f / fc)^4 / (1 + (f / fc)^4) below it.
        { highPass, 100.0f, -3.0103f, 1e-3f },
        { highPass, 50.0f, (float) (10.0 * std::log10 (1.0 / 17.0)), 1e-3f },
        { highPass, 25.0f, (float) (10.0 * std::log10 (1.0 / 257.0)), 1e-3f },
        { cancel, 300.0f, 0.0f, 1e-3f },
        { cancel, 150.0f, 0.0f, 1e-3f },
    };
    for (const auto& c : cases)
    {
        apply (rig, c.setting);
        curve.readParameters();
        EXPECT_NEAR (curve.responseDb (c.frequency), c.expectedDb, c.tolerance) << c.frequency;
    }

    // Off-centre, the bell is the one of the band law: (G1^2 + x^2) / (G2^2 + x^2), x = (1 - u^2) / u.
    apply (rig, boost);
    curve.readParameters();
    const auto gains = k76::EqBands::bandGains (6.0f, 1.0f);
    const double u = 1.5, x = (1.0 - u * u) / u;
    EXPECT_NEAR (curve.responseDb (1500.0f),
                 10.0 * std::log10 ((gains.g1 * gains.g1 + x * x) / (gains.g2 * gains.g2 + x * x)), 1e-4);
}

TEST (EqCurve, ResponseMatchesTheEqUnitMeasuredWithSines)
{
    // Below about 4 kHz at 48 kHz the drawing (analogue axis) and the
    // filter (bilinear, centre pre-warped) agree.
    Setting voice;
    voice.low[0] = 150.0f;
    voice.low[2] = -4.0f;
    voice.mid[0] = 2500.0f;
    voice.mid[1] = 0.6f;
    voice.mid[2] = 5.0f;
    voice.highPass = true;
    voice.highPassFrequency = 90.0f;
    Setting broad;
    broad.mid[0] = 800.0f;
    broad.mid[1] = 3.5f;
    broad.mid[2] = -10.0f;
    broad.low[0] = 60.0f;
    broad.low[2] = 12.0f;
    Setting narrow;
    narrow.mid[0] = 400.0f;
    narrow.mid[1] = 0.3f;
    narrow.mid[2] = 15.0f;

    CurveRig rig;
    for (const auto* s : { &voice, &broad, &narrow })
    {
        apply (rig, *s);
        rig.curve.readParameters();
        for (double f : { 40.0, 90.0, 150.0, 400.0, 700.0, 1000.0, 2500.0, 4000.0 })
            EXPECT_NEAR (rig.curve.responseDb ((float) f), measuredGainDb (*s, f, 48000.0), 0.15) << f;
    }
}

TEST (EqCurve, HitTestRadiusHighPassDotAndTies)
{
    CurveRig rig;
    auto& curve = rig.curve;
    curve.readParameters();
    const auto low = curve.dotPosition (0);

    struct Case
    {
        juce::Point<float> offset;
        int expected;
    };
    const Case radius[] = { { { 0, 0 }, 0 }, { { 11.9f, 0 }, 0 }, { { 0, -11.9f }, 0 }, { { 12.0f, 0 }, -1 }, { { 8.5f, 8.5f }, -1 } };
    for (const auto& c : radius)
        EXPECT_EQ (curve.dotAt (low + c.offset), c.expected) << c.offset.toString();

    // The high-pass dot is there only while the high-pass is on.
    rig.set (ids::eqHighPassFrequency, 40.0f);
    curve.readParameters();
    const auto hp = curve.dotPosition (3);
    EXPECT_EQ (curve.dotAt (hp), -1);
    rig.set (ids::eqHighPass, 1.0f);
    curve.readParameters();
    EXPECT_EQ (curve.dotAt (curve.dotPosition (3)), 3);

    // Two dots at one place: the lower band wins; otherwise the nearer one.
    rig.set (ids::eqHighPass, 0.0f);
    rig.set (ids::eqLowFrequency, 300.0f);
    rig.set (ids::eqMidFrequency, 300.0f);
    curve.readParameters();
    const auto both = curve.dotPosition (0);
    ASSERT_EQ (both, curve.dotPosition (1));
    EXPECT_EQ (curve.dotAt (both), 0);
    rig.set (ids::eqMidFrequency, 340.0f);
    curve.readParameters();
    const auto mid = curve.dotPosition (1);
    ASSERT_LT (mid.getDistanceFrom (both), 24.0f);
    EXPECT_EQ (curve.dotAt (mid + juce::Point<float> (-1.0f, 0.0f)), 1);
    EXPECT_EQ (curve.dotAt (both + juce::Point<float> (1.0f, 0.0f)), 0);
}

TEST (EqCurve, DraggingADotMovesFrequencyAndGainInOneGesture)
{
    CurveRig rig;
    auto& curve = rig.curve;
    // Another band and the high-pass lift the low dot off its own gain.
    rig.set (ids::eqMidFrequency, 200.0f);
    rig.set (ids::eqMidGain, 6.0f);
    rig.set (ids::eqHighPass, 1.0f);
    rig.set (ids::eqHighPassFrequency, 60.0f);
    curve.readParameters();
    Window window (curve);
    k76test::GestureLog perId (rig.processor);
    rig.log.clear();

    const auto plot = curve.getPlotArea();
    const auto dot = curve.dotPosition (0);
    const auto grab = dot + juce::Point<float> (3.0f, -2.0f); // off-centre: the dot must not jump
    const float shownGain = curve.responseDb (120.0f);
    ASSERT_GT (shownGain, 1.0f);

    window.move (onWindow (curve, grab));
    EXPECT_EQ (curve.getHoverDot(), 0);
    window.press (onWindow (curve, grab));
    EXPECT_EQ (curve.getDots().getActiveDot(), 0);
    EXPECT_EQ (rig.log.begins, 2);
    EXPECT_EQ (rig.log.changes, 0);

    // The first move of one pixel: the band takes the gain the dot showed.
    window.dragTo (onWindow (curve, grab + juce::Point<float> (1.0f, 0.0f)));
    const float firstFrequency = 20.0f * std::pow (1000.0f, (dot.x + 1.0f - plot.getX()) / plot.getWidth());
    EXPECT_NEAR (rig.value (ids::eqLowFrequency), std::round (firstFrequency), 0.51f);
    EXPECT_NEAR (rig.value (ids::eqLowGain), shownGain, 0.051f);

    // Further moves: sideways frequency, up and down gain on the +-18 dB scale.
    const juce::Point<float> moves[] = { { 40.0f, -30.0f }, { 90.0f, 25.0f }, { 60.0f, -10.0f } };
    for (const auto& m : moves)
    {
        window.dragTo (onWindow (curve, grab + m));
        const auto q = dot + m;
        const float frequency = 20.0f * std::pow (1000.0f, (q.x - plot.getX()) / plot.getWidth());
        const float gain = (plot.getCentreY() - q.y) / (plot.getHeight() / 2.0f) * 18.0f;
        EXPECT_NEAR (rig.value (ids::eqLowFrequency), juce::jlimit (16.0f, 500.0f, std::round (frequency)), 0.51f) << m.toString();
        EXPECT_NEAR (rig.value (ids::eqLowGain), juce::jlimit (-15.0f, 15.0f, gain), 0.051f) << m.toString();
    }
    EXPECT_EQ (rig.log.ends, 0); // held open while the button is down

    window.release (onWindow (curve, grab + moves[2]));
    EXPECT_EQ (curve.getDots().getActiveDot(), -1);
    EXPECT_EQ (rig.log.begins, 2);
    EXPECT_EQ (rig.log.ends, 2);
    EXPECT_TRUE (rig.log.allChangesInsideGestures());
    EXPECT_EQ (perId.begins["eqLowFrequency"], 1);
    EXPECT_EQ (perId.begins["eqLowGain"], 1);
    EXPECT_EQ (perId.changes["eqMidGain"], 0);

    // The high-pass dot moves only the high-pass frequency.
    curve.readParameters();
    rig.log.clear();
    perId.clear();
    const auto hp = curve.dotPosition (3);
    window.press (onWindow (curve, hp));
    window.dragTo (onWindow (curve, hp + juce::Point<float> (30.0f, 40.0f)));
    window.release (onWindow (curve, hp + juce::Point<float> (30.0f, 40.0f)));
    EXPECT_GT (rig.value (ids::eqHighPassFrequency), 60.0f);
    EXPECT_EQ (perId.begins["eqHighPassFrequency"], 1);
    EXPECT_EQ (rig.log.begins, 1);
    EXPECT_EQ (rig.log.ends, 1);

    // A press and release without a move opens and closes the gestures, changing nothing.
    curve.readParameters();
    rig.log.clear();
    const auto still = onWindow (curve, curve.dotPosition (2));
    window.press (still);
    window.release (still);
    EXPECT_EQ (rig.log.begins, 2);
    EXPECT_EQ (rig.log.ends, 2);
    EXPECT_EQ (rig.log.changes, 0);

    // A press off every dot starts nothing.
    rig.log.clear();
    window.press (onWindow (curve, { 390.0f, 12.0f }));
    window.dragTo (onWindow (curve, { 300.0f, 60.0f }));
    window.release (onWindow (curve, { 300.0f, 60.0f }));
    EXPECT_EQ (rig.log.begins + rig.log.changes, 0);
}

TEST (EqCurve, DoubleClickResetsABandsGainOnlyAndTheWheelSetsBandwidth)
{
    CurveRig rig;
    auto& curve = rig.curve;
    rig.set (ids::eqMidGain, 7.5f);
    rig.set (ids::eqHighPass, 1.0f);
    rig.set (ids::eqHighPassFrequency, 150.0f);
    rig.set (ids::eqLowFrequency, 40.0f);
    curve.readParameters();
    Window window (curve);
    rig.log.clear();

    const auto mid = onWindow (curve, curve.dotPosition (1));
    window.click (mid);
    window.click (mid);
    EXPECT_FLOAT_EQ (rig.value (ids::eqMidGain), 0.0f);
    EXPECT_FLOAT_EQ (rig.value (ids::eqMidFrequency), 1000.0f);
    EXPECT_EQ (rig.log.begins, rig.log.ends);
    EXPECT_TRUE (rig.log.allChangesInsideGestures());
    EXPECT_EQ (rig.log.changes, 1);

    // On the high-pass dot nothing changes.
    curve.readParameters();
    rig.log.clear();
    const auto hp = onWindow (curve, curve.dotPosition (3));
    window.click (hp);
    window.click (hp);
    EXPECT_EQ (rig.log.changes, 0);
    EXPECT_FLOAT_EQ (rig.value (ids::eqHighPassFrequency), 150.0f);
    EXPECT_EQ (rig.log.begins, rig.log.ends);

    // The wheel: one complete gesture per step on the band under it; nothing
    // on the high-pass dot or off the dots.
    auto wheel = [&] (juce::Point<float> at, float deltaY) {
        juce::MouseWheelDetails d {};
        d.deltaY = deltaY;
        window.move (at);
        window.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, juce::Time::currentTimeMillis(), d);
    };
    auto* bandwidth = rig.state().getParameter (ids::eqMidBandwidth);
    const auto midNow = onWindow (curve, curve.dotPosition (1)); // at 0 dB since the reset
    rig.log.clear();
    wheel (midNow, 0.5f);
    EXPECT_EQ (rig.log.begins, 1);
    EXPECT_EQ (rig.log.ends, 1);
    EXPECT_NEAR (rig.value (ids::eqMidBandwidth), bandwidth->convertFrom0to1 (0.5f - 0.075f), 1e-4);
    const float afterFirst = bandwidth->getValue();
    wheel (midNow, -1.0f); // towards the user: wider
    EXPECT_NEAR (rig.value (ids::eqMidBandwidth), bandwidth->convertFrom0to1 (afterFirst + 0.15f), 1e-4);

    rig.log.clear();
    wheel (hp, 1.0f);
    wheel (onWindow (curve, { 390.0f, 150.0f }), 1.0f);
    EXPECT_EQ (rig.log.begins + rig.log.changes, 0);
}

TEST (EqCurve, RepaintsOnlyWhileTheSpectrumShowsOrAParameterChanges)
{
    CurveRig rig;
    auto& curve = rig.curve;
    curve.readParameters();
    EXPECT_FALSE (curve.update()); // silent and nothing changed

    const auto voice = k76test::pinkNoise (0.2, 4096, 5);
    rig.processor.getEqTap().pushSamples (voice.data(), (int) voice.size());
    EXPECT_TRUE (curve.update());
    EXPECT_TRUE (curve.isSpectrumVisible());

    // No audio: the spectrum fades at 0.7 dB a tick; one more repaint clears
    // it once every band is at or below -84 dB, then nothing.
    int ticks = 0;
    while (curve.isSpectrumVisible() && ticks < 1000)
    {
        EXPECT_TRUE (curve.update());
        ++ticks;
    }
    EXPECT_GT (ticks, 10);
    EXPECT_LT (ticks, 1000);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE (curve.update());

    rig.set (ids::eqHighGain, 2.0f);
    EXPECT_TRUE (curve.update());
    EXPECT_FALSE (curve.update());
}

TEST (EqCurve, ACurveWithoutAPlotAreaDragsNothingAndDrawsNoNaN)
{
    for (const auto size : { juce::Point<int> (12, 40), juce::Point<int> (300, 20), juce::Point<int> (3, 3) })
    {
        SCOPED_TRACE (size.toString());
        CurveRig rig (size.x, size.y);
        auto& curve = rig.curve;
        curve.readParameters();
        ASSERT_TRUE (curve.getPlotArea().isEmpty());
        Window window (curve);

        const auto dot = onWindow (curve, curve.dotPosition (1));
        window.press (dot);
        window.dragTo (dot + juce::Point<float> (5.0f, 5.0f));
        window.release (dot + juce::Point<float> (5.0f, 5.0f));
        for (auto* id : { ids::eqMidFrequency, ids::eqMidGain, ids::eqLowFrequency, ids::eqLowGain })
        {
            EXPECT_TRUE (std::isfinite (rig.value (id))) << id;
        }
        EXPECT_FLOAT_EQ (rig.value (ids::eqMidFrequency), 1000.0f);
        EXPECT_EQ (rig.log.begins, rig.log.ends);

        const auto voice = k76test::pinkNoise (0.2, 4096, 5);
        rig.processor.getEqTap().pushSamples (voice.data(), (int) voice.size());
        curve.update();
        (void) kittest::snapshot (curve);
    }
}

TEST (EqCurve, DestroyedDuringADragClosesTheGestures)
{
    Rig rig;
    {
        EqCurve curve (rig.state(), rig.processor.getEqTap());
        curve.setSize (400, 170);
        Window window (curve);
        const auto dot = curve.dotPosition (2);
        window.press (dot);
        window.dragTo (dot + juce::Point<float> (10.0f, -10.0f));
        EXPECT_EQ (rig.log.begins, 2);
        EXPECT_EQ (rig.log.ends, 0);
        juce::ModifierKeys::currentModifiers = {};
    }
    EXPECT_EQ (rig.log.ends, 2);
}
