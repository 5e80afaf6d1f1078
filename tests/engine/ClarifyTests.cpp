#include "engine/dsp/Clarify.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using k76::ClarifyProcessor;

namespace
{
// A voiced signal: harmonics of a fundamental that follows f0 (t), up to
// 5 kHz, amplitudes scale / h^tilt; `boost` multiplies harmonics that fall
// within 10 % of `boostFrequency`.
std::vector<float> harmonicSeries (const std::function<double (double)>& f0, double seconds, double fs, double scale,
                                   double boostFrequency = 0.0, double boost = 1.0, double tilt = 1.0)
{
    const int length = (int) (seconds * fs);
    std::vector<float> x ((size_t) length);
    double phase = 0.0;
    for (int n = 0; n < length; ++n)
    {
        const double f = f0 (n / fs);
        double sum = 0.0;
        for (int h = 1; h * f < 5000.0; ++h)
        {
            const double gain = std::abs (h * f - boostFrequency) < 0.1 * boostFrequency ? boost : 1.0;
            sum += gain / std::pow (h, tilt) * std::sin (h * phase);
        }
        x[(size_t) n] = (float) (scale * 0.3 * sum);
        phase += 2.0 * k76test::pi * f / fs;
        if (phase > 2.0 * k76test::pi)
            phase -= 2.0 * k76test::pi;
    }
    return x;
}

struct Trace
{
    std::vector<float> out;
    std::vector<float> pitch; // per sample, Hz
    std::array<std::vector<float>, 4> bands; // per sample, dB
};

Trace run (ClarifyProcessor& c, const std::vector<float>& x, float amount)
{
    Trace t;
    t.out.resize (x.size());
    t.pitch.resize (x.size());
    for (auto& b : t.bands)
        b.resize (x.size());
    c.setAmount (amount);
    for (size_t n = 0; n < x.size(); ++n)
    {
        float l = x[n], r = x[n];
        c.processSample (l, r);
        t.out[n] = l;
        t.pitch[n] = (float) c.getPitchHz();
        for (int b = 0; b < 4; ++b)
            t.bands[(size_t) b][n] = c.getBandReduction (b);
    }
    return t;
}
} // namespace

TEST (Clarify, TrackerSizesFollowTheSampleRate)
{
    struct Case
    {
        double fs;
        int d, w, maxLag, minLag, hop, ring;
        double h;
    };
    const Case cases[] = {
        { 48000.0, 8, 180, 86, 15, 60, 267, 6000.0 },
        { 44100.0, 7, 189, 90, 15, 63, 280, 6300.0 },
        { 96000.0, 16, 180, 86, 15, 60, 267, 6000.0 },
    };
    for (const auto& c : cases)
    {
        ClarifyProcessor p;
        p.prepare (c.fs);
        const auto s = p.getTrackerSizes();
        EXPECT_EQ (s.decimation, c.d) << c.fs;
        EXPECT_EQ (s.window, c.w) << c.fs;
        EXPECT_EQ (s.maxLag, c.maxLag) << c.fs;
        EXPECT_EQ (s.minLag, c.minLag) << c.fs;
        EXPECT_EQ (s.hop, c.hop) << c.fs;
        EXPECT_EQ (s.ringLength, c.ring) << c.fs;
        EXPECT_DOUBLE_EQ (s.rate, c.h) << c.fs;
        EXPECT_TRUE (p.isIdle());
    }
}

TEST (Clarify, TracksAMovingFundamental)
{
    constexpr double fs = 48000.0;
    // 150 Hz for 1 s, a glide to 200 Hz over 1 s, 200 Hz for 1 s.
    const auto f0 = [] (double t) { return t < 1.0 ? 150.0 : (t < 2.0 ? 150.0 + 50.0 * (t - 1.0) : 200.0); };
    const auto x = harmonicSeries (f0, 3.0, fs, 0.5);
    ClarifyProcessor c;
    c.prepare (fs);
    const auto t = run (c, x, 0.5f);

    // The tracker follows in log frequency by 4 % of the difference per
    // 10 ms hop: a lag of about a quarter of a second behind the glide.
    double model = std::log2 (150.0);
    for (int hop = 1; hop <= 300; ++hop)
    {
        const double time = hop * 0.01;
        model += 0.04 * (std::log2 (f0 (time)) - model);
        if (hop % 25 == 0 && time > 0.5)
        {
            const double p = t.pitch[(size_t) (time * fs) - 1];
            EXPECT_NEAR (p / std::exp2 (model), 1.0, 0.015) << "at " << time << " s: " << p << " Hz";
        }
    }
    EXPECT_NEAR (t.pitch.back(), 200.0, 3.0);
}

TEST (Clarify, TracksSpokenPitch)
{
    constexpr double fs = 48000.0;
    const auto speech = k76test::speech (fs, 0.5f);
    if (speech.empty())
        GTEST_SKIP() << "espeak-ng not available";

    ClarifyProcessor c;
    c.prepare (fs);
    const auto t = run (c, speech, 0.5f);

    // espeak-ng's default voice speaks around 100 to 170 Hz; the tracker
    // stays in that range through the whole phrase once it has a pitch.
    int known = 0;
    double low = 1.0e9, high = 0.0;
    for (size_t n = (size_t) fs; n < t.pitch.size(); ++n)
    {
        if (t.pitch[n] > 0.0f)
        {
            ++known;
            low = std::min (low, (double) t.pitch[n]);
            high = std::max (high, (double) t.pitch[n]);
        }
    }
    EXPECT_EQ (known, (int) (t.pitch.size() - (size_t) fs));
    EXPECT_GT (low, 80.0);
    EXPECT_LT (high, 220.0);
}

TEST (Clarify, CutsAResonantBandAndScalesWithTheAmount)
{
    constexpr double fs = 48000.0;
    // A 110 Hz voice whose fifth harmonic (550 Hz) rings 8 times too loud.
    const auto x = harmonicSeries ([] (double) { return 110.0; }, 3.0, fs, 0.067, 550.0, 8.0, 0.5);
    double previous = 0.0;
    for (float amount : { 0.25f, 0.5f, 1.0f })
    {
        ClarifyProcessor c;
        c.prepare (fs);
        const auto t = run (c, x, amount);
        EXPECT_NEAR (c.getPitchHz(), 110.0, 2.0);
        const size_t end = x.size() - 1;
        const float resonant = t.bands[3][end];
        if (previous > 0.0) // the cut is proportional to the amount (under the 9 dB cap)
            EXPECT_NEAR (resonant, previous * 2.0, 0.05 * resonant) << amount;
        else
            EXPECT_GT (resonant, 1.0f);
        for (int b : { 0, 1, 2 })
            EXPECT_EQ (t.bands[(size_t) b][end], 0.0f) << "band " << b << " amount " << amount;
        for (int b = 0; b < 4; ++b)
            for (size_t n = 0; n < x.size(); n += 64)
                ASSERT_LE (t.bands[(size_t) b][n], 9.0f);
        EXPECT_EQ (c.getReduction(), resonant);
        EXPECT_FALSE (c.isIdle());

        // The cut is there in the output: the bell takes the 550 Hz harmonic
        // down by the reported amount, and leaves the fundamental.
        const int from = (int) (2.5 * fs), to = (int) x.size();
        const auto cutAt = [&] (double f) {
            return k76test::toDb (k76test::toneAmplitude (x, f, fs, from, to) / k76test::toneAmplitude (t.out, f, fs, from, to));
        };
        EXPECT_NEAR (cutAt (550.0), resonant, 0.1) << amount;
        EXPECT_NEAR (cutAt (110.0), 0.0, 0.1) << amount;
        previous = resonant;
    }
    EXPECT_GT (previous, 6.0);
}

TEST (Clarify, KeepsTheBandsOnTheFundamental)
{
    constexpr double fs = 48000.0;
    // A steady 200 Hz voice: the 170 Hz band (170/200 under 1.15) is never
    // cut, however much fundamental it holds; the 250 Hz band only with a
    // weight of 0.22.
    const auto x = harmonicSeries ([] (double) { return 200.0; }, 3.0, fs, 0.4, 200.0, 10.0);
    ClarifyProcessor c;
    c.prepare (fs);
    const auto t = run (c, x, 1.0f);
    EXPECT_NEAR (c.getPitchHz(), 200.0, 2.0);
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_EQ (t.bands[0][n], 0.0f) << n;
    // The bands well above the pitch are treated.
    EXPECT_GT (t.bands[2].back() + t.bands[3].back(), 1.0f);
}

TEST (Clarify, AmountZeroPassesTheInputAndReductionsDecay)
{
    constexpr double fs = 48000.0;
    const auto x = harmonicSeries ([] (double) { return 120.0; }, 2.0, fs, 0.3, 360.0, 8.0);
    {
        ClarifyProcessor c;
        c.prepare (fs);
        const auto t = run (c, x, 0.0f);
        EXPECT_EQ (t.out, x);
        EXPECT_EQ (c.getReduction(), 0.0f);
    }

    ClarifyProcessor c;
    c.prepare (fs);
    run (c, x, 1.0f);
    const float start = c.getBandReduction (2);
    ASSERT_GT (start, 1.0f);
    // Amount 0 from here: the reduction falls with the 0.4 s smoothing.
    const std::vector<float> more (x.begin(), x.begin() + (int) (0.4 * fs));
    run (c, more, 0.0f);
    EXPECT_NEAR (c.getBandReduction (2) / start, std::exp (-1.0f), 0.02f);
}

TEST (Clarify, NoTargetsBeforeAFifthOfASecondOfActiveSound)
{
    constexpr double fs = 48000.0;
    const auto x = harmonicSeries ([] (double) { return 120.0; }, 1.0, fs, 0.3, 360.0, 8.0);
    ClarifyProcessor c;
    c.prepare (fs);
    const auto t = run (c, x, 1.0f);
    const size_t fifth = (size_t) (0.2 * fs);
    for (size_t n = 0; n < fifth; ++n)
        ASSERT_EQ (t.bands[2][n], 0.0f) << n;
    EXPECT_GT (t.bands[2].back(), 0.5f);
}

TEST (Clarify, QuietSoundLeavesEverythingAndGoesIdle)
{
    constexpr double fs = 48000.0;
    const auto x = harmonicSeries ([] (double) { return 120.0; }, 1.5, fs, 0.3, 360.0, 8.0);
    ClarifyProcessor c;
    c.prepare (fs);
    run (c, x, 1.0f);
    ASSERT_FALSE (c.isIdle());

    // -60 dBFS: below the gate once the broadband power has fallen.
    const auto quiet = k76test::sine (300.0, 0.001, fs, (int) fs);
    c.setAmount (1.0f);
    std::vector<double> pitch;
    std::vector<float> reduction;
    int idleAt = -1;
    for (size_t n = 0; n < quiet.size(); ++n)
    {
        float l = quiet[n], r = quiet[n];
        c.processSample (l, r);
        pitch.push_back (c.getPitchHz());
        reduction.push_back (c.getBandReduction (2));
        if (c.isIdle() && idleAt < 0)
            idleAt = (int) n;
    }
    // Idle a quarter of a second after the last active sample (the power
    // falls under the gate within a fifth of a second here).
    ASSERT_GT (idleAt, (int) (0.25 * fs));
    ASSERT_LT (idleAt, (int) (0.5 * fs));
    const int lastActive = idleAt - (int) (0.25 * fs);
    EXPECT_EQ (c.getReduction(), 0.0f);
    EXPECT_GT (c.getBandReduction (2), 1.0f); // the band values themselves stay
    for (size_t n = (size_t) lastActive; n < quiet.size(); ++n)
    {
        ASSERT_EQ (pitch[n], pitch[(size_t) lastActive]);
        ASSERT_NEAR (reduction[n], reduction[(size_t) lastActive], 0.3f) << n; // only finishing the glide to an unchanged target
    }
}

TEST (Clarify, MonoCallsGiveTheSameResultOnBothSides)
{
    const auto x = harmonicSeries ([] (double) { return 140.0; }, 1.0, 44100.0, 0.4, 560.0, 6.0);
    ClarifyProcessor c;
    c.prepare (44100.0);
    c.setAmount (1.0f);
    for (float v : x)
    {
        float l = v, r = v;
        c.processSample (l, r);
        ASSERT_EQ (l, r);
    }
}

TEST (Clarify, NonFiniteSamplesAndAmountsDoNoHarm)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr double fs = 48000.0;
    auto x = harmonicSeries ([] (double) { return 120.0; }, 2.0, fs, 0.3, 360.0, 8.0);
    for (int n = 30000; n < 30040; ++n)
        x[(size_t) n] = n % 2 == 0 ? nan : (n % 3 == 0 ? inf : -inf);
    x[40000] = 3.0e38f;
    x[40001] = -3.0e38f;

    for (float badAmount : { nan, inf, -inf, 5.0f })
    {
        ClarifyProcessor c;
        c.prepare (fs);
        c.setAmount (1.0f);
        for (size_t n = 0; n < x.size(); ++n)
        {
            if (n == 20000)
                c.setAmount (badAmount);
            if (n == 24000)
                c.setAmount (1.0f);
            float l = x[n], r = x[n];
            c.processSample (l, r);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << n;
            for (int b = 0; b < 4; ++b)
                ASSERT_TRUE (std::isfinite (c.getBandReduction (b)) && c.getBandReduction (b) <= 9.0f) << n;
        }
        EXPECT_TRUE (std::isfinite (c.getPitchHz()));
        EXPECT_LE (c.getAmount(), 1.0f);
        EXPECT_GE (c.getAmount(), 0.0f);
    }
}

namespace
{
// Runs x through a fresh unit as a stereo pair: L = x and R = sign * x.
// The band and broadband energies are means of L^2 and R^2, the same for
// either sign, while the pitch tracker hears the mono sum, which is silent
// for sign -1.
ClarifyProcessor runPair (const std::vector<float>& x, float sign, float amount)
{
    ClarifyProcessor c;
    c.prepare (48000.0);
    c.setAmount (amount);
    for (float v : x)
    {
        float l = v, r = sign * v;
        c.processSample (l, r);
    }
    return c;
}
} // namespace

TEST (Clarify, TheBandJustAboveThePitchIsCutWithAPartialWeight)
{
    constexpr double fs = 48000.0;
    // A steady 200 Hz voice, loud in its fundamental so that the 250 Hz band
    // holds energy to cut.
    const auto x = harmonicSeries ([] (double) { return 200.0; }, 3.0, fs, 0.4, 200.0, 10.0);
    const float amount = 0.2f;
    const auto voiced = runPair (x, 1.0f, amount);
    const auto unpitched = runPair (x, -1.0f, amount);

    const double pitch = voiced.getPitchHz();
    ASSERT_NEAR (pitch, 200.0, 1.0);
    ASSERT_EQ (unpitched.getPitchHz(), 0.0);

    // Without a pitch every band has weight 1; the cuts stay under the cap so
    // the ratio of the two is the pitch weight alone.
    const double full = unpitched.getBandReduction (1);
    ASSERT_GT (full, 1.0);
    ASSERT_LT (full, 8.5);
    const double weight = std::clamp ((250.0 / pitch - 1.15) / 0.45, 0.0, 1.0);
    EXPECT_NEAR (weight, 0.2222, 0.015);
    EXPECT_NEAR (voiced.getBandReduction (1) / full, weight, 1.0e-4);
    EXPECT_NEAR (voiced.getBandReduction (1) / full, 0.2222, 0.02);

    // 170 Hz sits under 1.15 times the pitch: weight 0. 370 and 550 Hz lie
    // beyond 1.6 times it: weight 1, the same cut as without a pitch.
    EXPECT_EQ (voiced.getBandReduction (0), 0.0f);
    EXPECT_GT (unpitched.getBandReduction (0), 0.5f);
    for (int b : { 2, 3 })
        EXPECT_NEAR (voiced.getBandReduction (b), unpitched.getBandReduction (b), 1.0e-3) << b;
}

TEST (Clarify, RelativeGateIgnoresSoundFarUnderTheRecentPeak)
{
    constexpr double fs = 48000.0;
    // A stereo pair in quadrature (cos on the left, sin on the right) has a
    // constant mean power A^2 / 2, so the broadband power settles exactly
    // and the peak hold equals it.
    auto quadrature = [&] (double power, int length, std::vector<float>& l, std::vector<float>& r) {
        const double a = std::sqrt (2.0 * power);
        for (int n = 0; n < length; ++n)
        {
            const double phase = 2.0 * k76test::pi * 300.0 * (double) (l.size()) / fs;
            l.push_back ((float) (a * std::cos (phase)));
            r.push_back ((float) (a * std::sin (phase)));
        }
    };

    // The quiet passage: -45 dB mean power, 10 dB above the absolute gate.
    const double quiet = std::pow (10.0, -4.5);
    struct Case
    {
        double loudDb; // mean power of the passage before
        bool gated;
    };
    const Case cases[] = { { -23.0, false }, { -18.0, true } };

    for (const auto& c : cases)
    {
        const double loud = std::pow (10.0, c.loudDb / 10.0);
        const int loudLength = (int) fs, quietLength = (int) (3.0 * fs);
        std::vector<float> l, r;
        quadrature (loud, loudLength, l, r);
        quadrature (quiet, quietLength, l, r);

        ClarifyProcessor p;
        p.prepare (fs);
        p.setAmount (1.0f);
        int idleFrom = -1, activeAgain = -1;
        for (size_t n = 0; n < l.size(); ++n)
        {
            float a = l[n], b = r[n];
            p.processSample (a, b);
            const int q = (int) n - loudLength;
            if (q >= 0 && p.isIdle() && idleFrom < 0)
                idleFrom = q;
            if (idleFrom >= 0 && ! p.isIdle() && activeAgain < 0)
                activeAgain = q;
        }

        if (! c.gated)
        {
            // 22 dB under the peak: still counted as sound.
            EXPECT_EQ (idleFrom, -1) << c.loudDb;
            continue;
        }

        // The broadband power falls below 24 dB under the hold within about
        // 0.12 s; a quarter of a second later the unit is idle.
        ASSERT_GT (idleFrom, (int) (0.25 * fs));
        EXPECT_LT (idleFrom, (int) (0.45 * fs));

        // The hold decays by its 3 s time constant; the quiet passage counts
        // again once it is within 24 dB of it.
        const double hold = std::log ((double) (float) std::exp (-1.0 / (3.0 * fs)));
        const double expected = std::log (quiet / (loud * (double) (float) std::pow (10.0, -2.4))) / hold;
        EXPECT_NEAR (activeAgain, expected, 0.002 * fs) << "expected after " << expected / fs << " s";
    }
}
