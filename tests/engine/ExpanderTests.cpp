#include "engine/dsp/Expander.h"
#include "engine/dsp/ExpanderLaw.h"

#include "tests/engine/DetectorChecks.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>

using k76::ExpanderModel;
using k76::PowerDetector;

namespace
{
constexpr double fs = 48000.0;
constexpr double toneHz = 1000.0;

// Exact defaults a fresh processor hands over, and on-grid neighbours.
constexpr float naturalRatio = 1.8629446f;
constexpr float defaultAttack = 16.293333f;
constexpr float defaultRelease = 141.47f;

// Gain of the detector's input high-pass at a frequency.
double highPassGain (double f, double sampleRate)
{
    const double k = 1.0 / (212.7659574468085 / sampleRate + 1.0);
    const std::complex<double> z1 = std::polar (1.0, -2.0 * k76test::pi * f / sampleRate);
    return std::abs (k * (1.0 - z1) / (1.0 - k * z1));
}

// Amplitude of a tone that the detector reads as levelDb.
double amplitudeForLevel (double levelDb, double sampleRate = fs)
{
    return std::sqrt (2.0 * std::pow (10.0, levelDb / 10.0)) / highPassGain (toneHz, sampleRate);
}

struct ExpanderSettings
{
    float threshold = -50.0f, ratio = naturalRatio, attack = defaultAttack, release = defaultRelease, range = 60.0f;
};

void apply (ExpanderModel& e, const ExpanderSettings& s)
{
    e.setParameters (s.threshold, s.ratio, s.attack, s.release, s.range);
}

// Runs a tone through the unit and returns the per-sample reductions.
std::vector<float> run (ExpanderModel& e, const std::vector<float>& x)
{
    std::vector<float> reductions (x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        float l = x[n], r = x[n];
        reductions[n] = e.processSample (l, r);
    }
    return reductions;
}

// Steady reduction for a tone at a detector level: the mean over the last 100 ms of three seconds.
double steadyReduction (const ExpanderSettings& s, double levelDb, double sampleRate = fs)
{
    ExpanderModel e;
    e.prepare (sampleRate);
    apply (e, s);
    const int length = (int) (3.0 * sampleRate);
    const auto d = run (e, k76test::sine (toneHz, amplitudeForLevel (levelDb, sampleRate), sampleRate, length));
    double sum = 0.0;
    const int from = length - (int) (0.1 * sampleRate);
    for (int n = from; n < length; ++n)
        sum += d[(size_t) n];
    return sum / (length - from);
}

// The static law for the same settings, from the law functions alone.
double lawReduction (const ExpanderSettings& s, double levelDb)
{
    const double sigma = std::max (0.0, (s.ratio - 1.0) / k76::expanderSlopeConstant());
    const double onset = sigma > 0.0 ? k76::expanderOnset (sigma) : -1000.0;
    const double theta = (s.threshold - onset) / 3.0198818683722766;
    return k76::expanderStaticReduction ((float) levelDb, theta, sigma);
}

// First sample index from `from` at which v has covered 63 % of the way from its value at `from` to `target`.
double timeTo63 (const std::vector<float>& v, int from, double target)
{
    const double start = v[(size_t) from];
    const double goal = start + 0.63212 * (target - start);
    for (size_t n = (size_t) from; n < v.size(); ++n)
        if ((target > start) ? v[n] >= goal : v[n] <= goal)
            return (double) ((int) n - from) / fs * 1000.0;
    return std::numeric_limits<double>::infinity();
}

} // namespace

//==============================================================================
TEST (PowerDetector, ReadsToneMeanPower)
{
    const double levels[] = { -60.0, -30.0, -6.0, 6.0 };
    for (double level : levels)
    {
        PowerDetector d;
        d.prepare (fs);
        d.setTimes (defaultAttack, defaultAttack);
        const auto x = k76test::sine (toneHz, amplitudeForLevel (level), fs, (int) (0.5 * fs));
        float read = 0.0f;
        for (float v : x)
            read = d.process (v, 0.5f * v); // linked: the louder channel counts
        EXPECT_NEAR (read, level, 0.05) << level;
    }

    PowerDetector silent;
    silent.prepare (fs);
    silent.setTimes (1.0f, 1.0f);
    EXPECT_FLOAT_EQ (silent.process (0.0f, 0.0f), -150.0f);
}

TEST (PowerDetector, AttackAndReleaseTimeConstants)
{
    struct Case
    {
        float attackMs, releaseMs;
    };
    const Case cases[] = { { defaultAttack, defaultAttack }, { 16.3f, 16.3f }, { 5.0f, 50.0f }, { 2.0f, 200.0f }, { 40.0f, 100.0f } };

    for (const auto& c : cases)
    {
        PowerDetector d;
        d.prepare (fs);
        d.setTimes (c.attackMs, c.releaseMs);
        // A tone at half the sample rate keeps the squared high-pass output
        // steady, so the power follows a clean exponential each way.
        const int on = (int) (1.5 * fs), off = (int) (2.0 * fs);
        std::vector<float> x ((size_t) (on + off), 0.0f);
        for (int n = 0; n < on; ++n)
            x[(size_t) n] = (n % 2 != 0) ? -0.5f : 0.5f;
        std::vector<float> power (x.size());
        for (size_t n = 0; n < x.size(); ++n)
            power[n] = std::pow (10.0f, d.process (x[n], x[n]) / 10.0f);

        const double full = power[(size_t) on - 1];
        const double attack = timeTo63 (power, 0, full);
        const double release = timeTo63 (power, on, 0.0);
        EXPECT_NEAR (attack, c.attackMs, 0.01 * c.attackMs + 0.05) << c.attackMs;
        EXPECT_NEAR (release, c.releaseMs, 0.01 * c.releaseMs + 0.05) << c.releaseMs;
    }
}

//==============================================================================
TEST (ExpanderLaw, SlopeConstantAndNaturalOnset)
{
    EXPECT_NEAR (k76::expanderSlopeConstant(), 0.8629446, 5e-7);
    EXPECT_EQ ((float) (1.0 + k76::expanderSlopeConstant()), naturalRatio);
    EXPECT_NEAR (k76::expanderOnset (1.0), -65.112, 0.001);
    EXPECT_NEAR (k76::expanderStaticReduction ((float) k76::expanderOnset (1.0), 0.0, 1.0), 0.5, 1e-6);
}

TEST (ExpanderLaw, ControlLawLimits)
{
    EXPECT_EQ (k76::reductionFromControl (0.0), 0.0);
    EXPECT_EQ (k76::reductionFromControl (-5.0), 0.0);
    EXPECT_EQ (k76::reductionFromControl (100.0), 100.0);
    EXPECT_EQ (k76::reductionFromControl (std::numeric_limits<double>::quiet_NaN()), 0.0);
    double previous = 0.0;
    for (double v = 0.05; v < 13.5; v += 0.05)
    {
        const double r = k76::reductionFromControl (v);
        EXPECT_GE (r, previous) << v;
        previous = r;
    }
}

// The static curve: the law and the running unit with a steady tone.
TEST (Expander, StaticCurve)
{
    struct Case
    {
        float threshold, ratio, range;
        double level, expected, tolerance;
    };
    const Case cases[] = {
        // Defaults: exact natural ratio, then the on-grid value nearest to it.
        { -50.0f, naturalRatio, 60.0f, -50.0, 0.5, 0.06 },
        { -50.0f, naturalRatio, 60.0f, -55.0, 4.2, 0.06 },
        { -50.0f, naturalRatio, 60.0f, -60.0, 8.4, 0.06 },
        { -50.0f, naturalRatio, 60.0f, -70.0, 17.0, 0.06 },
        { -50.0f, naturalRatio, 60.0f, -44.0, 0.0, 0.01 },
        { -50.0f, naturalRatio, 60.0f, -20.0, 0.0, 0.0 },
        { -50.0f, 1.86f, 60.0f, -60.0, 8.34, 0.03 },
        { -50.0f, 1.86f, 60.0f, -70.0, 16.95, 0.05 },
        { -50.0f, 3.0f, 60.0f, -55.0, 9.7, 0.06 },
        { -50.0f, 3.0f, 60.0f, -60.0, 19.8, 0.06 },
        // Ratio 1: a steady 0.51 dB whatever the level.
        { -50.0f, 1.0f, 60.0f, -80.0, 0.51, 0.01 },
        { -50.0f, 1.0f, 60.0f, -50.0, 0.51, 0.01 },
        { -50.0f, 1.0f, 60.0f, -10.0, 0.51, 0.01 },
        // Full range: no limit below the law's own 100 dB.
        { -30.0f, 10.0f, 60.0f, -90.0, 100.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        const ExpanderSettings s { c.threshold, c.ratio, defaultAttack, defaultRelease, c.range };
        const double law = lawReduction (s, c.level);
        const double measured = steadyReduction (s, c.level);
        EXPECT_NEAR (law, c.expected, c.tolerance) << "ratio " << c.ratio << " at " << c.level << " dB";
        EXPECT_NEAR (measured, law, 0.05) << "ratio " << c.ratio << " at " << c.level << " dB";
    }
}

// At the threshold the reduction is 0.5 dB for every ratio above 1, and the
// ratio sets the slope measured 10 to 20 dB under it.
TEST (Expander, ThresholdPointAndSlope)
{
    const float thresholds[] = { -70.0f, -50.0f, -35.0f, -20.0f };
    const float ratios[] = { 1.5f, naturalRatio, 1.86f, 2.5f, 5.0f };
    for (float threshold : thresholds)
        for (float ratio : ratios)
        {
            const ExpanderSettings s { threshold, ratio, defaultAttack, defaultRelease, 60.0f };
            EXPECT_NEAR (steadyReduction (s, threshold), 0.5, 0.1) << threshold << " " << ratio;
            const double slope = (lawReduction (s, threshold - 20.0) - lawReduction (s, threshold - 10.0)) / 10.0;
            EXPECT_NEAR (slope, ratio - 1.0, 0.03 * (ratio - 1.0)) << threshold << " " << ratio;
        }
}

TEST (Expander, StaticCurveAtOtherRates)
{
    const ExpanderSettings s;
    const double rates[] = { 44100.0, 96000.0 };
    for (double rate : rates)
        EXPECT_NEAR (steadyReduction (s, -60.0, rate), lawReduction (s, -60.0), 0.06) << rate;
}

// Range: the reduction passes below range - w, bends inside the knee and
// stops at the range (w = min(range / 2, 3)).
TEST (Expander, RangeKnee)
{
    struct Case
    {
        float range;
        double requested, expected, tolerance;
    };
    const Case cases[] = {
        { 10.0f, 4.2, 4.2, 0.06 },
        { 10.0f, 6.9, 6.9, 0.06 },
        { 10.0f, 10.0, 9.25, 0.02 },
        { 10.0f, 12.0, 9.9166667, 0.02 },
        { 10.0f, 13.5, 10.0, 0.0 },
        { 10.0f, 17.0, 10.0, 0.0 },
        { 4.0f, 1.0, 1.0, 0.06 },
        { 4.0f, 4.0, 3.5, 0.02 },
        { 4.0f, 9.0, 4.0, 0.0 },
        { 0.0f, 8.4, 0.0, 0.0 },
        { 59.9f, 58.0, 57.899167, 0.05 },
        { 59.95f, 58.0, 58.0, 0.06 },
    };

    for (const auto& c : cases)
    {
        // Find the level at which the unlimited law asks for the requested reduction.
        ExpanderSettings s;
        double lo = -200.0, hi = -40.0;
        for (int i = 0; i < 50; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            (lawReduction (s, mid) > c.requested ? lo : hi) = mid;
        }
        s.range = c.range;
        const double measured = steadyReduction (s, 0.5 * (lo + hi));
        if (c.tolerance == 0.0)
            EXPECT_EQ (measured, c.expected) << c.range << " " << c.requested;
        else
            EXPECT_NEAR (measured, c.expected, c.tolerance) << c.range << " " << c.requested;
    }
}

// Opening follows the detector's attack (the timing capacitor charges at
// once, so a level jump opens the gate within about a millisecond); closing
// follows the release. Steps between -75 dB and -40 dB detector level.
struct StepTimes
{
    double closed, open, opening, closing;
};

StepTimes stepTimes (float attack, float release)
{
    ExpanderModel e;
    e.prepare (fs);
    apply (e, { -50.0f, naturalRatio, attack, release, 60.0f });
    const int segment = (int) (4.0 * fs);
    auto x = k76test::sine (toneHz, amplitudeForLevel (-75.0), fs, segment);
    const auto loud = k76test::sine (toneHz, amplitudeForLevel (-40.0), fs, segment);
    x.insert (x.end(), loud.begin(), loud.end());
    x.insert (x.end(), x.begin(), x.begin() + segment);
    const auto d = run (e, x);
    const double closed = d[(size_t) segment - 1], open = d[(size_t) (2 * segment) - 1];
    return { closed, open, timeTo63 (d, segment, open), timeTo63 (d, 2 * segment, d.back()) };
}

TEST (Expander, AttackAndReleaseTiming)
{
    struct Case
    {
        float attack, release;
        double openMin, openMax, closeMin, closeMax;
    };
    const Case cases[] = {
        { defaultAttack, defaultRelease, 0.5, 1.2, 280.0, 380.0 },
        { 16.3f, 141.5f, 0.5, 1.2, 280.0, 380.0 },
        { 2.0f, defaultRelease, 0.3, 0.9, 230.0, 310.0 },
        { 50.0f, defaultRelease, 0.8, 1.5, 420.0, 560.0 },
        // With a fast detector the closing is about twice the release time.
        { 2.0f, 20.0f, 0.3, 0.9, 1.5 * 20.0, 2.3 * 20.0 },
        { 2.0f, 70.0f, 0.3, 0.9, 1.5 * 70.0, 2.3 * 70.0 },
        { 2.0f, 283.0f, 0.3, 0.9, 1.5 * 283.0, 2.3 * 283.0 },
    };

    for (const auto& c : cases)
    {
        const auto t = stepTimes (c.attack, c.release);
        ASSERT_GT (t.closed, 20.0);
        ASSERT_LT (t.open, 0.01);
        EXPECT_GT (t.opening, c.openMin) << c.attack;
        EXPECT_LT (t.opening, c.openMax) << c.attack;
        EXPECT_GT (t.closing, c.closeMin) << c.release;
        EXPECT_LT (t.closing, c.closeMax) << c.release;
    }
}

TEST (Expander, LongerReleaseClosesMoreSlowly)
{
    const float releases[] = { 10.0f, 40.0f, defaultRelease, 500.0f, 1000.0f, 2000.0f };
    double previous = 0.0;
    for (float release : releases)
    {
        const double closing = stepTimes (defaultAttack, release).closing;
        EXPECT_GT (closing, previous * 1.15) << release;
        previous = closing;
    }
}

//==============================================================================
// Silence after loud input: with flush-to-zero (as the processor runs) the
// detector's float state reaches 0 rather than lingering as denormals.
TEST (Expander, SilenceDecaysToCleanState)
{
    juce::ScopedNoDenormals noDenormals;
    ExpanderModel e;
    e.prepare (fs);
    apply (e, {});
    auto x = k76test::whiteNoise (0.9, (int) fs);
    x.resize ((size_t) (6 * fs), 0.0f);
    const auto d = run (e, x);
    EXPECT_GT (d.back(), 20.0f); // closed in silence

    k76test::expectDetectorSettled (e.getDetector());
    k76test::expectCircuitStateSettled (e.sideChainState());
}

TEST (Expander, RecoversFromNonFiniteInputAndParameters)
{
    for (float b : k76test::nonFiniteValues)
    {
        ExpanderModel e, fresh;
        e.prepare (fs);
        fresh.prepare (fs);
        apply (e, {});
        apply (fresh, {});

        const auto x = k76test::sine (toneHz, amplitudeForLevel (-60.0), fs, (int) (2 * fs));
        const auto result = k76test::runThroughNonFiniteBurst (e, fresh, x, b, [] (ExpanderModel& unit) { apply (unit, {}); });
        EXPECT_NEAR (result.reduction, result.freshReduction, 0.05);
        EXPECT_NEAR (result.lastOutput, result.freshLastOutput, 1e-4);
    }
}

TEST (Expander, ResetClearsRunningStateOnly)
{
    ExpanderModel e;
    e.prepare (fs);
    apply (e, { -50.0f, 3.0f, defaultAttack, defaultRelease, 60.0f });
    run (e, k76test::sine (toneHz, 0.5, fs, 4800));
    e.reset();
    EXPECT_EQ (e.getReduction(), 0.0f);
    for (double v : e.sideChainState())
        EXPECT_EQ (v, 0.0);
    // The settings stay: the steady curve is the ratio-3 curve without a new update.
    const auto d = run (e, k76test::sine (toneHz, amplitudeForLevel (-55.0), fs, (int) fs));
    EXPECT_NEAR (d.back(), 9.7, 0.1);
}
