// The Stage View's frame pacing and its repaints: at most 60 frames a second
// whatever the display's rate, no frame while the last paint is to come, an
// idle gap after a slow frame; only the parts whose readings moved are
// repainted, nothing when nothing moves; the static layer follows the scale.
#include "tests/editor/StageViewTestSupport.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ids = k76::ids;
using stagetest::Rig;

namespace
{
struct Run
{
    int frames = 0;
    double busyMs = 0.0;
};

// One simulated second of display frames at the given rate; each frame's work
// takes workMs and asks for a repaint that is done paintMs later.
Run simulate (double displayHz, double workMs, double paintMs, double seconds = 1.0)
{
    StageFramePacer pacer;
    Run run;
    const double tick = 1000.0 / displayHz;
    const auto ticks = (int) std::lround (seconds * displayHz);
    for (int k = 0; k < ticks; ++k)
    {
        const double t = 1000.0 + k * tick;
        if (! pacer.isDue (t))
            continue;
        pacer.ran (t, t + workMs, true);
        pacer.painted (t + workMs + paintMs);
        ++run.frames;
        run.busyMs += workMs + paintMs;
        // The display's callbacks that fell due while this frame was busy are not made up for.
        while (k + 1 < ticks && 1000.0 + (k + 1) * tick < t + workMs + paintMs)
            ++k;
    }
    return run;
}
} // namespace

TEST (StageViewPacing, AtMostSixtyFramesASecondWhateverTheDisplaysRate)
{
    struct Case
    {
        double displayHz;
        int least, most;
    };
    const Case cases[] = { { 30.0, 30, 30 }, { 60.0, 59, 60 }, { 100.0, 50, 50 }, { 144.0, 48, 49 }, { 240.0, 59, 60 }, { 360.0, 59, 60 } };
    for (const auto& c : cases)
    {
        const auto run = simulate (c.displayHz, 1.0, 1.0);
        EXPECT_GE (run.frames, c.least) << c.displayHz << " Hz";
        EXPECT_LE (run.frames, c.most) << c.displayHz << " Hz";
    }
}

TEST (StageViewPacing, ASlowFrameLeavesAtLeastAsMuchTimeToEverythingElse)
{
    for (const double displayHz : { 60.0, 100.0, 144.0 })
        for (const double frameMs : { 12.0, 40.0, 90.0, 300.0 })
        {
            const auto run = simulate (displayHz, frameMs / 3.0, frameMs * 2.0 / 3.0, 5.0);
            EXPECT_GT (run.frames, 0);
            EXPECT_LE (run.busyMs / 5000.0, 0.5 + frameMs / 5000.0) << displayHz << " Hz, frames of " << frameMs << " ms";
        }
}

TEST (StageViewPacing, NoFrameWhileTheLastPaintIsToCome)
{
    StageFramePacer pacer;
    ASSERT_TRUE (pacer.isDue (1000.0));
    pacer.ran (1000.0, 1001.0, true);
    EXPECT_TRUE (pacer.isPaintPending());
    EXPECT_FALSE (pacer.isDue (1020.0));
    EXPECT_FALSE (pacer.isDue (1200.0));
    // A paint that never comes (a hidden window) holds the frames back only so long.
    EXPECT_TRUE (pacer.isDue (1001.0 + StageFramePacer::paintWaitMs));

    pacer.painted (1203.0);
    EXPECT_FALSE (pacer.isPaintPending());
    EXPECT_TRUE (pacer.isDue (1203.0 + 203.0)); // idle as long as the frame and its paint took
    EXPECT_FALSE (pacer.isDue (1203.0 + 190.0));

    // A frame that asks for no paint waits for none.
    StageFramePacer quiet;
    quiet.ran (1000.0, 1001.0, false);
    EXPECT_FALSE (quiet.isPaintPending());
    EXPECT_TRUE (quiet.isDue (1000.0 + StageFramePacer::intervalMs));
}

TEST (StageViewRepaints, OnlyThePartsWhoseReadingsMoved)
{
    Rig rig;
    StageViewContent content (rig.processor);
    content.setSize (1090, 540);
    const auto& changes = content.getLastChanges();
    const auto anyBox = [&] {
        for (const bool b : changes.boxes)
            if (b)
                return true;
        return false;
    };

    content.advanceFrameBy (1.0 / 60.0);
    EXPECT_TRUE (changes.graph && changes.level && anyBox()) << "the first frame paints everything";

    // Silence: the display values settle, then nothing is repainted at all.
    int quietFrames = 0;
    for (int frame = 0; frame < 60 * 30 && quietFrames < 10; ++frame)
    {
        rig.run (std::vector<float> (stagetest::frameSamples, 0.0f));
        content.advanceFrameBy (1.0 / 60.0);
        quietFrames = (changes.graph || changes.level || anyBox()) ? 0 : quietFrames + 1;
    }
    EXPECT_EQ (quietFrames, 10) << "frames still repaint after 30 s of silence";

    // A parameter the LEVEL block and the compressor box show, and nothing else.
    rig.set (ids::compressorThreshold, -30.0f);
    rig.run (std::vector<float> (stagetest::frameSamples, 0.0f));
    content.advanceFrameBy (1.0 / 60.0);
    EXPECT_TRUE (changes.level);
    EXPECT_FALSE (changes.graph);
    for (int i = 0; i < StageViewContent::numBoxes; ++i)
        EXPECT_EQ (changes.boxes[(size_t) i], content.chainCodes[(size_t) i] == k76::stages::stageId (k76::StageKey::compressor))
            << "box " << i;

    // A tone moves the spectra and the meters.
    const auto tone = k76test::sine (1000.0, 0.5, stagetest::rate, stagetest::frameSamples);
    rig.run (tone);
    content.advanceFrameBy (1.0 / 60.0);
    EXPECT_TRUE (changes.graph);
    EXPECT_TRUE (changes.level);
    EXPECT_TRUE (changes.boxes[StageViewContent::numBoxes - 1]) << "the OUTPUT box's meter";
}

TEST (StageViewRepaints, TheStaticLayerFollowsThePixelScaleAndTheSize)
{
    Rig rig;
    StageViewContent content (rig.processor);
    content.setSize (1090, 540);
    EXPECT_EQ (content.getStaticLayerScale(), 0.0f);
    for (const float scale : { 1.0f, 2.0f, 1.0f })
    {
        const auto image = content.createComponentSnapshot (content.getLocalBounds(), true, scale);
        EXPECT_EQ (content.getStaticLayerScale(), scale);
    }
    content.setSize (800, 500);
    EXPECT_EQ (content.getStaticLayerScale(), 0.0f);
}
