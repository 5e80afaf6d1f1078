// The response and transfer laws the stages offer the interface, as
// functions of their settings.
#include "engine/Tapers.h"
#include "engine/dsp/Clarify.h"
#include "engine/dsp/Compressor.h"
#include "engine/dsp/DeEsser.h"
#include "engine/dsp/Expander.h"
#include "engine/dsp/Limiter.h"

#include <gtest/gtest.h>

#include <cmath>

using k76::ClarifyProcessor;
using k76::DeEsser;

TEST (ResponseLaws, DeEsserSplitTurnsDownOnlyTheHighPart)
{
    struct Case
    {
        float frequency, reduction, expectedDb, tolerance;
    };
    const Case cases[] = {
        { 5000.0f, 0.0f, 0.0f, 0.0f }, // no reduction, no change
        { 5000.0f, 0.0005f, 0.0f, 0.0f },
        { 100.0f, 12.0f, 0.0f, 0.01f }, // far below the split: the low part only
        { 200000.0f, 12.0f, -12.0f, 0.05f }, // far above: the high part, turned down
        { 40000.0f, 6.0f, -6.0f, 0.25f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (DeEsser::responseDb (c.frequency, 5000.0f, c.reduction), c.expectedDb, c.tolerance)
            << c.frequency << " Hz, " << c.reduction << " dB";

    // Between the two it goes down by about the reduction, never boosting.
    for (float f = 500.0f; f < 60000.0f; f *= 1.25f)
    {
        const float db = DeEsser::responseDb (f, 5000.0f, 9.0f);
        EXPECT_LE (db, 0.01f) << f;
        EXPECT_GE (db, -12.0f) << f;
    }
}

TEST (ResponseLaws, ClarifyCutsEachBandByItsAmountAtItsCentre)
{
    EXPECT_EQ (ClarifyProcessor::responseDb (400.0f, { 0.0f, 0.0f, 0.0f, 0.0f }), 0.0f);
    for (int b = 0; b < ClarifyProcessor::numBands; ++b)
    {
        std::array<float, ClarifyProcessor::numBands> cuts {};
        cuts[(size_t) b] = 6.0f;
        const auto centre = (float) ClarifyProcessor::bandFrequencies[(size_t) b];
        EXPECT_NEAR (ClarifyProcessor::responseDb (centre, cuts), -6.0f, 1.0e-4) << centre;
        // A bell: far from its centre it leaves the voice alone.
        EXPECT_GT (ClarifyProcessor::responseDb (centre * 20.0f, cuts), -0.1f) << centre;
        EXPECT_GT (ClarifyProcessor::responseDb (centre / 20.0f, cuts), -0.1f) << centre;
    }
}

TEST (ResponseLaws, DynamicsTransferCurvesMeetTheirOperatingPoints)
{
    // For each stage: at the level where it reduces by r, input less output is r.
    struct Case
    {
        const char* name;
        float threshold, ratioOrSlope, reduction;
        std::function<float (float)> transfer;
        std::function<float (float)> levelAt;
    };
    const float range = 40.0f;
    const float slope = k76::ratioTaper (0.79f);
    const Case cases[] = {
        { "expander", -50.0f, 3.0f, 8.0f, [=] (float in) { return k76::ExpanderModel::transferDb (in, -50.0f, 3.0f, range); },
          [] (float r) { return k76::ExpanderModel::levelAtReduction (r, -50.0f, 3.0f); } },
        { "compressor", -20.0f, 4.0f, 6.0f, [] (float in) { return k76::CompressorModel::transferDb (in, -20.0f, 4.0f); },
          [] (float r) { return k76::CompressorModel::levelAtReduction (r, -20.0f, 4.0f); } },
        { "limiter", -12.0f, slope, 3.0f, [=] (float in) { return k76::LimiterModel::transferDb (in, -12.0f, slope); },
          [=] (float r) { return k76::LimiterModel::levelAtReduction (r, -12.0f, slope); } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.transfer (c.threshold), c.threshold) << c.name; // unity at the threshold
        const float level = c.levelAt (c.reduction);
        EXPECT_NEAR (level - c.transfer (level), c.reduction, 1.0e-4) << c.name;
    }

    // Unity on the side that does not act; the expander's range caps its cut.
    EXPECT_EQ (k76::ExpanderModel::transferDb (-30.0f, -50.0f, 3.0f, range), -30.0f);
    EXPECT_EQ (k76::CompressorModel::transferDb (-40.0f, -20.0f, 4.0f), -40.0f);
    EXPECT_EQ (k76::LimiterModel::transferDb (-40.0f, -12.0f, slope), -40.0f);
    EXPECT_EQ (k76::ExpanderModel::transferDb (-80.0f, -50.0f, 3.0f, range), -80.0f - range);
}
