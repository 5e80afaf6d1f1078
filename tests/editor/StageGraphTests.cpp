/*
 * Tests the StageGraph component without a window: its curves, its draggable EQ dots, the
 * FINE/SMOOTH switch, the sample feed and the painting. A Rig holds the processor; tests set
 * parameters there, let the graph read them, then compare its numbers with the engine or with
 * known values. Mouse events are passed straight to the handlers, and a GestureLog counts what
 * reaches the host. Painting tests write the display state directly, so that two pictures can be
 * compared pixel for pixel.
 */
#include "editor/StageGraph.h"
#include "engine/dsp/EqBands.h"
#include "kit/kast/SoftwareFill.h"
#include "kit/qev/WindowSettings.h"
#include "tests/editor/StageViewTestSupport.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace ids = k76::ids;
using kittest::mouseEvent;
using stagetest::Rig;

namespace
{
// The graph writes negative gains with this character and not the ASCII hyphen, so expected texts
// must be built with it.
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

// The gain in dB the engine's own EQ applies to a sine, measured after its glides settle.
double engineEqGain (const StageGraph& graph, double frequency, double fs)
{
    k76::EqBands eq;
    eq.prepare (fs);
    const auto band = [&] (int b) {
        // Takes the settings the graph holds, not the parameters, so the graph must have called
        // readParameters before. Both sides then work from the same numbers.
        const auto& s = graph.bandSettings[(size_t) b];
        return k76::EqBands::BandSetting { s.frequency, s.bandwidth, s.gain };
    };
    eq.setParameters (band (0), band (1), band (2), graph.highPassOn, graph.highPassFrequency);
    const int length = (int) fs;
    auto x = k76test::sine (frequency, 0.25, fs, length);
    std::vector<float> y (x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        float l = x[n], r = x[n];
        eq.processSample (l, r);
        y[n] = l;
    }
    // Only the second half of the one-second signal is measured, after the glides. Dividing by the
    // input amplitude gives the gain: 0.5 out for 0.25 in is a factor of 2, about +6 dB.
    return k76test::toDb (k76test::toneAmplitude (y, frequency, fs, length / 2, length) / 0.25);
}

// Display state of a frame: spectra, a held peak, reductions and the Clarify bands.
void setFrameState (StageGraph& g, float peakLift, float deEss, float clarify)
{
    // The parameters are read first, then the display values are written by hand, so that two
    // graphs given the same arguments hold the same state without any audio.
    g.readParameters();
    for (int i = 0; i < StageGraph::numBands; ++i)
    {
        // Sines of different periods keep the three spectra apart and uneven. The input one swings
        // between -60 and -20 dB.
        g.inputSpectrum[(size_t) i] = -40.0f - 20.0f * std::sin ((float) i * 0.11f);
        g.outputSpectrum[(size_t) i] = -45.0f - 18.0f * std::sin ((float) i * 0.07f);
        g.peakSpectrum[(size_t) i] = -30.0f - 10.0f * std::sin ((float) i * 0.05f) + peakLift;
    }
    // Sets every stage to fully on, with no fade under way.
    g.onAmount.fill (1.0f);
    g.reduction[StageGraph::compStage] = 4.0f;
    g.reduction[StageGraph::deEssStage] = deEss;
    g.clarifyBands.fill (clarify);
}
} // namespace

TEST (StageGraphLaws, EqCurveIsWhatTheEngineApplies)
{
    Rig rig;
    rig.set (ids::eqLowFrequency, 120.0f);
    rig.set (ids::eqLowBandwidth, 1.0f);
    rig.set (ids::eqLowGain, 6.0f);
    rig.set (ids::eqMidFrequency, 1000.0f);
    rig.set (ids::eqMidBandwidth, 0.5f);
    rig.set (ids::eqMidGain, -4.0f);
    rig.set (ids::eqHighFrequency, 8000.0f);
    rig.set (ids::eqHighBandwidth, 2.0f);
    rig.set (ids::eqHighGain, 3.0f);
    rig.set (ids::eqHighPass, 1.0f);
    rig.set (ids::eqHighPassFrequency, 80.0f);
    StageGraph graph (rig.processor);
    graph.readParameters();
    ASSERT_TRUE (graph.highPassOn);

    // The points take in the centre of each band, the high-pass corner and places between them
    // where bands overlap. The highest, 8000 Hz, is far below half of the 192 kHz rate used for
    // the measurement.
    for (double f : { 40.0, 80.0, 120.0, 300.0, 700.0, 1000.0, 1400.0, 3000.0, 8000.0 })
        EXPECT_NEAR (graph.eqCurve ((float) f), engineEqGain (graph, f, 192000.0), 0.2) << f << " Hz";
}

TEST (StageGraphLaws, FlatEqAndTheHighPass)
{
    Rig rig;
    StageGraph graph (rig.processor);
    graph.setSize (946, 354);
    graph.readParameters();
    for (float f : { 20.0f, 100.0f, 1000.0f, 20000.0f })
        EXPECT_NEAR (graph.eqCurve (f), 0.0f, 1e-4) << f;
    EXPECT_FALSE (graph.dotExists (3));
    // With all gains at 0, the three band dots lie on the 0 dB line. Dot 3 belongs to the
    // high-pass and doesn't exist while that is off.
    for (int dot = 0; dot < 3; ++dot)
        EXPECT_NEAR (graph.dotPosition (dot).y, graph.curveY (0.0f), 1e-3);

    rig.set (ids::eqHighPass, 1.0f);
    graph.readParameters();
    // At its own frequency the high-pass lets half the power through: 10 * log10 (0.5) is about
    // -3.01 dB.
    EXPECT_NEAR (graph.eqCurve (graph.highPassFrequency), 10.0f * std::log10 (0.5f), 1e-3);
    EXPECT_TRUE (graph.dotExists (3));
    EXPECT_NEAR (graph.dotPosition (3).x, graph.xOfFrequency (80.0f), 1e-3);
}

TEST (StageGraphLaws, DeEsserAndClarifyCurves)
{
    Rig rig;
    StageGraph graph (rig.processor);
    graph.readParameters();

    // A tiny reduction must give exactly 0 and not merely a small number, hence EXPECT_EQ.
    graph.reduction[StageGraph::deEssStage] = 0.001f;
    for (float f : { 100.0f, 5000.0f, 18000.0f })
        EXPECT_EQ (graph.deEsserCurve (f), 0.0f);
    graph.reduction[StageGraph::deEssStage] = 8.0f;
    // The cut acts on the highs only: almost nothing at 100 Hz, and the whole 8 dB far above the
    // de-esser's frequency.
    EXPECT_NEAR (graph.deEsserCurve (100.0f), 0.0f, 0.01);
    EXPECT_NEAR (graph.deEsserCurve (200000.0f), -8.0f, 0.01); // well above the frequency

    EXPECT_EQ (graph.clarifyMaxCut(), 0.0f);
    const float centres[] { 170.0f, 250.0f, 370.0f, 550.0f };
    for (int b = 0; b < 4; ++b)
    {
        // Clears the other bands, so the curve comes from one band alone: its full 6 dB at its
        // centre and next to nothing three octaves up, for instance at 170 * 8 = 1360 Hz.
        graph.clarifyBands = {};
        graph.clarifyBands[(size_t) b] = 6.0f;
        EXPECT_NEAR (graph.clarifyCurve (centres[b]), -6.0f, 1e-4) << centres[b];
        EXPECT_NEAR (graph.clarifyCurve (centres[b] * 8.0f), 0.0f, 0.3f);
        EXPECT_NEAR (graph.clarifyMaxCut(), 6.0f, 0.05f);
    }
}

TEST (StageGraphLaws, GainText)
{
    // Values are rounded to one decimal before the sign is chosen: -0.04 becomes a plain 0.0 with
    // no minus, while -0.05 rounds away from zero to 0.1 and keeps it.
    const std::pair<float, juce::String> cases[] = {
        { -3.04f, minus + "3.0" },
        { -0.04f, "0.0" },
        { 0.05f, "+0.1" },
        { 12.0f, "+12.0" },
        { 0.0f, "0.0" },
        { -0.05f, minus + "0.1" },
        { 0.049f, "0.0" },
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ (StageGraph::gainText (v), text) << v;
}

TEST (StageGraphLaws, StageGainsFollowTheTable)
{
    Rig rig;
    rig.set (ids::eqMidGain, 6.0f);
    StageGraph graph (rig.processor);
    graph.readParameters();
    // The initialiser relies on the order of the stage indices: expander first, then compressor,
    // then limiter. Reductions are stored as positive dB and come back from stageGain as negative
    // gains.
    graph.reduction = { 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f };
    EXPECT_EQ (graph.stageGain (StageGraph::expStage, 500.0f), -1.0f);
    EXPECT_EQ (graph.stageGain (StageGraph::compStage, 500.0f), -2.0f);
    EXPECT_EQ (graph.stageGain (StageGraph::limStage, 500.0f), -3.0f);
    // The EQ fades with its on amount.
    graph.onAmount[StageGraph::eqStage] = 0.5f;
    // The middle band has its full 6 dB at 1000 Hz, so half the on amount leaves 3 dB.
    EXPECT_NEAR (graph.stageGain (StageGraph::eqStage, 1000.0f), 0.5f * graph.eqCurve (1000.0f), 1e-5);
    EXPECT_NEAR (graph.eqCurve (1000.0f), 6.0f, 0.01f);
}

//==============================================================================
TEST (StageGraphDots, HitTestIsStrictlyWithin12Pixels)
{
    Rig rig;
    StageGraph graph (rig.processor);
    graph.setSize (946, 354);
    for (int dot = 0; dot < 3; ++dot)
    {
        const auto p = graph.dotPosition (dot);
        EXPECT_EQ (graph.dotAt (p), dot);
        // Moving straight down keeps clear of the other dots, which all lie on the same 0 dB line
        // here. A distance of exactly 12 already misses.
        EXPECT_EQ (graph.dotAt (p.translated (0.0f, 11.9f)), dot);
        EXPECT_EQ (graph.dotAt (p.translated (0.0f, 12.0f)), -1);
    }
    EXPECT_EQ (graph.dotAt (graph.dotPosition (0).translated (0.0f, 100.0f)), -1);

    // Two dots on one spot: the lower index wins.
    rig.set (ids::eqLowFrequency, 300.0f);
    rig.set (ids::eqMidFrequency, 300.0f);
    // Both gains are still 0, so equal frequencies put the two dots on the same point.
    // readParameters isn't called here: positions and hits must follow the parameters without it.
    EXPECT_EQ (graph.dotAt (graph.dotPosition (1)), 0);

    // The high-pass dot exists only while the high-pass is on.
    rig.set (ids::eqHighPassFrequency, 200.0f);
    // A position can be asked for even while the dot doesn't exist, so dotAt has to check for
    // itself that the high-pass is on.
    const auto hp = graph.dotPosition (3);
    EXPECT_NE (graph.dotAt (hp), 3);
    rig.set (ids::eqHighPass, 1.0f);
    EXPECT_EQ (graph.dotAt (graph.dotPosition (3)), 3);
}

TEST (StageGraphDots, DragIsOneGesturePerParameterAndLandsOnTheCurve)
{
    Rig rig;
    StageGraph graph (rig.processor);
    graph.setSize (946, 354);
    k76test::GestureLog log (rig.processor);

    const auto start = graph.dotPosition (1);
    // The grab lies about 3.6 pixels from the centre, well within the 12-pixel reach. If the
    // offset were dropped, the dot would jump by it and the gain would miss its expected value.
    const juce::Point<float> grab = start.translated (3.0f, -2.0f); // off-centre: the offset is kept
    graph.mouseDown (mouseEvent (graph, grab, grab, juce::ModifierKeys::leftButtonModifier, 1, false));
    EXPECT_EQ (graph.draggedDot(), 1);
    const auto target = graph.xOfFrequency (2000.0f);
    // Several moves in one drag show that a gesture is opened once, not once per mouse event.
    for (float step : { 0.25f, 0.5f, 1.0f })
    {
        const juce::Point<float> p (grab.x + (target - start.x) * step, grab.y - 60.0f * step);
        graph.mouseDrag (mouseEvent (graph, p, grab, juce::ModifierKeys::leftButtonModifier, 1, true));
    }
    const juce::Point<float> end (grab.x + (target - start.x), grab.y - 60.0f);
    graph.mouseUp (mouseEvent (graph, end, grab, {}, 1, true));
    EXPECT_EQ (graph.draggedDot(), -1);

    EXPECT_EQ (log.begins[ids::eqMidFrequency], 1);
    EXPECT_EQ (log.ends[ids::eqMidFrequency], 1);
    EXPECT_EQ (log.begins[ids::eqMidGain], 1);
    EXPECT_EQ (log.ends[ids::eqMidGain], 1);
    EXPECT_EQ (log.totalBegins(), 2);
    EXPECT_NEAR (rig.processor.getRawValue (ids::eqMidFrequency), 2000.0f, 20.0f);
    // The plot spans 42 dB, from +18 at y = 6 down to -24. The grab offset cancels out, so the dot
    // ends 60 pixels above its start; from 0 dB that is a gain of 60 * 42 / plotHeight.
    const float expectedGain = 18.0f - (start.y - 60.0f - 6.0f) / graph.plotHeight() * 42.0f;
    EXPECT_NEAR (rig.processor.getRawValue (ids::eqMidGain), expectedGain, 0.06f);
    // The parameters were read back, so the dot sits where the mouse left it.
    EXPECT_NEAR (graph.bandSettings[1].gain, rig.processor.getRawValue (ids::eqMidGain), 1e-6);
}

// Closing the Stage View (or the host closing the editor) while a dot is held
// must not leave the host's gestures open.
TEST (StageGraphDots, ClosingWhileADotIsHeldEndsTheGestures)
{
    Rig rig;
    k76test::GestureLog log (rig.processor);
    {
        // The inner block destroys the graph with the button still down and no mouseUp. The
        // processor and the log are declared outside it, so they are still there to receive the
        // closing gestures.
        StageGraph graph (rig.processor);
        graph.setSize (946, 354);
        const auto p = graph.dotPosition (2);
        graph.mouseDown (mouseEvent (graph, p, p, juce::ModifierKeys::leftButtonModifier, 1, false));
        graph.mouseDrag (mouseEvent (graph, p.translated (-40.0f, 10.0f), p, juce::ModifierKeys::leftButtonModifier, 1, true));
        EXPECT_EQ (log.totalBegins(), 2);
        EXPECT_EQ (log.totalEnds(), 0);
    }
    EXPECT_EQ (log.totalEnds(), 2);
    EXPECT_EQ (log.ends[ids::eqHighFrequency], 1);
    EXPECT_EQ (log.ends[ids::eqHighGain], 1);
}

TEST (StageGraphDots, DoubleClickResetsOnlyThatBandsGain)
{
    Rig rig;
    rig.set (ids::eqLowGain, 4.0f);
    rig.set (ids::eqMidGain, -3.0f);
    rig.set (ids::eqHighPass, 1.0f);
    rig.set (ids::eqHighPassFrequency, 150.0f);
    StageGraph graph (rig.processor);
    graph.setSize (946, 354);
    graph.readParameters();
    k76test::GestureLog log (rig.processor);

    const auto hp = graph.dotPosition (3);
    ASSERT_EQ (graph.dotAt (hp), 3);
    // The high-pass dot has no gain to reset, so a double click on it must not even open a
    // gesture.
    graph.mouseDoubleClick (mouseEvent (graph, hp, hp, {}, 2, false));
    EXPECT_EQ (log.totalChanges(), 0);
    EXPECT_EQ (log.totalBegins(), 0);

    const auto mid = graph.dotPosition (1);
    ASSERT_EQ (graph.dotAt (mid), 1);
    graph.mouseDoubleClick (mouseEvent (graph, mid, mid, {}, 2, false));
    EXPECT_EQ (rig.processor.getRawValue (ids::eqMidGain), 0.0f);
    EXPECT_EQ (rig.processor.getRawValue (ids::eqLowGain), 4.0f);
    EXPECT_EQ (log.begins[ids::eqMidGain], 1);
    EXPECT_EQ (log.ends[ids::eqMidGain], 1);
    EXPECT_EQ (log.totalBegins(), 1);
    // The graph has read the new gain back by itself; the test doesn't call readParameters after
    // the click.
    EXPECT_NEAR (graph.bandSettings[1].gain, 0.0f, 1e-6);
}

TEST (StageGraphDots, WheelStepOnADotIsOneGestureOnItsBandwidth)
{
    Rig rig;
    StageGraph graph (rig.processor);
    graph.setSize (946, 354);
    k76test::GestureLog log (rig.processor);
    const float before = rig.processor.getRawValue (ids::eqLowBandwidth);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    const auto p = graph.dotPosition (0);
    graph.mouseWheelMove (mouseEvent (graph, p, p, {}, 0, false), wheel);
    // A positive wheel delta narrows the band. The step is a complete gesture, with its begin and
    // end inside one event.
    EXPECT_LT (rig.processor.getRawValue (ids::eqLowBandwidth), before);
    EXPECT_EQ (log.begins[ids::eqLowBandwidth], 1);
    EXPECT_EQ (log.ends[ids::eqLowBandwidth], 1);
    EXPECT_EQ (log.totalBegins(), 1);

    // Away from every dot nothing happens.
    log.clear();
    const juce::Point<float> empty (5.0f, 300.0f);
    graph.mouseWheelMove (mouseEvent (graph, empty, empty, {}, 0, false), wheel);
    EXPECT_EQ (log.totalBegins(), 0);
}

//==============================================================================
TEST (StageGraphSwitch, ClickSelectsFineOrSmoothAndStoresIt)
{
    Rig rig;
    StageGraph graph (rig.processor);
    graph.setSize (946, 354);
    const float w = 946.0f;
    // The mouse-up carries both where the button went down and whether the mouse moved, so the
    // same helper makes clicks and drags.
    const auto click = [&] (juce::Point<float> down, juce::Point<float> up) {
        graph.mouseDown (mouseEvent (graph, down, down, juce::ModifierKeys::leftButtonModifier, 1, false));
        graph.mouseUp (mouseEvent (graph, up, down, {}, 1, down != up));
    };

    // The switch divides between these two clicks, one pixel apart: x = 873 selects SMOOTH and x =
    // 874 selects FINE.
    click ({ w - 73.0f, 15.0f }, { w - 73.0f, 15.0f });
    EXPECT_FALSE (graph.fine);
    // The fallback is the opposite of the expected value, here and below, so the check fails if
    // nothing was stored.
    EXPECT_FALSE (qev::WindowSettings::getFlag ("K-76", "stageViewFine", true));
    EXPECT_EQ (qev::WindowSettings::file().getValue ("stageViewFine.K-76"), "0");

    click ({ w - 72.0f, 15.0f }, { w - 72.0f, 15.0f });
    EXPECT_TRUE (graph.fine);
    EXPECT_TRUE (qev::WindowSettings::getFlag ("K-76", "stageViewFine", false));

    // A drag that ends on the switch changes nothing.
    click ({ 400.0f, 200.0f }, { w - 100.0f, 15.0f });
    // The release was on the SMOOTH side, so the graph would have left FINE if the place of the
    // release alone counted.
    EXPECT_TRUE (graph.fine);

    // The next graph opens as the last was left.
    click ({ w - 120.0f, 15.0f }, { w - 120.0f, 15.0f });
    StageGraph next (rig.processor);
    EXPECT_FALSE (next.fine);
    // Puts the stored setting back to FINE, because it outlives this test and every new graph
    // starts from it.
    click ({ w - 20.0f, 15.0f }, { w - 20.0f, 15.0f });
}

TEST (StageGraphFeed, OnWhileAGraphExists)
{
    Rig rig;
    const auto noise = k76test::whiteNoise (0.3, 2048);
    rig.run (noise);
    EXPECT_EQ (rig.processor.getGraphInputTap().getNumReady(), 0);
    {
        StageGraph graph (rig.processor);
        rig.run (noise);
        // The taps hold exactly the one block that ran while the graph existed; the block before
        // it left nothing.
        EXPECT_EQ (rig.processor.getGraphInputTap().getNumReady(), 2048);
        EXPECT_EQ (rig.processor.getGraphOutputTap().getNumReady(), 2048);
        EXPECT_GT (rig.processor.readCaptureSnapshot().inputPeak, 0.0f);
    }
    // What was collected earlier stays in the taps after the graph is gone. Without draining, the
    // counts below would still show the old 2048 samples.
    rig.processor.getGraphInputTap().drain();
    rig.processor.getGraphOutputTap().drain();
    rig.run (noise);
    EXPECT_EQ (rig.processor.getGraphInputTap().getNumReady(), 0);
    EXPECT_EQ (rig.processor.getGraphOutputTap().getNumReady(), 0);
    EXPECT_EQ (rig.processor.readCaptureSnapshot().inputPeak, 0.0f);
}

TEST (StageGraphMouse, HoverShowsTheFrequencyExceptOverDotsAndTheSwitch)
{
    Rig rig;
    StageGraph graph (rig.processor);
    graph.setSize (946, 354);
    const auto move = [&] (juce::Point<float> p) { graph.mouseMove (mouseEvent (graph, p, p, {}, 0, false)); };

    move ({ 473.0f, 300.0f });
    // The axis is logarithmic from 20 Hz to 20 kHz, so the middle of the 946-pixel width is 20 *
    // sqrt (1000), about 632 Hz. A hover frequency of 0 stands for no readout.
    EXPECT_NEAR (graph.hoverFrequency, 20.0f * std::sqrt (1000.0f), 0.01f);
    move (graph.dotPosition (1));
    EXPECT_EQ (graph.hoverFrequency, 0.0f);
    move ({ 946.0f - 100.0f, 15.0f });
    EXPECT_EQ (graph.hoverFrequency, 0.0f);
    // Brings the readout back first, so that mouseExit has something to clear.
    move ({ 100.0f, 300.0f });
    EXPECT_GT (graph.hoverFrequency, 0.0f);
    graph.mouseExit (mouseEvent (graph, { 100.0f, 300.0f }, { 100.0f, 300.0f }, {}, 0, false));
    EXPECT_EQ (graph.hoverFrequency, 0.0f);
}

TEST (StageGraphPainting, BackgroundFollowsThePixelScaleAndTheSize)
{
    Rig rig;
    StageGraph graph (rig.processor);
    graph.setSize (946, 354);
    // A scale of 0 means that no background is kept. The first paint makes one for its pixel
    // scale, a paint at another scale replaces it, and a resize drops it.
    EXPECT_EQ (graph.getBackgroundScale(), 0.0f);
    (void) graph.createComponentSnapshot (graph.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (graph.getBackgroundScale(), 1.0f);
    (void) graph.createComponentSnapshot (graph.getLocalBounds(), true, 2.0f); // another monitor
    EXPECT_EQ (graph.getBackgroundScale(), 2.0f);
    graph.setSize (500, 300);
    EXPECT_EQ (graph.getBackgroundScale(), 0.0f);
}

TEST (StageGraphPainting, ReadoutFlipsLeftNearTheRightEdge)
{
    Rig rig;
    StageGraph graph (rig.processor);
    graph.setSize (946, 354);
    // Looks for the readout by its background colour, in one pixel at a sideways distance dx from
    // the hovered frequency.
    const auto boxAt = [&] (float frequency, float dx) {
        graph.hoverFrequency = frequency;
        const auto image = graph.createComponentSnapshot (graph.getLocalBounds(), true, 1.0f);
        const int x = juce::roundToInt (graph.xOfFrequency (frequency) + dx);
        return kittest::near (image.getPixelAt (x, 6 + 30 + 3), juce::Colour (0xff222328), 4);
    };
    EXPECT_TRUE (boxAt (300.0f, 74.0f));
    EXPECT_FALSE (boxAt (300.0f, -74.0f));
    // 18 kHz lies at about x = 931, so 74 pixels to the right would be outside the 946-pixel graph
    // and the box has to stand on the left.
    EXPECT_TRUE (boxAt (18000.0f, -74.0f));
}

// The graph keeps the outlines of its curves between paints: after any change of what
// they are made from, a paint must give the pixels a new graph in the same state gives.
TEST (StageGraphPainting, KeptCurvesDrawAsANewGraphDoes)
{
    Rig rig;
    for (const char* id : { ids::inputOn, ids::deEsserOn, ids::eqOn })
        rig.set (id, 1.0f);
    rig.set (ids::inputClarify, 70.0f);
    rig.set (ids::eqLowGain, 3.0f);
    rig.set (ids::eqHighGain, 4.0f);

    const auto setState = setFrameState;

    struct Step
    {
        const char* what;
        float scale;
        int width, height;
        float peakLift, deEss, clarify, eqMid;
        int solo;
        bool fine;
    };
    // The order matters, since each row is painted over what the rows before left in the kept
    // graph. A value added to the graph's curves needs a step here that changes it, or an outdated
    // outline could go unnoticed.
    const Step steps[] {
        { "first paint", 1.0f, 946, 354, 0.0f, 3.0f, 2.0f, 0.0f, -1, true },
        { "the same again", 1.0f, 946, 354, 0.0f, 3.0f, 2.0f, 0.0f, -1, true },
        { "another scale", 2.0f, 946, 354, 0.0f, 3.0f, 2.0f, 0.0f, -1, true },
        { "back to scale 1", 1.0f, 946, 354, 0.0f, 3.0f, 2.0f, 0.0f, -1, true },
        { "peak and reductions move", 1.0f, 946, 354, 6.0f, 5.0f, 3.5f, 0.0f, -1, true },
        { "an EQ gain changes", 1.0f, 946, 354, 6.0f, 5.0f, 3.5f, -6.0f, -1, true },
        { "SMOOTH", 1.0f, 946, 354, 6.0f, 5.0f, 3.5f, -6.0f, -1, false },
        { "a focus", 1.0f, 946, 354, 6.0f, 5.0f, 3.5f, -6.0f, StageGraph::eqStage, false },
        { "another size", 1.0f, 640, 260, 6.0f, 5.0f, 3.5f, -6.0f, StageGraph::eqStage, false },
        { "focus gone, scale 2", 2.0f, 640, 260, 6.0f, 5.0f, 3.5f, -6.0f, -1, true },
    };

    // Lives through all the steps, while the graph it is compared with is built anew in each one
    // and has nothing kept.
    StageGraph kept (rig.processor);
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        rig.set (ids::eqMidGain, step.eqMid);
        const auto paint = [&] (StageGraph& g) {
            g.setSize (step.width, step.height);
            setState (g, step.peakLift, step.deEss, step.clarify);
            g.soloStage = step.solo;
            // Set after construction, because a new graph takes this from the stored setting,
            // which must not decide the comparison.
            g.fine = step.fine;
            return g.createComponentSnapshot (g.getLocalBounds(), true, step.scale);
        };
        const auto a = paint (kept);
        StageGraph fresh (rig.processor);
        const auto b = paint (fresh);
        ASSERT_EQ (a.getBounds(), b.getBounds());
        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += a.getPixelAt (x, y) == b.getPixelAt (x, y) ? 0 : 1;
        // No tolerance is given: both pictures come from the same drawing code, so a single
        // differing pixel means that something outdated was used.
        EXPECT_EQ (differing, 0);
    }
}

TEST (StageGraphPainting, DrawnStraightIntoTheWindowAsThroughItsFrame)
{
    Rig rig;
    for (const char* id : { ids::inputOn, ids::deEsserOn, ids::eqOn })
        rig.set (id, 1.0f);
    rig.set (ids::inputClarify, 70.0f);
    StageGraph graph (rig.processor);
    graph.setSize (946, 354);
    setFrameState (graph, 3.0f, 4.0f, 2.5f);
    graph.hoverFrequency = 2500.0f; // the readout, drawn by the framework's text and paths

    // The window's pixels under the graph, at an offset in a larger window:
    // drawn straight there while one rectangle of the clip holds the graph,
    // else through the frame (here the clip lacks one corner pixel).
    const juce::Point<int> at (13, 7);
    const auto paint = [&] (bool wholeClip) {
        juce::Image window (juce::Image::ARGB, 980, 380, true, juce::SoftwareImageType());
        juce::Graphics g (window);
        g.setOrigin (at);
        if (! wholeClip)
            g.excludeClipRegion ({ graph.getWidth() - 1, graph.getHeight() - 1, 1, 1 });
        // Confirms that the two paints really take different ways. If both took the same one,
        // equal pictures would prove nothing.
        EXPECT_EQ (kast::pixelsUnder (g, graph.getLocalBounds()).isValid(), wholeClip);
        graph.paintEntireComponent (g, false);
        return window;
    };
    const auto direct = paint (true), throughFrame = paint (false);

    int differing = 0;
    for (int y = 0; y < direct.getHeight(); ++y)
        for (int x = 0; x < direct.getWidth(); ++x)
            if (x != at.x + graph.getWidth() - 1 || y != at.y + graph.getHeight() - 1)
                differing += direct.getPixelAt (x, y) == throughFrame.getPixelAt (x, y) ? 0 : 1;
    EXPECT_EQ (differing, 0);
    // The window starts fully transparent, so full alpha inside the graph shows that it covers
    // what lies under it.
    EXPECT_EQ (direct.getPixelAt (at.x + 400, at.y + 200).getAlpha(), 255); // opaque, as the frame is
}
