/*
 * Keeps the newest mono samples in a ring and turns them into band powers on request. push writes
 * the ring; analyse configures both windows when the rate changes, has each one transform the
 * ring's newest stretch, then mixes their powers per band. A window's bandPower reads what its
 * last perform left in the buffer, so the order is configure, perform, bandPower.
 */
#include "editor/VoiceAnalyser.h"

#include "kit/kast/Scales.h"
#include "panels/BandSpectrum.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Equal, or apart by at most the smallest normal double, or by at most one
// unit of rounding of the larger magnitude.
bool sameRate (double a, double b)
{
    if (a == b)
        return true;
    const double difference = std::abs (a - b);
    return difference <= std::numeric_limits<double>::min()
           || difference <= std::numeric_limits<double>::epsilon() * std::max (std::abs (a), std::abs (b));
}

double bandEdge (int index) { return kast::frequencyAxis::frequencyAt ((double) index / (double) VoiceAnalyser::numBands); }
} // namespace

void VoiceAnalyser::push (const float* samples, int count)
{
    if (ring.empty())
        ring.assign ((size_t) ringSize, 0.0f);

    for (int i = 0; i < count; ++i)
    {
        ring[(size_t) writePosition] = samples[i];
        writePosition = (writePosition + 1) % ringSize;
    }
}

void VoiceAnalyser::analyse (double rate)
{
    if (rate <= 0.0 || ring.empty())
        return;

    if (! sameRate (rate, sampleRate))
    {
        sampleRate = rate;
        longWindow.configure (0.17, rate);
        shortWindow.configure (0.043, rate);

        for (int i = 0; i < numBands; ++i)
        {
            // Neighbouring bands share an edge, so no gap lies between them. The mix follows the
            // octave above 1 kHz at the band's geometric centre: 0 at 1000 Hz, 0.5 near 1414 Hz, 1
            // from 2000 Hz.
            const double lo = bandEdge (i), hi = bandEdge (i + 1);
            const double centre = std::sqrt (lo * hi);
            laws[(size_t) i] = { (float) lo, (float) hi, std::clamp (std::log2 (centre / 1000.0), 0.0, 1.0) };
        }
    }

    longWindow.perform (*this);
    shortWindow.perform (*this);

    for (int i = 0; i < numBands; ++i)
    {
        const auto& law = laws[(size_t) i];
        double sum = 0.0;
        if (law.mix < 1.0)
            sum += (double) longWindow.bandPower (law.lo, law.hi, rate) * (1.0 - law.mix);
        if (law.mix > 0.0)
            sum += (double) shortWindow.bandPower (law.lo, law.hi, rate) * law.mix;
        bands[(size_t) i] = (float) (sum * 3.75);
    }
}

void VoiceAnalyser::FftWindow::configure (double seconds, double rate)
{
    // The length is a power of two from 256 to 65536, so it never exceeds the ring. At 44.1 kHz,
    // 0.17 s is 7497 samples and gives 8192; 0.043 s is 1896 and gives 2048.
    const auto n = (long long) (seconds * rate);
    int order = 8;
    while (order < 16 && (1LL << order) < n)
        ++order;
    length = 1 << order;

    fft = std::make_unique<juce::dsp::FFT> (order);

    window.resize ((size_t) length);
    for (int k = 0; k < length; ++k)
        window[(size_t) k] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * k / (double) (length - 1)));

    buffer.assign ((size_t) (2 * length), 0.0f);
}

void VoiceAnalyser::FftWindow::perform (const VoiceAnalyser& analyser)
{
    if (fft == nullptr)
        return;

    // The newest length samples, oldest first: up to the ring's end, then on from its start.
    const int size = (int) analyser.ring.size();
    // With writePosition 100 and length 8192, start is 57444: 8092 samples run to the ring's end
    // and the last 100 come from its start.
    const int start = (analyser.writePosition + size - length) % size;
    const int beforeWrap = std::min (length, size - start);
    const float* ring = analyser.ring.data();
    for (int k = 0; k < beforeWrap; ++k)
        buffer[(size_t) k] = window[(size_t) k] * ring[start + k];
    for (int k = beforeWrap; k < length; ++k)
        buffer[(size_t) k] = window[(size_t) k] * ring[k - beforeWrap];

    BandSpectrum::forwardMagnitudes (*fft, buffer.data());
}

float VoiceAnalyser::FftWindow::bandPower (float lo, float hi, double rate) const
{
    if (length <= 0)
        return 0.0f;

    const double binHz = rate / length;
    // A sine of amplitude 1 peaks at about length / 4 through a Hann window; this scale brings it
    // back to 1.
    const double scale = 4.0 / length;
    const int half = length / 2;

    const int kLo = (int) std::ceil (lo / binHz);
    const int kEnd = std::min ((int) std::ceil (hi / binHz), half + 1);

    if ((double) hi - (double) lo >= 2.0 * binHz && kLo < kEnd)
    {
        double sum = 0.0;
        for (int k = kLo; k < kEnd; ++k)
        {
            const double m = scale * buffer[(size_t) k];
            sum += m * m;
        }
        // A sine centred on a bin also leaks half its amplitude into both neighbours: 1 + 0.25 +
        // 0.25 = 1.5.
        return (float) (sum / 1.5);
    }

    // Too narrow to sum bins: the magnitude is interpolated at the band's geometric centre and its
    // power weighted by the band's width in bins. The clamp keeps bin k + 1 within half.
    const double pos = std::clamp (std::sqrt ((double) lo * (double) hi) / binHz, 0.0, (double) (half - 1));
    const int k = (int) pos;
    const double frac = pos - k;
    const double m = ((1.0 - frac) * buffer[(size_t) k] + frac * buffer[(size_t) k + 1]) * scale;
    return (float) (m * m * ((double) hi - (double) lo) / binHz / 1.5);
}
