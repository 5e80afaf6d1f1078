#include "engine/dsp/DeEsser.h"

#include "tests/support/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>

using k76::DeEsser;

namespace
{
constexpr double fs = 48000.0;
constexpr double slope = 0.46958819;

// The high part's response (input minus the low-pass of the trapezoidal
// state-variable section): the bilinear image of (s^2 + k s) / (s^2 + k s + 1).
std::complex<double> highPart (double f, double split, double sampleRate = fs)
{
    const double g = std::tan (k76test::pi * std::min (split, 0.45 * sampleRate) / sampleRate);
    const std::complex<double> s (0.0, std::tan (k76test::pi * f / sampleRate) / g);
    const double k = DeEsser::damping;
    return (s * s + k * s) / (s * s + k * s + 1.0);
}

// The reduction the detector law gives for a steady tone.
double expectedReduction (double f, double amplitude, double split, double threshold)
{
    const double power = 0.5 * amplitude * amplitude * std::norm (highPart (f, split));
    return std::min (60.0, std::max (0.0, 10.0 * std::log10 (std::max (1e-12, power)) - threshold) * slope);
}

struct ToneResult
{
    double reduction; // mean over the last 100 ms
    double outputAmplitude; // of the tone, left channel
    double listenAmplitude; // of the high part
};

ToneResult runTone (double f, double amplitude, double split, float threshold, double seconds = 0.5)
{
    DeEsser d;
    d.prepare (fs);
    d.setParameters (threshold, (float) split);
    const int length = (int) (seconds * fs);
    const auto x = k76test::sine (f, amplitude, fs, length);
    std::vector<float> out (x.size()), listen (x.size());
    double sum = 0.0;
    const int from = length - (int) (0.1 * fs);
    for (int n = 0; n < length; ++n)
    {
        float l = x[(size_t) n], r = x[(size_t) n];
        const float reduction = d.processSample (l, r);
        out[(size_t) n] = l;
        listen[(size_t) n] = d.getListenLeft();
        if (n >= from)
            sum += reduction;
    }
    return { sum / (length - from), k76test::toneAmplitude (out, f, fs, from), k76test::toneAmplitude (listen, f, fs, from) };
}

bool zeroOrNormal (float v) { return v == 0.0f || std::abs (v) >= FLT_MIN; }
} // namespace

// A stepped sweep across the split at several levels: the reduction follows
// the high part's power, and only the high part is turned down.
TEST (DeEsser, ReductionAgainstFrequency)
{
    const double frequencies[] = { 300.0, 500.0, 1000.0, 2000.0, 3500.0, 5000.0, 7000.0, 10000.0, 15000.0 };
    const double levelsDb[] = { -3.0, -20.0, -35.0 };
    struct Setting
    {
        double split;
        float threshold;
    };
    const Setting settings[] = { { 5000.0, -40.0f }, { 2500.0, -30.0f }, { 8500.0, -52.0f } };

    for (const auto& s : settings)
        for (double level : levelsDb)
            for (double f : frequencies)
            {
                const double a = k76test::fromDb (level);
                const auto r = runTone (f, a, s.split, s.threshold);
                const double expected = expectedReduction (f, a, s.split, s.threshold);
                EXPECT_NEAR (r.reduction, expected, 0.03) << f << " Hz at " << level << " dB, split " << s.split;

                // Output: low part untouched plus the high part at the reduced gain.
                const auto h = highPart (f, s.split);
                const double g = k76test::fromDb (-expected);
                const double outExpected = a * std::abs ((1.0 - h) + g * h);
                EXPECT_NEAR (k76test::toDb (r.outputAmplitude), k76test::toDb (outExpected), 0.05) << f << " Hz at " << level << " dB";
            }
}

// The high part falls off at only 6 dB per octave below the split (its
// band-pass share), so a loud low tone still drives the detector: a -3 dBFS
// tone at 500 Hz under a 5 kHz split is reduced on the high
// part (7.8 dB), while the tone's own output level hardly changes.
TEST (DeEsser, LoudLowToneDrivesTheSideChain)
{
    const double a = k76test::fromDb (-3.0);
    const auto r = runTone (500.0, a, 5000.0, -40.0f);
    EXPECT_NEAR (r.reduction, expectedReduction (500.0, a, 5000.0, -40.0), 0.03);
    EXPECT_GT (r.reduction, 7.5);
    EXPECT_LT (r.reduction, 8.0);
    EXPECT_NEAR (k76test::toDb (r.outputAmplitude / a), 0.0, 0.5);

    // A quiet low tone stays below the threshold: untouched.
    const auto quiet = runTone (500.0, k76test::fromDb (-30.0), 5000.0, -40.0f);
    EXPECT_EQ (quiet.reduction, 0.0);
}

TEST (DeEsser, ReductionCappedAt60Db)
{
    const auto r = runTone (12000.0, 1.0e4, 5000.0, -52.0f);
    EXPECT_EQ (r.reduction, 60.0);
}

// Just under the threshold nothing happens: the output is the input, bit for bit.
TEST (DeEsser, BelowThresholdIsTransparent)
{
    const double f = 8000.0, split = 5000.0;
    const float threshold = -40.0f;
    const double a = std::sqrt (2.0 * std::pow (10.0, (threshold - 0.2) / 10.0)) / std::abs (highPart (f, split));
    DeEsser d;
    d.prepare (fs);
    d.setParameters (threshold, (float) split);
    const auto x = k76test::sine (f, a, fs, (int) fs);
    for (float v : x)
    {
        float l = v, r = v;
        ASSERT_EQ (d.processSample (l, r), 0.0f);
        ASSERT_EQ (l, v);
        ASSERT_EQ (r, v);
    }

    DeEsser silent;
    silent.prepare (fs);
    silent.setParameters (-52.0f, 5000.0f);
    float l = 0.0f, r = 0.0f;
    EXPECT_EQ (silent.processSample (l, r), 0.0f);
}

// The listen signal is the high part before reduction, whatever the threshold.
TEST (DeEsser, ListenBand)
{
    const double frequencies[] = { 500.0, 2000.0, 5000.0, 10000.0, 16000.0 };
    const float thresholds[] = { -52.0f, -22.0f };
    for (double f : frequencies)
        for (float threshold : thresholds)
        {
            const double a = 0.5;
            const auto r = runTone (f, a, 5000.0, threshold);
            EXPECT_NEAR (k76test::toDb (r.listenAmplitude / a), k76test::toDb (std::abs (highPart (f, 5000.0))), 0.02) << f << " Hz";
        }
    // At the split the high part peaks a little above unity: sqrt(1 + k^2) / k.
    const double k = DeEsser::damping;
    EXPECT_NEAR (std::abs (highPart (5000.0, 5000.0)), std::sqrt (1.0 + k * k) / k, 1e-12);
}

// Linked detection: both channels get the reduction of the louder high band.
TEST (DeEsser, LinkedChannels)
{
    DeEsser d;
    d.prepare (fs);
    d.setParameters (-40.0f, 5000.0f);
    const auto loud = k76test::sine (8000.0, 0.5, fs, (int) (0.5 * fs));
    const auto quiet = k76test::sine (8000.0, 0.005, fs, (int) (0.5 * fs));
    std::vector<float> outL (loud.size()), outR (loud.size());
    for (size_t n = 0; n < loud.size(); ++n)
    {
        float l = quiet[n], r = loud[n];
        d.processSample (l, r);
        outL[n] = l;
        outR[n] = r;
    }
    const int from = (int) (0.4 * fs);
    const double gainL = k76test::toneAmplitude (outL, 8000.0, fs, from) / 0.005;
    const double gainR = k76test::toneAmplitude (outR, 8000.0, fs, from) / 0.5;
    EXPECT_LT (gainR, 0.5);
    EXPECT_NEAR (k76test::toDb (gainL), k76test::toDb (gainR), 0.05);
}

// The first frequency after prepare is taken at once; a change glides
// geometrically over 50 ms.
TEST (DeEsser, FrequencyGlide)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    for (double rate : rates)
    {
        DeEsser d;
        d.prepare (rate);
        d.setParameters (-40.0f, 5000.0f);
        EXPECT_EQ (d.getFrequency(), 5000.0f);
        float l = 0.0f, r = 0.0f;
        d.processSample (l, r);
        EXPECT_EQ (d.getFrequency(), 5000.0f);

        d.setParameters (-40.0f, 2500.0f);
        const int steps = (int) std::floor (0.05 * rate);
        for (int n = 1; n <= steps + 5; ++n)
        {
            l = r = 0.0f;
            d.processSample (l, r);
            const double expected = n >= steps ? 2500.0 : 5000.0 * std::pow (0.5, (double) n / steps);
            ASSERT_NEAR (d.getFrequency(), expected, 1e-3 * expected) << rate << " sample " << n;
        }
        EXPECT_EQ (d.getFrequency(), 2500.0f);

        // A new prepare takes the next frequency at once again.
        d.prepare (rate);
        d.setParameters (-40.0f, 8000.0f);
        EXPECT_EQ (d.getFrequency(), 8000.0f);
    }
}

TEST (DeEsser, SilenceDecaysToCleanState)
{
    juce::ScopedNoDenormals noDenormals;
    DeEsser d;
    d.prepare (fs);
    d.setParameters (-52.0f, 5000.0f);
    auto x = k76test::whiteNoise (0.9, (int) fs);
    x.resize ((size_t) (6 * fs), 0.0f);
    float last = 1.0f;
    for (float v : x)
    {
        float l = v, r = -v;
        last = d.processSample (l, r);
    }
    EXPECT_EQ (last, 0.0f);
    for (float v : d.runningState())
        EXPECT_TRUE (zeroOrNormal (v)) << v;
}

TEST (DeEsser, RecoversFromNonFiniteInputAndParameters)
{
    for (float b : k76test::nonFiniteValues)
    {
        DeEsser d;
        d.prepare (fs);
        d.setParameters (-40.0f, 5000.0f);
        const auto x = k76test::sine (8000.0, 0.3, fs, (int) fs);
        for (int n = 0; n < 10; ++n)
        {
            float l = b, r = n % 2 ? b : 0.1f;
            d.processSample (l, r);
        }
        d.setParameters (b, b);
        d.setParameters (-40.0f, 5000.0f);

        float l = 0.0f, r = 0.0f;
        for (float v : x)
        {
            l = r = v;
            d.processSample (l, r);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r) && std::isfinite (d.getReduction()) && std::isfinite (d.getListenLeft()));
        }
        EXPECT_NEAR (d.getReduction(), expectedReduction (8000.0, 0.3, 5000.0, -40.0), 0.1);
    }
}
