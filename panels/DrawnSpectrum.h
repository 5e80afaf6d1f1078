#pragma once

#include "panels/BandSpectrum.h"

#include <algorithm>
#include <array>
#include <cmath>

// The picture of a band spectrum that a plot with a floor level last drew:
// its band levels, where a band that only bounds stretches below the floor
// reads as the floor, since those draw the same. A view takes the spectrum
// once a tick and repaints only when it has moved from the picture by a
// tenth of a pixel or more, and paints from the picture, so that what is on
// the screen is always what the view would draw now; a spectrum that stands
// still, or has decayed out of sight, stops repainting.
class DrawnSpectrum
{
public:
    // Starts from the picture of silence: every band at the floor.
    explicit DrawnSpectrum (float floorLevel) noexcept : floorDb (floorLevel) { levels.fill (floorDb); }

    // Compares the spectrum with the picture on a plot that maps spanDb to
    // plotHeight pixels; when some band has moved by a tenth of a pixel or
    // more, takes it as the new picture and returns true.
    bool take (const BandSpectrum& spectrum, float spanDb, float plotHeight) noexcept
    {
        const float tolerance = spanDb * 0.1f / juce::jmax (plotHeight, 1.0f);
        const auto level = [&] (int k) { return spectrum.getBandLevel (juce::jlimit (0, BandSpectrum::numBands - 1, k)); };
        std::array<float, BandSpectrum::numBands> now {};
        bool changed = false;
        for (int i = 0; i < BandSpectrum::numBands; ++i)
        {
            const float highest = juce::jmax (level (i - 1), level (i), level (i + 1));
            now[(size_t) i] = highest <= floorDb ? floorDb : level (i);
            changed = changed || ! (std::abs (now[(size_t) i] - levels[(size_t) i]) < tolerance);
        }
        if (changed)
            levels = now;
        return changed;
    }

    // The picture's level in dB at a frequency, interpolated between band
    // centres as BandSpectrum::levelAt does.
    float levelAt (float frequency) const noexcept
    {
        if (! std::isfinite (frequency) || frequency <= 0.0f)
            return levels[0];

        static const double first = BandSpectrum::bandCentre (0);
        static const double step = std::log (BandSpectrum::bandCentre (1) / first);
        const double pos = std::log (frequency / first) / step;
        const double c = juce::jlimit (0.0, (double) (BandSpectrum::numBands - 1), pos);
        const int i = std::min ((int) c, BandSpectrum::numBands - 2);
        const float f = (float) (c - i);
        return levels[(size_t) i] * (1.0f - f) + levels[(size_t) i + 1] * f;
    }

    float getLevel (int band) const noexcept { return levels[(size_t) band]; }

private:
    float floorDb;
    std::array<float, BandSpectrum::numBands> levels {};
};

// The per-tick feed of a view's spectrum, as BandSpectrum::feed, but with
// no analysis while the spectrum rests at silence (nothing but zeros in its
// history and every band at the silent level) and nothing but silence
// arrives: another analysis of silence would change nothing, and a still
// editor should cost next to nothing. The first sound wakes it; the zeros
// before it are not pushed, as they leave an all-zero history as it is.
inline void feedUnlessAtRest (BandSpectrum& spectrum, k76::AudioTapFifo& tap, double sampleRate) noexcept
{
    bool atRest = true;
    for (int k = 0; k < BandSpectrum::numBands && atRest; ++k)
        atRest = spectrum.getBandLevel (k) == BandSpectrum::silentLevel;
    for (auto x : spectrum.getHistory())
        if (! atRest || x != 0.0f)
        {
            atRest = false;
            break;
        }

    if (! atRest)
    {
        spectrum.feed (tap, sampleRate);
        return;
    }

    std::array<float, 512> chunk;
    bool sound = false;
    for (;;)
    {
        const int n = tap.read (chunk.data(), std::min (tap.getNumReady(), (int) chunk.size()));
        if (n == 0)
            break;
        for (int i = 0; i < n && ! sound; ++i)
            sound = chunk[(size_t) i] != 0.0f;
        if (sound)
            spectrum.push (chunk.data(), n);
    }
    if (sound)
        spectrum.analyse (sampleRate);
}
