#include "editor/VoiceAnalyser.h"
#include "panels/BandSpectrum.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
double bandLo (int i) { return 20.0 * std::pow (1000.0, i / 240.0); }
double bandHi (int i) { return bandLo (i + 1); }
double bandCentre (int i) { return std::sqrt (bandLo (i) * bandHi (i)); }

void pushSignal (VoiceAnalyser& a, const std::vector<float>& x) { a.push (x.data(), (int) x.size()); }
} // namespace

TEST (VoiceAnalyser, WindowLengthsFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        int longLength, shortLength;
    };
    for (const auto& c : { Case { 44100.0, 8192, 2048 }, Case { 48000.0, 8192, 4096 }, Case { 96000.0, 16384, 8192 },
                           Case { 192000.0, 32768, 16384 } })
    {
        VoiceAnalyser a;
        const float one = 0.0f;
        a.push (&one, 1);
        a.analyse (c.rate);
        EXPECT_EQ (a.getLongWindow().getLength(), c.longLength) << c.rate;
        EXPECT_EQ (a.getShortWindow().getLength(), c.shortLength) << c.rate;
    }
}

TEST (VoiceAnalyser, NothingBeforeAPushOrAtRateZero)
{
    VoiceAnalyser a;
    a.analyse (48000.0);
    EXPECT_EQ (a.getLongWindow().getTransform(), nullptr);
    for (float b : a.bands)
        EXPECT_EQ (b, 0.0f);

    pushSignal (a, k76test::sine (1000.0, 0.5, 48000.0, 20000));
    a.analyse (0.0);
    a.analyse (-48000.0);
    EXPECT_EQ (a.getLongWindow().getTransform(), nullptr);
    for (float b : a.bands)
        EXPECT_EQ (b, 0.0f);

    // The last result stays while an analysis returns early.
    a.analyse (48000.0);
    const auto before = a.bands;
    a.analyse (0.0);
    EXPECT_EQ (a.bands, before);
}

TEST (VoiceAnalyser, ARateChangeReconfiguresTheSameRateDoesNot)
{
    VoiceAnalyser a;
    pushSignal (a, k76test::sine (440.0, 0.5, 44100.0, 9000));
    a.analyse (44100.0);
    const auto* longFft = a.getLongWindow().getTransform();
    const auto* shortFft = a.getShortWindow().getTransform();
    ASSERT_NE (longFft, nullptr);

    a.analyse (44100.0);
    EXPECT_EQ (a.getLongWindow().getTransform(), longFft);
    EXPECT_EQ (a.getShortWindow().getTransform(), shortFft);
    // One rounding step away counts as the same rate.
    a.analyse (std::nextafter (44100.0, 1.0e9));
    EXPECT_EQ (a.getLongWindow().getTransform(), longFft);

    // A new transform is made while the old one still exists, so its address differs.
    a.analyse (48000.0);
    EXPECT_NE (a.getLongWindow().getTransform(), longFft);
    EXPECT_NE (a.getShortWindow().getTransform(), shortFft);
    EXPECT_EQ (a.getShortWindow().getLength(), 4096);
    EXPECT_EQ (a.getSampleRate(), 48000.0);
}

// A sine on a bin whose main lobe (the bin and both neighbours) lies inside one
// wide band: the band reads 3.75 A^2, in the long window's range and in the short one's.
TEST (VoiceAnalyser, BinCentredSineInAWideBand)
{
    const double rate = 48000.0, amplitude = 0.3;
    for (const bool low : { true, false })
    {
        const int length = low ? 8192 : 4096;
        const double binHz = rate / length;
        int band = -1, bin = -1;
        for (int i = 0; i < 240 && band < 0; ++i)
        {
            if (low ? bandCentre (i) > 1000.0 : bandCentre (i) < 2000.0)
                continue;
            const int kLo = (int) std::ceil (bandLo (i) / binHz), kEnd = (int) std::ceil (bandHi (i) / binHz);
            if (kEnd - kLo >= 3 && bandHi (i) - bandLo (i) >= 2.0 * binHz)
            {
                band = i;
                bin = kLo + 1;
            }
        }
        ASSERT_GE (band, 0);

        VoiceAnalyser a;
        pushSignal (a, k76test::sine (bin * binHz, amplitude, rate, 70000));
        a.analyse (rate);
        EXPECT_NEAR (a.bands[(size_t) band], 3.75 * amplitude * amplitude, 0.01 * 3.75 * amplitude * amplitude)
            << "band " << band << " bin " << bin;
    }
}

// A band narrower than two bins takes the magnitude at its geometric centre,
// scaled by its width in bins. The rate puts that centre on a bin of the long window.
TEST (VoiceAnalyser, NarrowBandTakesTheValueAtItsCentre)
{
    const int band = 60, bin = 20, length = 8192;
    const double rate = bandCentre (band) * length / bin;
    ASSERT_GT (rate * 0.17, 4096.0);
    ASSERT_LE (rate * 0.17, 8192.0);
    const double binHz = rate / length;
    ASSERT_LT (bandHi (band) - bandLo (band), 2.0 * binHz);

    const double amplitude = 0.5;
    VoiceAnalyser a;
    pushSignal (a, k76test::sine (bandCentre (band), amplitude, rate, 70000));
    a.analyse (rate);
    const double expected = 3.75 * amplitude * amplitude * (bandHi (band) - bandLo (band)) / binHz / 1.5;
    EXPECT_NEAR (a.bands[(size_t) band], expected, 0.01 * expected);
}

TEST (VoiceAnalyser, KeepsOnlyTheNewest65536Samples)
{
    VoiceAnalyser a;
    pushSignal (a, k76test::whiteNoise (0.8, 30000));
    pushSignal (a, std::vector<float> (65536, 0.0f));
    a.analyse (192000.0); // the longest windows: 32768 points
    for (float b : a.bands)
        EXPECT_EQ (b, 0.0f);

    pushSignal (a, k76test::whiteNoise (0.8, 100));
    a.analyse (192000.0);
    EXPECT_GT (a.bands[239], 0.0f);
}

// What the analyser's two windows show of a sine between bins: the magnitudes
// its own transforms give against a direct DFT of the same windowed samples,
// worked out in double, over the bins the bands read.
TEST (VoiceAnalyser, ItsTransformsGiveTheMagnitudesOfADirectDft)
{
    const double rate = 48000.0;
    VoiceAnalyser a;
    auto x = k76test::sine (1234.5, 0.5, rate, 20000);
    const auto noise = k76test::whiteNoise (0.05, 20000, 3);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += noise[i];
    pushSignal (a, x);
    a.analyse (rate);

    for (const auto* w : { &a.getLongWindow(), &a.getShortWindow() })
    {
        const int length = w->getLength();
        ASSERT_NE (w->getTransform(), nullptr);
        std::vector<float> data ((size_t) (2 * length), 0.0f);
        std::vector<double> windowed ((size_t) length);
        for (int k = 0; k < length; ++k)
        {
            const auto hann = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * k / (double) (length - 1)));
            data[(size_t) k] = hann * x[x.size() - (size_t) length + (size_t) k];
            windowed[(size_t) k] = data[(size_t) k];
        }
        BandSpectrum::forwardMagnitudes (*w->getTransform(), data.data());

        // cos and sin of 2 pi m / length: bin k, sample j takes index k j mod length.
        std::vector<double> c ((size_t) length), s ((size_t) length);
        for (int m = 0; m < length; ++m)
        {
            c[(size_t) m] = std::cos (juce::MathConstants<double>::twoPi * m / length);
            s[(size_t) m] = std::sin (juce::MathConstants<double>::twoPi * m / length);
        }
        double worst = 0.0, largest = 0.0;
        for (int k = 0; k <= length / 2; ++k)
        {
            double re = 0.0, im = 0.0;
            for (int j = 0; j < length; ++j)
            {
                const auto m = (size_t) (((long long) k * j) % length);
                re += windowed[(size_t) j] * c[m];
                im -= windowed[(size_t) j] * s[m];
            }
            const double m = std::sqrt (re * re + im * im);
            largest = std::max (largest, m);
            worst = std::max (worst, std::abs (data[(size_t) k] - m));
        }
        EXPECT_GT (largest, 0.2 * length * 0.5 * 0.5); // the sine's peak: amplitude times the window's sum over 2
        EXPECT_LT (worst, 2.0e-6 * largest) << length << " points";
    }

    // And the bands read them: the sine's band stands far above the rest.
    int loudest = 0;
    for (int i = 0; i < VoiceAnalyser::numBands; ++i)
        if (a.bands[(size_t) i] > a.bands[(size_t) loudest])
            loudest = i;
    EXPECT_LT (bandLo (loudest), 1234.5);
    EXPECT_GT (bandHi (loudest), 1234.5);
}
