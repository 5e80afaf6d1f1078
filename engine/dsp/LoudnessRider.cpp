#include "engine/dsp/LoudnessRider.h"

#include <algorithm>
#include <cmath>

namespace k76
{
namespace
{
double loudnessOf (double meanSquare) noexcept
{
    return meanSquare > 1.0e-12 ? 10.0 * std::log10 (meanSquare) - 0.691 : -100.0;
}

// Share of the way the means move per block: a 1.5 s time constant at one
// update every 100 ms.
const double meanStep = 1.0 - std::exp (-1.0 / 15.0);
} // namespace

void LoudnessRider::reset (float startGainDb) noexcept
{
    gain = std::isfinite (startGainDb) ? std::clamp (startGainDb, -maxGainDb, maxGainDb) : 0.0f;
    runningLevel = -30.0f;
    levelKnown = false;
    outputMeanSquare = energyBefore = energyAfter = 0.0;
    meansKnown = false;
    active = false;
    atLimit = false;
}

void LoudnessRider::update (float momentaryLufs, float appliedGainDb, float targetLufs,
                            double energyBeforeCeiling, double energyAfterCeiling) noexcept
{
    // A block with any value that is not finite tells nothing: it is skipped
    // like a pause, and the running values stay as they were.
    if (! std::isfinite (momentaryLufs) || ! std::isfinite (appliedGainDb) || ! std::isfinite (targetLufs)
        || ! std::isfinite (energyBeforeCeiling) || ! std::isfinite (energyAfterCeiling))
    {
        active = false;
        return;
    }

    const float inputLufs = momentaryLufs - appliedGainDb;
    if (momentaryLufs <= -100.0f || inputLufs <= -65.0f)
    {
        active = false;
        return;
    }

    // Running input level: quick to rise, slow to fall.
    if (! levelKnown)
    {
        runningLevel = inputLufs;
        levelKnown = true;
    }
    else
    {
        runningLevel += (inputLufs - runningLevel) * (inputLufs > runningLevel ? 0.3f : 0.02f);
    }

    // Pauses and passages more than 10 dB under the running level hold the gain.
    active = inputLufs > runningLevel - 10.0f;
    if (! active)
        return;

    const double meanSquare = std::pow (10.0, ((double) momentaryLufs + 0.691) / 10.0);
    if (meansKnown)
    {
        outputMeanSquare += (meanSquare - outputMeanSquare) * meanStep;
        energyBefore += (energyBeforeCeiling - energyBefore) * meanStep;
        energyAfter += (energyAfterCeiling - energyAfter) * meanStep;
    }
    else
    {
        outputMeanSquare = meanSquare;
        energyBefore = energyBeforeCeiling;
        energyAfter = energyAfterCeiling;
        meansKnown = true;
    }

    const float outputLufs = (float) loudnessOf (outputMeanSquare);
    float error = std::clamp (targetLufs - outputLufs, -12.0f, 12.0f);

    // How much energy the ceiling limiter takes away, in dB.
    const float limiting = energyBefore > 1.0e-12
                               ? (float) (10.0 * std::log10 (energyBefore / std::max (energyAfter, 1.0e-12)))
                               : 0.0f;

    atLimit = error > 0.5f && (limiting > 2.5f || gain >= maxGainDb);

    // Rather than pushing harder into the ceiling, back off until the
    // limiter removes no more than 3 dB.
    if (error > 0.0f && limiting > 3.0f)
        error = -std::min (limiting - 3.0f, 3.0f);

    gain = std::clamp (gain + error * 0.1f * 0.25f, -maxGainDb, maxGainDb);
}

float LoudnessRider::level() const noexcept
{
    return meansKnown ? (float) loudnessOf (outputMeanSquare) : -100.0f;
}
} // namespace k76
