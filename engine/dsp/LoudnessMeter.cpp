/*
 * Measures loudness from power sums, sample by sample. Each sample runs through a shelf and a
 * high-pass, and its square joins a running sum; a full block puts its mean square into a ring,
 * from which the momentary and short-term values are averaged. Momentary values of at least -70
 * LUFS also enter a histogram, from which the integrated value is worked out afresh. Averages are
 * taken on power, not on decibels.
 */
#include "engine/dsp/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace k76
{
LoudnessMeter::LoudnessMeter()
{
    // Each bin's centre loudness turned back into a mean square.
    for (int i = 0; i < numBins; ++i)
    {
        const float centre = ((float) i + 0.5f) * 0.05f;
        binPower[(size_t) i] = std::pow (10.0, ((double) centre - 70.0 + 0.691) / 10.0);
    }
    prepare (48000.0);
}

void LoudnessMeter::prepare (double sampleRate)
{
    const double fs = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 48000.0;

    // The pre-filter (a high shelf of about +4 dB, modelling the head) and the
    // RLB high-pass, both redesigned for the rate by the bilinear transform.
    {
        const double K = std::tan (5284.078578647628 / fs);
        const double Vh = std::pow (10.0, 0.19999219269866736);
        const double Q = 0.7071752369554196;
        const double Vb = std::pow (Vh, 0.4996667741545416);
        const double a0 = 1.0 + K / Q + K * K;
        // The resulting gain is 1 at DC, where numerator and denominator both sum to 4 K * K / a0,
        // and Vh, about 1.585 or +4 dB, at half the sample rate.
        shelf.b0 = (Vh + Vb * K / Q + K * K) / a0;
        shelf.b1 = 2.0 * (K * K - Vh) / a0;
        shelf.b2 = (Vh - Vb * K / Q + K * K) / a0;
        shelf.a1 = 2.0 * (K * K - 1.0) / a0;
        shelf.a2 = (1.0 - K / Q + K * K) / a0;
    }
    {
        const double K = std::tan (119.8061151453059 / fs);
        const double Q = 0.5003270373238773;
        const double a0 = 1.0 + K / Q + K * K;
        // The numerator sums to zero, so a constant offset is removed. It is not divided by a0,
        // which leaves a gain of a0 at half the sample rate, about 1.005 at 48 kHz.
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (K * K - 1.0) / a0;
        highPass.a2 = (1.0 - K / Q + K * K) / a0;
    }

    blockSize = std::max (1, (int) std::lround (0.1 * fs));
    reset();
}

void LoudnessMeter::reset() noexcept
{
    for (auto& channel : states)
        for (auto& s : channel)
            s = {};
    blockSum = 0.0;
    samplesInBlock = 0;
    ring.fill (0.0);
    ringIndex = 0;
    ringFill = 0;
    momentaryLufs = none;
    shortTermLufs = none;
    resetIntegration();
}

// The filters and the ring keep running, so once the ring holds enough blocks the very next one
// can count again.
void LoudnessMeter::resetIntegration() noexcept
{
    histogram.fill (0);
    counted = 0;
    integratedLufs = none;
}

double LoudnessMeter::tick (const Biquad& c, StageState& s, double x) noexcept
{
    const double y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

double LoudnessMeter::filterSample (int channel, double x) noexcept
{
    auto& s = states[channel > 0 ? 1 : 0];
    return tick (highPass, s[1], tick (shelf, s[0], x));
}

double LoudnessMeter::loudnessOf (double meanSquare) noexcept
{
    return meanSquare > 1.0e-12 ? 10.0 * std::log10 (meanSquare) - 0.691 : (double) none;
}

bool LoudnessMeter::completeBlock() noexcept
{
    // The channels' squares were summed, so dividing by the block length alone adds their powers:
    // two equal channels read 3 dB above one.
    ring[(size_t) ringIndex] = blockSum / blockSize;
    blockSum = 0.0;
    samplesInBlock = 0;
    ringIndex = (ringIndex + 1) % numRingBlocks;
    ringFill = std::min (ringFill + 1, numRingBlocks);

    if (ringFill < 4)
    {
        momentaryLufs = shortTermLufs = none;
        return true;
    }

    momentaryLufs = (float) loudnessOf (meanOfLastBlocks (4));
    shortTermLufs = ringFill < numRingBlocks ? momentaryLufs : (float) loudnessOf (meanOfLastBlocks (numRingBlocks));

    if (momentaryLufs >= -70.0f)
    {
        // A value of -22.98 gives 47.02 / 0.05 = 940.4 and so bin 940, whose centre is -22.975.
        // Values from +10 LUFS up share the last bin.
        const int bin = std::min (numBins - 1, (int) ((momentaryLufs + 70.0f) / 0.05f));
        ++histogram[(size_t) std::max (0, bin)];
        ++counted;
        integratedLufs = integrated();
    }
    return true;
}

bool LoudnessMeter::push (float left, float right, int numChannels) noexcept
{
    // A sample that is not finite counts as silence: it would otherwise stay
    // in the filters' recursion for good.
    const double l = std::isfinite (left) ? (double) left : 0.0;
    const double kl = filterSample (0, l);
    blockSum += kl * kl;
    if (numChannels > 1)
    {
        const double r = std::isfinite (right) ? (double) right : 0.0;
        const double kr = filterSample (1, r);
        blockSum += kr * kr;
    }
    return ++samplesInBlock >= blockSize && completeBlock();
}

bool LoudnessMeter::pushDualMono (float x) noexcept
{
    const double v = std::isfinite (x) ? (double) x : 0.0;
    const double k = filterSample (0, v);
    blockSum += k * k;
    // Added twice rather than doubled, so that the sum rounds just as it does in push.
    blockSum += k * k;
    return ++samplesInBlock >= blockSize && completeBlock();
}

double LoudnessMeter::meanOfLastBlocks (int n) const noexcept
{
    const int count = std::clamp (n, 1, numRingBlocks);
    double sum = 0.0;
    int index = ringIndex;
    for (int i = 0; i < count; ++i)
    {
        // ringIndex is the next slot to write, so stepping back first reaches the newest block.
        index = index > 0 ? index - 1 : numRingBlocks - 1;
        sum += ring[(size_t) index];
    }
    return sum / count;
}

float LoudnessMeter::integrated() const noexcept
{
    if (counted == 0)
        return none;

    // Absolute gate: every counted block is at least -70 LUFS already.
    double sum = 0.0;
    for (int i = 0; i < numBins; ++i)
        sum += histogram[(size_t) i] * binPower[(size_t) i];
    const double absoluteGated = loudnessOf (sum / (double) counted);

    // Relative gate 10 LU under the absolute-gated level.
    const float firstBin = std::ceil (((float) absoluteGated - 10.0f + 70.0f) / 0.05f - 0.5f);
    // For an absolute-gated level of -20 the gate is -30 and firstBin is ceil (799.5) = 800, whose
    // centre is -29.975. The negated test also catches NaN before the cast to int.
    if (! (firstBin < (float) numBins))
        return none;
    const int j = std::max (0, (int) firstBin);

    double gatedSum = 0.0;
    uint64_t gatedCount = 0;
    for (int i = j; i < numBins; ++i)
    {
        gatedSum += histogram[(size_t) i] * binPower[(size_t) i];
        gatedCount += histogram[(size_t) i];
    }
    if (gatedCount == 0)
        return none;
    const double mean = gatedSum / (double) gatedCount;
    return mean > 1.0e-12 ? (float) loudnessOf (mean) : none;
}
} // namespace k76
