/*
 * Checks StageViewContent against a real processor held in a Rig, covering pixel layout, mouse
 * handling, animation, texts and transfer curves. The frame tests change parameters or run audio
 * first and then step the content by hand, mostly with advanceFrameBy, so the expected values
 * follow from a fixed time step and not from the clock. Results are read from the graph component,
 * whose levels, spectra and on amounts the content fills; the EQ box and transfer curve tests
 * write some of those fields themselves. Stages go by three numberings: box position 0 to 6, chain
 * code -1 to 5, and curve index, where -1 means no curve.
 */
#include "engine/Tapers.h"
#include "tests/editor/StageViewTestSupport.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ids = k76::ids;
using kittest::mouseEvent;
using stagetest::Rig;
using Rect = juce::Rectangle<int>;

namespace
{
// Three UTF-8 bytes, not the ASCII hyphen, so the string is built through CharPointer_UTF8;
// juce::String's plain char constructor is meant for ASCII.
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

// Calls the handlers directly with a press and a release at one point, so no window or event loop
// is needed. Only the release carries the dragged flag.
void click (StageViewContent& c, juce::Point<int> p, bool dragged = false)
{
    const auto at = p.toFloat();
    c.mouseDown (mouseEvent (c, at, at, juce::ModifierKeys::leftButtonModifier, 1, false));
    c.mouseUp (mouseEvent (c, at, at, {}, 1, dragged));
}

// Expected colour of a translucent layer over an opaque one, per channel under + alpha * (top -
// under). For 0.8 of 0x5d over 0x22 that is 34 + 0.8 * 59, about 81.
juce::Colour blend (juce::uint32 top, float alpha, juce::uint32 under)
{
    return juce::Colour (under).interpolatedWith (juce::Colour (top), alpha);
}
} // namespace

// Pins the layout: a 12 pixel margin, 8 pixels between the areas and seven boxes sharing the row.
// 1066 / 7 gives 152 with 2 left over, which the last box takes as 154; 616 / 7 is exactly 88.
TEST (StageViewContentLayout, DefaultAndSmallestWindow)
{
    struct Case
    {
        int w, h;
        Rect title, pill, graph, level, row, firstBox, lastBox;
    };
    const Case cases[] = {
        { 1090, 540, { 12, 12, 1066, 22 }, { 948, 12, 130, 22 }, { 12, 42, 946, 354 }, { 966, 42, 112, 354 }, { 12, 404, 1066, 124 }, { 12, 404, 152, 124 }, { 924, 404, 154, 124 } },
        { 640, 400, { 12, 12, 616, 22 }, { 498, 12, 130, 22 }, { 12, 42, 496, 214 }, { 516, 42, 112, 214 }, { 12, 264, 616, 124 }, { 12, 264, 88, 124 }, { 540, 264, 88, 124 } },
    };
    Rig rig;
    StageViewContent content (rig.processor);
    for (const auto& c : cases)
    {
        // One content is resized for both cases, so the second also shows that nothing of the
        // larger layout stays behind.
        content.setSize (c.w, c.h);
        EXPECT_EQ (content.getTitleBounds(), c.title) << c.w;
        EXPECT_EQ (content.getPillBounds(), c.pill) << c.w;
        EXPECT_EQ (content.getGraphBounds(), c.graph) << c.w;
        EXPECT_EQ (content.getGraph().getBounds(), c.graph) << c.w;
        EXPECT_EQ (content.getLevelBounds(), c.level) << c.w;
        EXPECT_EQ (content.getRowBounds(), c.row) << c.w;
        EXPECT_EQ (content.getBoxBounds (0), c.firstBox) << c.w;
        EXPECT_EQ (content.getBoxBounds (6), c.lastBox) << c.w;
        for (int i = 1; i < 7; ++i) // boxes touch
            EXPECT_EQ (content.getBoxBounds (i).getX(), content.getBoxBounds (i - 1).getRight()) << c.w << " box " << i;
    }
}

// boxAt answers with a curve index, not a box position. It gives -1 both for OUTPUT, which has no
// curve, and for a point outside the row.
TEST (StageViewContentLayout, BoxesMapToTheirCurveStagesInChainOrder)
{
    Rig rig;
    StageViewContent content (rig.processor);
    content.setSize (1090, 540);
    const auto curvesOfBoxes = [&] {
        std::array<int, 7> stages {};
        for (int i = 0; i < 7; ++i)
            stages[(size_t) i] = content.boxAt (content.getBoxBounds (i).getCentre());
        return stages;
    };
    EXPECT_EQ (content.chainCodes, (std::array<int, 7> { -1, 0, 1, 2, 3, 4, 5 }));
    // INPUT CLARIFY, DE-ESS, EXP, COMP, EQ, LIM, OUTPUT none.
    EXPECT_EQ (curvesOfBoxes(), (std::array<int, 7> { 3, 5, 0, 1, 4, 2, -1 }));
    EXPECT_EQ (content.boxAt ({ 5, 5 }), -1);

    ASSERT_TRUE (rig.processor.setStageOrder ({ 4, 3, 2, 1, 0 }));
    EXPECT_EQ (content.readChainCodes(), (std::array<int, 7> { -1, 4, 3, 2, 1, 0, 5 }));
    // No frame is advanced here, so the test stores the new order itself before it asks for the
    // boxes again.
    content.chainCodes = content.readChainCodes();
    EXPECT_EQ (curvesOfBoxes(), (std::array<int, 7> { 3, 2, 4, 1, 0, 5, -1 }));
}

// The steps build on each other: the OUTPUT click and the drag need CLARIFY still pinned to show
// that they change nothing, and the hover part needs the pin cleared by the pill.
TEST (StageViewContentMouse, ClickPinsTheFocusAndThePillNamesIt)
{
    Rig rig;
    StageViewContent content (rig.processor);
    content.setSize (1090, 540);
    auto& graph = content.getGraph();
    const auto compressorBox = content.getBoxBounds (3);
    const juce::Point<int> pillEdge (1013, 13); // the pill's top outline
    // Paints the content afresh on each call, so the colour belongs to the state after the latest
    // click. The point is the pill's middle, 948 + 130 / 2 = 1013, one row below its top at 12.
    const auto pillColour = [&] {
        return content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f).getPixelAt (pillEdge.x, pillEdge.y);
    };
    EXPECT_TRUE (kittest::near (pillColour(), juce::Colour (0xff2e3036), 3));

    click (content, compressorBox.getCentre());
    EXPECT_EQ (graph.soloStage, StageGraph::compStage);
    EXPECT_TRUE (kittest::near (pillColour(), blend (0xff5da8cd, 0.8f, 0xff222328), 4));
    // The pinned box's underline in its colour.
    const auto image = content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
    // Box 3 spans x 468 to 620 and ends at y 528, so this reads the pixel at (544, 526).
    EXPECT_TRUE (kittest::near (image.getPixelAt (compressorBox.getCentreX(), compressorBox.getBottom() - 2),
                                blend (0xff5da8cd, 0xe6 / 255.0f, 0xff222328), 6));

    click (content, compressorBox.getCentre()); // again: cleared
    EXPECT_EQ (graph.soloStage, -1);

    click (content, content.getBoxBounds (0).getCentre()); // INPUT focuses CLARIFY
    EXPECT_EQ (graph.soloStage, StageGraph::clarifyStage);
    EXPECT_TRUE (kittest::near (pillColour(), blend (0xff9e8ed5, 0.8f, 0xff222328), 4));

    click (content, content.getBoxBounds (6).getCentre()); // OUTPUT changes nothing
    EXPECT_EQ (graph.soloStage, StageGraph::clarifyStage);
    click (content, compressorBox.getCentre(), true); // a drag is no click
    EXPECT_EQ (graph.soloStage, StageGraph::clarifyStage);

    click (content, content.getPillBounds().getCentre());
    EXPECT_EQ (graph.soloStage, -1);
    EXPECT_TRUE (kittest::near (pillColour(), juce::Colour (0xff2e3036), 3));

    // Hovering focuses, leaving clears; nothing reaches the parameters.
    const auto expander = content.getBoxBounds (2).getCentre().toFloat();
    content.mouseMove (mouseEvent (content, expander, expander, {}, 0, false));
    EXPECT_EQ (graph.hoverStage, StageGraph::expStage);
    // Nothing is pinned any more, so this focus can only come from the hover.
    EXPECT_EQ (graph.focusStage(), StageGraph::expStage);
    content.mouseExit (mouseEvent (content, expander, expander, {}, 0, false));
    EXPECT_EQ (graph.hoverStage, -1);
    // The compressor's box took three of the presses above, so its switch is the one that would
    // show a click reaching the parameters.
    EXPECT_EQ (rig.processor.getRawValue (ids::compressorOn), 1.0f);
}

//==============================================================================
TEST (StageViewContentFrames, FirstFrameAndLongGaps)
{
    Rig rig;
    StageViewContent content (rig.processor);
    auto& on = content.getGraph().onAmount;
    content.advanceFrame();
    // With no earlier frame to measure from, the first step counts as 1/60 s. The amount nears 1
    // with a time constant of 0.08 s, so it gets to 1 - exp(-0.208), about 0.188.
    const float first = 1.0f - std::exp (-(1.0f / 60.0f) / 0.08f);
    EXPECT_NEAR (on[StageGraph::clarifyStage], first, 1e-5);
    // Sleeps well past the 0.1 s cap. The capped step gives about 0.767, while the full 0.25 s
    // would give about 0.964, so the check tells them apart.
    juce::Thread::sleep (250);
    content.advanceFrame(); // treated as 0.1 s
    EXPECT_NEAR (on[StageGraph::clarifyStage], 1.0f - (1.0f - first) * std::exp (-0.1f / 0.08f), 1e-5);
}

TEST (StageViewContentFrames, OnAmountsFollowSwitchesAndBypass)
{
    Rig rig;
    rig.set (ids::expanderOn, 0.0f);
    StageViewContent content (rig.processor);
    auto& on = content.getGraph().onAmount;
    // One step covers 1 - exp(-0.625), about 0.465, of the distance left to the target. The 40
    // steps that follow make 2 s, or 25 time constants, enough to settle.
    const float step = 1.0f - std::exp (-0.05f / 0.08f);
    content.advanceFrameBy (0.05);
    EXPECT_NEAR (on[StageGraph::compStage], step, 1e-5);
    EXPECT_EQ (on[StageGraph::expStage], 0.0f);
    for (int i = 0; i < 40; ++i)
        content.advanceFrameBy (0.05);
    EXPECT_GT (on[StageGraph::eqStage], 0.999f);

    rig.set (ids::bypass, 1.0f);
    content.advanceFrameBy (0.05);
    // Bypass moves the target to 0 although the EQ's own switch stays on. The tolerance is wider
    // here because the starting value was only checked to be above 0.999.
    EXPECT_NEAR (on[StageGraph::eqStage], 1.0f - step, 1e-3);
    for (int i = 0; i < 20; ++i)
        content.advanceFrameBy (0.05);
    EXPECT_LT (on[StageGraph::eqStage], 0.001f);
}

TEST (StageViewContentFrames, LevelsJumpFallAndHold)
{
    Rig rig;
    StageViewContent content (rig.processor);
    auto& graph = content.getGraph();
    // A tenth of a second of sine with a peak of 0.5, and 20 * log10(0.5) is -6.02 dB.
    rig.run (k76test::sine (1000.0, 0.5, stagetest::rate, 4800));
    content.advanceFrameBy (0.1);
    const float peak = graph.inputLevel;
    EXPECT_NEAR (peak, -6.02f, 0.05f);
    EXPECT_EQ (graph.inputHold, peak);

    // No audio: the peaks read 0. Frames of 1/16 s add up to 1.5 s exactly.
    const float dt = 0.0625f;
    // The level drops 24 * 0.0625 = 1.5 dB a frame and is 36 dB down at frame 24, where the hold
    // has not moved yet. Frame 25 is the first past the hold time and lowers it by 20 * 0.0625 =
    // 1.25 dB.
    for (int frame = 1; frame <= 25; ++frame)
    {
        content.advanceFrameBy (dt);
        EXPECT_NEAR (graph.inputLevel, peak - 24.0f * dt * (float) frame, 1e-3) << frame;
        if (frame <= 24)
            EXPECT_EQ (graph.inputHold, peak) << frame; // held 1.5 s
        else
            EXPECT_NEAR (graph.inputHold, peak - 20.0f * dt, 1e-3); // then 20 dB/s
    }
}

TEST (StageViewContentFrames, LimiterReductionHoldsThenFalls)
{
    Rig rig;
    rig.set (ids::limiterThreshold, -30.0f);
    StageViewContent content (rig.processor);
    auto& graph = content.getGraph();
    for (int i = 0; i < 40; ++i)
        content.advanceFrameBy (0.04); // the limiter's on amount settles
    rig.run (k76test::sine (1000.0, 0.9, stagetest::rate, 4800));
    content.advanceFrameBy (0.04);
    const float shown = graph.reduction[StageGraph::limStage];
    // Leaves room for the 0.8 dB drop checked below without reaching 0.
    ASSERT_GT (shown, 1.0f);
    // Three frames make 0.12 s, still inside the hold. The fourth reaches 0.16 s and falls for its
    // full 0.04 s at 20 dB/s, hence 0.8 dB.
    for (int frame = 1; frame <= 3; ++frame)
    {
        content.advanceFrameBy (0.04);
        EXPECT_EQ (graph.reduction[StageGraph::limStage], shown) << frame;
    }
    content.advanceFrameBy (0.04); // past 0.15 s
    EXPECT_NEAR (graph.reduction[StageGraph::limStage], shown - 0.8f, 1e-3);
}

TEST (StageViewContentFrames, SpectraFallWhenTheTapsStayEmpty)
{
    const auto speech = k76test::speech (stagetest::rate, 0.5f);
    ASSERT_FALSE (speech.empty());
    Rig rig;
    StageViewContent content (rig.processor);
    auto& graph = content.getGraph();
    rig.feed (content, speech, 0, (int) speech.size() / 3);
    // Reads the graph's current spectrum on each call, so it serves both before and after the
    // fall.
    const auto loudest = [&] { return *std::max_element (graph.outputSpectrum.begin(), graph.outputSpectrum.end()); };
    // Without a loud start, ending below -85 dB would prove nothing.
    ASSERT_GT (loudest(), -60.0f);
    for (int i = 0; i < 30; ++i)
        content.advanceFrameBy (0.1);
    EXPECT_LT (loudest(), -85.0f);
    EXPECT_LT (*std::max_element (graph.inputSpectrum.begin(), graph.inputSpectrum.end()), -85.0f);
    // The PEAK trace holds above the falling spectrum.
    EXPECT_GT (*std::max_element (graph.peakSpectrum.begin(), graph.peakSpectrum.end()), -85.0f);
}

TEST (StageViewContentFrames, NothingAdvancesBeforeTheProcessorIsPrepared)
{
    // This Rig skips prepareToPlay. In a prepared one the 0.25 s of frames would bring an enabled
    // stage to about 0.956, so zeros show that the frames did nothing.
    Rig rig (false);
    StageViewContent content (rig.processor);
    for (int i = 0; i < 5; ++i)
        content.advanceFrameBy (0.05);
    for (float v : content.getGraph().onAmount)
        EXPECT_EQ (v, 0.0f);
}

TEST (StageViewContentFrames, DrainTapReadsEverythingWaiting)
{
    Rig rig;
    StageViewContent content (rig.processor);
    auto& tap = rig.processor.getGraphInputTap();
    const auto noise = k76test::whiteNoise (0.5, 10000);
    ASSERT_EQ (tap.pushSamples (noise.data(), (int) noise.size()), 10000);
    VoiceAnalyser analyser;
    // The result tells whether samples were read: true while some wait, false on the emptied tap.
    EXPECT_TRUE (content.drainTap (tap, analyser));
    EXPECT_EQ (tap.getNumReady(), 0);
    EXPECT_FALSE (content.drainTap (tap, analyser));
}

//==============================================================================
TEST (StageViewTexts, ValueText)
{
    // The sign goes by the rounded value: -0.04 becomes 0.0 without a minus, while -3.04 keeps its
    // sign as 3.0.
    const std::pair<float, juce::String> cases[] = {
        { -3.04f, minus + "3.0 dB" },
        { -0.04f, "0.0 dB" },
        { 0.0f, "0.0 dB" },
        { 6.0f, "6.0 dB" },
        { -12.34f, minus + "12.3 dB" },
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ (StageViewContent::valueText (v), text) << v;
}

TEST (StageViewTexts, EqBoxCountsTheBandsInUse)
{
    struct Case
    {
        float low, mid, high;
        const char* text;
    };
    Rig rig;
    StageViewContent content (rig.processor);
    // The box text depends on the animated on amount, and no frame runs here to raise it.
    content.getGraph().onAmount[StageGraph::eqStage] = 1.0f;
    // Cuts count like boosts: gains of 2 and -2 make two bands and do not cancel out.
    for (const auto& c : { Case { 0.0f, 0.0f, -3.0f, "1 band" }, Case { 0.0f, 0.0f, 0.0f, "FLAT" },
                           Case { 1.0f, -2.0f, 3.0f, "3 bands" }, Case { 2.0f, -2.0f, 0.0f, "2 bands" } })
    {
        rig.set (ids::eqLowGain, c.low);
        rig.set (ids::eqMidGain, c.mid);
        rig.set (ids::eqHighGain, c.high);
        // The argument is a chain code, where 3 is the EQ; box position 3 would be the compressor.
        EXPECT_EQ (content.boxValue (3), c.text);
    }
    // The last case's two gains are still set, so the low on amount alone turns the text to OFF.
    content.getGraph().onAmount[StageGraph::eqStage] = 0.3f;
    EXPECT_EQ (content.boxValue (3), "OFF");
}

// The gain reduction at a dynamics stage's operating point is the reduction it shows.
TEST (StageViewTransferCurves, OperatingPoints)
{
    Rig rig;
    rig.set (ids::expanderThreshold, -40.0f);
    rig.set (ids::expanderRatio, 2.0f);
    rig.set (ids::expanderRange, 60.0f);
    rig.set (ids::compressorThreshold, -20.0f);
    rig.set (ids::compressorRatio, 4.0f);
    rig.set (ids::limiterThreshold, -10.0f);
    StageViewContent content (rig.processor);
    // Written directly, as no frame is advanced in this test that would move it.
    content.getGraph().inputLevel = -50.0f;

    for (int code : { 1, 2, 4 })
        for (float r : { 1.0f, 3.0f, 6.0f })
        {
            const auto c = content.transferCurve (code, r);
            EXPECT_NEAR (c.operating - c.out (c.operating), r, 1e-3) << code << " " << r;
        }

    // No reduction: the expander sits on its knee while the input is below the
    // threshold; the compressor and limiter at the input level below theirs.
    EXPECT_EQ (content.transferCurve (1, 0.0f).operating, -40.0f);
    EXPECT_EQ (content.transferCurve (2, 0.0f).operating, -50.0f);
    EXPECT_EQ (content.transferCurve (4, 0.0f).operating, -50.0f);
    // Now the input is above all three thresholds: the expander's point follows it to -5, while
    // the compressor's stops at its threshold of -20.
    content.getGraph().inputLevel = -5.0f;
    EXPECT_EQ (content.transferCurve (1, 0.0f).operating, -5.0f);
    EXPECT_EQ (content.transferCurve (2, 0.0f).operating, -20.0f);

    // A limiter slope of 0.01 or less keeps the point at min(threshold, input).
    rig.set (ids::limiterRatio, 0.0f);
    // Confirms that the setting really reaches the nearly flat case. The slope is the reduction
    // per dB above the threshold, so at 0.01 a reduction of 5 dB would put the point 500 dB above
    // it.
    ASSERT_LE (k76::ratioTaper (rig.processor.getRawValue (ids::limiterRatio)), 0.01f);
    EXPECT_EQ (content.transferCurve (4, 5.0f).operating, -10.0f);
    // The limiter's curve uses the taper's slope.
    rig.set (ids::limiterRatio, 0.5f);
    const float slope = k76::ratioTaper (rig.processor.getRawValue (ids::limiterRatio));
    // An input of 0 dB is 10 dB over the threshold and is reduced by 10 * slope.
    EXPECT_NEAR (content.transferCurve (4, 0.0f).out (0.0f), -10.0f * slope, 1e-4);
}
