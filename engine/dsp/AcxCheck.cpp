/*
 * Measures a running RMS level and a noise floor sample by sample: push() adds the energy to a
 * total and to the current block, and a finished block enters a five-place ring that is then
 * judged as a whole. The getters turn stored energies into decibels, with -100 when there is none
 * to report. prepare() sets only the lengths, so reset() has to follow it before a new
 * measurement.
 */
#include "engine/dsp/AcxCheck.h"

#include <cmath>

namespace k76
{
void AcxCheck::prepare (double sampleRate) noexcept
{
    const double rounded = std::round (sampleRate * 0.1);
    blockLength = rounded < 2.0 || ! std::isfinite (rounded) ? 1 : (int) rounded;
    silenceLength = blockLength / 50;
    if (silenceLength < 2)
        silenceLength = 1;
}

void AcxCheck::reset() noexcept
{
    sum = 0.0;
    blockSum = 0.0;
    noiseFloorFull = -1.0;
    noiseFloorPartial = -1.0;
    count = 0;
    blockPosition = 0;
    filledBlocks = 0;
    ringPosition = 0;
    silentRun = 0;
    blockHasSilence = false;
    for (int i = 0; i < windowBlocks; ++i)
    {
        blockMeans[i] = 0.0;
        blockSilent[i] = false;
    }
}

void AcxCheck::push (float left, float right, int numChannels) noexcept
{
    const double l = left, r = right;
    const double e = numChannels >= 2 ? (l * l + r * r) * 0.5 : l * l;
    ++count;
    sum += e;
    blockSum += e;

    // The run carries over block edges; one sample at or above -90 dB ends it.
    silentRun = e < 1.0e-9 ? silentRun + 1 : 0;
    if (silentRun >= silenceLength)
        blockHasSilence = true;

    if (++blockPosition < blockLength)
        return;

    blockMeans[ringPosition] = blockSum / blockLength;
    blockSilent[ringPosition] = blockHasSilence;
    blockHasSilence = silentRun >= silenceLength; // a run that goes on marks the next block too
    ringPosition = (ringPosition + 1) % windowBlocks;
    const int previouslyFilled = filledBlocks;
    if (filledBlocks < windowBlocks)
        ++filledBlocks;
    blockSum = 0.0;
    blockPosition = 0;

    // The fifth block completes the first window; after that each block gives a new one.
    if (previouslyFilled < windowBlocks - 1)
        return;

    double loudest = 0.0;
    int counting = 0;
    for (int i = 0; i < windowBlocks; ++i)
    {
        if (blockSilent[i])
            continue;
        ++counting;
        if (blockMeans[i] > loudest)
            loudest = blockMeans[i];
    }

    if (loudest > 1.0e-9 && counting >= 2)
    {
        auto& floor = counting == windowBlocks ? noiseFloorFull : noiseFloorPartial;
        if (floor == -1.0 || loudest < floor)
            floor = loudest;
    }
}

double AcxCheck::rmsDb() const noexcept
{
    return count >= 1 && sum > 0.0 ? 10.0 * std::log10 (sum / (double) count) : -100.0;
}

double AcxCheck::noiseFloorDb() const noexcept
{
    // A window without silent blocks wins even when a partial one was quieter.
    const double floor = noiseFloorFull > 0.0 ? noiseFloorFull : noiseFloorPartial;
    return floor > 0.0 ? 10.0 * std::log10 (floor) : -100.0;
}

double AcxCheck::progress() const noexcept
{
    // At 48 kHz this reaches 1.0 after 48000 samples and is not capped there.
    return (double) count / ((double) blockLength * 10.0);
}
} // namespace k76
