/*
 * Pulls peaks down towards a threshold with a gain worked out ahead of the sound it acts on. The
 * entry points feed processPiece, which stores the input in the peak histories, turns the louder
 * channel's overshoot into one reduction in dB shared by both channels, and applies it with the
 * soft clip to the frame 32 samples earlier. The reduction, hold count and overshoot window carry
 * over between calls, so the envelope continues from one run to the next.
 */
#include "engine/dsp/OutputLimiter.h"

#include <algorithm>
#include <cmath>

namespace k76
{
namespace
{
// The largest overshoot the detector reports: a finite bound, so that even
// an absurd input leaves a reduction that can release again.
constexpr float largestOvershootDb = 400.0f;
} // namespace

OutputLimiter::OutputLimiter()
{
    setCeiling (-1.0f);
    prepare (48000.0);
}

void OutputLimiter::prepare (double sampleRate) noexcept
{
    const double fs = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 48000.0;
    releaseCoefficient = (float) std::exp (-1.0 / (0.06 * fs));
    // 240 frames at 48 kHz; at 44.1 kHz, 220.5 is cut to 220.
    holdLength = (int) (0.005 * fs);
    reset();
}

void OutputLimiter::setCeiling (float ceilingDbtp) noexcept
{
    const float ceiling = std::isfinite (ceilingDbtp) ? ceilingDbtp : -1.0f;
    threshold = ceiling - 0.1f;
    thresholdLinear = std::pow (10.0f, threshold / 20.0f);
    // For a ceiling of -1 the threshold is -1.1 dB, so limit is about 0.881 and knee about 0.861.
    clip.limit = thresholdLinear;
    clip.knee = std::pow (10.0f, (threshold - 0.2f) / 20.0f);
}

void OutputLimiter::reset() noexcept
{
    reduction = 0.0f;
    holdCounter = 0;
    leftPeaks.reset();
    rightPeaks.reset();
    position = 0;
    overshoots.fill (0.0f);
}

void OutputLimiter::clearReduction() noexcept
{
    reduction = 0.0f;
    holdCounter = 0;
    overshoots.fill (0.0f);
}

void OutputLimiter::processSample (float& left, float& right, float amount) noexcept
{
    processPiece<2> (&left, &right, &amount, 1);
}

void OutputLimiter::process (float* left, float* right, const float* amount, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += TruePeakHistory::capacity)
        processPiece<2> (left + start, right + start, amount + start,
                         std::min (TruePeakHistory::capacity, numSamples - start));
}

void OutputLimiter::processMono (float* samples, const float* amount, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += TruePeakHistory::capacity)
        processPiece<1> (samples + start, samples + start, amount + start,
                         std::min (TruePeakHistory::capacity, numSamples - start));
}

// With one channel, right is left and the right channel's peaks are the left ones.
template <int numChannels>
void OutputLimiter::processPiece (float* left, float* right, const float* amount, int numSamples) noexcept
{
    constexpr bool stereo = numChannels > 1;
    static_assert (lookAhead <= TruePeakHistory::past, "the delayed frames come from the histories");
    constexpr int group = TruePeakTable::lanes;

    // The input is stored first because the loop overwrites left and right in place.
    leftPeaks.startNextRun();
    leftPeaks.append (left, numSamples);
    if constexpr (stereo)
    {
        rightPeaks.startNextRun();
        rightPeaks.append (right, numSamples);
    }
    const float* inLeft = leftPeaks.run();
    const float* inRight = stereo ? rightPeaks.run() : inLeft;

    // The interpolated peaks, a group of frames at a time and only where the
    // limiter needs them.
    alignas (32) float peaksLeft[TruePeakHistory::capacity + group];
    alignas (32) float peaksRightStore[stereo ? TruePeakHistory::capacity + group : 1];
    float* peaksRight = stereo ? peaksRightStore : peaksLeft;
    int measuredUpTo = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        // A NaN amount fails the comparison and counts as 0.
        const float a = amount[i] > 0.0f ? std::min (amount[i], 1.0f) : 0.0f;

        // With nothing to do the interpolators only keep their histories.
        float peak = 0.0f;
        if (a > 0.0f || reduction > 0.0f)
        {
            if (i >= measuredUpTo)
            {
                const int count = std::min (group, numSamples - i);
                leftPeaks.peaks (i, count, peaksLeft + i);
                if constexpr (stereo)
                    rightPeaks.peaks (i, count, peaksRight + i);
                measuredUpTo = i + count;
            }
            peak = std::max (peaksRight[i], peaksLeft[i]);
        }

        float overshoot = 0.0f;
        // A peak of 1.0 against a threshold of -1.1 dB overshoots by 1.1 dB.
        if (peak > thresholdLinear)
            overshoot = std::min (20.0f * std::log10 (std::max (1.0e-6f, peak)) - threshold, largestOvershootDb);

        const float delayedLeft = inLeft[i - lookAhead];
        const float delayedRight = inRight[i - lookAhead];

        // The reduction must cover every overshoot seen over the last 8 samples.
        overshoots[(size_t) (position % overshootSpan)] = overshoot;
        float needed = 0.0f;
        for (auto o : overshoots)
            needed = std::max (needed, o);

        if (reduction < needed)
        {
            holdCounter = holdLength;
            // Each frame closes 55 % of the gap. From zero towards 6 dB the reduction goes 3.3,
            // 4.79, 5.45, and after the 8 frames an overshoot stays in the window only about 0.01
            // dB is missing.
            reduction += (needed - reduction) * 0.55f;
        }
        else if (holdCounter <= 0)
        {
            // Decays towards what is still needed, not towards zero, so a smaller overshoot in the
            // window stays covered.
            reduction = needed + (reduction - needed) * releaseCoefficient;
            // Snapping to zero ends the long tail and lets the peak measurement be skipped again
            // while the amount is 0.
            if (reduction < 1.0e-4f)
                reduction = 0.0f;
        }
        else
        {
            --holdCounter;
        }

        // Wrapping at 32 keeps the window's slots in turn because 32 is a multiple of 8: position
        // 31 uses slot 7, then 0 uses slot 0.
        position = (position + 1) % lookAhead;

        float gainedLeft = delayedLeft;
        float gainedRight = delayedRight;
        if (reduction > 0.0f)
        {
            const float gain = std::pow (10.0f, -reduction / 20.0f);
            gainedLeft *= gain;
            gainedRight *= gain;
        }

        // The dry side is delayed as well, so the crossfade mixes aligned signals and the delay
        // stays the same at any amount.
        left[i] = delayedLeft + (clip.process (gainedLeft) - delayedLeft) * a;
        if constexpr (stereo)
            right[i] = delayedRight + (clip.process (gainedRight) - delayedRight) * a;
    }
}
} // namespace k76
