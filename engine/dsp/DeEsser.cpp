/*
 * Splits each channel at a gliding frequency and turns down only the part above it once that
 * part's averaged power passes the threshold. setParameters starts the glide, and processFrame
 * advances it one step per frame, then filters, measures and reduces. The stereo and mono calls
 * run the same template. Call prepare first, because the averaging and the filter coefficients
 * depend on the sample rate.
 */
#include "engine/dsp/DeEsser.h"

#include <algorithm>
#include <cmath>

namespace k76
{
DeEsser::DeEsser()
{
    frequency.setCurrentAndTargetValue (1.0f);
}

void DeEsser::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // One-pole average with a 35 ms time constant: at 44100 Hz that is 1543.5 samples, a
    // coefficient of about 0.99935.
    powerCoefficient = static_cast<float> (std::exp (-1.0 / (0.035 * sampleRate)));
    frequency.reset (sampleRate, 0.05); // floor(0.05 fs) samples, at its target
    frequencySet = false;
    reset();
}

void DeEsser::reset() noexcept
{
    for (auto& s : sections)
        s.reset();
    powers = {};
    reduction = 0.0f;
    highLeft = highRight = 0.0f;
}

void DeEsser::setFrequency (float hz) noexcept
{
    for (auto& s : sections)
        s.setup (hz, damping, sampleRate);
}

void DeEsser::setParameters (float thresholdDb, float frequencyHz) noexcept
{
    if (std::isfinite (thresholdDb))
        threshold = thresholdDb;

    // The glide is multiplicative: a non-finite or non-positive frequency is ignored.
    if (! (std::isfinite (frequencyHz) && frequencyHz > 0.0f))
        return;

    if (! frequencySet)
    {
        frequency.setCurrentAndTargetValue (frequencyHz);
        // processFrame recomputes coefficients only while the glide runs, so a jump has to set
        // them here.
        setFrequency (frequencyHz);
        frequencySet = true;
    }
    frequency.setTargetValue (frequencyHz);
}

float DeEsser::processSample (float& left, float& right) noexcept
{
    float x[2] = { left, right };
    const float r = processFrame<2> (x);
    left = x[0];
    right = x[1];
    return r;
}

float DeEsser::processSampleMono (float& x) noexcept { return processFrame<1> (&x); }

template <int numChannels>
[[gnu::always_inline]] inline float DeEsser::processFrame (float* io) noexcept
{
    // With one channel this is 0, so the power is compared with itself and both listen outputs get
    // the same value.
    constexpr size_t last = (size_t) numChannels - 1;

    if (frequency.isSmoothing())
        setFrequency (frequency.getNextValue());

    float high[2];
    for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
    {
        auto& s = sections[ch];
        const float x = io[ch];
        const auto o = s.tick (x);
        high[ch] = x - o.lp;
        const float h2 = high[ch] * high[ch];
        powers[ch] = h2 + (powers[ch] - h2) * powerCoefficient;

        // A NaN or infinity would stay in the filter and the power for good.
        if (! (std::isfinite (s.ic1eq) && std::isfinite (s.ic2eq) && std::isfinite (powers[ch])))
        {
            s.reset();
            powers[ch] = 0.0f;
        }
    }

    // The floor, -120 dB, keeps the logarithm finite in silence.
    const float p = std::max (1.0e-12f, std::max (powers[0], powers[last]));
    const float over = 10.0f * std::log10 (p) - threshold;
    // 10 dB over the threshold gives about 4.7 dB of reduction, a gain near 0.58 on the high part.
    const float r = std::min (60.0f, std::max (0.0f, over) * 0.46958819f);

    if (r > 0.0f)
    {
        const float g = std::pow (10.0f, -r / 20.0f);
        // Subtracting this share leaves the low-pass part plus g times the high part.
        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
            io[ch] -= (1.0f - g) * high[ch];
    }

    reduction = r;
    highLeft = high[0];
    highRight = high[last];
    return r;
}
} // namespace k76
