/*
 * Drives a LimiterModel sample by sample with sines, squares, noise and an impulse, and checks its
 * output and published meters against laws worked out in the tests. A Setting is loaded by
 * prepared, which leaves nothing gliding; run then feeds the signal and notes output and meters
 * after each sample, so a test can look up a moment by its index. The model keeps its state
 * between calls to run, and the glide test relies on this to change settings in the middle of a
 * sine. Levels are in dB relative to the threshold, and the expected reduction is the ratio's
 * slope times the overshoot the knee lets through.
 */
#include "engine/Tapers.h"
#include "engine/dsp/Limiter.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <limits>

using k76::LimiterModel;

namespace
{
constexpr double fs = 48000.0;
constexpr int hard = 0, soft = 1;
// ratioTaper gives the share of the overshoot that is taken off, 1 - 1/ratio: 0.5 at 2:1, 1 at
// infinity:1 and 1.5 at -2:1. At this position the reduction in dB therefore equals the overshoot.
const float infinitePosition = k76::ratioTaperInverse (1.0f);

// The defaults are a 90 ms release, infinite ratio, soft knee and -30 dB threshold. Each test
// changes only the fields it is about.
struct Setting
{
    float release = 90.0f;
    float ratio = infinitePosition;
    int knee = soft;
    float threshold = -30.0f;
};

// reset has to come last, after the settings it snaps to. Calling setParameters alone makes the
// model glide, as KneeAndThresholdChangesGlide shows.
void prepared (LimiterModel& lim, const Setting& s)
{
    lim.prepare (fs);
    lim.setParameters (s.release, s.ratio, s.knee, s.threshold);
    lim.reset(); // settings at their targets, as after prepareToPlay
}

// Amplitude of a sine whose detector level (mean power of the two
// channels) sits levelDb above the threshold.
double sineAmplitude (float threshold, double levelDb)
{
    // A sine's mean power is half its peak squared, 3.0103 dB lower, so that much is added back.
    // For a threshold of -30 and a level of 6 the peak is -20.99 dB, an amplitude of about 0.089.
    return k76test::fromDb (threshold + levelDb + 3.0103);
}

// All vectors have one entry per input sample, and entry n is the model's state just after sample
// n.
struct Run
{
    std::vector<float> out;
    std::vector<float> reduction, levelReduction, peakReduction, level;
};

// Takes the model by reference and does not reset it, so a second call carries on where the first
// stopped.
Run run (LimiterModel& lim, const std::vector<float>& x)
{
    Run r;
    for (auto* v : { &r.out, &r.reduction, &r.levelReduction, &r.peakReduction, &r.level })
        v->reserve (x.size());
    for (float s : x)
    {
        // Both channels get the same sample, which makes the mean of their powers equal to that of
        // one. processSample overwrites them in place, and only the left is kept.
        float l = s, rr = s;
        lim.processSample (l, rr);
        r.out.push_back (l);
        r.reduction.push_back (lim.getReduction());
        r.levelReduction.push_back (lim.getLevelReduction());
        r.peakReduction.push_back (lim.getPeakReduction());
        r.level.push_back (lim.getLevelAboveThreshold());
    }
    return r;
}

// First index at or after from where the values drop below the limit.
int firstBelow (const std::vector<float>& v, float limit, int from)
{
    // The result is -1 if the values never drop below the limit, so callers check the index before
    // using it.
    for (size_t n = (size_t) from; n < v.size(); ++n)
        if (v[n] < limit)
            return (int) n;
    return -1;
}
} // namespace

TEST (Limiter, KneeOnsetAndSoftKneeLaw)
{
    EXPECT_NEAR (LimiterModel::kneeOnsetVoltage(), 1.3926990258652447, 1e-13);
    EXPECT_NEAR (LimiterModel::kneeOnsetVoltage() / -0.1844257302613099, -7.55, 0.01);
    EXPECT_EQ (LimiterModel::softKneeTableSize(), 3201);

    // Level relative to the threshold and the overshoot the knee lets through, both in dB. Right
    // at the threshold, where a hard knee gives 0, the soft knee already gives 7.47.
    const std::pair<float, float> knee[] = {
        { -70.0f, 0.0f },
        { -60.0f, 0.0f },
        { -40.0f, 0.0f },
        { -30.0f, 0.015f },
        { -20.0f, 0.23f },
        { -12.0f, 1.47f },
        { -6.0f, 3.88f },
        { 0.0f, 7.47f },
        { 6.0f, 11.78f },
        { 20.0f, 23.26f },
        { 100.0f, 97.95f },
    };
    for (auto [level, overshoot] : knee)
        EXPECT_NEAR (LimiterModel::softKnee (level), overshoot, 0.006) << level;

    // It starts to rise about 37.8 dB below the threshold.
    EXPECT_EQ (LimiterModel::softKnee (-38.5f), 0.0f);
    EXPECT_GT (LimiterModel::softKnee (-37.0f), 0.0f);

    // Past the end the last segment carries on.
    const float slope = (LimiterModel::softKnee (100.0f) - LimiterModel::softKnee (99.95f)) / 0.05f;
    // The slope is taken over the last 0.05 dB before 100, and 110 must lie on that line, so the
    // curve neither flattens nor jumps there.
    EXPECT_NEAR (LimiterModel::softKnee (110.0f), LimiterModel::softKnee (100.0f) + 10.0f * slope, 1e-3);
}

TEST (Limiter, StaticCurveForKneesAndRatios)
{
    struct Ratio
    {
        float position;
        const char* text;
    };
    // ratioTaperInverse takes a slope and returns a pot position, while 0.4880992 is a position
    // itself. The infinity sign is spelled out as UTF-8 bytes.
    const Ratio ratios[] = {
        { 0.0f, "1.0:1" },
        { k76::ratioTaperInverse (0.5f), "2.0:1" },
        { 0.4880992f, "4.0:1" },
        { infinitePosition, "\xe2\x88\x9e:1" },
        { k76::ratioTaperInverse (1.5f), "-2.0:1" },
    };
    struct Level
    {
        int knee;
        double level; // detector level relative to threshold, dB
    };
    const Level levels[] = {
        { hard, -10.0 },
        { hard, 3.0 },
        { hard, 6.0 },
        { hard, 12.0 },
        { soft, -20.0 },
        { soft, -6.0 },
        { soft, 0.0 },
        { soft, 6.0 },
    };

    for (const auto& ratio : ratios)
    {
        // The ratio pot's text, and the text leads back to the position.
        const auto text = juce::String (juce::CharPointer_UTF8 (ratio.text));
        EXPECT_EQ (k76::limiterRatioText (ratio.position), text);
        EXPECT_NEAR (k76::ratioFromText (text), ratio.position, 2e-3) << ratio.text;
        // With this slope, a hard knee 6 dB over the threshold at -2:1 expects 1.5 * 6 = 9 dB, so
        // the output falls as the input rises.
        const double slope = k76::ratioTaper (ratio.position);

        for (const auto& lv : levels)
        {
            Setting s;
            s.ratio = ratio.position;
            s.knee = lv.knee;
            LimiterModel lim;
            prepared (lim, s);

            // 0.6 s lets the detector settle before measuring. A cycle of 1 kHz is 48 samples, so
            // the window holds whole cycles only and the tone amplitude is not skewed by a partial
            // one.
            const int settle = (int) (0.6 * fs), window = 9600; // 200 cycles
            const double amplitude = sineAmplitude (s.threshold, lv.level);
            const auto x = k76test::sine (1000.0, amplitude, fs, settle + window);
            const auto r = run (lim, x);

            const double overshoot = lv.knee == hard ? std::max (lv.level, 0.0) : (double) LimiterModel::softKnee ((float) lv.level);
            const double expected = slope * overshoot;
            // The reduction heard in the audio: output over input across the same window, negated
            // so that it is positive like the meter's value.
            const double measured = -k76test::toDb (k76test::toneAmplitude (r.out, 1000.0, fs, settle)
                                                    / k76test::toneAmplitude (x, 1000.0, fs, settle));
            const auto where = ::testing::Message() << ratio.text << (lv.knee == hard ? " hard " : " soft ") << lv.level << " dB";
            // The tolerance grows with the reduction: 0.03 dB at none, 0.084 dB at the largest
            // expected value, 1.5 * 12 = 18 dB.
            EXPECT_NEAR (measured, expected, 0.03 + 0.003 * expected) << where;
            EXPECT_NEAR (r.reduction.back(), expected, 0.03 + 0.003 * expected) << where;
            EXPECT_NEAR (r.level.back(), lv.level, 0.03) << where;
            // The loudest sine here peaks near -15 dBFS, far below the ceiling, so the peak stage
            // must not have acted at all.
            EXPECT_EQ (r.peakReduction.back(), 0.0f) << where;
        }
    }
}

TEST (Limiter, ReleaseTiming)
{
    // After the voice stops the detector's power falls at a steady rate in
    // dB, set by the release: 90 ms recovers 10 dB of limiting in about
    // 82 ms, half the release halves the time.
    const float releases[] = { 40.0f, 45.0f, 90.0f, 180.0f, 800.0f };
    for (float release : releases)
    {
        Setting s;
        s.release = release;
        s.knee = hard;
        LimiterModel lim;
        prepared (lim, s);

        // The silence grows with the release, 1.2 s at 90 ms and about 10.7 s at 800 ms, so that
        // the reduction has time to fall past 2 dB.
        const int tone = (int) fs, silence = (int) (1.2 * fs * release / 90.0f);
        auto x = k76test::sine (1000.0, sineAmplitude (s.threshold, 12.0), fs, tone);
        x.resize ((size_t) (tone + silence), 0.0f);
        const auto r = run (lim, x);
        ASSERT_NEAR (r.levelReduction[(size_t) tone - 1], 12.0f, 0.05f);

        // Timing runs from 10 dB down to 2 dB, after the fall from 12 dB is under way. With a hard
        // knee and infinite ratio, the reduction follows the detector's level dB for dB.
        const int from = firstBelow (r.levelReduction, 10.0f, tone);
        const int to = firstBelow (r.levelReduction, 2.0f, tone);
        ASSERT_GT (from, 0);
        ASSERT_GT (to, from);

        // 10 log10(e) turns an exponential decay rate into dB per second. At 90 ms this gives
        // about 122.6, so 8 dB take 65 ms; at 180 ms they take 131 ms.
        const double dbPerSecond = 10.0 * std::log10 (std::exp (1.0)) * (90.0 / release) * 7.5e-6 / 2.6572e-7;
        const double expected = 8.0 / dbPerSecond;
        EXPECT_NEAR ((to - from) / fs, expected, 0.02 * expected) << release << " ms";
        if (release == 90.0f)
        {
            EXPECT_NEAR (10.0 / dbPerSecond, 0.0816, 0.001);
        }
    }
}

TEST (Limiter, KneeAndThresholdChangesGlide)
{
    struct Case
    {
        const char* name;
        Setting from, to;
        double level; // relative to the first threshold
        double before, after;
    };
    Setting hardKnee, softKnee, lower;
    hardKnee.knee = hard;
    lower.knee = hard;
    lower.threshold = -36.0f;
    // The level is relative to the first threshold, so a sine at 0 dB ends up 6 dB over once the
    // threshold drops from -30 to -36.
    const Case cases[] = {
        { "hard to soft", hardKnee, softKnee, 0.0, 0.0, LimiterModel::softKnee (0.0f) },
        { "soft to hard", softKnee, hardKnee, 0.0, LimiterModel::softKnee (0.0f), 0.0 },
        { "threshold -30 to -36", hardKnee, lower, 0.0, 0.0, 6.0 },
    };
    for (const auto& c : cases)
    {
        LimiterModel lim;
        prepared (lim, c.from);
        const int settle = (int) (0.6 * fs), after = (int) (0.2 * fs);
        const auto x = k76test::sine (1000.0, sineAmplitude (c.from.threshold, c.level), fs, settle + after);
        const auto head = run (lim, std::vector<float> (x.begin(), x.begin() + settle));
        EXPECT_NEAR (head.levelReduction.back(), c.before, 0.03) << c.name;
        // No reset follows, so the model must glide to the new settings while the same sine
        // continues in the tail.
        lim.setParameters (c.to.release, c.to.ratio, c.to.knee, c.to.threshold);
        const auto tail = run (lim, std::vector<float> (x.begin() + settle, x.end()));

        // A 20 ms glide: about 63 % of the way after 20 ms, there after 200 ms.
        const double at20 = tail.levelReduction[(size_t) (0.02 * fs)];
        // The part of the way covered, which works for rising and falling values alike. Going from
        // 0 to 6 dB, 63 % is about 3.8 dB after 20 ms.
        const double share = (at20 - c.before) / (c.after - c.before);
        EXPECT_NEAR (share, 1.0 - std::exp (-1.0), 0.05) << c.name;
        EXPECT_NEAR (tail.levelReduction.back(), c.after, 0.05) << c.name;
        // Neighbouring samples of a sine differ by at most 2 sin(pi f / fs) times its peak, here
        // 0.131 of it. The output may exceed that by 5 %, so a click from the change would fail.
        EXPECT_LT (k76test::largestStep (tail.out), 1.05 * 2.0 * std::sin (k76test::pi * 1000.0 / fs) * k76test::peak (x)) << c.name;
    }
}

TEST (Limiter, PublishedLevelWaitsForTheFirstSample)
{
    LimiterModel fresh;
    EXPECT_EQ (fresh.getLevelAboveThreshold(), -100.0f);

    LimiterModel lim;
    prepared (lim, Setting {});
    EXPECT_EQ (lim.getLevelAboveThreshold(), -100.0f);
    // A peak of 0.1 is -23 dB in mean power, about 7 dB over the default threshold, so some
    // reduction must show.
    run (lim, k76test::sine (500.0, 0.1, fs, 4800));
    EXPECT_NE (lim.getLevelAboveThreshold(), -100.0f);
    EXPECT_GT (lim.getReduction(), 0.0f);

    lim.reset();
    EXPECT_EQ (lim.getLevelAboveThreshold(), -100.0f);
    EXPECT_EQ (lim.getReduction(), 0.0f);
}

TEST (Limiter, PeakStageHoldsEverySampleUnderTheCeiling)
{
    EXPECT_NEAR (LimiterModel::peakCeiling, std::pow (10.0, -0.015), 1e-7);

    std::vector<float> square (48000);
    // 24 samples up and 24 down make a 1 kHz square. It jumps between extremes without a ramp, so
    // the gain has to be right on the very sample that jumps.
    for (size_t n = 0; n < square.size(); ++n)
        square[n] = (n / 24) % 2 == 0 ? 1.0f : -1.0f;
    std::vector<float> loudSquare (square);
    for (auto& v : loudSquare)
        v *= 4.0f;
    const auto noise = k76test::whiteNoise (1.0, 48000, 11);
    const auto loudSine = k76test::sine (3000.0, 1.5, fs, 48000);

    struct Case
    {
        const char* name;
        Setting setting;
        const std::vector<float>* signal;
    };
    // At 1:1 the level stage takes nothing off, which leaves the ceiling to the peak stage alone.
    // In gentle, both stages act together.
    Setting none;
    none.ratio = 0.0f; // 1:1, no level reduction
    none.knee = hard;
    Setting gentle;
    gentle.threshold = -2.0f;
    const Case cases[] = {
        { "full-scale square, 1:1", none, &square },
        { "square at +12 dBFS, 1:1", none, &loudSquare },
        { "full-scale noise, 1:1", none, &noise },
        { "sine at +3.5 dBFS, 1:1", none, &loudSine },
        { "full-scale square, soft at -2 dB", gentle, &square },
    };
    for (const auto& c : cases)
    {
        LimiterModel lim;
        prepared (lim, c.setting);
        const auto r = run (lim, *c.signal);
        EXPECT_LE (k76test::peak (r.out), LimiterModel::peakCeiling * (1.0 + 1e-6)) << c.name;
    }
}

TEST (Limiter, PeakStageHoldsThenReleases)
{
    Setting s;
    s.ratio = 0.0f;
    s.knee = hard;
    LimiterModel lim;
    prepared (lim, s);

    // 5 ms is 240 samples. The impulse starts after 0.1 s of silence, so the peak stage is at rest
    // before it.
    const int at = 4800, hold = (int) (0.005 * fs);
    std::vector<float> x ((size_t) (at + 48000), 0.0f);
    x[(size_t) at] = 1.0f; // 0.3 dB over the ceiling
    const auto r = run (lim, x);

    EXPECT_EQ (r.peakReduction[(size_t) at - 1], 0.0f);
    EXPECT_LE (std::abs (r.out[(size_t) at]), LimiterModel::peakCeiling * (1.0f + 1e-6f));
    // The full reduction is there on the impulse's own sample, while the sample before it still
    // shows none.
    EXPECT_NEAR (r.peakReduction[(size_t) at], 0.3f, 1e-5f);
    EXPECT_NEAR (r.peakReduction[(size_t) (at + hold)], 0.3f, 1e-5f); // held for 5 ms
    EXPECT_LT (r.peakReduction[(size_t) (at + hold + 2)], 0.3f);
    // Then it lets go with a 60 ms time constant.
    EXPECT_NEAR (r.peakReduction[(size_t) (at + hold + (int) (0.06 * fs))], 0.3 * std::exp (-1.0), 0.005);
    // Exactly zero asks for more than the decay alone: after 16.6 time constants, 0.3 dB would
    // still be about 2e-8.
    EXPECT_EQ (r.peakReduction.back(), 0.0f);
}

TEST (Limiter, NonFiniteInputAndSettingsAreContained)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE (std::isfinite (LimiterModel::softKnee (nan)));
    EXPECT_TRUE (std::isfinite (LimiterModel::softKnee (-inf)));

    Setting s;
    LimiterModel lim;
    prepared (lim, s);
    // NaN, infinities and knee values outside 0 and 1 go in without a reset afterwards, so
    // anything bad they left in the gliding settings would show up in the run below.
    lim.setParameters (nan, nan, 7, nan);
    lim.setParameters (inf, -inf, -3, inf);
    lim.setParameters (s.release, s.ratio, s.knee, s.threshold); // back to sane settings

    auto x = k76test::sine (1000.0, sineAmplitude (s.threshold, 6.0), fs, 48000);
    // Three bad samples in a row, early in the sine, leave almost a second in which the detector
    // must find its level again.
    x[1000] = nan;
    x[1001] = inf;
    x[1002] = -inf;
    const auto r = run (lim, x);
    for (size_t n = 0; n < x.size(); ++n)
    {
        ASSERT_TRUE (std::isfinite (r.out[n])) << n;
        ASSERT_TRUE (std::isfinite (r.reduction[n]) && std::isfinite (r.level[n])) << n;
        ASSERT_LE (std::abs (r.out[n]), LimiterModel::peakCeiling * (1.0f + 1e-6f)) << n;
    }
    // Recovered: the soft knee's static reduction at +6 dB.
    EXPECT_NEAR (r.levelReduction.back(), LimiterModel::softKnee (6.0f), 0.05);
}
