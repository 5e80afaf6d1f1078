#include "tests/engine/TessaraTestAccess.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

using k76test::setParameter;

namespace
{
constexpr double fs = 48000.0;

// A processor compressing hard, measuring loudness and running the ACX
// check, after three seconds of loud noise.
void playLoudNoise (Tessara& p)
{
    setParameter (p, "compressorThreshold", -40.0f);
    setParameter (p, "compressorRatio", 10.0f);
    setParameter (p, "loudnessOn", 1.0f);
    p.prepareToPlay (fs, 512);
    p.startAcxCheck();
    auto loud = k76test::toStereo (k76test::pinkNoise (0.2, (int) (3 * fs)));
    k76test::processInBlocks (p, loud, 512);
}
} // namespace

// reset during playback clears what the stages hold, not what has been
// measured: the integrated loudness and the ACX results carry on.
TEST (Reset, ClearsTheStagesButNotTheMeasurements)
{
    constexpr int compressorStage = 2;
    Tessara resetOne, playedOn;
    playLoudNoise (resetOne);
    playLoudNoise (playedOn);
    const auto before = resetOne.readMeterReadings();
    playedOn.readMeterReadings();
    ASSERT_GT (before.stageReduction[compressorStage], 10.0f);
    ASSERT_GT (before.measuredSeconds, 2.5f);
    ASSERT_GT (before.acxProgress, 0.0f);

    resetOne.reset();
    for (auto* p : { &resetOne, &playedOn })
    {
        auto silence = k76test::toStereo (std::vector<float> (512, 0.0f));
        k76test::processInBlocks (*p, silence, 512);
    }
    const auto after = resetOne.readMeterReadings();
    const auto reference = playedOn.readMeterReadings();

    // The compressor starts again from rest; without the reset it is still
    // releasing from its loud passage.
    EXPECT_LT (after.stageReduction[compressorStage], 0.1f);
    EXPECT_GT (reference.stageReduction[compressorStage], 5.0f);

    EXPECT_FLOAT_EQ (after.integratedLufs, before.integratedLufs);
    EXPECT_GE (after.measuredSeconds, before.measuredSeconds);
    EXPECT_GE (after.acxProgress, before.acxProgress);
    // The ACX figures carry on too (the few samples still in the delay lines
    // come out a little differently after the reset).
    EXPECT_NEAR (after.acxRmsDb, reference.acxRmsDb, 0.1f);
    EXPECT_FLOAT_EQ (after.integratedLufs, reference.integratedLufs);
}
