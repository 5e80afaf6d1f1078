#include "engine/dsp/LoudnessMeter.h"
#include "engine/dsp/LoudnessRider.h"
#include "engine/dsp/OutputLimiter.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace k76test;

namespace
{
constexpr double fs = 48000.0;

// The Auto loop as the output stage runs it: gain, ceiling limiter, meter;
// the rider updated once per 100 ms block with the block's energies.
struct AutoLoop
{
    k76::LoudnessMeter meter;
    k76::OutputLimiter limiter;
    k76::LoudnessRider rider;
    float target = -16.0f;
    float gainDb = 0.0f; // smoothed gain applied to the audio
    double energyBefore = 0.0, energyAfter = 0.0;
    std::vector<float> gains, levels; // per block
    std::vector<bool> atLimit;
    std::vector<float> output;

    AutoLoop()
    {
        meter.prepare (fs);
        limiter.prepare (fs);
        limiter.setCeiling (-1.0f);
    }

    void run (const std::vector<float>& x)
    {
        const float smoothing = (float) std::exp (-1.0 / (0.05 * fs));
        for (auto v : x)
        {
            gainDb = rider.gainDb() + (gainDb - rider.gainDb()) * smoothing;
            const float g = std::pow (10.0f, gainDb / 20.0f);
            float l = v * g, r = v * g;
            energyBefore += (double) l * l + (double) r * r;
            limiter.processSample (l, r, 1.0f);
            energyAfter += (double) l * l + (double) r * r;
            output.push_back (l);
            if (meter.push (l, r, 2))
            {
                rider.update (meter.momentary(), gainDb, target, energyBefore, energyAfter);
                energyBefore = energyAfter = 0.0;
                gains.push_back (rider.gainDb());
                levels.push_back (meter.momentary());
                atLimit.push_back (rider.isAtLimit());
            }
        }
    }
};

double integratedOf (const std::vector<float>& x, size_t from)
{
    k76::LoudnessMeter m;
    m.prepare (fs);
    for (size_t n = from; n < x.size(); ++n)
        m.push (x[n], x[n], 2);
    return m.integratedLoudness();
}

double integratedOf (const std::vector<float>& x)
{
    return integratedOf (x, 0);
}

std::vector<float> atLoudness (std::vector<float> x, double lufs)
{
    const double g = fromDb (lufs - integratedOf (x));
    for (auto& v : x)
        v = (float) (v * g);
    return x;
}

std::vector<float> repeated (const std::vector<float>& x, double seconds)
{
    std::vector<float> y;
    while (y.size() < (size_t) (seconds * fs))
        y.insert (y.end(), x.begin(), x.end());
    y.resize ((size_t) (seconds * fs));
    return y;
}

// Speech-like: pink noise in syllables of 4 per second, phrases of 2.5 s
// with 0.5 s pauses.
std::vector<float> speechLike (double seconds)
{
    auto x = pinkNoise (0.1, (int) (seconds * fs), 21);
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double t = (double) n / fs;
        const double syllable = 0.5 - 0.5 * std::cos (2.0 * pi * 4.0 * t);
        const bool pause = std::fmod (t, 3.0) > 2.5;
        x[n] = pause ? 0.0f : (float) (x[n] * syllable);
    }
    return x;
}
} // namespace

TEST (LoudnessRider, ConvergesFromMinus30ToTheTargetAndHolds)
{
    const auto s = speech (fs, 0.5f);
    ASSERT_FALSE (s.empty()) << "espeak-ng is needed";

    struct Case
    {
        const char* name;
        std::vector<float> signal;
    };
    const Case cases[] = {
        { "speech-like noise", atLoudness (speechLike (40.0), -30.0) },
        { "speech", repeated (atLoudness (s, -30.0), 40.0) },
    };

    for (const auto& c : cases)
    {
        AutoLoop loop;
        loop.run (c.signal);

        // The error is capped at 12 dB: the gain first climbs 0.3 dB per block.
        size_t firstActive = 0;
        while (firstActive < loop.gains.size() && loop.gains[firstActive] == 0.0f)
            ++firstActive;
        ASSERT_LT (firstActive, 10u) << c.name;
        for (size_t b = firstActive; b < firstActive + 5; ++b)
            EXPECT_NEAR (loop.gains[b] - (b > 0 ? loop.gains[b - 1] : 0.0f), 0.3f, 1e-4f) << c.name << " block " << b;

        // Then it closes the remaining error with a time constant of a few
        // seconds: within 0.5 dB of the +14 dB it needs after 20 s, never
        // past +18 dB, and it stays there.
        for (size_t b = 0; b < loop.gains.size(); ++b)
        {
            EXPECT_LE (loop.gains[b], 18.0f);
            if (b >= 200)
            {
                EXPECT_NEAR (loop.gains[b], 14.0f, 0.5f) << c.name << " block " << b;
            }
        }

        // The output over the last 20 s reads the target within 0.5 LU.
        EXPECT_NEAR (integratedOf (loop.output, (size_t) (20.0 * fs)), -16.0, 0.5) << c.name;
        EXPECT_NEAR (loop.rider.level(), -16.0f, 0.5f) << c.name;
    }
}

TEST (LoudnessRider, HoldsThroughPausesAndQuietPassages)
{
    k76::LoudnessRider rider;
    for (int b = 0; b < 50; ++b)
        rider.update (-30.0f + rider.gainDb(), rider.gainDb(), -16.0f, 1.0, 1.0);
    ASSERT_TRUE (rider.isActive());
    const float held = rider.gainDb();
    ASSERT_GT (held, 5.0f);

    // The running level falls slowly (2 % per block), so a passage 15 dB
    // down holds the gain for about 2 s before it counts as the new level.
    struct Case
    {
        const char* name;
        float inputLufs;
        int blocks;
    };
    const Case cases[] = { { "15 dB under the running level", -45.0f, 15 }, { "under -65 LUFS", -70.0f, 50 }, { "no value", -200.0f, 50 } };
    for (auto c : cases)
    {
        for (int b = 0; b < c.blocks; ++b)
        {
            const float m = c.inputLufs <= -100.0f ? -100.0f : c.inputLufs + held;
            rider.update (m, held, -16.0f, 1.0, 1.0);
            EXPECT_FALSE (rider.isActive()) << c.name;
            EXPECT_EQ (rider.gainDb(), held) << c.name;
        }
    }

    for (int b = 0; b < 40; ++b)
        rider.update (-45.0f + held, held, -16.0f, 1.0, 1.0);
    EXPECT_TRUE (rider.isActive());
}

TEST (LoudnessRider, BacksOffWhileTheCeilingLimiterWorksHard)
{
    // Under target while the limiter removes 5 dB of energy: the gain comes
    // down 0.05 dB per block (error -2 dB) and the at-limit flag is set.
    k76::LoudnessRider rider;
    rider.reset (6.0f);
    const double before = 1.0, after = std::pow (10.0, -0.5);
    for (int b = 0; b < 20; ++b)
    {
        const float g = rider.gainDb();
        rider.update (-20.0f, g, -16.0f, before, after);
        EXPECT_NEAR (rider.gainDb(), g - 0.05f, 1e-4f) << b;
        EXPECT_TRUE (rider.isAtLimit()) << b;
    }

    // In the loop: material whose loudness sits in sparse full-scale hits
    // cannot reach the target; the rider settles where the limiter removes
    // about 3 dB instead of riding the gain up to +14 dB.
    std::vector<float> hits ((size_t) (40 * fs), 0.0f);
    const auto noise = whiteNoise (1.0, (int) hits.size(), 4);
    const int period = (int) (0.2 * fs);
    for (size_t n = 0; n < hits.size(); ++n)
    {
        const int t = (int) (n % (size_t) period);
        hits[n] = (float) (noise[n] * std::exp (-t / (0.0005 * fs)));
    }
    AutoLoop loop;
    loop.run (atLoudness (hits, -30.0));

    const size_t last = loop.gains.size() - 1;
    EXPECT_LT (loop.gains[last], 12.0f);
    EXPECT_TRUE (loop.atLimit[last]);
    EXPECT_LT (loop.levels[last], -17.0f);
    // Energy the limiter removes over the last 10 s: near 3 dB, never much more.
    double before10 = 0.0, after10 = 0.0;
    {
        k76::OutputLimiter probe;
        probe.prepare (fs);
        const auto x = atLoudness (hits, -30.0);
        const float g = std::pow (10.0f, loop.gains[last] / 20.0f);
        for (size_t n = x.size() - (size_t) (10 * fs); n < x.size(); ++n)
        {
            float l = x[n] * g, r = l;
            before10 += 2.0 * (double) l * l;
            probe.processSample (l, r, 1.0f);
            after10 += 2.0 * (double) l * l;
        }
    }
    const double removed = 10.0 * std::log10 (before10 / after10);
    EXPECT_GT (removed, 2.0);
    EXPECT_LT (removed, 3.5);
}

TEST (LoudnessRider, GainStaysWithinEighteenDecibels)
{
    k76::LoudnessRider rider;
    for (int b = 0; b < 2000; ++b)
        rider.update (-60.0f + rider.gainDb(), rider.gainDb(), -16.0f, 1.0, 1.0);
    EXPECT_EQ (rider.gainDb(), 18.0f);
    EXPECT_TRUE (rider.isAtLimit());

    for (int b = 0; b < 4000; ++b)
        rider.update (0.0f + rider.gainDb(), rider.gainDb(), -30.0f, 1.0, 1.0);
    EXPECT_EQ (rider.gainDb(), -18.0f);

    rider.reset (30.0f);
    EXPECT_EQ (rider.gainDb(), 18.0f);
    EXPECT_FALSE (rider.isActive());
    EXPECT_EQ (rider.level(), -100.0f);
}

TEST (LoudnessRider, IgnoresNonFiniteValuesAndRecovers)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    k76::LoudnessRider rider;
    for (int b = 0; b < 10; ++b)
        rider.update (-30.0f + rider.gainDb(), rider.gainDb(), -16.0f, 1.0, 1.0);
    const float g = rider.gainDb();
    rider.update (nan, g, -16.0f, 1.0, 1.0);
    rider.update (-20.0f, nan, -16.0f, 1.0, 1.0);
    rider.update (-20.0f, g, nan, 1.0, 1.0);
    rider.update (-20.0f, g, -16.0f, inf, 1.0);
    rider.update (-20.0f, g, -16.0f, 1.0, (double) nan);
    EXPECT_EQ (rider.gainDb(), g);
    EXPECT_TRUE (std::isfinite (rider.level()));

    rider.update (-30.0f + g, g, -16.0f, 1.0, 1.0);
    EXPECT_GT (rider.gainDb(), g);
    EXPECT_TRUE (rider.isActive());
}
