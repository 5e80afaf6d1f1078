/*
 * Feeds hand-built chunk meters into a processor and checks what its two readers give back. Peaks
 * and stage reductions gather as maxima over the published chunks until a read takes them. The
 * editor's reader and the Stage View's reader hold separate maxima, and the Stage View's gather
 * only from chunks published with the last argument true. Loudness values and Clarify bands are
 * latest values that survive a read, so the order of publishing and reading decides each expected
 * number.
 */
#include "tests/engine/TessaraTestAccess.h"

#include <gtest/gtest.h>

namespace
{
using ChunkMeters = TessaraTestAccess::ChunkMeters;

// Gives every field its own value, so a reader that mixes up fields or stages shows. Peak 0.8 and
// reduction 3 give peaks 0.8, 0.4 and 0.2 and stages 3, 4, 5, 0 and 7; the zero in stage 3 must
// stay zero in the readings.
ChunkMeters chunkWith (float peak, float reduction)
{
    ChunkMeters c;
    for (int ch = 0; ch < 2; ++ch)
    {
        c.inputPeak[ch] = peak;
        c.inputStagePeak[ch] = peak * 0.5f;
        c.outputPeak[ch] = peak * 0.25f;
    }
    for (int s = 0; s < 5; ++s)
        c.stageMax[s] = s == 3 ? 0.0f : reduction + (float) s;
    c.clarify.reduction = reduction;
    return c;
}
} // namespace

TEST (MeterReadings, FreshProcessorReadsNoValues)
{
    Tessara p;
    const auto r = p.readMeterReadings();
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (r.inputPeak[ch], 0.0f);
        EXPECT_EQ (r.inputStagePeak[ch], 0.0f);
        EXPECT_EQ (r.outputPeak[ch], 0.0f);
    }
    for (float v : r.stageReduction)
        EXPECT_EQ (v, 0.0f);
    EXPECT_EQ (r.clarifyReduction, 0.0f);
    // A level without a measurement reads -100, while gain, time and progress read 0. The ceiling
    // is a setting, so it has a value before any audio.
    const std::pair<float, float> latest[] = {
        { r.limiterLevel, -100.0f },
        { r.shortTermLufs, -100.0f },
        { r.integratedLufs, -100.0f },
        { r.riderLufs, -100.0f },
        { r.loudnessGainDb, 0.0f },
        { r.truePeakDbtp, -100.0f },
        { r.ceilingDbtp, -1.0f },
        { r.measuredSeconds, 0.0f },
        { r.acxRmsDb, -100.0f },
        { r.acxNoiseFloorDb, -100.0f },
        { r.acxProgress, 0.0f },
    };
    for (auto [value, expected] : latest)
        EXPECT_EQ (value, expected);
    EXPECT_FALSE (r.riderHolding || r.ceilingLimited || r.recordingHold || r.acxRunning);
}

TEST (MeterReadings, MaximaAreRaisedOnlyAndTakenOnce)
{
    struct Case
    {
        float peaks[3];
        float expected;
    };
    // The largest peak comes first, in the middle and last, so keeping just the newest chunk would
    // fail. All cases share one processor: 0.9 left over from the second would break the 0.7 of
    // the third.
    const Case cases[] = {
        { { 0.9f, 0.5f, 0.0f }, 0.9f },
        { { 0.5f, 0.9f, 0.0f }, 0.9f },
        { { 0.2f, 0.3f, 0.7f }, 0.7f },
    };

    Tessara p;
    for (const auto& c : cases)
    {
        for (float peak : c.peaks)
            TessaraTestAccess::publish (p, chunkWith (peak, peak * 10.0f), false);

        const auto first = p.readMeterReadings();
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_FLOAT_EQ (first.inputPeak[ch], c.expected);
            EXPECT_FLOAT_EQ (first.inputStagePeak[ch], c.expected * 0.5f);
            EXPECT_FLOAT_EQ (first.outputPeak[ch], c.expected * 0.25f);
        }
        EXPECT_FLOAT_EQ (first.stageReduction[0], c.expected * 10.0f);
        EXPECT_FLOAT_EQ (first.stageReduction[4], c.expected * 10.0f + 4.0f);
        EXPECT_EQ (first.stageReduction[3], 0.0f);
        EXPECT_FLOAT_EQ (first.clarifyReduction, c.expected * 10.0f);

        // Nothing is published between the two reads, so the maxima must be back at 0 while the
        // loudness values stay as they were.
        const auto second = p.readMeterReadings();
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (second.inputPeak[ch] + second.inputStagePeak[ch] + second.outputPeak[ch], 0.0f);
        for (float v : second.stageReduction)
            EXPECT_EQ (v, 0.0f);
        EXPECT_EQ (second.clarifyReduction, 0.0f);
        EXPECT_EQ (second.integratedLufs, first.integratedLufs);
        EXPECT_EQ (second.truePeakDbtp, first.truePeakDbtp);
    }
}

TEST (MeterReadings, StageViewKeepsItsOwnMaximaOnlyWhileItsFeedIsOn)
{
    Tessara p;
    auto chunk = chunkWith (0.8f, 3.0f);
    // The Stage View shows one value for both channels, so the louder one sits on a different side
    // for input (0.9 against 0.8) and output (0.6 against 0.2).
    chunk.inputPeak[1] = 0.9f;
    chunk.outputPeak[0] = 0.6f;
    chunk.clarify.ran = true;
    for (int b = 0; b < 4; ++b)
        chunk.clarify.bands[b] = 1.0f + (float) b;

    TessaraTestAccess::publish (p, chunk, false);
    auto view = p.readCaptureSnapshot();
    EXPECT_EQ (view.inputPeak, 0.0f);
    EXPECT_EQ (view.stageReduction[0], 0.0f);
    EXPECT_EQ (view.clarifyBands[2], 0.0f);

    TessaraTestAccess::publish (p, chunkWith (0.1f, 0.5f), true);
    TessaraTestAccess::publish (p, chunk, true);
    // The editor's read does not consume what the Stage View shows.
    EXPECT_FLOAT_EQ (p.readMeterReadings().inputPeak[1], 0.9f);
    view = p.readCaptureSnapshot();
    EXPECT_FLOAT_EQ (view.inputPeak, 0.9f);
    EXPECT_FLOAT_EQ (view.outputPeak, 0.6f);
    EXPECT_FLOAT_EQ (view.stageReduction[2], 5.0f);
    EXPECT_EQ (view.stageReduction[3], 0.0f);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (view.clarifyBands[b], 1.0f + (float) b);

    // Clarify bands are latest values: they stay for the next read and drop
    // to 0 once a chunk runs without Clarify.
    view = p.readCaptureSnapshot();
    EXPECT_EQ (view.inputPeak, 0.0f);
    EXPECT_EQ (view.clarifyBands[0], 1.0f);
    chunk.clarify.ran = false;
    // The chunk still carries its band values, 4 in the last one; the 0 has to come from the
    // cleared flag.
    TessaraTestAccess::publish (p, chunk, true);
    EXPECT_EQ (p.readCaptureSnapshot().clarifyBands[3], 0.0f);
}

TEST (MeterReadings, CeilingFollowsItsParameter)
{
    Tessara p;
    EXPECT_EQ (p.readMeterReadings().ceilingDbtp, -1.0f);
    k76test::setParameter (p, "loudnessCeiling", 1.0f);
    EXPECT_EQ (p.readMeterReadings().ceilingDbtp, -3.0f);
}

TEST (MeterReadings, AStageViewOpenedAgainSeesOnlyWhatCameSince)
{
    Tessara p;
    p.setGraphFeed (true);
    TessaraTestAccess::publish (p, chunkWith (0.7f, 2.0f), true);
    p.setGraphFeed (false);
    TessaraTestAccess::publish (p, chunkWith (0.9f, 6.0f), false);

    // Neither the 0.7 left unread when the view closed nor the 0.9 published while it was off may
    // appear now.
    p.setGraphFeed (true);
    auto view = p.readCaptureSnapshot();
    EXPECT_EQ (view.inputPeak, 0.0f);
    EXPECT_EQ (view.stageReduction[0], 0.0f);

    TessaraTestAccess::publish (p, chunkWith (0.3f, 1.0f), true);
    view = p.readCaptureSnapshot();
    EXPECT_FLOAT_EQ (view.inputPeak, 0.3f);
    EXPECT_FLOAT_EQ (view.stageReduction[0], 1.0f);
}
