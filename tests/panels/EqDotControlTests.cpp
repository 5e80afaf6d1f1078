// The EQ dot model against a real processor's parameters: no display needed.
#include "engine/Tessara.h"
#include "panels/EqDotControl.h"
#include "tests/panels/GestureLog.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Reads the value in the parameter's own unit, such as Hz or dB, not the 0 to 1 position. The id
// must name an existing parameter, because the looked-up pointer is dereferenced without a check.
float real (Tessara& p, const char* id)
{
    return p.getParameterState().getRawParameterValue (id)->load();
}

juce::RangedAudioParameter& parameter (Tessara& p, const char* id)
{
    return *p.getParameterState().getParameter (id);
}

// setValueNotifyingHost takes a 0 to 1 position, so the real value is converted first. No gesture
// is opened around the change.
void setReal (Tessara& p, const char* id, float v)
{
    auto& param = parameter (p, id);
    param.setValueNotifyingHost (param.convertTo0to1 (v));
}

juce::StringArray idsOf (const juce::Array<juce::RangedAudioParameter*>& list)
{
    juce::StringArray ids;
    for (auto* p : list)
        ids.add (p->paramID);
    return ids;
}

// The parameters a dot or the wheel can move. The on/off switches are not among them, so the
// "nothing else moved" checks below do not cover those.
const char* const allDotIds[] = { "eqLowFrequency", "eqMidFrequency", "eqHighFrequency", "eqLowBandwidth", "eqMidBandwidth",
                                  "eqHighBandwidth", "eqLowGain", "eqMidGain", "eqHighGain", "eqHighPassFrequency" };
} // namespace

// Takes a snapshot of the ten values, drags one dot, then compares. The dragged dot's own
// parameters must land on the target, and the others must keep their value and see no gesture.
TEST (EqDotControl, EachDotMovesItsOwnParametersOnly)
{
    struct Case
    {
        int dot;
        juce::StringArray moved;
        // The gain of 9 dB for dot 3 has nowhere to go, since that dot owns a frequency only. It
        // shows that a gain passed along with the high-pass dot is ignored.
        float frequency, gain;
    };
    const Case cases[] = {
        { 0, { "eqLowFrequency", "eqLowGain" }, 200.0f, 4.5f },
        { 1, { "eqMidFrequency", "eqMidGain" }, 2500.0f, -6.0f },
        { 2, { "eqHighFrequency", "eqHighGain" }, 12000.0f, 2.0f },
        { 3, { "eqHighPassFrequency" }, 120.0f, 9.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dot);
        // A new processor for each case, so that values moved by the previous dot cannot show up
        // in this snapshot.
        Tessara p;
        EqDotControl dots (p.getParameterState());
        EXPECT_EQ (idsOf (dots.parametersOf (c.dot)), c.moved);

        std::map<juce::String, float> before;
        for (auto* id : allDotIds)
            before[id] = real (p, id);
        k76test::GestureLog log (p);

        dots.beginDrag (c.dot);
        EXPECT_EQ (dots.getActiveDot(), c.dot);
        dots.dragTo (c.frequency, c.gain);
        dots.endDrag();
        EXPECT_EQ (dots.getActiveDot(), -1);

        // The value passes through a 0 to 1 float and back, so the tolerance scales with it: 1.2
        // Hz at 12000 Hz, 0.012 Hz at 120 Hz.
        EXPECT_NEAR (real (p, c.moved[0].toRawUTF8()), c.frequency, c.frequency * 1e-4);
        if (c.moved.size() > 1)
        {
            EXPECT_NEAR (real (p, c.moved[1].toRawUTF8()), c.gain, 1e-4);
        }
        for (auto* id : allDotIds)
        {
            if (! c.moved.contains (id))
            {
                // Compared exactly, because a parameter that was never written has had no
                // conversion to round it.
                EXPECT_EQ (real (p, id), before[id]) << id;
            }
            // One gesture per moved parameter, nothing on the others.
            const int expected = c.moved.contains (id) ? 1 : 0;
            EXPECT_EQ (log.begins[id], expected) << id;
            EXPECT_EQ (log.ends[id], expected) << id;
        }
    }
    Tessara p;
    EqDotControl dots (p.getParameterState());
    EXPECT_TRUE (dots.parametersOf (-1).isEmpty());
    EXPECT_TRUE (dots.parametersOf (4).isEmpty());
}

TEST (EqDotControl, DragGesturesStayOpenFromPressToReleaseAndAlwaysClose)
{
    Tessara p;
    // Declared outside the block that holds the dots, so it is still counting when their
    // destructor runs.
    k76test::GestureLog log (p);
    {
        EqDotControl dots (p.getParameterState());

        // A drag that never moves opens and closes the gestures, setting nothing.
        dots.beginDrag (1);
        EXPECT_EQ (log.begins["eqMidFrequency"], 1);
        EXPECT_EQ (log.begins["eqMidGain"], 1);
        EXPECT_EQ (log.totalEnds(), 0);
        dots.endDrag();
        EXPECT_EQ (log.totalEnds(), 2);
        EXPECT_EQ (log.totalChanges(), 0);

        // Idle: ending again, or dragging, does nothing.
        dots.endDrag();
        dots.dragTo (300.0f, 3.0f);
        EXPECT_EQ (log.totalEnds(), 2);
        EXPECT_EQ (log.totalChanges(), 0);
        EXPECT_EQ (dots.getActiveDot(), -1);

        // Every move sets the values inside the one open gesture.
        log.clear();
        dots.beginDrag (0);
        // Frequencies run 100, 110, 120, 130, 140 Hz and gains 0 to 4 dB. Each frequency differs
        // from the one before it, and the first from the 120 Hz default. The bound of 4 below
        // leaves room for one move that is not reported.
        for (int i = 0; i < 5; ++i)
            dots.dragTo (100.0f + 10.0f * i, (float) i);
        EXPECT_EQ (log.totalBegins(), 2);
        EXPECT_EQ (log.totalEnds(), 0);
        EXPECT_GE (log.changes["eqLowFrequency"], 4);

        // A second press without a release first closes the earlier gestures.
        dots.beginDrag (3);
        // Without these ends the host would be left with a gesture on the low band that nothing
        // closes, since the active dot is now 3.
        EXPECT_EQ (log.ends["eqLowFrequency"], 1);
        EXPECT_EQ (log.ends["eqLowGain"], 1);
        EXPECT_EQ (log.begins["eqHighPassFrequency"], 1);

        // Not a dot: no drag.
        dots.endDrag();
        dots.beginDrag (7);
        EXPECT_EQ (dots.getActiveDot(), -1);

        // The owner goes away while the button is held (a host closing the editor).
        log.clear();
        // No drag is open at this point, so the counts after the clear belong to this drag alone:
        // two begins here, and two ends that can only come from the destructor at the closing
        // brace.
        dots.beginDrag (2);
        dots.dragTo (9000.0f, 1.0f);
    }
    EXPECT_EQ (log.ends["eqHighFrequency"], 1);
    EXPECT_EQ (log.ends["eqHighGain"], 1);
    EXPECT_EQ (log.totalBegins(), log.totalEnds());
}

// A request is limited to the range and snapped to the parameter's step. For example 123.4 Hz
// becomes 123, 12344 Hz becomes 12340 on the high band, and 40 dB becomes 15.
TEST (EqDotControl, SetParameterRealClampsSnapsAndDropsNonFiniteValues)
{
    struct Case
    {
        const char* id;
        float requested, expected;
    };
    const Case cases[] = {
        { "eqLowFrequency", 123.4f, 123.0f },
        { "eqLowFrequency", 5.0f, 16.0f },
        { "eqLowFrequency", 1.0e6f, 500.0f },
        { "eqHighFrequency", 12344.0f, 12340.0f },
        { "eqHighFrequency", 30000.0f, 22000.0f },
        { "eqMidGain", 3.14f, 3.1f },
        { "eqMidGain", 40.0f, 15.0f },
        { "eqMidGain", -40.0f, -15.0f },
        { "eqHighPassFrequency", 5.0f, 20.0f },
        { "eqHighPassFrequency", 1000.0f, 300.0f },
        { "eqLowBandwidth", 0.1f, 0.3f },
        { "eqLowBandwidth", 2.504f, 2.5f },
    };
    for (const auto& c : cases)
    {
        Tessara p;
        EqDotControl::setParameterReal (&parameter (p, c.id), c.requested);
        // The relative part covers float rounding at large values, about 1.2 Hz at 12340 Hz, which
        // is still well under the 10 Hz step being tested. The fixed part keeps a usable margin
        // for small values.
        EXPECT_NEAR (real (p, c.id), c.expected, std::abs (c.expected) * 1e-4 + 1e-4) << c.id << " " << c.requested;
    }

    // Dragging past a range sets the range's limit.
    Tessara p;
    EqDotControl dots (p.getParameterState());
    dots.beginDrag (0);
    dots.dragTo (2.0f, 99.0f);
    dots.endDrag();
    EXPECT_NEAR (real (p, "eqLowFrequency"), 16.0f, 1e-3);
    EXPECT_NEAR (real (p, "eqLowGain"), 15.0f, 1e-4);

    // A NaN or infinity never reaches the parameter (and so neither the DSP nor the saved state).
    k76test::GestureLog log (p);
    // Both routes are tried, the static setter and a drag. The drag still opens and closes its
    // gestures, so only the change count is expected to stay at zero.
    for (float bad : k76test::nonFiniteValues)
    {
        EqDotControl::setParameterReal (&parameter (p, "eqMidGain"), bad);
        dots.beginDrag (1);
        dots.dragTo (bad, bad);
        dots.endDrag();
    }
    // A null parameter must be ignored; reaching the next line is the check.
    EqDotControl::setParameterReal (nullptr, 1.0f);
    EXPECT_EQ (log.totalChanges(), 0);
    EXPECT_EQ (real (p, "eqMidGain"), 0.0f);
    EXPECT_EQ (real (p, "eqMidFrequency"), 1000.0f);
}

// One unit of wheel delta moves the bandwidth by 0.15 of its travel, against the sign of the
// delta. From 0.5, a delta of 0.5 gives 0.5 - 0.075 = 0.425. A delta of 10 would give -1 and stops
// at 0, and -10 would give 2 and stops at 1.
TEST (EqDotControl, WheelStepIsOneCompleteGestureOnTheBandwidth)
{
    struct Case
    {
        int dot;
        float delta;
        float normalised; // where the bandwidth lands, from the default at half travel
    };
    const Case cases[] = {
        { 0, 1.0f, 0.35f },
        { 1, -1.0f, 0.65f },
        { 2, 0.5f, 0.425f },
        { 1, 10.0f, 0.0f },
        { 0, -10.0f, 1.0f },
    };
    const char* bandwidthIds[] = { "eqLowBandwidth", "eqMidBandwidth", "eqHighBandwidth" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "dot " << c.dot << " delta " << c.delta);
        Tessara p;
        EqDotControl dots (p.getParameterState());
        auto& bw = parameter (p, bandwidthIds[c.dot]);
        // The expected positions in the table hold only from this start. The range is 0.3 to 4
        // octaves, whose linear middle would be 2.15, so the mapping is skewed and octaves cannot
        // be worked out by simple proportion. The check below therefore converts through the
        // parameter itself.
        ASSERT_NEAR (bw.getValue(), 0.5f, 1e-4); // 1 octave sits at half travel
        k76test::GestureLog log (p);

        dots.adjustBandwidth (c.dot, c.delta);
        EXPECT_EQ (log.begins[bandwidthIds[c.dot]], 1);
        EXPECT_EQ (log.ends[bandwidthIds[c.dot]], 1);
        EXPECT_EQ (log.totalBegins(), 1);
        // The parameter snaps the new position to its 0.01-octave steps.
        EXPECT_NEAR (real (p, bandwidthIds[c.dot]), bw.convertFrom0to1 (c.normalised), 1e-4);
        EXPECT_EQ (dots.getActiveDot(), -1);
    }

    // A wheel away from the user narrows: 0.3 octave at the bottom, 4 at the top.
    {
        Tessara p;
        EqDotControl dots (p.getParameterState());
        dots.adjustBandwidth (0, 10.0f);
        EXPECT_NEAR (real (p, "eqLowBandwidth"), 0.3f, 1e-4);
        // This starts from the bottom end left by the previous step: 0 + 1.5 is limited to 1, so
        // one large step crosses the whole range.
        dots.adjustBandwidth (0, -10.0f);
        EXPECT_NEAR (real (p, "eqLowBandwidth"), 4.0f, 1e-4);
    }

    // The high-pass dot, no dot, or a delta that is not a number: nothing, no gesture.
    Tessara p;
    EqDotControl dots (p.getParameterState());
    k76test::GestureLog log (p);
    dots.adjustBandwidth (3, 1.0f);
    dots.adjustBandwidth (-1, 1.0f);
    // Dot 1 does have a bandwidth, so here the delta alone must stop the step.
    dots.adjustBandwidth (1, std::nanf (""));
    EXPECT_EQ (log.totalBegins(), 0);
    EXPECT_EQ (log.totalChanges(), 0);
}

// The same control object is asked before and after the parameters change, so a label has to be
// built from the current values at each call.
TEST (EqDotControl, DotLabelsUseTheParametersOwnTexts)
{
    Tessara p;
    EqDotControl dots (p.getParameterState());
    struct Case
    {
        int dot;
        bool withBandwidth;
        juce::String text;
    };
    // The bandwidth is added only on request and only for a band. The high-pass label is the same
    // either way, and an index that is no dot gives an empty text.
    const Case defaults[] = {
        { 0, false, "120 Hz  0.0 dB" },
        { 1, false, "1.0 kHz  0.0 dB" },
        { 2, false, "8.0 kHz  0.0 dB" },
        { 0, true, "120 Hz  0.0 dB  1.0 oct" },
        { 3, false, "HPF  80 Hz" },
        { 3, true, "HPF  80 Hz" },
        { -1, false, "" },
    };
    for (const auto& c : defaults)
        EXPECT_EQ (dots.dotLabel (c.dot, c.withBandwidth), c.text) << c.dot;

    setReal (p, "eqHighFrequency", 12000.0f);
    setReal (p, "eqHighGain", 3.5f);
    setReal (p, "eqHighBandwidth", 2.5f);
    setReal (p, "eqMidGain", -7.2f);
    setReal (p, "eqHighPassFrequency", 150.0f);
    // The text changes form with the value: 12000 Hz loses the decimal that 8.0 kHz has, and a
    // positive gain gets a plus sign while zero has none.
    EXPECT_EQ (dots.dotLabel (2, true), "12 kHz  +3.5 dB  2.5 oct");
    EXPECT_EQ (dots.dotLabel (1, false), "1.0 kHz  -7.2 dB");
    EXPECT_EQ (dots.dotLabel (3, false), "HPF  150 Hz");
}

namespace
{
// A plot of 100 by 100 pixels: x is the frequency in tens of hertz from
// 1 kHz, y the gain; the dots sit where their parameters put them. Empty
// plots read no values.
struct SquareAxes : EqDotControl::Axes
{
    Tessara& processor;
    bool empty = false;
    explicit SquareAxes (Tessara& p) : processor (p) {}

    juce::Point<float> dotPosition (int dot) const override
    {
        static const char* const frequency[] { "eqLowFrequency", "eqMidFrequency", "eqHighFrequency", "eqHighPassFrequency" };
        static const char* const gain[] { "eqLowGain", "eqMidGain", "eqHighGain", nullptr };
        const float f = real (processor, frequency[dot]);
        return { (f - 1000.0f) / 10.0f, gain[dot] != nullptr ? 50.0f - real (processor, gain[dot]) : 50.0f };
    }
    int dotAt (juce::Point<float> point) const override
    {
        for (int dot = 0; dot < EqDotControl::numDots; ++dot)
            if (dotPosition (dot).getDistanceFrom (point) < 3.0f)
                return dot;
        return EqDotControl::noDot;
    }
    bool valuesAt (juce::Point<float> point, float& frequency, float& gainDb) const override
    {
        if (empty)
            return false;
        frequency = 1000.0f + 10.0f * point.x;
        gainDb = 50.0f - point.y;
        return true;
    }
};
} // namespace

TEST (EqDotControl, PointerPressDragWheelAndDoubleClickOnAPlot)
{
    Tessara p;
    setReal (p, "eqMidFrequency", 1500.0f);
    setReal (p, "eqMidGain", 4.0f);
    const float bandwidth = real (p, "eqMidBandwidth");
    EqDotControl dots (p.getParameterState());
    SquareAxes axes (p);

    // A press beside every dot starts nothing; one 2 px off the mid dot keeps that offset.
    EXPECT_FALSE (dots.pressAt (axes, { 90.0f, 90.0f }));
    EXPECT_EQ (dots.getActiveDot(), EqDotControl::noDot);
    EXPECT_FALSE (dots.dragAt (axes, { 60.0f, 40.0f }));
    ASSERT_TRUE (dots.pressAt (axes, { 52.0f, 46.0f }));
    EXPECT_EQ (dots.getActiveDot(), 1);
    EXPECT_TRUE (dots.dragAt (axes, { 62.0f, 40.0f })); // the dot to (60, 40): 1600 Hz, +10 dB
    EXPECT_NEAR (real (p, "eqMidFrequency"), 1600.0f, 1.0f);
    EXPECT_NEAR (real (p, "eqMidGain"), 10.0f, 0.05f);

    // Without a plot the drag moves nothing, and the drag stays on.
    axes.empty = true;
    EXPECT_FALSE (dots.dragAt (axes, { 82.0f, 30.0f }));
    EXPECT_NEAR (real (p, "eqMidFrequency"), 1600.0f, 1.0f);
    EXPECT_EQ (dots.getActiveDot(), 1);
    dots.endDrag();

    // The wheel on the dot steps its bandwidth; off every dot it does nothing.
    dots.wheelAt (axes, { 0.0f, 99.0f }, 1.0f);
    EXPECT_EQ (real (p, "eqMidBandwidth"), bandwidth);
    dots.wheelAt (axes, { 60.0f, 40.0f }, 1.0f);
    EXPECT_LT (real (p, "eqMidBandwidth"), bandwidth);

    // A double click puts a band's gain back to its default.
    dots.resetGainAt (axes, { 60.0f, 40.0f });
    EXPECT_EQ (real (p, "eqMidGain"), parameter (p, "eqMidGain").convertFrom0to1 (parameter (p, "eqMidGain").getDefaultValue()));
    EXPECT_NEAR (real (p, "eqMidFrequency"), 1600.0f, 1.0f);
}
