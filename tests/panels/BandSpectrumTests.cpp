// The band spectrum by measurement: no display needed.
#include "panels/BandSpectrum.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace
{
constexpr int n = BandSpectrum::size;

double windowSum (const BandSpectrum& s)
{
    const auto& w = s.getWindow();
    return std::accumulate (w.begin(), w.end(), 0.0);
}

// A full-scale sine on the bin nearest the band's centre, as a whole history.
std::vector<float> sineOnBin (int band, double sampleRate, int& bin)
{
    const double binWidth = sampleRate / n;
    bin = (int) std::lround (BandSpectrum::bandCentre (band) / binWidth);
    return k76test::sine (bin * binWidth, 1.0, sampleRate, n);
}

float levelAfterSilentTap (BandSpectrum& s, double sampleRate, int band)
{
    k76::AudioTapFifo tap;
    s.feed (tap, sampleRate);
    return s.getBandLevel (band);
}
} // namespace

TEST (BandSpectrum, WindowIsThePlainSymmetricHann)
{
    BandSpectrum s;
    const auto& w = s.getWindow();
    EXPECT_FLOAT_EQ (w[0], 0.0f);
    EXPECT_FLOAT_EQ (w[n - 1], 0.0f);
    EXPECT_NEAR (w[1023], 0.5 - 0.5 * std::cos (2.0 * k76test::pi * 1023.0 / 2047.0), 1e-7);
    // Not normalised to unit mean (a normalised window would sum to 2048).
    EXPECT_NEAR (windowSum (s), 1023.5, 1e-3);
}

TEST (BandSpectrum, FullScaleSineOnABinReadsItsBandAtTheLawsLevel)
{
    struct Case
    {
        double sampleRate;
        int band;
    };
    const Case cases[] = { { 48000.0, 40 }, { 48000.0, 50 }, { 48000.0, 60 }, { 44100.0, 45 }, { 44100.0, 58 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, band " << c.band);
        int bin = 0;
        const auto x = sineOnBin (c.band, c.sampleRate, bin);
        const double binWidth = c.sampleRate / n;
        // The whole main lobe lies inside the band.
        ASSERT_LT (BandSpectrum::bandLow (c.band) / binWidth, bin - 2);
        ASSERT_GT (BandSpectrum::bandHigh (c.band) / binWidth, bin + 2);

        BandSpectrum s;
        s.push (x.data(), (int) x.size());
        s.analyse (c.sampleRate);

        // Peak bin (sum w / 2) and its two neighbours (sum w / 4 each), each
        // over 512, summed and divided by Hann's 1.5: the sine reads as
        // (sum w / 1024)^2, just under 0 dB. JUCE's normalised window would
        // read +6 dB here.
        const double expected = 20.0 * std::log10 (windowSum (s) / 1024.0);
        EXPECT_NEAR (10.0 * std::log10 (s.getBandPower (c.band)), expected, 0.02);
        // Bands two away see nothing but leakage.
        EXPECT_LT (10.0 * std::log10 (s.getBandPower (c.band + 2) + 1e-30), expected - 60.0);
    }
}

TEST (BandSpectrum, RiseAndFallBallisticsFromSilence)
{
    const double sr = 48000.0;
    const int band = 50;
    int bin = 0;
    const auto x = sineOnBin (band, sr, bin);

    BandSpectrum s;
    EXPECT_EQ (s.getBandLevel (band), -100.0f);

    // The sine held: each update closes 60 % of the remaining distance.
    s.push (x.data(), (int) x.size());
    s.analyse (sr);
    const double target = 10.0 * std::log10 (s.getBandPower (band));
    for (int update = 1; update <= 6; ++update)
    {
        EXPECT_NEAR (s.getBandLevel (band), target - (target + 100.0) * std::pow (0.4, update), 1e-3) << update;
        s.analyse (sr);
    }
    for (int update = 0; update < 30; ++update)
        s.analyse (sr);
    EXPECT_NEAR (s.getBandLevel (band), target, 1e-4);

    // The sine stops: silence is pushed each tick and the band falls 0.7 dB
    // per update (about 21 dB a second), however fast the history empties.
    const float held = s.getBandLevel (band);
    for (int update = 1; update <= 40; ++update)
        EXPECT_NEAR (levelAfterSilentTap (s, sr, band), held - 0.7f * update, 1e-3) << update;
    for (float v : s.getHistory())
        ASSERT_EQ (v, 0.0f);

    // ... down to the floor of -100 dB, where it stays.
    for (int update = 0; update < 200; ++update)
        levelAfterSilentTap (s, sr, band);
    EXPECT_FLOAT_EQ (s.getBandLevel (band), -100.0f);
}

TEST (BandSpectrum, LevelAtInterpolatesBetweenCentresAndClampsAtBothEnds)
{
    BandSpectrum s;
    const auto noise = k76test::pinkNoise (0.1, n, 7);
    s.push (noise.data(), n);
    s.analyse (48000.0);
    ASSERT_NE (s.getBandLevel (10), s.getBandLevel (11));

    for (int k : { 0, 10, 31, 62, 63 })
        EXPECT_NEAR (s.levelAt ((float) BandSpectrum::bandCentre (k)), s.getBandLevel (k), 1e-3) << k;

    for (int k : { 0, 20, 62 })
    {
        // Halfway between two centres on the log axis, and a quarter of the way.
        const double c0 = BandSpectrum::bandCentre (k), c1 = BandSpectrum::bandCentre (k + 1);
        const float a = s.getBandLevel (k), b = s.getBandLevel (k + 1);
        EXPECT_NEAR (s.levelAt ((float) std::sqrt (c0 * c1)), 0.5f * (a + b), 1e-3) << k;
        EXPECT_NEAR (s.levelAt ((float) (c0 * std::pow (c1 / c0, 0.25))), 0.75f * a + 0.25f * b, 1e-3) << k;
    }

    const float first = s.getBandLevel (0), last = s.getBandLevel (63);
    struct Case
    {
        float frequency;
        float expected;
    };
    const Case cases[] = {
        { 5.0f, first },
        { 20.0f, first },
        { 50000.0f, last },
        { 20000.0f, last },
        // Not a frequency at all (a plot with no width): the lowest band, never an index out of range.
        { 0.0f, first },
        { -5.0f, first },
        { std::nanf (""), first },
        { INFINITY, first },
        { -INFINITY, first },
    };
    for (const auto& c : cases)
        EXPECT_EQ (s.levelAt (c.frequency), c.expected) << c.frequency;
}

TEST (BandSpectrum, FeedPushesOneTickOfSilenceWhenNoAudioArrives)
{
    struct Case
    {
        double sampleRate;
        int zeros;
    };
    const Case cases[] = { { 44100.0, 1455 }, { 48000.0, 1584 }, { 96000.0, 2048 }, { 0.0, 0 }, { 1.0, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        BandSpectrum s;
        const std::vector<float> ones ((size_t) n, 1.0f);
        s.push (ones.data(), n);

        k76::AudioTapFifo tap;
        s.feed (tap, c.sampleRate);

        const auto& h = s.getHistory();
        const int zeros = (int) std::count (h.begin(), h.end(), 0.0f);
        EXPECT_EQ (zeros, c.zeros);
        EXPECT_TRUE (std::all_of (h.end() - zeros, h.end(), [] (float v) { return v == 0.0f; }));
    }
}

TEST (BandSpectrum, FeedDrainsTheTapAndKeepsOnlyTheNewest2048)
{
    k76::AudioTapFifo tap;
    std::vector<float> ramp (10000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) (i + 1);
    ASSERT_EQ (tap.pushSamples (ramp.data(), (int) ramp.size()), (int) ramp.size());

    BandSpectrum s;
    s.feed (tap, 48000.0);
    EXPECT_EQ (tap.getNumReady(), 0);
    const auto& h = s.getHistory();
    EXPECT_EQ (h.front(), (float) (10000 - n + 1));
    EXPECT_EQ (h.back(), 10000.0f);

    // A short block moves the history along and fills its end; no silence is added.
    const float more[] = { -1.0f, -2.0f, -3.0f };
    tap.pushSamples (more, 3);
    s.feed (tap, 48000.0);
    EXPECT_EQ (h[n - 4], 10000.0f);
    EXPECT_EQ (h[n - 1], -3.0f);
    EXPECT_EQ (h[0], (float) (10000 - n + 4));
}

TEST (BandSpectrum, AnalyseWithoutAUsableSampleRateChangesNothing)
{
    BandSpectrum s;
    const auto noise = k76test::whiteNoise (0.3, n, 3);
    s.push (noise.data(), n);
    s.analyse (48000.0);

    std::vector<float> levels, powers;
    for (int k = 0; k < BandSpectrum::numBands; ++k)
    {
        levels.push_back (s.getBandLevel (k));
        powers.push_back (s.getBandPower (k));
    }

    const auto silence = std::vector<float> ((size_t) n, 0.0f);
    s.push (silence.data(), n);
    for (double rate : { 0.0, -48000.0, (double) NAN, (double) INFINITY })
    {
        s.analyse (rate);
        for (int k = 0; k < BandSpectrum::numBands; ++k)
        {
            ASSERT_EQ (s.getBandLevel (k), levels[(size_t) k]) << rate << " band " << k;
            ASSERT_EQ (s.getBandPower (k), powers[(size_t) k]) << rate << " band " << k;
        }
    }
}

// The transform behind both analysers (the band spectra's 2048 points, the
// voice analyser's 4096 and 8192 at 48 kHz) against a direct DFT worked out
// in double: every magnitude from 0 Hz to half the rate within float
// rounding of the spectrum's largest, and each the same as the full
// transform's that also works out the negative frequencies.
TEST (BandSpectrum, MagnitudesAreThoseOfADirectDft)
{
    for (const int order : { 11, 12, 13 })
    {
        const int length = 1 << order;
        const auto noise = k76test::whiteNoise (0.5, length, 7u + (uint32_t) order);
        auto speechLike = k76test::sine (180.0, 0.4, 48000.0, length);
        for (int i = 0; i < length; ++i)
            speechLike[(size_t) i] += 0.2f * noise[(size_t) i];

        const std::vector<float>* signals[] = { &noise, &speechLike };
        for (const auto* x : signals)
        {
            juce::dsp::FFT fft (order);
            std::vector<float> data ((size_t) (2 * length), 0.0f), full ((size_t) (2 * length), 0.0f);
            std::copy (x->begin(), x->end(), data.begin());
            std::copy (x->begin(), x->end(), full.begin());
            BandSpectrum::forwardMagnitudes (fft, data.data());
            fft.performFrequencyOnlyForwardTransform (full.data());

            // cos and sin of 2 pi m / length, so that bin k, sample j takes index k j mod length.
            std::vector<double> c ((size_t) length), s ((size_t) length);
            for (int m = 0; m < length; ++m)
            {
                c[(size_t) m] = std::cos (juce::MathConstants<double>::twoPi * m / length);
                s[(size_t) m] = std::sin (juce::MathConstants<double>::twoPi * m / length);
            }
            std::vector<double> direct ((size_t) (length / 2 + 1));
            double largest = 0.0;
            for (int k = 0; k <= length / 2; ++k)
            {
                double re = 0.0, im = 0.0;
                for (int j = 0; j < length; ++j)
                {
                    const auto m = (size_t) (((long long) k * j) % length);
                    re += (*x)[(size_t) j] * c[m];
                    im -= (*x)[(size_t) j] * s[m];
                }
                direct[(size_t) k] = std::sqrt (re * re + im * im);
                largest = std::max (largest, direct[(size_t) k]);
            }

            double worst = 0.0;
            for (int k = 0; k <= length / 2; ++k)
            {
                worst = std::max (worst, std::abs (data[(size_t) k] - direct[(size_t) k]));
                EXPECT_FLOAT_EQ (data[(size_t) k], full[(size_t) k]) << "order " << order << ", bin " << k;
            }
            EXPECT_LT (worst, 2.0e-6 * largest) << "order " << order;
        }
    }
}
