/*
 * Feeds the ACX meter sines, noise and digital silence of known level and compares its RMS, noise
 * floor and progress with values worked out by hand. Samples go in one at a time after prepare has
 * set the block length from the sample rate, and the results can be read at any point. The noise
 * floor cases are built block by block, so the signal's blocks line up with the meter's own.
 */
#include "engine/dsp/AcxCheck.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

using k76::AcxCheck;

namespace
{
constexpr double fs = 48000.0;
// 100 ms at fs, the meter's own block length. A different value would shift the test blocks
// against the meter's and blur the expected floors.
constexpr int block = 4800;

void pushStereo (AcxCheck& acx, const std::vector<float>& x)
{
    for (float v : x)
        acx.push (v, v, 2);
}

// One 100 ms block of noise at the given RMS, with an optional run of
// digital silence of `gap` samples starting at `gapStart`.
std::vector<float> noiseBlock (double rmsDb, int gap = 0, int gapStart = 1000, uint32_t seed = 1)
{
    // Uniform noise between -a and a has an RMS of a / sqrt (3), so the peak is set that much
    // higher than the wanted RMS.
    const double amplitude = k76test::fromDb (rmsDb) * std::sqrt (3.0); // uniform noise
    auto x = k76test::whiteNoise (amplitude, block, seed);
    // Stops at the block's end, so a gap placed late is cut off there.
    for (int i = gapStart; i < gapStart + gap && i < block; ++i)
        x[(size_t) i] = 0.0f;
    return x;
}
} // namespace

TEST (AcxCheck, BlockAndSilenceLengthsFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        int blockLength, silenceLength;
    };
    // 100 ms and 2 ms, rounded and at least 1: 44100 gives 88.2, so 88; 15 gives 1.5, so 2, and
    // 0.03, so 1. A rate of 0 still gives usable lengths.
    const Case cases[] = { { 48000, 4800, 96 }, { 44100, 4410, 88 }, { 96000, 9600, 192 }, { 15, 2, 1 }, { 10, 1, 1 }, { 0, 1, 1 } };
    for (const auto& c : cases)
    {
        AcxCheck acx;
        acx.prepare (c.rate);
        EXPECT_EQ (acx.getBlockLength(), c.blockLength) << c.rate;
        EXPECT_EQ (acx.getSilenceLength(), c.silenceLength) << c.rate;
    }
}

TEST (AcxCheck, RmsOfASineAndProgress)
{
    AcxCheck acx;
    acx.prepare (fs);
    // -100 stands for no value yet.
    EXPECT_EQ (acx.rmsDb(), -100.0);
    EXPECT_EQ (acx.progress(), 0.0);

    const auto sine = k76test::sine (1000.0, 0.1 * std::sqrt (2.0), fs, (int) fs); // -20 dBFS RMS
    pushStereo (acx, sine);
    EXPECT_NEAR (acx.rmsDb(), -20.0, 0.01);
    EXPECT_DOUBLE_EQ (acx.progress(), 1.0);

    pushStereo (acx, std::vector<float> ((size_t) block, 0.0f));
    EXPECT_DOUBLE_EQ (acx.progress(), 1.1); // not limited to 1

    // One channel counts its own energy.
    AcxCheck mono;
    // The second channel's argument must be ignored. Averaging it in would halve the energy and
    // read about -23 dB.
    mono.prepare (fs);
    for (float v : sine)
        mono.push (v, 0.0f, 1);
    EXPECT_NEAR (mono.rmsDb(), -20.0, 0.01);
}

// A window is five blocks in a row and is worth its loudest usable block; the floor is the lowest
// window. Blocks with a silent run of 2 ms (96 samples) or more are left out. A window with two
// usable blocks still counts, one with a single block doesn't, and partial windows matter only
// while there is no full one.
TEST (AcxCheck, NoiseFloorIsTheQuietestWindowOfUsableBlocks)
{
    struct BlockSpec
    {
        double rmsDb;
        int gap = 0; // samples of digital silence
        int gapStart = 1000;
    };
    struct Case
    {
        const char* what;
        std::vector<BlockSpec> blocks;
        double floorDb; // -100: none
        double tolerance;
    };
    const Case cases[] = {
        { "five blocks of steady noise", { { -65 }, { -65 }, { -65 }, { -65 }, { -65 } }, -65, 0.15 },
        { "fewer than five blocks", { { -65 }, { -65 }, { -65 }, { -65 } }, -100, 0 },
        { "four blocks with silence", { { -65, 200 }, { -65, 200 }, { -65 }, { -65, 200 }, { -65, 200 } }, -100, 0 },
        { "three blocks with silence: partial window",
          { { -40, 200 }, { -40, 200 }, { -60 }, { -62 }, { -40, 200 } },
          -60,
          0.15 },
        { "a full window is preferred to a quieter partial one",
          { { -40, 200 }, { -40, 200 }, { -40, 200 }, { -60 }, { -62 }, { -50 }, { -50 }, { -50 } },
          -50,
          0.15 },
        { "silence shorter than 2 ms counts", { { -65, 90 }, { -65, 90 }, { -65, 90 }, { -65, 90 }, { -65, 90 } }, -65, 0.15 },
        { "the loudest block judges the window", { { -70 }, { -66 }, { -70 }, { -70 }, { -70 } }, -66, 0.15 },
        { "the quietest window wins", { { -50 }, { -70 }, { -70 }, { -70 }, { -70 }, { -70 } }, -70, 0.15 },
        // A run still going at a block's end marks the next block too: the
        // -50 dB block is skipped and the window counts only its three -62 dB blocks.
        { "a silent run at a block end marks the next block",
          { { -60, 100, block - 100 }, { -50 }, { -62 }, { -62 }, { -62 } },
          -62,
          0.15 },
    };

    for (const auto& c : cases)
    {
        AcxCheck acx;
        acx.prepare (fs);
        // A new seed for each block, so a case isn't one noise pattern repeated.
        uint32_t seed = 1;
        for (const auto& b : c.blocks)
            pushStereo (acx, noiseBlock (b.rmsDb, b.gap, b.gapStart, seed++));

        if (c.floorDb <= -100.0)
            EXPECT_EQ (acx.noiseFloorDb(), -100.0) << c.what;
        else
            EXPECT_NEAR (acx.noiseFloorDb(), c.floorDb, c.tolerance) << c.what;
    }
}

TEST (AcxCheck, ResetClearsTheResults)
{
    AcxCheck acx;
    acx.prepare (fs);
    for (int b = 0; b < 6; ++b)
        pushStereo (acx, noiseBlock (-60.0, 0, 0, (uint32_t) b + 1));
    EXPECT_GT (acx.rmsDb(), -61.0);
    EXPECT_GT (acx.noiseFloorDb(), -61.0);

    acx.reset();
    EXPECT_EQ (acx.rmsDb(), -100.0);
    EXPECT_EQ (acx.noiseFloorDb(), -100.0);
    EXPECT_EQ (acx.progress(), 0.0);
    // Reset drops the results but keeps what prepare worked out, so measuring can go on at once.
    EXPECT_EQ (acx.getBlockLength(), block);

    // Digital silence alone gives no values.
    pushStereo (acx, std::vector<float> ((size_t) block * 6, 0.0f));
    // Silence has no energy and its blocks are unusable for the floor, so both stay at the
    // no-value reading.
    EXPECT_EQ (acx.rmsDb(), -100.0);
    EXPECT_EQ (acx.noiseFloorDb(), -100.0);
}
