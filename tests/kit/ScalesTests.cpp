/*
 * Checks the logarithmic frequency axis in both directions, and the conversion of peaks to dB with
 * its floor.
 */
#include "kit/kast/Scales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace axis = kast::frequencyAxis;

TEST (FrequencyAxis, EndsDecadesAndBothWays)
{
    struct Point
    {
        double fraction, hz;
    };
    // Three decades span the axis, so each third multiplies by 10, and the middle is the geometric
    // mean, about 632 Hz.
    const Point points[] { { 0.0, 20.0 }, { 1.0 / 3.0, 200.0 }, { 2.0 / 3.0, 2000.0 }, { 1.0, 20000.0 }, { 0.5, std::sqrt (20.0 * 20000.0) } };
    for (const auto& p : points)
    {
        EXPECT_NEAR (axis::frequencyAt (p.fraction), p.hz, p.hz * 1.0e-12) << p.fraction;
        EXPECT_NEAR (axis::positionOf (p.hz), p.fraction, 1.0e-12) << p.hz;
        EXPECT_NEAR (axis::positionOf (p.hz, 300.0), 300.0 * p.fraction, 1.0e-9) << p.hz;
        EXPECT_NEAR (axis::frequencyAt ((float) p.fraction), (float) p.hz, (float) p.hz * 1.0e-5f) << p.fraction;
    }
    // Beyond the ends the axis runs on, as a pointer dragged past the plot does.
    EXPECT_NEAR (axis::frequencyAt (-1.0 / 3.0), 2.0, 1.0e-12);
    // 200000 Hz is four decades above 20 Hz; at length 3 each decade takes 1, hence 4.
    EXPECT_NEAR (axis::positionOf (200000.0, 3.0), 4.0, 1.0e-12);
}

TEST (PeakToDb, FloorAtMinusHundred)
{
    struct Case
    {
        float peak, db;
    };
    // 1.0e-5 is exactly -100 dB; smaller, negative and NaN peaks all give that floor too.
    const Case cases[] { { 1.0f, 0.0f }, { 0.5f, -6.0206f }, { 2.0f, 6.0206f }, { 1.0e-5f, -100.0f }, { 1.0e-7f, -100.0f }, { 0.0f, -100.0f }, { -0.5f, -100.0f }, { std::numeric_limits<float>::quiet_NaN(), -100.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (kast::peakToDb (c.peak), c.db, 1.0e-3f) << c.peak;
}
