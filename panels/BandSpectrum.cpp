#include "panels/BandSpectrum.h"

#include "kit/kast/Scales.h"

#include <algorithm>
#include <cmath>

#if JUCE_DSP_USE_STATIC_FFTW
// FFTW's planner (juce::dsp::FFT's engine here) keeps what it learned, on
// the heap, for the life of the process. A host loads and unloads a plug-in
// module many times in one process: the planner's memory must go with the
// module, or every session would leave it behind. The transforms are gone
// by then: they belong to editors and panels the host has deleted.
extern "C" void fftwf_cleanup();

namespace
{
struct PlannerRelease
{
    PlannerRelease() = default;
    PlannerRelease (const PlannerRelease&) = delete;
    PlannerRelease& operator= (const PlannerRelease&) = delete;
    ~PlannerRelease() { fftwf_cleanup(); }
} plannerRelease;
} // namespace
#endif

namespace
{
// A real signal of 2048 samples has 1025 distinct bins, from 0 Hz up to half the sample rate.
constexpr int usedBins = BandSpectrum::size / 2 + 1;
// Hann's equivalent noise bandwidth in bins: a sine reads as its own power.
constexpr double hannNoiseBandwidth = 1.5;
// The share of the gap closed per analysis: from -100 dB towards -20 dB, the first step reaches
// -52 dB.
constexpr float riseFraction = 0.6f;
// In dB per analysis, about 21 dB a second at one tick every 33 ms.
constexpr float fallPerUpdate = 0.7f;
constexpr double tickSeconds = 0.033;
} // namespace

BandSpectrum::BandSpectrum()
{
    // A plain symmetric Hann window, deliberately not normalised: JUCE's
    // WindowingFunction would scale it to unit mean and lift every band by 6 dB.
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) (size - 1)));

    bandLevel.fill (silentLevel);

    for (int k = 0; k < numBands; ++k)
    {
        lowEdge[(size_t) k] = bandLow (k);
        highEdge[(size_t) k] = bandHigh (k);
        centre[(size_t) k] = bandCentre (k);
    }
}

void BandSpectrum::forwardMagnitudes (const juce::dsp::FFT& fft, float* data) noexcept
{
    fft.performRealOnlyForwardTransform (data, true);

    // Bin k's real and imaginary parts sit at 2k and 2k + 1, at or after k:
    // each magnitude overwrites only parts already read.
    const int bins = fft.getSize() / 2 + 1;
    for (int k = 0; k < bins; ++k)
    {
        const float re = data[2 * k], im = data[2 * k + 1];
        // The sum of squares in double and one rounding, as the C library's
        // hypotf works it out, without its call.
        const auto m = (float) std::sqrt ((double) re * (double) re + (double) im * (double) im);
        data[k] = std::isfinite (m) ? m : std::hypot (re, im);
    }
}

double BandSpectrum::bandLow (int band) noexcept
{
    return kast::frequencyAxis::frequencyAt ((double) band / numBands);
}

double BandSpectrum::bandHigh (int band) noexcept
{
    return kast::frequencyAxis::frequencyAt ((double) (band + 1) / numBands);
}

double BandSpectrum::bandCentre (int band) noexcept
{
    return kast::frequencyAxis::frequencyAt (((double) band + 0.5) / numBands);
}

int BandSpectrum::silenceSamplesPerTick (double sampleRate) noexcept
{
    // 48000 Hz gives 1584 samples; a zero or negative rate is raised to 1 Hz and gives 0.
    const double n = std::trunc (std::max (sampleRate, 1.0) * tickSeconds);
    if (! (n < (double) size)) // also catches an infinite or NaN rate
        return std::isnan (n) ? 0 : size;
    return (int) n;
}

void BandSpectrum::push (const float* samples, int count) noexcept
{
    if (count < 1 || samples == nullptr)
        return;

    if (count >= size)
    {
        std::copy (samples + (count - size), samples + count, history.begin());
        return;
    }

    // The target starts before the source, so this overlapping forward move is well defined.
    std::move (history.begin() + count, history.end(), history.begin());
    std::copy (samples, samples + count, history.end() - count);
}

void BandSpectrum::pushZeros (int count) noexcept
{
    if (count < 1)
        return;
    count = std::min (count, size);
    std::move (history.begin() + count, history.end(), history.begin());
    std::fill (history.end() - count, history.end(), 0.0f);
}

void BandSpectrum::analyse (double sampleRate) noexcept
{
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return;

    for (int i = 0; i < size; ++i)
        work[(size_t) i] = history[(size_t) i] * window[(size_t) i];

    forwardMagnitudes (fft, work.data());

    const double binWidth = sampleRate / size;
    const float scale = 1.0f / (float) (size / 4);

    for (int k = 0; k < numBands; ++k)
    {
        const double lo = lowEdge[(size_t) k], hi = highEdge[(size_t) k];
        const double first = std::ceil (lo / binWidth);
        const double last = std::min (std::ceil (hi / binWidth), (double) usedBins);

        double power = 0.0;
        if (first < last)
        {
            for (int j = (int) first; j < (int) last; ++j)
            {
                const double m = work[(size_t) j] * scale;
                power += m * m;
            }
        }
        else
        {
            // A band narrower than one bin: the magnitude between the two
            // nearest bins, spread over the band's share of a bin.
            const double r = juce::jlimit (0.0, (double) (usedBins - 2), centre[(size_t) k] / binWidth);
            const int i = (int) r;
            const double f = r - i;
            const double m = (work[(size_t) i] * (1.0 - f) + work[(size_t) i + 1] * f) * scale;
            power = m * m * (hi - lo) / binWidth;
        }

        bandPower[(size_t) k] = (float) (power / hannNoiseBandwidth);

        const float target = 10.0f * std::log10 (std::max (bandPower[(size_t) k], 1.0e-10f));
        float& level = bandLevel[(size_t) k];
        if (level < target)
            level += riseFraction * (target - level);
        else
            level = std::max (level - fallPerUpdate, target);
    }
}

float BandSpectrum::levelAt (float frequency) const noexcept
{
    // Anything that is not a usable frequency reads as the lowest band.
    if (! std::isfinite (frequency) || frequency <= 0.0f)
        return bandLevel[0];

    const double pos = kast::frequencyAxis::positionOf ((double) frequency, (double) numBands) - 0.5;
    const double c = juce::jlimit (0.0, (double) (numBands - 1), pos);
    const int i = std::min ((int) c, numBands - 2);
    const float f = (float) (c - i);
    return bandLevel[(size_t) i] * (1.0f - f) + bandLevel[(size_t) i + 1] * f;
}

void BandSpectrum::feed (k76::AudioTapFifo& tap, double sampleRate) noexcept
{
    int total = 0;
    for (;;)
    {
        const int n = tap.read (feedBuffer.data(), std::min (tap.getNumReady(), (int) feedBuffer.size()));
        if (n == 0)
            break;
        push (feedBuffer.data(), n);
        total += n;
    }

    // Without this the last sound would stay in the history and the levels would never fall.
    if (total == 0)
        pushZeros (silenceSamplesPerTick (sampleRate));

    analyse (sampleRate);
}
