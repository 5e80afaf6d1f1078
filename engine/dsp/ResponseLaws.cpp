// The stages' response and transfer laws as functions of their settings:
// what the panels and the Stage View draw, so that what is drawn is the
// stage that is heard.
#include "engine/dsp/Clarify.h"
#include "engine/dsp/Compressor.h"
#include "engine/dsp/DeEsser.h"
#include "engine/dsp/EqBands.h"
#include "engine/dsp/Expander.h"
#include "engine/dsp/Limiter.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace k76
{
float EqBands::responseDb (float f, const std::array<BandSetting, 3>& bands, bool highPassOn, float highPassFrequency) noexcept
{
    double db = 0.0;
    if (highPassOn)
    {
        // The fourth-order magnitude of the two Butterworth sections.
        const double r = std::pow ((double) f / highPassFrequency, 4.0);
        db = 10.0 * std::log10 (r / (r + 1.0));
    }
    for (const auto& band : bands)
    {
        // Decibels of sections in series add. At the band's own frequency q is 0 and the band
        // gives 20 log10 (g1 / g2); far to either side q outweighs both gains and the band tends
        // to 0 dB. f must be above 0, as q divides by w.
        const auto gains = bandGains (band.gain, band.bandwidth);
        const double a = gains.g1, b = gains.g2;
        const double w = (double) f / band.frequency;
        const double q = (1.0 - w * w) / w;
        db += 10.0 * std::log10 ((a * a + q * q) / (b * b + q * q));
    }
    return (float) db;
}

float DeEsser::responseDb (float f, float splitFrequency, float reductionDb) noexcept
{
    if (reductionDb <= 0.001f)
        return 0.0f;
    const double r = reductionDb;

    // Low part (the split's low-pass) plus the high part turned down.
    const double w = (double) f / splitFrequency;
    const std::complex<double> z = 1.0 / std::complex<double> (1.0 - w * w, w / splitQuality);
    const double g = std::pow (10.0, -r / 20.0);
    // With g = 1 this is exactly 1, a flat response. Far above the split z fades and h tends to g:
    // for a reduction of 6 dB, about 0.5.
    const auto h = z + (1.0 - z) * g;
    return (float) (20.0 * std::log10 (std::max (std::abs (h), 1.0e-4)));
}

float ClarifyProcessor::responseDb (float f, const std::array<float, numBands>& bandCutsDb) noexcept
{
    double sum = 0.0;
    for (int b = 0; b < numBands; ++b)
    {
        // A cut of 6 dB gives a depth of about 0.5. At the band's centre z is 1, so 1 - depth * z
        // is just the gain of the cut.
        const double depth = 1.0 - std::pow (10.0, -bandCutsDb[(size_t) b] / 20.0);
        if (depth <= 1.0e-4)
            continue;
        const double w = (double) f / bandFrequencies[(size_t) b];
        const std::complex<double> jw (0.0, w / bandPeakGain);
        const auto z = jw / (std::complex<double> (1.0 - w * w, 0.0) + jw);
        // The floor of 1e-4 holds one band at -80 dB or above and keeps the logarithm finite.
        sum += 20.0 * std::log10 (std::max (std::abs (1.0 - depth * z), 1.0e-4));
    }
    return (float) sum;
}

// With t = -40, ratio 2 and range 20, an input of -50 falls by 10 to -60, while -70 would fall by
// 30 but stops at 20, giving -90.
float ExpanderModel::transferDb (float in, float t, float ratio, float range) noexcept
{
    return in >= t ? in : in - std::min ((t - in) * (ratio - 1.0f), range);
}

// Inverse of the sloping part of transferDb, without the range limit: a reduction of 10 at t = -40
// and ratio 2 gives -50. The ratio must not be 1.
float ExpanderModel::levelAtReduction (float r, float t, float ratio) noexcept { return t - r / (ratio - 1.0f); }

// With t = -20 and ratio 4, an input of -10 comes out at -17.5, a reduction of 7.5.
float CompressorModel::transferDb (float in, float t, float ratio) noexcept { return in <= t ? in : t + (in - t) / ratio; }

// The way back: 7.5 / 0.75 puts the input 10 above t. A ratio of 1 would divide by zero.
float CompressorModel::levelAtReduction (float r, float t, float ratio) noexcept { return t + r / (1.0f - 1.0f / ratio); }

// slope is the share of the overshoot taken away; 1 holds the output at t.
float LimiterModel::transferDb (float in, float t, float slope) noexcept { return in - std::max (in - t, 0.0f) * slope; }

float LimiterModel::levelAtReduction (float r, float t, float slope) noexcept { return t + r / slope; }
} // namespace k76
