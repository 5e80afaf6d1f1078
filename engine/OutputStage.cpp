/*
 * Blends each channel in place with an all-pass version of itself and writes, per frame, the level
 * gain for the loudness section to multiply in. Call prepare first: it sizes the share buffer, so
 * numSamples must stay within maxBlock, and it gives the ramps their sample rate.
 */
#include "engine/OutputStage.h"

namespace k76
{
void OutputStage::prepare (double fs, int maxBlock)
{
    for (auto& f : phaseAlign.filters)
    {
        f.setup (724.0, 1.0f, fs);
        f.reset();
    }
    phaseAlign.statesZero = true;

    share.assign ((size_t) maxBlock, 0.0f);

    outputOnRamp.reset (fs, 0.02);
    phaseAlignRamp.reset (fs, 0.02);
    outputGain.reset (fs, 0.05);
}

void OutputStage::reset() noexcept
{
    for (auto& f : phaseAlign.filters)
        f.reset();
    phaseAlign.statesZero = true;
}

void OutputStage::snapToTargets() noexcept
{
    for (auto* r : { &outputOnRamp, &phaseAlignRamp })
        r->setCurrentAndTargetValue (r->getTargetValue());
    outputGain.setCurrentAndTargetValue (outputGain.getTargetValue());
}

void OutputStage::process (float* left, float* right, int numSamples) noexcept
{
    float* levelShares = share.data();
    for (int i = 0; i < numSamples; ++i)
    {
        const float level = outputGain.getNextValue();
        const float outputOn = outputOnRamp.getNextValue();
        // Scaled by the OUTPUT ramp too, so switching the section off fades the phase align out
        // with the level.
        const float p = phaseAlignRamp.getNextValue() * outputOn;
        if (p > 0.0f)
        {
            phaseAlign.statesZero = false;
            const float xl = left[i];
            const float apL = xl - 2.0f * phaseAlign.filters[0].tick (xl).bp;
            left[i] = xl + p * (apL - xl);
            // With one buffer passed as both channels, a second pass would filter samples already
            // written.
            if (right != left)
            {
                const float xr = right[i];
                const float apR = xr - 2.0f * phaseAlign.filters[1].tick (xr).bp;
                right[i] = xr + p * (apR - xr);
            }
        }
        else if (! phaseAlign.statesZero)
        {
            for (auto& f : phaseAlign.filters)
                f.reset();
            phaseAlign.statesZero = true;
        }
        // Fades between 1 and the level: level 2 at half ramp gives 1.5.
        levelShares[i] = outputOn * (level - 1.0f) + 1.0f;
    }
}
} // namespace k76
