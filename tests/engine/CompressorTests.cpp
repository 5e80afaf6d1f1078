/*
 * Tests CompressorModel against the static law functions, and checks its timing, make-up, reset
 * and recovery. Most tests build a unit, call prepare, then apply settings, feed a 1 kHz sine
 * sample by sample and read the reduction in dB after each sample. Levels are given as the
 * detector reads them and converted to sine amplitudes by amplitudeForLevel, so they compare
 * directly with thresholds. lawReduction supplies the expected steady value without running a
 * unit, while the running unit needs seconds of signal before it gets there. Each case starts with
 * a newly prepared unit, so no charge carries over between cases.
 */
#include "engine/dsp/Compressor.h"

#include "tests/engine/DetectorChecks.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>

using k76::CompressorModel;

namespace
{
constexpr double fs = 48000.0;
constexpr double toneHz = 1000.0;
constexpr float defaultAttack = 16.293333f;

// Magnitude at f of the one-pole high-pass y = k (y1 + x - x1), where y1 and x1 are the previous
// output and input. At 48 kHz k is about 0.9956, which gives about 0.997 at 1 kHz.
double highPassGain (double f, double sampleRate)
{
    const double k = 1.0 / (212.7659574468085 / sampleRate + 1.0);
    const std::complex<double> z1 = std::polar (1.0, -2.0 * k76test::pi * f / sampleRate);
    return std::abs (k * (1.0 - z1) / (1.0 - k * z1));
}

// Amplitude of a tone that the detector reads as levelDb.
double amplitudeForLevel (double levelDb)
{
    // A sine of amplitude A has a mean square of A^2 / 2, so A is the square root of twice the
    // wanted power, divided by the filter gain to make up for its loss. Level 0 gives about 1.418
    // and level -20 a tenth of that.
    return std::sqrt (2.0 * std::pow (10.0, levelDb / 10.0)) / highPassGain (toneHz, fs);
}

struct CompressorSettings
{
    // The tests fill these by position and leave the tail at its defaults, so { -20.0f, 4.0f }
    // sets threshold and ratio alone. Reordering the fields would silently change the meaning of
    // those lists.
    float threshold = -20.0f, ratio = 2.5f, attack = defaultAttack, release = 100.0f, makeup = 0.0f;
};

void apply (CompressorModel& c, const CompressorSettings& s)
{
    c.setParameters (s.threshold, s.ratio, s.attack, s.release, s.makeup);
}

// Per-sample reductions of a mono signal run through both channels.
std::vector<float> run (CompressorModel& c, const std::vector<float>& x)
{
    std::vector<float> d (x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        // processSample overwrites its arguments, so it works on copies and the input stays intact
        // for the caller.
        float l = x[n], r = x[n];
        c.processSample (l, r);
        d[n] = c.getReduction();
    }
    return d;
}

// Static law for the settings, from the law functions alone.
double lawReduction (const CompressorSettings& s, double levelDb)
{
    // Ratios below 1 count as 1 and give sigma 0. A ratio of 2.5 gives 0.6 / 0.88377, about 0.679.
    const double sigma = std::max (0.0, (1.0 - 1.0 / std::max ((double) s.ratio, 1.0)) / k76::compressorSlopeConstant());
    // With sigma 0 there is no compression and so no onset to look up; 1000 just fills the place.
    const double onset = sigma > 0.0 ? k76::compressorOnset (sigma) : 1000.0;
    // beta moves the curve from its natural onset to the threshold, so that the 0.5 dB point found
    // at the onset with beta 0 lands on the threshold instead.
    const double beta = (s.threshold - onset) / 2.577834315413342;
    return k76::compressorStaticReduction ((float) levelDb, beta, sigma);
}

// The reduction after a steady tone of `seconds` (the timing capacitors take seconds to settle).
double reductionAfter (const CompressorSettings& s, double levelDb, double seconds)
{
    CompressorModel c;
    c.prepare (fs);
    apply (c, s);
    const auto d = run (c, k76test::sine (toneHz, amplitudeForLevel (levelDb), fs, (int) (seconds * fs)));
    return d.back();
}

// Milliseconds from index `from` until v has covered 1 - 1/e of the way to target, rising or
// falling. From 0 towards 11.6 the goal is about 7.33; from 11.6 towards 0 it is about 4.27. If
// the goal is not reached the result is infinity, which fails the caller's upper limit.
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
TEST (CompressorLaw, SlopeConstantAndNaturalOnset)
{
    EXPECT_NEAR (k76::compressorSlopeConstant(), 0.8837710, 5e-7);
    EXPECT_NEAR (k76::compressorOnset (1.0), -40.348, 0.001);
    // Fixes what onset means: the level at which the law gives 0.5 dB when beta is 0.
    EXPECT_NEAR (k76::compressorStaticReduction ((float) k76::compressorOnset (1.0), 0.0, 1.0), 0.5, 1e-5);
}

// The static curve, from the law and from the running unit after it has settled.
TEST (Compressor, StaticCurve)
{
    struct Case
    {
        float ratio;
        double level, expected;
    };
    const Case cases[] = {
        { 2.5f, -22.0, 0.07 },
        { 2.5f, -20.0, 0.5 },
        { 2.5f, -18.0, 1.3 },
        { 2.5f, -15.0, 2.9 },
        { 2.5f, -10.0, 5.7 },
        { 2.5f, 0.0, 11.6 },
        { 2.5f, 10.0, 17.7 },
        { 4.0f, -15.0, 3.5 },
        { 4.0f, -10.0, 7.1 },
        { 4.0f, 0.0, 14.6 },
    };
    for (const auto& c : cases)
    {
        const CompressorSettings s { -20.0f, c.ratio };
        const double law = lawReduction (s, c.level);
        // Most expected values are rounded to one decimal, so the tolerance is half of that last
        // digit plus a little.
        EXPECT_NEAR (law, c.expected, 0.051) << c.ratio << " at " << c.level;
        EXPECT_NEAR (reductionAfter (s, c.level, 10.0), law, 0.02) << c.ratio << " at " << c.level;
    }
}

// 0.5 dB at the threshold for every ratio above 1; about 1 - 1/r dB per dB above it.
TEST (Compressor, ThresholdPointAndSlope)
{
    const float thresholds[] = { -60.0f, -40.0f, -20.0f, -5.0f };
    const float ratios[] = { 1.5f, 2.5f, 4.0f, 10.0f, 20.0f };
    for (float threshold : thresholds)
        for (float ratio : ratios)
        {
            const CompressorSettings s { threshold, ratio };
            EXPECT_NEAR (lawReduction (s, threshold), 0.5, 0.01) << threshold << " " << ratio;
            // Both points lie well above the threshold, clear of the soft bend around it, where
            // the slope is still building up.
            const double slope = (lawReduction (s, threshold + 20.0) - lawReduction (s, threshold + 10.0)) / 10.0;
            // The tolerance is 5 % of the slope itself: 0.6 +/- 0.03 at 2.5:1.
            EXPECT_NEAR (slope, 1.0 - 1.0 / ratio, 0.05 * (1.0 - 1.0 / ratio)) << threshold << " " << ratio;
        }

    // The running unit at the threshold, for a few of them.
    EXPECT_NEAR (reductionAfter ({ -40.0f, 4.0f }, -40.0, 12.0), 0.5, 0.02);
    EXPECT_NEAR (reductionAfter ({ -10.0f, 1.5f }, -10.0, 12.0), 0.5, 0.02);
}

// The timing capacitors share the charge slowly: the reduction keeps
// creeping up for seconds after the fast attack.
TEST (Compressor, SlowApproachToTheStaticReduction)
{
    const CompressorSettings s;
    const double levels[] = { -15.0, -10.0, 0.0 };
    for (double level : levels)
    {
        CompressorModel c;
        c.prepare (fs);
        apply (c, s);
        const auto d = run (c, k76test::sine (toneHz, amplitudeForLevel (level), fs, (int) (12.0 * fs)));
        const double law = lawReduction (s, level);
        // Reads the last sample of the first t seconds; the -1 keeps at (12.0) on the final
        // element.
        auto at = [&] (double t) { return (double) d[(size_t) (t * fs) - 1]; };

        EXPECT_GT (at (0.1), law - 1.0) << level; // most of it within 100 ms
        EXPECT_LT (at (1.0), law - 0.25) << level; // still short after a second
        EXPECT_LT (at (3.0), law - 0.05) << level;
        EXPECT_NEAR (at (12.0), law, 0.02) << level;
        // Steps of 0.5 are exact in binary, so the loop does reach 12.0. The strict comparison
        // demands that the reduction still grows in every half second.
        for (double t = 1.0; t <= 12.0; t += 0.5)
            EXPECT_GT (at (t), at (t - 0.5)) << level << " at " << t << " s";
    }
}

// A 20 dB overshoot is caught within milliseconds (attack network and
// detector attack); recovery takes about the release time to fall by 63 %.
TEST (Compressor, AttackAndRecoveryTiming)
{
    struct Case
    {
        // attack and release are the settings under test; the limits below are measured times in
        // milliseconds.
        float attack, release;
        double attackMin, attackMax, recoveryMin, recoveryMax;
    };
    const Case cases[] = {
        { defaultAttack, 100.0f, 4.0, 8.0, 85.0, 110.0 },
        { 16.3f, 100.0f, 4.0, 8.0, 85.0, 110.0 },
        { 1.0f, 100.0f, 0.5, 2.5, 85.0, 110.0 },
        { 50.0f, 100.0f, 8.0, 16.0, 80.0, 110.0 },
        { defaultAttack, 50.0f, 4.0, 8.0, 40.0, 55.0 },
        { defaultAttack, 200.0f, 4.0, 9.0, 180.0, 230.0 },
        { defaultAttack, 400.0f, 4.0, 9.0, 360.0, 480.0 },
        { defaultAttack, 1000.0f, 4.0, 10.0, 900.0, 1300.0 },
    };
    for (const auto& c : cases)
    {
        CompressorModel comp;
        comp.prepare (fs);
        apply (comp, { -20.0f, 2.5f, c.attack, c.release });
        const int segment = (int) (6.0 * fs);
        auto x = k76test::sine (toneHz, amplitudeForLevel (-40.0), fs, segment);
        const auto loud = k76test::sine (toneHz, amplitudeForLevel (0.0), fs, segment);
        x.insert (x.end(), loud.begin(), loud.end());
        x.insert (x.end(), x.begin(), x.begin() + segment);
        const auto d = run (comp, x);

        // The attack has to start from practically no reduction, or its 63 % point would be
        // measured from the wrong base.
        ASSERT_LT (d[(size_t) segment - 1], 0.01f);
        // The attack against the level reached after 200 ms (the slow creep follows).
        const double attack = timeTo63 (d, segment, d[(size_t) segment + 9600]);
        const double recovery = timeTo63 (d, 2 * segment, 0.0);
        EXPECT_GT (attack, c.attackMin) << c.attack;
        EXPECT_LT (attack, c.attackMax) << c.attack;
        EXPECT_GT (recovery, c.recoveryMin) << c.release;
        EXPECT_LT (recovery, c.recoveryMax) << c.release;
    }
}

// At 1:1 the law asks for no reduction at any level, so the output must be the input times the
// make-up gain: 6 dB is 10^(6/20) = 1.9952623. The right channel carries the inverted signal,
// which shows that both channels get exactly the same gain. Make-up is set straight after prepare,
// so there is no glide to wait for.
TEST (Compressor, RatioOneOnlyAppliesMakeup)
{
    const double levels[] = { -60.0, -20.0, 0.0, 20.0 };
    for (double level : levels)
    {
        CompressorModel c;
        c.prepare (fs);
        apply (c, { -20.0f, 1.0f, defaultAttack, 100.0f, 6.0f });
        const auto x = k76test::sine (toneHz, amplitudeForLevel (level), fs, (int) fs);
        for (size_t n = 0; n < x.size(); ++n)
        {
            float l = x[n], r = -x[n];
            c.processSample (l, r);
            ASSERT_EQ (c.getReduction(), 0.0f) << level;
            // The tolerance scales with the sample; the tiny constant keeps it above zero where
            // the sine is zero.
            ASSERT_NEAR (l, x[n] * 1.9952623f, 1e-6f * std::abs (x[n]) + 1e-30f);
            ASSERT_EQ (l, -r);
        }
    }
}

// The first make-up setting after prepare jumps; later changes glide linearly in dB over 50 ms.
TEST (Compressor, MakeupGlide)
{
    const double rates[] = { 44100.0, 48000.0 };
    for (double rate : rates)
    {
        CompressorModel c;
        c.prepare (rate);
        // Ratio 1 rules out gain reduction, so the output level shows the make-up gain alone.
        apply (c, { -20.0f, 1.0f, defaultAttack, 100.0f, 12.0f });
        float l = 0.5f, r = 0.5f;
        c.processSample (l, r);
        EXPECT_NEAR (k76test::toDb (l / 0.5), 12.0, 1e-5);

        apply (c, { -20.0f, 1.0f, defaultAttack, 100.0f, 0.0f });
        const int steps = (int) std::floor (0.05 * rate);
        // At 48 kHz the glide takes 2400 samples, so sample 1200 must read 6 dB. The ten extra
        // samples check that the gain then stays at 0 dB.
        for (int n = 1; n <= steps + 10; ++n)
        {
            l = r = 0.5f;
            c.processSample (l, r);
            const double expected = n >= steps ? 0.0 : 12.0 * (1.0 - (double) n / steps);
            ASSERT_NEAR (k76test::toDb (l / 0.5), expected, 1e-3) << rate << " sample " << n;
        }
    }
}

// Drives the unit far beyond normal levels: amplitude 1e6 is about 117 dB, 177 dB over the
// threshold, for which a straight 20:1 line would ask some 168 dB. The reduction must stay within
// 100 dB at every sample, yet end above 50 dB so that a unit doing nothing cannot pass.
TEST (Compressor, ReductionNeverExceedsTheLaw)
{
    CompressorModel c;
    c.prepare (fs);
    apply (c, { -60.0f, 20.0f, 0.1f, 10.0f, 0.0f });
    const auto d = run (c, k76test::sine (toneHz, 1.0e6, fs, (int) fs));
    for (float v : d)
        ASSERT_LE (v, 100.0f);
    EXPECT_GT (d.back(), 50.0f);
}

//==============================================================================
TEST (Compressor, ResetPutsTheCapacitorsAtRest)
{
    CompressorModel c;
    c.prepare (fs);
    apply (c, {});
    run (c, k76test::sine (toneHz, 1.0, fs, (int) fs));
    c.reset();
    EXPECT_EQ (c.getReduction(), 0.0f);
    // Taken right after reset, before any sample can move the charges. Rest need not mean zero
    // volts, so later readings are compared with this one.
    const auto rest = c.capacitorState();
    // Silence keeps them where reset put them: the charge balances the leak.
    run (c, std::vector<float> ((size_t) fs, 0.0f));
    const auto after = c.capacitorState();
    EXPECT_NEAR (after[0], rest[0], 1e-4);
    EXPECT_NEAR (after[1], rest[1], 1e-4);
    // At rest the second value is ten times the first. The absolute part of the tolerance covers
    // values near zero.
    EXPECT_NEAR (rest[1], 10.0 * rest[0], 1e-9 + 1e-9 * std::abs (rest[1]));
}

// One second of loud noise followed by seven of silence. The reduction must fade below 0.01 dB,
// and the detector and capacitor values must end at zero or at normal numbers, with denormals
// flushed by the CPU while the test runs.
TEST (Compressor, SilenceDecaysToCleanState)
{
    juce::ScopedNoDenormals noDenormals;
    CompressorModel c;
    c.prepare (fs);
    apply (c, {});
    auto x = k76test::whiteNoise (0.9, (int) fs);
    x.resize ((size_t) (8 * fs), 0.0f);
    const auto d = run (c, x);
    EXPECT_LT (d.back(), 0.01f);
    k76test::expectDetectorSettled (c.getDetector());
    k76test::expectCircuitStateSettled (c.capacitorState());
}

// The fresh unit gets the same settings but skips the first 4800 samples and the bad burst. Both
// then share the remaining 2.9 s of tone, and since their histories differ, the final reductions
// need to agree within 0.2 dB rather than exactly. The lambda restores good settings after the
// helper has passed in non-finite ones.
TEST (Compressor, RecoversFromNonFiniteInputAndParameters)
{
    for (float b : k76test::nonFiniteValues)
    {
        CompressorModel c, fresh;
        c.prepare (fs);
        fresh.prepare (fs);
        apply (c, {});
        apply (fresh, {});
        const auto x = k76test::sine (toneHz, amplitudeForLevel (-10.0), fs, (int) (3 * fs));
        const auto result = k76test::runThroughNonFiniteBurst (c, fresh, x, b, [] (CompressorModel& unit) { apply (unit, {}); });
        // The capacitors remember the loud moment for a while; by now they agree closely.
        EXPECT_NEAR (result.reduction, result.freshReduction, 0.2);
    }
}
