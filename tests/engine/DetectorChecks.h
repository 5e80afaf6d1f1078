#pragma once

// Checks shared by the dynamics tests: after silence, running state must be
// exactly zero or a normal number (never a denormal that slows the CPU).
#include "engine/dsp/Expander.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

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
} // namespace k76test
