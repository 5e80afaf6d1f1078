// The stages' glows against their full scales: no display needed.
#include "panels/StageGlow.h"

#include <gtest/gtest.h>

TEST (StageGlow, FullScalesAndTheGlowsOfEachStage)
{
    using k76::StageKey;
    struct Row
    {
        StageKey key;
        float fullScaleDb;
    };
    const Row rows[] { { StageKey::deEsser, 6.0f }, { StageKey::expander, 12.0f }, { StageKey::compressor, 6.0f }, { StageKey::limiter, 3.0f } };
    for (const auto& row : rows)
    {
        EXPECT_EQ (k76::glow::fullScaleDb (row.key), row.fullScaleDb);
        EXPECT_EQ (k76::glow::ofReduction (row.key, 0.0f), 0.0f);
        EXPECT_FLOAT_EQ (k76::glow::ofReduction (row.key, row.fullScaleDb / 2.0f), 0.5f);
        EXPECT_EQ (k76::glow::ofReduction (row.key, row.fullScaleDb), 1.0f);
        EXPECT_EQ (k76::glow::ofReduction (row.key, 4.0f * row.fullScaleDb), 1.0f);
    }
    for (const auto key : { StageKey::input, StageKey::eq, StageKey::output, StageKey::loudness })
        EXPECT_EQ (k76::glow::fullScaleDb (key), 0.0f);

    // CLARIFY: full at 4 dB. DRIVE: 0 up to -30 dB, full scale from -6 dB, 0.4 to 1 with the drive.
    EXPECT_FLOAT_EQ (k76::glow::clarify (2.0f), 0.5f);
    EXPECT_EQ (k76::glow::clarify (8.0f), 1.0f);
    EXPECT_EQ (k76::glow::drive (-40.0f, 100.0f), 0.0f);
    EXPECT_FLOAT_EQ (k76::glow::drive (-18.0f, 0.0f), 0.2f);
    EXPECT_FLOAT_EQ (k76::glow::drive (-6.0f, 50.0f), 0.7f);
    EXPECT_FLOAT_EQ (k76::glow::drive (0.0f, 100.0f), 1.0f);
}
