#pragma once

// Checks shared by the dynamics tests: after silence, running state must be
// exactly zero or a normal number (never a denormal that slows the CPU).
#include "engine/dsp/Expander.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace k76test
{
inline bool zeroOrNormal (double v) { return v == 0.0 || std::abs (v) >= (double) FLT_MIN; }

inline void expectDetectorSettled (const k76::PowerDetector& detector)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& c = detector.channel (ch);
        EXPECT_TRUE (zeroOrNormal (c.power)) << c.power;
        EXPECT_TRUE (zeroOrNormal (c.previousInput)) << c.previousInput;
        EXPECT_TRUE (zeroOrNormal (c.previousOutput)) << c.previousOutput;
    }
}

template <typename Values>
void expectCircuitStateSettled (const Values& values)
{
    for (double v : values)
        EXPECT_TRUE (std::isfinite (v) && (v == 0.0 || std::abs (v) >= DBL_MIN)) << v;
}
struct RecoveryResult
{
    float reduction, freshReduction, lastOutput, freshLastOutput;
};

// Runs the first 4800 samples of x through the unit, then ten non-finite
// samples and a non-finite parameter set, restores its settings, and runs
// the rest of x through it and through a fresh unit side by side: every
// output of the hurt unit must be finite. Returns where both ended.
template <typename Unit, typename Restore>
RecoveryResult runThroughNonFiniteBurst (Unit& unit, Unit& fresh, const std::vector<float>& x, float bad, Restore restoreSettings)
{
    for (size_t n = 0; n < 4800; ++n)
    {
        float l = x[n], r = x[n];
        unit.processSample (l, r);
    }
    for (int n = 0; n < 10; ++n)
    {
        float l = bad, r = n % 2 ? bad : 0.1f;
        unit.processSample (l, r);
    }
    unit.setParameters (bad, bad, bad, bad, bad);
    restoreSettings (unit);

    float l = 0.0f, r = 0.0f, fl = 0.0f, fr = 0.0f;
    for (size_t n = 4800; n < x.size(); ++n)
    {
        l = r = fl = fr = x[n];
        unit.processSample (l, r);
        fresh.processSample (fl, fr);
        if (! (std::isfinite (l) && std::isfinite (r) && std::isfinite (unit.getReduction())))
        {
            ADD_FAILURE() << "non-finite output at sample " << n;
            break;
        }
    }
    return { unit.getReduction(), fresh.getReduction(), l, fl };
}
} // namespace k76test
