#include "engine/dsp/EqBands.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>

using k76::EqBands;

namespace
{
constexpr double fs = 48000.0;
using Band = EqBands::BandSetting;

struct EqSetting
{
    Band low { 120.0f, 1.0f, 0.0f };
    Band mid { 1000.0f, 1.0f, 0.0f };
    Band high { 8000.0f, 1.0f, 0.0f };
    bool highPass = false;
    float highPassFrequency = 80.0f;
};

void apply (EqBands& eq, const EqSetting& s)
{
    eq.setParameters (s.low, s.mid, s.high, s.highPass, s.highPassFrequency);
}

void prepared (EqBands& eq, const EqSetting& s, double sampleRate = fs)
{
    eq.prepare (sampleRate);
    apply (eq, s);
}

// Runs a mono signal through both channels; returns the left output and
// checks that the right one matches it.
std::vector<float> run (EqBands& eq, const std::vector<float>& x)
{
    std::vector<float> y (x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        float l = x[n], r = x[n];
        eq.processSample (l, r);
        y[n] = l;
        if (l != r)
            ADD_FAILURE() << "channels differ at " << n;
    }
    return y;
}

// Steady-state gain in dB at a frequency: a sine, measured over one second
// (a whole number of cycles) after the transient has died away.
double measuredGainDb (const EqSetting& s, double frequency)
{
    EqBands eq;
    prepared (eq, s);
    const int settle = (int) (0.5 * fs), window = (int) fs;
    const auto x = k76test::sine (frequency, 0.25, fs, settle + window);
    const auto y = run (eq, x);
    return k76test::toDb (k76test::toneAmplitude (y, frequency, fs, settle)
                          / k76test::toneAmplitude (x, frequency, fs, settle));
}

// The bell and high-pass transfer functions, mapped to the sample rate by
// the bilinear transform with the centre pre-warped (what the filter does).
double sampledResponseDb (const EqSetting& s, double f)
{
    using C = std::complex<double>;
    const double w = std::tan (k76test::pi * f / fs);
    auto warped = [&] (double fc) { return C (0.0, w / (double) (float) std::tan (k76test::pi * std::fmin (fc, 0.45 * fs) / fs)); };

    C h (1.0, 0.0);
    for (const Band* b : { &s.low, &s.mid, &s.high })
    {
        const auto g = EqBands::bandGains (b->gain, b->bandwidth);
        const C z = warped (b->frequency);
        h *= 1.0 + (double) (g.g1 - g.g2) * z / (z * z + (double) g.g2 * z + 1.0);
    }
    if (s.highPass)
    {
        const C z = warped (s.highPassFrequency);
        h *= z * z / (z * z + (double) EqBands::highPassDamping * z + 1.0);
    }
    return 20.0 * std::log10 (std::abs (h));
}

// The law the editors draw, on the analogue frequency axis: the engine's.
double drawnResponseDb (const EqSetting& s, double f)
{
    return EqBands::responseDb ((float) f, { s.low, s.mid, s.high }, s.highPass, s.highPassFrequency);
}
} // namespace

TEST (EqBands, BandGainsLaw)
{
    struct Case
    {
        float gain, bandwidth, g1, g2;
    };
    const Case cases[] = {
        { 6.0f, 1.0f, 1.41402f, 0.70869f },
        { -6.0f, 1.0f, 0.70869f, 1.41402f },
        { 0.0f, 1.0f, 0.82201f, 0.82201f },
        { 15.0f, 0.3f, 1.17379f, 0.20873f }, // below the narrowest: acts as 0.30890
        { 15.0f, 4.0f, 20.5187f, 3.64880f },
    };
    for (const auto& c : cases)
    {
        const auto g = EqBands::bandGains (c.gain, c.bandwidth);
        EXPECT_NEAR (g.g1, c.g1, 2e-4 * c.g1) << c.gain << " dB, " << c.bandwidth << " oct";
        EXPECT_NEAR (g.g2, c.g2, 2e-4 * c.g2) << c.gain << " dB, " << c.bandwidth << " oct";
    }

    EXPECT_NEAR (EqBands::minimumBandwidth(), 0.30890, 1e-5);
    EXPECT_NEAR (EqBands::maximumBandwidth(), 4.08626, 1e-5);
    EXPECT_EQ (EqBands::bandGains (6.0f, 0.1f).g1, EqBands::bandGains (6.0f, (float) EqBands::minimumBandwidth()).g1);

    // A cut is the exact inverse of the boost of the same size and width.
    for (float gain : { 0.5f, 3.0f, 9.9f, 15.0f })
    {
        const auto boost = EqBands::bandGains (gain, 1.3f), cut = EqBands::bandGains (-gain, 1.3f);
        EXPECT_NEAR (boost.g1, cut.g2, 1e-6f * boost.g1) << gain;
        EXPECT_NEAR (boost.g2, cut.g1, 1e-6f * boost.g1) << gain;
    }

    // The centre gain is the requested gain for every width, on and off the table grid.
    for (float gain = -15.0f; gain <= 15.0f; gain += 0.7f)
        for (float bw : { 0.31f, 0.5f, 1.0f, 2.2f, 4.0f })
        {
            const auto g = EqBands::bandGains (gain, bw);
            EXPECT_NEAR (20.0 * std::log10 ((double) g.g1 / g.g2), gain, 1e-4) << gain << " dB, " << bw << " oct";
        }
    for (int i = 0; i <= 600; i += 37)
    {
        const float gain = -15.0f + 0.05f * (float) i;
        const auto g = EqBands::bandGains (gain, 1.0f);
        EXPECT_NEAR (20.0 * std::log10 ((double) g.g1 / g.g2), gain, 1e-4) << gain;
    }
}

TEST (EqBands, MeasuredResponseFollowsTheBandLaw)
{
    struct Case
    {
        const char* name;
        EqSetting setting;
        double frequency;
        double expectedDb; // NaN: no spot value given
    };
    const double any = std::numeric_limits<double>::quiet_NaN();
    EqSetting mid6;
    mid6.mid = { 1000.0f, 1.0f, 6.0f };
    EqSetting lowCut;
    lowCut.low = { 180.0f, 1.2f, -4.5f };
    EqSetting narrowBoost;
    narrowBoost.mid = { 3200.0f, 0.3f, 15.0f };
    EqSetting wideBoost;
    wideBoost.high = { 8000.0f, 4.0f, 15.0f };
    EqSetting presence; // a voice preset: all three bands and the high-pass
    presence.highPass = true;
    presence.low = { 150.0f, 1.2f, 3.0f };
    presence.mid = { 3200.0f, 1.2f, 3.0f };
    presence.high = { 9000.0f, 2.0f, 1.5f };

    const Case cases[] = {
        { "mid +6 at centre", mid6, 1000.0, 6.0 },
        { "mid +6 an octave up", mid6, 2000.0, any },
        { "mid +6 an octave down", mid6, 500.0, any },
        { "mid +6 far away", mid6, 60.0, any },
        { "low -4.5 at centre", lowCut, 180.0, -4.5 },
        { "low -4.5 above", lowCut, 400.0, any },
        { "narrow +15 at centre", narrowBoost, 3200.0, 15.0 },
        { "narrow +15 half an octave off", narrowBoost, 4525.0, any },
        { "wide +15 at centre", wideBoost, 8000.0, 15.0 },
        { "wide +15 two octaves down", wideBoost, 2000.0, any },
        { "preset at 100 Hz", presence, 100.0, any },
        { "preset at 1 kHz", presence, 1000.0, any },
        { "preset at 6 kHz", presence, 6000.0, any },
    };
    for (const auto& c : cases)
    {
        const double measured = measuredGainDb (c.setting, c.frequency);
        EXPECT_NEAR (measured, sampledResponseDb (c.setting, c.frequency), 0.01) << c.name;
        if (! std::isnan (c.expectedDb))
        {
            EXPECT_NEAR (measured, c.expectedDb, 0.01) << c.name;
        }
        // The editors' curve uses the same law on the analogue frequency
        // axis; it departs from what is heard only towards the top octave.
        if (c.frequency <= 4000.0 && c.setting.high.gain == 0.0f)
        {
            EXPECT_NEAR (measured, drawnResponseDb (c.setting, c.frequency), 0.05) << c.name;
        }
    }
}

TEST (EqBands, HighPassResponse)
{
    struct Case
    {
        float cutoff;
        double frequency;
        double expectedDb;
    };
    // A second-order Butterworth: -3 dB at the cutoff, 12 dB per octave below.
    const Case cases[] = {
        { 80.0f, 80.0, -3.01 },
        { 80.0f, 40.0, -12.30 },
        { 80.0f, 20.0, -24.10 },
        { 80.0f, 160.0, -0.26 },
        { 80.0f, 1000.0, 0.0 },
        { 300.0f, 300.0, -3.01 },
        { 300.0f, 150.0, -12.30 },
        { 20.0f, 20.0, -3.01 },
    };
    for (const auto& c : cases)
    {
        EqSetting s;
        s.highPass = true;
        s.highPassFrequency = c.cutoff;
        const double measured = measuredGainDb (s, c.frequency);
        EXPECT_NEAR (measured, c.expectedDb, 0.02) << c.cutoff << " Hz at " << c.frequency;
        EXPECT_NEAR (measured, sampledResponseDb (s, c.frequency), 0.01) << c.cutoff << " Hz at " << c.frequency;
    }
}

TEST (EqBands, FlatSettingsPassAudioUnchanged)
{
    EqSetting flat;
    flat.low = { 60.0f, 0.4f, 0.0f };
    flat.mid = { 2500.0f, 3.0f, 0.0f };
    flat.high = { 12000.0f, 1.7f, 0.0f };
    EqBands eq;
    prepared (eq, flat);
    const auto x = k76test::whiteNoise (0.8, 20000, 7);
    const auto y = run (eq, x);
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_EQ (y[n], x[n]) << n;
}

TEST (EqBands, BoostAndEqualCutCancel)
{
    EqSetting s;
    s.low = { 300.0f, 1.5f, 15.0f };
    s.mid = { 300.0f, 1.5f, -15.0f };
    EqBands eq;
    prepared (eq, s);
    const auto x = k76test::whiteNoise (0.5, 48000, 3);
    const auto y = run (eq, x);
    double worst = 0.0;
    for (size_t n = 0; n < x.size(); ++n)
        worst = std::max (worst, (double) std::abs (y[n] - x[n]));
    EXPECT_LT (worst, 1e-4);
}

TEST (EqBands, FrequencyAboveTheTopActsAsTheTop)
{
    const double rate = 44100.0;
    EqSetting above, top;
    above.high = { 22000.0f, 1.0f, 9.0f };
    top.high = { (float) (0.45 * rate), 1.0f, 9.0f };
    EqBands a, b;
    prepared (a, above, rate);
    prepared (b, top, rate);
    const auto x = k76test::whiteNoise (0.5, 8000, 5);
    const auto ya = run (a, x), yb = run (b, x);
    double worst = 0.0;
    for (size_t n = 0; n < x.size(); ++n)
        worst = std::max (worst, (double) std::abs (ya[n] - yb[n]));
    EXPECT_LT (worst, 1e-5);
}

TEST (EqBands, HighPassFadesInFromRest)
{
    // Switching the high-pass on crossfades over 20 ms to a filter that
    // starts from cleared states, so it equals a high-pass started fresh.
    EqSetting off, on;
    on.highPass = true;
    const int before = 4800, after = 4800, fade = (int) (0.02 * fs);
    const auto x = k76test::sine (50.0, 0.5, fs, before + after);

    EqBands switched;
    prepared (switched, off);
    std::vector<float> head (x.begin(), x.begin() + before);
    run (switched, head);
    apply (switched, on);
    const auto ySwitched = run (switched, std::vector<float> (x.begin() + before, x.end()));

    EqBands fresh;
    prepared (fresh, on);
    const auto yFresh = run (fresh, std::vector<float> (x.begin() + before, x.end()));

    for (int n = 0; n < after; ++n)
    {
        const float dry = x[(size_t) (before + n)];
        const float a = std::min (1.0f, (float) (n + 1) / (float) fade);
        EXPECT_NEAR (ySwitched[(size_t) n], dry + a * (yFresh[(size_t) n] - dry), 1e-5) << n;
    }
}

TEST (EqBands, GlidesMakeNoClicks)
{
    struct Case
    {
        const char* name;
        EqSetting from, to;
        double sineFrequency;
    };
    auto with = [] (auto change) {
        EqSetting s;
        change (s);
        return s;
    };
    const Case cases[] = {
        { "mid gain 0 to +12", with ([] (EqSetting&) {}), with ([] (EqSetting& s) { s.mid.gain = 12.0f; }),
          1000.0 },
        { "low gain -15 to +15", with ([] (EqSetting& s) { s.low.gain = -15.0f; }),
          with ([] (EqSetting& s) { s.low.gain = 15.0f; }),
          120.0 },
        { "mid frequency 300 to 3000 at +12",
          with ([] (EqSetting& s) { s.mid = { 300.0f, 0.5f, 12.0f }; }),
          with ([] (EqSetting& s) { s.mid = { 3000.0f, 0.5f, 12.0f }; }),
          1000.0 },
        { "high bandwidth 0.3 to 4 at +12",
          with ([] (EqSetting& s) { s.high = { 5000.0f, 0.3f, 12.0f }; }),
          with ([] (EqSetting& s) { s.high = { 5000.0f, 4.0f, 12.0f }; }),
          4000.0 },
        { "high-pass 20 to 300 Hz",
          with ([] (EqSetting& s) { s.highPass = true; s.highPassFrequency = 20.0f; }),
          with ([] (EqSetting& s) { s.highPass = true; s.highPassFrequency = 300.0f; }),
          200.0 },
        { "high-pass switched on", with ([] (EqSetting& s) { s.highPassFrequency = 150.0f; }),
          with ([] (EqSetting& s) { s.highPass = true; s.highPassFrequency = 150.0f; }),
          100.0 },
        { "high-pass switched off", with ([] (EqSetting& s) { s.highPass = true; s.highPassFrequency = 150.0f; }),
          with ([] (EqSetting& s) { s.highPassFrequency = 150.0f; }),
          100.0 },
    };
    for (const auto& c : cases)
    {
        EqBands eq;
        prepared (eq, c.from);
        const int settle = 24000, change = 4800, tail = 4800;
        // The change lands near a crest, where a jump would show most.
        const auto x = k76test::sine (c.sineFrequency, 0.2, fs, settle + change + tail, 1.3);
        std::vector<float> y;
        y.reserve (x.size());
        for (size_t n = 0; n < x.size(); ++n)
        {
            if (n == (size_t) settle)
                apply (eq, c.to);
            float l = x[n], r = x[n];
            eq.processSample (l, r);
            y.push_back (l);
        }
        // A sine of amplitude A moves by at most 2 A sin(pi f / fs) per
        // sample; a click would stand out above that at the loudest moment.
        const double own = 2.0 * std::sin (k76test::pi * c.sineFrequency / fs)
                           * k76test::peak (y, settle - 2400, settle + change + tail);
        const double during = k76test::largestStep (y, settle, settle + change + tail);
        EXPECT_LT (during, own * 1.05) << c.name;
    }
}

TEST (EqBands, NonFiniteInputAndSettingsAreContained)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // The band law never leaves its tables.
    for (float g : { nan, inf, -inf, 1.0e30f })
        for (float bw : { nan, inf, -inf, -1.0e30f })
        {
            const auto gains = EqBands::bandGains (g, bw);
            EXPECT_TRUE (std::isfinite (gains.g1) && std::isfinite (gains.g2)) << g << ", " << bw;
        }

    EqSetting s;
    s.highPass = true;
    s.mid = { 1000.0f, 1.0f, 6.0f };
    EqBands eq;
    prepared (eq, s);

    // Garbage settings are ignored; the unit keeps its last good ones.
    EqBands::BandSetting bad { nan, inf, nan };
    eq.setParameters (bad, bad, { inf, nan, -inf }, true, nan);
    eq.setParameters (bad, { -inf, nan, inf }, bad, true, inf);

    auto x = k76test::sine (1000.0, 0.25, fs, 96000);
    x[1000] = nan;
    x[1001] = inf;
    x[1002] = -inf;
    const auto y = run (eq, x);
    for (size_t n = 0; n < y.size(); ++n)
        ASSERT_TRUE (std::isfinite (y[n])) << n;
    const double gain = k76test::toDb (k76test::toneAmplitude (y, 1000.0, fs, 48000) / k76test::toneAmplitude (x, 1000.0, fs, 48000));
    EXPECT_NEAR (gain, sampledResponseDb (s, 1000.0), 0.01);
}

namespace
{
// From rest, a band's first output sample for a unit impulse is
// 1 + mix g / (1 + g k + g^2), with g = tan (pi f / fs): a reading of the
// band's centre frequency at that very sample. The gain and bandwidth fix
// k and mix, and the reading rises with f below fs / 4.
float firstImpulseSample (EqBands& eq)
{
    float l = 1.0f, r = 1.0f;
    eq.processSample (l, r);
    return l;
}

// The centre frequency a band at rest must have to give this first sample,
// found by bisection over fresh units set up without a glide.
double frequencyGivingFirstSample (float wanted, Band band)
{
    double lo = std::log2 (20.0), hi = std::log2 (2000.0);
    for (int i = 0; i < 40; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        EqSetting s;
        s.low = band;
        s.low.frequency = (float) std::exp2 (mid);
        EqBands eq;
        prepared (eq, s);
        if (firstImpulseSample (eq) < wanted)
            lo = mid;
        else
            hi = mid;
    }
    return std::exp2 (0.5 * (lo + hi));
}
} // namespace

TEST (EqBands, FrequencyGlidesInOctavesOver50ms)
{
    // 100 Hz to 400 Hz is two octaves over floor (0.05 fs) samples: an equal
    // ratio per sample, so the band passes 200 Hz at the halfway point.
    const Band from { 100.0f, 1.0f, 12.0f };
    const int glide = (int) std::floor (0.05 * fs);

    struct Case
    {
        int samplesAdvanced; // ramp steps taken when the impulse arrives
        double expectedHz;
    };
    const Case cases[] = {
        { 1, 100.0 * std::exp2 (2.0 / glide) },
        { glide / 4, 100.0 * std::sqrt (2.0) },
        { glide / 2, 200.0 },
        { 3 * glide / 4, 200.0 * std::sqrt (2.0) },
        { glide, 400.0 },
        { glide + 480, 400.0 },
    };

    for (const auto& c : cases)
    {
        EqSetting s;
        s.low = from;
        EqBands eq;
        prepared (eq, s);
        s.low.frequency = 400.0f;
        apply (eq, s);

        // Silence leaves the filter states at rest while the ramp advances.
        for (int n = 0; n < c.samplesAdvanced - 1; ++n)
        {
            float l = 0.0f, r = 0.0f;
            eq.processSample (l, r);
            ASSERT_EQ (l, 0.0f);
        }
        const double measured = frequencyGivingFirstSample (firstImpulseSample (eq), from);
        EXPECT_NEAR (measured, c.expectedHz, c.expectedHz * 1.0e-3) << "after " << c.samplesAdvanced << " samples";
    }
}
