#include "engine/dsp/OutputLimiter.h"
#include "tests/support/Signals.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace k76test;

namespace
{
constexpr double fs = 48000.0;

// An independent true-peak reference: 32 x oversampling with a Kaiser
// windowed sinc of +-32 samples, evaluated at j/32 of every sample interval.
class FineTruePeak
{
public:
    static constexpr int factor = 32, halfWidth = 32, taps = 2 * halfWidth;

    FineTruePeak()
    {
        const double beta = 9.0;
        auto besselI0 = [] (double x) {
            double sum = 1.0, term = 1.0;
            for (int k = 1; k < 40; ++k)
            {
                term *= (x / (2.0 * k)) * (x / (2.0 * k));
                sum += term;
            }
            return sum;
        };
        for (int j = 0; j < factor; ++j)
            for (int m = 0; m < taps; ++m)
            {
                // Sample n + m - (halfWidth - 1) weighted for the point n + j/32.
                const double t = (double) j / factor - (double) (m - (halfWidth - 1));
                const double s = std::abs (t) < 1e-12 ? 1.0 : std::sin (pi * t) / (pi * t);
                const double r = t / (halfWidth + 1.0);
                const double w = std::abs (r) < 1.0 ? besselI0 (beta * std::sqrt (1.0 - r * r)) / besselI0 (beta) : 0.0;
                table[m][j] = (float) (s * w);
            }
    }

    // Largest |value| between the samples from..to-1 (and the next), the
    // samples before and after the signal taken as silence.
    double measure (const std::vector<float>& x, int from = 0, int to = -1) const
    {
        double largest = 0.0;
        const int n = (int) x.size();
        for (int i = from; i < (to < 0 ? n : to); ++i)
        {
            float acc[factor] = {};
            for (int m = 0; m < taps; ++m)
            {
                const int k = i + m - (halfWidth - 1);
                if (k < 0 || k >= n)
                    continue;
                const float v = x[(size_t) k];
                for (int j = 0; j < factor; ++j)
                    acc[j] += table[m][j] * v;
            }
            for (int j = 0; j < factor; ++j)
                largest = std::max (largest, (double) std::abs (acc[j]));
        }
        return largest;
    }

private:
    float table[taps][factor];
};

const FineTruePeak& fineTruePeak()
{
    static const FineTruePeak reference;
    return reference;
}

double ebur128TruePeak (const std::vector<float>& left, const std::vector<float>& right)
{
    auto* st = ebur128_init (2, (unsigned long) fs, EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved (left.size() * 2);
    for (size_t n = 0; n < left.size(); ++n)
    {
        interleaved[2 * n] = left[n];
        interleaved[2 * n + 1] = right[n];
    }
    ebur128_add_frames_float (st, interleaved.data(), left.size());
    double l = 0.0, r = 0.0;
    ebur128_true_peak (st, 0, &l);
    ebur128_true_peak (st, 1, &r);
    ebur128_destroy (&st);
    return std::max (l, r);
}

struct Stereo
{
    std::vector<float> left, right;
};

// Runs the signal and then the look-ahead's worth of silence and more, so
// the output carries the signal's delayed tail to its end.
Stereo runLimiter (k76::OutputLimiter& limiter, const Stereo& in, float amount, int tail = 256)
{
    Stereo out = in;
    out.left.resize (out.left.size() + (size_t) tail, 0.0f);
    out.right.resize (out.right.size() + (size_t) tail, 0.0f);
    for (size_t n = 0; n < out.left.size(); ++n)
        limiter.processSample (out.left[n], out.right[n], amount);
    return out;
}

std::vector<float> gained (std::vector<float> x, double gain)
{
    for (auto& v : x)
        v = (float) (v * gain);
    return x;
}

// A square wave clipped hard: edges with a reconstruction far above the samples.
std::vector<float> clippedSquare (double frequency, double drive, int length)
{
    auto x = sine (frequency, drive, fs, length, 0.37);
    for (auto& v : x)
        v = std::clamp (v, -1.0f, 1.0f);
    return x;
}

// Drum-like bursts: a decaying noise hit with a sharp attack every 150 ms.
std::vector<float> drumBursts (double amplitude, int length, uint32_t seed)
{
    auto x = whiteNoise (1.0, length, seed);
    const int period = (int) (0.15 * fs);
    for (int n = 0; n < length; ++n)
    {
        const int t = n % period;
        const double envelope = std::exp (-t / (0.02 * fs)) * (1.0 + 0.5 * std::sin (2.0 * pi * 90.0 * t / fs));
        x[(size_t) n] = (float) (amplitude * envelope * x[(size_t) n]);
    }
    return x;
}

// Windowed-sinc low-pass at 19 kHz: material as a recording chain's
// anti-alias filter leaves it.
std::vector<float> bandLimited (const std::vector<float>& x)
{
    constexpr int half = 64;
    const double cutoff = 2.0 * 19000.0 / fs;
    std::vector<double> h (2 * half + 1);
    for (int k = -half; k <= half; ++k)
    {
        const double t = cutoff * k;
        const double s = k == 0 ? 1.0 : std::sin (pi * t) / (pi * t);
        h[(size_t) (k + half)] = cutoff * s * (0.42 + 0.5 * std::cos (pi * k / (half + 1.0)) + 0.08 * std::cos (2.0 * pi * k / (half + 1.0)));
    }
    std::vector<float> y (x.size(), 0.0f);
    for (int n = 0; n < (int) x.size(); ++n)
    {
        double acc = 0.0;
        for (int k = -half; k <= half; ++k)
            if (n - k >= 0 && n - k < (int) x.size())
                acc += h[(size_t) (k + half)] * x[(size_t) (n - k)];
        y[(size_t) n] = (float) acc;
    }
    return y;
}

struct Material
{
    const char* name;
    Stereo signal;
    // Allowance against the fine reconstruction, dB: 0 for material inside
    // the detector's band; a fraction of a dB for material with strong
    // content above 16 kHz, whose steepest onsets the detector reads a
    // little low.
    double fineMargin;
};

std::vector<Material> hardMaterial()
{
    const int length = (int) (0.5 * fs);
    std::vector<Material> m;
    m.push_back ({ "fs/4 sine at 45 degrees", { sine (fs / 4.0, 1.0, fs, length, pi / 4.0), sine (fs / 4.0, 1.0, fs, length, 3.0 * pi / 4.0) }, 0.0 });
    m.push_back ({ "near fs/4, odd phases", { sine (11987.0, 1.0, fs, length, 0.71), sine (12013.0, 1.0, fs, length, 2.3) }, 0.0 });
    m.push_back ({ "near fs/4, 6 dB over", { sine (12003.0, 2.0, fs, length, 1.13), sine (11950.0, 2.0, fs, length, 0.2) }, 0.0 });
    m.push_back ({ "clipped squares", { clippedSquare (997.0, 4.0, length), clippedSquare (3301.0, 8.0, length) }, 0.5 });
    m.push_back ({ "drum bursts", { drumBursts (2.0, length, 7), drumBursts (1.5, length, 11) }, 0.5 });
    m.push_back ({ "band-limited drum bursts", { bandLimited (drumBursts (2.0, length, 7)), bandLimited (drumBursts (1.5, length, 11)) }, 0.1 });
    m.push_back ({ "band-limited clipped squares", { bandLimited (clippedSquare (997.0, 4.0, length)), bandLimited (clippedSquare (3301.0, 8.0, length)) }, 0.0 });
    const auto s = speech (fs, 0.5f);
    if (! s.empty())
    {
        // Speech 20 dB hotter than its usual -6 dBFS peak.
        const auto hot = gained (std::vector<float> (s.begin(), s.begin() + (std::ptrdiff_t) std::min<size_t> (s.size(), (size_t) (1.5 * fs))), 10.0);
        m.push_back ({ "speech 20 dB hot", { hot, gained (hot, 0.8) }, 0.0 });
    }
    return m;
}
} // namespace

TEST (OutputLimiter, HoldsEveryCeilingOnHardMaterial)
{
    const auto materials = hardMaterial();
    ASSERT_EQ (materials.size(), 8u) << "espeak-ng is needed";

    for (float ceiling : { -1.0f, -3.0f })
    {
        for (const auto& m : materials)
        {
            k76::OutputLimiter limiter;
            limiter.prepare (fs);
            limiter.setCeiling (ceiling);
            const auto out = runLimiter (limiter, m.signal, 1.0f);

            const double fine = toDb (std::max (fineTruePeak().measure (out.left), fineTruePeak().measure (out.right)));
            const double reference = toDb (ebur128TruePeak (out.left, out.right));
            EXPECT_LE (reference, ceiling) << m.name << " at " << ceiling;

            // The detector reads steady tones right up to 22 kHz, but the
            // steepest onsets of material with strong content above 16 kHz
            // a little low, so
            // material with full-scale energy right up to 24 kHz can pass a
            // finer reconstruction's ceiling by a fraction of a dB while a
            // 4 x true-peak meter reads it under.
            EXPECT_LE (fine, ceiling + m.fineMargin) << m.name << " at " << ceiling;
            RecordProperty (std::string (m.name) + (ceiling < -2.0f ? " -3" : " -1"), juce::String (fine, 3).toStdString() + " / " + juce::String (reference, 3).toStdString());

            // Sample peaks stay under the threshold, 0.1 dB below the ceiling.
            const double threshold = fromDb (ceiling - 0.1);
            EXPECT_LT (peak (out.left), threshold) << m.name;
            EXPECT_LT (peak (out.right), threshold) << m.name;

            // It limits, it does not mute: the output reaches close to the ceiling.
            EXPECT_GT (fine, ceiling - 1.5) << m.name << " at " << ceiling;
        }
    }
}

TEST (OutputLimiter, ThresholdsFollowTheCeiling)
{
    struct Case
    {
        float ceiling, threshold;
    };
    for (auto c : { Case { -1.0f, -1.1f }, Case { -3.0f, -3.1f } })
    {
        k76::OutputLimiter limiter;
        limiter.setCeiling (c.ceiling);
        EXPECT_FLOAT_EQ (limiter.thresholdDb(), c.threshold);
        EXPECT_NEAR (limiter.clipper().limit, std::pow (10.0, c.threshold / 20.0), 1e-6);
        EXPECT_NEAR (limiter.clipper().knee, std::pow (10.0, (c.threshold - 0.2) / 20.0), 1e-6);
    }
    k76::OutputLimiter fresh;
    EXPECT_FLOAT_EQ (fresh.thresholdDb(), -1.1f);
}

TEST (OutputLimiter, AmountZeroIsAPureDelay)
{
    const int length = 6000;
    const Stereo in { gained (speech (fs, 0.5f), 10.0), drumBursts (3.0, length, 5) };
    ASSERT_FALSE (in.left.empty());
    Stereo trimmed { std::vector<float> (in.left.begin(), in.left.begin() + length), in.right };

    k76::OutputLimiter limiter;
    limiter.prepare (fs);
    const auto out = runLimiter (limiter, trimmed, 0.0f);
    for (int n = 0; n < length; ++n)
    {
        const float expectedLeft = n < 32 ? 0.0f : trimmed.left[(size_t) (n - 32)];
        const float expectedRight = n < 32 ? 0.0f : trimmed.right[(size_t) (n - 32)];
        ASSERT_EQ (out.left[(size_t) n], expectedLeft) << n;
        ASSERT_EQ (out.right[(size_t) n], expectedRight) << n;
    }
    EXPECT_EQ (limiter.reductionDb(), 0.0f);
}

TEST (OutputLimiter, SinglePeakAttacksHoldsAndReleases)
{
    k76::OutputLimiter limiter;
    limiter.prepare (fs);
    limiter.setCeiling (-1.0f);

    // One sample 6 dB over full scale in silence.
    const int length = (int) fs, at = 100;
    std::vector<float> reduction ((size_t) length);
    std::vector<float> out ((size_t) length);
    for (int n = 0; n < length; ++n)
    {
        float l = n == at ? 2.0f : 0.0f, r = 0.0f;
        limiter.processSample (l, r, 1.0f);
        reduction[(size_t) n] = limiter.reductionDb();
        out[(size_t) n] = l;
    }

    // The reduction starts before the peak leaves the delay and is nearly
    // complete when it does.
    int first = 0;
    while (first < length && reduction[(size_t) first] <= 0.0f)
        ++first;
    const int peakOut = at + 32;
    EXPECT_LT (first, peakOut - 4);
    EXPECT_GT (first, at);
    const float top = *std::max_element (reduction.begin(), reduction.end());
    EXPECT_GT (top, 6.0f);
    EXPECT_GT (reduction[(size_t) peakOut], 0.99f * top);
    EXPECT_LT (std::abs (out[(size_t) peakOut]), fromDb (-1.1));

    // The peak is held 5 ms, then released with 60 ms.
    int lastTop = first;
    for (int n = first; n < length; ++n)
        if (reduction[(size_t) n] >= top)
            lastTop = n;
    const int hold = (int) (0.005 * fs);
    EXPECT_NEAR (lastTop - first, 8 + hold, 6);
    const int tau = (int) (0.06 * fs);
    EXPECT_NEAR (reduction[(size_t) (lastTop + tau)], top * std::exp (-1.0), 0.02 * top);
    EXPECT_EQ (reduction.back(), 0.0f);
}

TEST (OutputLimiter, RecoversFromNonFiniteInput)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    k76::OutputLimiter limiter;
    limiter.prepare (fs);
    const auto x = sine (1000.0, 0.5, fs, (int) fs);
    for (int n = 0; n < (int) x.size(); ++n)
    {
        float l = x[(size_t) n], r = x[(size_t) n];
        if (n == 100)
            l = nan;
        if (n == 200)
            r = inf;
        if (n == 300)
            l = -inf;
        limiter.processSample (l, r, n == 400 ? nan : 1.0f);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << n;
        ASSERT_TRUE (std::isfinite (limiter.reductionDb())) << n;
        if (n > 4000) // well under the threshold again: the input delayed
        {
            ASSERT_EQ (limiter.reductionDb(), 0.0f) << n;
            ASSERT_EQ (l, x[(size_t) (n - 32)]) << n;
        }
    }

    // Huge finite values leave a reduction that releases again.
    float l = 3.0e38f, r = -3.0e38f;
    limiter.processSample (l, r, 1.0f);
    for (int n = 0; n < (int) fs; ++n)
    {
        l = r = 0.1f;
        limiter.processSample (l, r, 1.0f);
        ASSERT_TRUE (std::isfinite (l)) << n;
    }
    EXPECT_LT (limiter.reductionDb(), 1.0f);
}
