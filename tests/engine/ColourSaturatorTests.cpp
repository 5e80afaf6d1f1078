#include "engine/dsp/ColourSaturator.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using k76::ColourSaturator;

namespace
{
constexpr float clean = 0.0f, tube = 1.0f, solidState = 2.0f;
const float limit = ColourSaturator::clipper().limit; // 0.977237, -0.2 dB

struct Run
{
    std::vector<float> left, right;
};

// Runs a stereo signal through a freshly prepared unit in blocks, with the
// parameters snapped at the start (as after preparation) and then set per
// block by the schedule (block start sample -> colour, drive).
template <typename Schedule>
Run process (const std::vector<float>& left, const std::vector<float>& right, float colour, float drive,
             Schedule&& schedule, double fs = 48000.0, int block = 256, ColourSaturator* unit = nullptr)
{
    ColourSaturator local;
    ColourSaturator& s = unit != nullptr ? *unit : local;
    s.prepare (fs, block, 2);
    s.snapToParameters (colour, drive);
    Run r { left, right };
    for (int start = 0; start < (int) left.size(); start += block)
    {
        const int n = std::min (block, (int) left.size() - start);
        schedule (s, start);
        float* ch[] = { r.left.data() + start, r.right.data() + start };
        s.process (ch, 2, n);
    }
    return r;
}

Run process (const std::vector<float>& x, float colour, float drive, double fs = 48000.0, int block = 256)
{
    return process (
        x, x, colour, drive, [=] (ColourSaturator& s, int) { s.update (colour, drive); }, fs, block);
}

double harmonicRatio (const std::vector<float>& y, double f0, double fs, int from, int to, int first, int last)
{
    const double fundamental = k76test::toneAmplitude (y, f0, fs, from, to);
    double sum = 0.0;
    for (int h = first; h <= last; ++h)
    {
        const double a = k76test::toneAmplitude (y, f0 * h, fs, from, to);
        sum += a * a;
    }
    return std::sqrt (sum) / fundamental;
}
} // namespace

TEST (ColourSaturator, LatencyIsTheRoundedOversamplerLatency)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        ColourSaturator s;
        EXPECT_EQ (s.getLatencySamples(), 0);
        s.prepare (fs, 512, 2);
        juce::dsp::Oversampling<float> reference (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        reference.initProcessing (512);
        EXPECT_EQ (s.getLatencySamples(), (int) std::lround (reference.getLatencyInSamples())) << fs;
        EXPECT_EQ (s.getLatencySamples(), 4) << fs; // 4.43 samples
    }
}

TEST (ColourSaturator, CleanIsTheClippedInputDelayedWhateverTheDrive)
{
    const auto x = k76test::pinkNoise (0.3, 9000, 3);
    const auto& clip = ColourSaturator::clipper();
    for (float drive : { 0.0f, 30.0f, 100.0f })
    {
        const auto r = process (x, clean, drive);
        ColourSaturator probe;
        probe.prepare (48000.0, 256, 2);
        const int latency = probe.getLatencySamples();
        for (int n = 0; n < (int) x.size(); ++n)
        {
            const float expected = n >= latency ? clip.process (x[(size_t) (n - latency)]) : 0.0f;
            ASSERT_EQ (r.left[(size_t) n], expected) << "drive " << drive << " sample " << n;
            ASSERT_EQ (r.right[(size_t) n], expected);
        }
    }

    // A full-scale sine is held just under -0.2 dBFS.
    const auto full = k76test::sine (997.0, 1.0, 48000.0, 9600);
    const auto r = process (full, clean, 30.0f);
    EXPECT_LE (k76test::peak (r.left), limit);
    EXPECT_GT (k76test::peak (r.left), 0.95);
}

// The saturated path's delay is the oversampler's: 4.43 samples through the
// voice band. The clean path's whole-sample delay must be the same to the
// sample, measured on voice-band noise and on speech.
TEST (ColourSaturator, EveryCharacterHasTheSameDelayToTheSample)
{
    constexpr double fs = 48000.0;
    auto band = k76test::whiteNoise (0.2, 48000, 11);
    {
        k76::SvfSection h1, h2, l1, l2; // 200 Hz to 5 kHz, fourth order each side
        h1.setup (200.0, 1.8477458f, fs);
        h2.setup (200.0, 0.76534516f, fs);
        l1.setup (5000.0, 1.8477458f, fs);
        l2.setup (5000.0, 0.76534516f, fs);
        for (auto& v : band)
        {
            auto o = h1.tick (v);
            v = h1.highPass (v, o);
            o = h2.tick (v);
            v = h2.highPass (v, o);
            v = l2.tick (l1.tick (v).lp).lp;
        }
    }
    const auto speech = k76test::speech (fs, 0.3f);
    std::vector<const std::vector<float>*> signals { &band };
    if (! speech.empty())
        signals.push_back (&speech);

    // Cross-correlation peak, refined to a fraction of a sample.
    const auto delayOf = [] (const std::vector<float>& x, const std::vector<float>& y) {
        const int best = k76test::bestLag (x, y, 16);
        const auto score = [&] (int lag) {
            double sum = 0.0;
            for (size_t n = (size_t) lag; n < y.size(); ++n)
                sum += (double) y[n] * x[n - (size_t) lag];
            return sum;
        };
        const double left = score (best - 1), centre = score (best), right = score (best + 1);
        return std::make_pair (best, best + 0.5 * (left - right) / (left - 2.0 * centre + right));
    };

    for (const auto* signal : signals)
    {
        for (float colour : { clean, tube, solidState })
        {
            const auto r = process (*signal, colour, 30.0f, fs);
            const auto [lag, fraction] = delayOf (*signal, r.left);
            EXPECT_EQ (lag, 4) << "colour " << colour;
            EXPECT_NEAR (fraction, 4.0, 0.5) << "colour " << colour;
            EXPECT_EQ (delayOf (*signal, r.right).first, lag);
        }
    }
}

TEST (ColourSaturator, HarmonicsRiseWithDrive)
{
    constexpr double fs = 48000.0, f0 = 200.0;
    const auto x = k76test::sine (f0, 0.25, fs, 4800 + 48000);
    for (float colour : { tube, solidState })
    {
        double previous = 0.0;
        for (float drive : { 0.0f, 25.0f, 50.0f, 75.0f, 100.0f })
        {
            const auto r = process (x, colour, drive);
            const double thd = harmonicRatio (r.left, f0, fs, 4800, 52800, 2, 7);
            EXPECT_GT (thd, previous * 1.3) << "colour " << colour << " drive " << drive;
            previous = thd;
        }
        EXPECT_GT (previous, 0.05) << "colour " << colour; // plainly audible at full drive
    }

    // Tube is asymmetric (even harmonics), Solid State symmetric (odd only).
    const auto t = process (x, tube, 60.0f);
    const auto s = process (x, solidState, 60.0f);
    const double tubeSecond = k76test::toneAmplitude (t.left, 2 * f0, fs, 4800, 52800) / k76test::toneAmplitude (t.left, f0, fs, 4800, 52800);
    const double solidSecond = k76test::toneAmplitude (s.left, 2 * f0, fs, 4800, 52800) / k76test::toneAmplitude (s.left, f0, fs, 4800, 52800);
    const double solidThird = k76test::toneAmplitude (s.left, 3 * f0, fs, 4800, 52800) / k76test::toneAmplitude (s.left, f0, fs, 4800, 52800);
    EXPECT_GT (tubeSecond, 0.02);
    EXPECT_LT (solidSecond, 1.0e-4);
    EXPECT_GT (solidThird, 0.02);
}

TEST (ColourSaturator, SmallSignalsKeepUnityGainAtAnyDrive)
{
    constexpr double fs = 48000.0, f0 = 500.0;
    const auto x = k76test::sine (f0, 0.01, fs, 4800 + 24000); // -40 dBFS
    const double in = k76test::toneAmplitude (x, f0, fs, 4800, 28800);
    for (float colour : { tube, solidState })
    {
        for (float drive : { 0.0f, 50.0f, 100.0f })
        {
            const auto r = process (x, colour, drive);
            const double out = k76test::toneAmplitude (r.left, f0, fs, 4800, 28800);
            EXPECT_NEAR (k76test::toDb (out / in), 0.0, 0.1) << "colour " << colour << " drive " << drive;
        }
    }

    // Tube at drive 0: a small second harmonic.
    const auto r = process (x, tube, 0.0f);
    const double second = k76test::toneAmplitude (r.left, 2 * f0, fs, 4800, 28800) / k76test::toneAmplitude (r.left, f0, fs, 4800, 28800);
    EXPECT_GT (second, 1.0e-4);
    EXPECT_LT (second, 1.0e-2);
}

TEST (ColourSaturator, SolidStateNeverExceedsTheClipperLimit)
{
    const auto x = k76test::sine (150.0, 8.0, 48000.0, 48000);
    const auto noise = k76test::whiteNoise (4.0, 48000, 5);
    for (const auto* signal : { &x, &noise })
        for (float colour : { tube, solidState })
        {
            const auto r = process (*signal, colour, 100.0f);
            EXPECT_LE (k76test::peak (r.left), limit) << colour;
        }
}

TEST (ColourSaturator, DcIsRemovedFromTheSaturatedPathOnly)
{
    constexpr double fs = 48000.0;
    auto x = k76test::sine (300.0, 0.2, fs, 96000);
    for (auto& v : x)
        v += 0.1f;
    const auto mean = [] (const std::vector<float>& y) {
        double s = 0.0;
        for (size_t n = 48000; n < y.size(); ++n)
            s += y[n];
        return s / (double) (y.size() - 48000);
    };
    EXPECT_NEAR (mean (process (x, clean, 50.0f).left), 0.1, 1.0e-4);
    EXPECT_NEAR (mean (process (x, tube, 50.0f).left), 0.0, 1.0e-3);
    EXPECT_NEAR (mean (process (x, solidState, 50.0f).left), 0.0, 1.0e-3);
}

TEST (ColourSaturator, SwitchingCharacterCrossfadesOverThirtyMillisecondsWithoutShift)
{
    constexpr double fs = 48000.0;
    constexpr int switchAt = 4096, ramp = 1440; // floor (fs * 0.03)
    const auto x = k76test::sine (220.0, 0.6, fs, 24000);
    const float drive = 70.0f;
    const auto cleanRun = process (x, clean, drive);

    for (float colour : { solidState, tube })
    {
        // The saturated path as it starts on the switch: from a reset oversampler.
        const std::vector<float> tail (x.begin() + switchAt, x.end());
        const auto fresh = process (tail, colour, drive);
        const auto switched = process (
            x, x, clean, drive, [&] (ColourSaturator& s, int start) { s.update (start >= switchAt ? colour : clean, drive); }, fs);

        for (int n = 0; n < switchAt; ++n)
            ASSERT_EQ (switched.left[(size_t) n], cleanRun.left[(size_t) n]);

        ASSERT_LT (k76test::peak (cleanRun.left), 0.87);
        ASSERT_LT (k76test::peak (fresh.left), 0.87);
        if (colour == solidState)
        {
            // Every sample below the knee: the output is the blend of the
            // delayed clean signal and the saturated one with the ramp's
            // weight, in time (a one-sample shift would be 0.017 off).
            for (int n = switchAt; n < (int) x.size(); ++n)
            {
                const float w = std::min (1.0f, (float) (n - switchAt + 1) / (float) ramp);
                const float expected = (1.0f - w) * cleanRun.left[(size_t) n] + w * fresh.left[(size_t) (n - switchAt)];
                ASSERT_NEAR (switched.left[(size_t) n], expected, 2.0e-3) << n;
            }
        }
        else
        {
            // The tube's bias offset fades in with the weight, so the DC
            // blocker settles differently; once it has, the paths agree.
            for (int n = switchAt + ramp + 9600; n < (int) x.size(); ++n)
                ASSERT_NEAR (switched.left[(size_t) n], fresh.left[(size_t) (n - switchAt)], 1.0e-3) << n;
        }

        // No click: the largest step stays that of the steady signals.
        const double steady = std::max (k76test::largestStep (cleanRun.left), k76test::largestStep (fresh.left, 200));
        EXPECT_LT (k76test::largestStep (switched.left, switchAt - 10, switchAt + ramp + 400), steady * 1.05) << colour;
    }
}

TEST (ColourSaturator, MonoBlocksMatchTheLeftChannelOfStereo)
{
    const auto left = k76test::pinkNoise (0.2, 12000, 7);
    const auto right = k76test::pinkNoise (0.4, 12000, 8);
    for (float colour : { clean, tube, solidState })
    {
        ColourSaturator mono;
        mono.prepare (48000.0, 256, 2);
        mono.snapToParameters (colour, 60.0f);
        auto m = left;
        for (int start = 0; start < (int) m.size(); start += 256)
        {
            float* ch[] = { m.data() + start };
            mono.process (ch, 1, std::min (256, (int) m.size() - start));
        }
        const auto stereo = process (left, right, colour, 60.0f, [] (ColourSaturator&, int) {});
        for (size_t n = 0; n < m.size(); ++n)
            ASSERT_EQ (m[n], stereo.left[n]) << "colour " << colour << " sample " << n;
    }
}

TEST (ColourSaturator, OversizedBlocksAreTakenInPieces)
{
    const auto x = k76test::pinkNoise (0.3, 4096, 9);
    const auto reference = process (x, tube, 50.0f, 48000.0, 128);
    ColourSaturator s;
    s.prepare (48000.0, 128, 2);
    s.snapToParameters (tube, 50.0f);
    auto l = x, r = x;
    float* ch[] = { l.data(), r.data() };
    s.process (ch, 2, (int) x.size());
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_EQ (l[n], reference.left[n]) << n;
}

TEST (ColourSaturator, NonFiniteSamplesAndParametersDoNoHarm)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    auto x = k76test::sine (440.0, 0.5, 48000.0, 24000);
    for (int n = 3000; n < 3010; ++n)
        x[(size_t) n] = (n % 3 == 0) ? nan : (n % 3 == 1 ? inf : -inf);
    x[6000] = 1.0e30f;
    x[6001] = -3.0e38f;

    const float badValues[] = { nan, inf, -inf, 1.0e30f, -5.0f };
    for (float colour : { clean, tube, solidState })
    {
        for (float bad : badValues)
        {
            const auto r = process (
                x, x, colour, 50.0f, [&] (ColourSaturator& s, int start) {
                    if (start == 8192)
                        s.update (bad, bad); // a bad colour gives the clean share alone
                    else if (start == 12288)
                        s.update (colour, 50.0f);
                },
                48000.0);
            for (size_t n = 0; n < r.left.size(); ++n)
            {
                ASSERT_TRUE (std::isfinite (r.left[n])) << "colour " << colour << " sample " << n;
                ASSERT_LE (std::abs (r.left[n]), limit);
            }
            // Recovered: the tone comes through again at its level.
            EXPECT_GT (k76test::rms (r.left, 18000), 0.3) << "colour " << colour << " value " << bad;
        }
    }
}

TEST (ColourSaturator, ResetKeepsTheCleanDelayContents)
{
    const auto x = k76test::pinkNoise (0.3, 2048, 4);
    const auto uninterrupted = process (x, clean, 0.0f);
    const auto withReset = process (
        x, x, clean, 0.0f, [] (ColourSaturator& u, int start) {
            if (start == 1024)
                u.reset();
        });
    EXPECT_EQ (withReset.left, uninterrupted.left);
}

namespace
{
// Feeds a mono signal (both channels alike) through an already prepared unit
// in pieces of at most the prepared block; returns the left output.
std::vector<float> feed (ColourSaturator& s, const std::vector<float>& x, int block = 256)
{
    std::vector<float> l (x), r (x);
    for (int start = 0; start < (int) x.size(); start += block)
    {
        float* ch[] = { l.data() + start, r.data() + start };
        s.process (ch, 2, std::min (block, (int) x.size() - start));
    }
    return l;
}

// A loud positive pulse, then silence for the filters to ring out. Silence
// leaves the unit's filters at rest (both curves map 0 to 0), so the pulse's
// output tells the drive in force while it passes, and nothing else.
std::vector<float> drivePulse()
{
    std::vector<float> x (96, 0.0f);
    std::fill (x.begin(), x.begin() + 24, 0.8f);
    return x;
}

double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double d = 0.0;
    for (size_t n = 0; n < std::min (a.size(), b.size()); ++n)
        d = std::max (d, (double) std::abs (a[n] - b[n]));
    return d;
}

double energy (const std::vector<float>& y)
{
    double e = 0.0;
    for (float v : y)
        e += (double) v * v;
    return e;
}

std::vector<float> pulseAtSteadyDrive (float drive)
{
    ColourSaturator s;
    s.prepare (48000.0, 256, 2);
    s.snapToParameters (tube, drive);
    (void) feed (s, std::vector<float> (512, 0.0f));
    return feed (s, drivePulse());
}

// The pulse played through Tube a given number of samples after the drive
// moved from 30 to 100.
std::vector<float> pulseAfterDriveChange (int delay)
{
    ColourSaturator s;
    s.prepare (48000.0, 256, 2);
    s.snapToParameters (tube, 30.0f);
    (void) feed (s, std::vector<float> (512, 0.0f));
    s.update (tube, 100.0f);
    (void) feed (s, std::vector<float> ((size_t) delay, 0.0f));
    return feed (s, drivePulse());
}

// More drive squeezes the pulse harder and, divided back by the drive gain,
// leaves less of it: the drive that gives the measured pulse energy.
double driveGivingPulseEnergy (double wanted)
{
    double lo = 0.0, hi = 100.0;
    for (int i = 0; i < 30; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        if (energy (pulseAtSteadyDrive ((float) mid)) > wanted)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}
} // namespace

TEST (ColourSaturator, DriveGlidesLinearlyOverFiftyMilliseconds)
{
    constexpr double fs = 48000.0;
    const int glide = (int) std::floor (0.05 * fs);
    const int pulseMiddle = 12; // the pulse reads the drive near its middle

    ASSERT_GT (energy (pulseAtSteadyDrive (30.0f)), 1.5 * energy (pulseAtSteadyDrive (100.0f)));

    for (const int delay : { 0, glide / 4, glide / 2, 3 * glide / 4, glide - 200 })
    {
        const double measured = driveGivingPulseEnergy (energy (pulseAfterDriveChange (delay)));
        const double expected = 30.0 + 70.0 * (delay + pulseMiddle) / glide;
        EXPECT_NEAR (measured, expected, 0.25) << "pulse " << delay << " samples after the change";
    }

    // From floor (0.05 fs) samples on, the drive gain is that of a unit
    // standing at the new drive. (Not to the bit: the tube curve at rest is
    // zero only to within a rounding step, which leaves a history-dependent
    // trace near -170 dBFS in the DC blocker.)
    const auto settled = pulseAtSteadyDrive (100.0f);
    for (const int delay : { glide, glide + 1000 })
    {
        EXPECT_LT (largestDifference (pulseAfterDriveChange (delay), settled), 1.0e-6) << delay;
    }
    // A pulse that starts 40 samples early still sees some glide.
    EXPECT_GT (largestDifference (pulseAfterDriveChange (glide - 40), settled), 1.0e-4);
}

TEST (ColourSaturator, DriveChangeOnATubeSineMakesNoClick)
{
    constexpr double fs = 48000.0;
    constexpr int changeAt = 9600, span = 4800;
    // The change lands near a crest, where a jump in drive would show most
    // (30 and 100 differ there by about a third of the crest).
    const auto x = k76test::sine (200.0, 0.5, fs, changeAt + span, 1.4);
    const auto glided = process (
        x, x, tube, 30.0f, [&] (ColourSaturator& s, int start) { s.update (tube, start >= changeAt ? 100.0f : 30.0f); }, fs);
    const auto low = process (x, tube, 30.0f), high = process (x, tube, 100.0f);

    const double steady = std::max (k76test::largestStep (low.left, 200), k76test::largestStep (high.left, 200));
    EXPECT_LT (k76test::largestStep (glided.left, changeAt - 10, changeAt + span), steady * 1.05);
}

TEST (ColourSaturator, EveryShaperPathGivesTheSameBits)
{
    if (! ColourSaturator::isAvailable (ColourSaturator::ShaperPath::avx2))
        GTEST_SKIP() << "no AVX2 on this processor";
    // Loud and quiet pink noise through each colour, with character
    // crossfades and drive glides on the way, in odd blocks.
    auto x = k76test::pinkNoise (0.9, 30000, 5);
    for (int i = 10000; i < 20000; ++i)
        x[(size_t) i] *= 0.01f;
    const auto schedule = [] (ColourSaturator& s, int start) {
        const int step = (start / 4001) % 4;
        s.update (step == 3 ? clean : (float) (step % 3), 20.0f + 25.0f * (float) step);
    };
    for (float colour : { tube, solidState })
    {
        ColourSaturator baseline, widest;
        baseline.setShaperPath (ColourSaturator::ShaperPath::baseline);
        widest.setShaperPath (ColourSaturator::ShaperPath::avx2);
        const auto a = process (x, x, colour, 70.0f, schedule, 48000.0, 333, &baseline);
        const auto b = process (x, x, colour, 70.0f, schedule, 48000.0, 333, &widest);
        EXPECT_EQ (0, std::memcmp (a.left.data(), b.left.data(), a.left.size() * sizeof (float))) << colour;
        EXPECT_EQ (0, std::memcmp (a.right.data(), b.right.data(), a.right.size() * sizeof (float))) << colour;
        EXPECT_NE (a.left, x);
    }
}
