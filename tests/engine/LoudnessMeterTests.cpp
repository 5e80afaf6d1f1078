/*
 * Checks the loudness and true-peak meters against libebur128 and against levels worked out by
 * hand. Most loudness cases build a signal from sine sections, noise or speech and pass it to
 * compare(), which feeds the same samples to both sides and collects the largest differences and
 * the final readings for the test to judge. Other tests push samples straight into a meter to pin
 * down window filling, gating, resets and bad input. A loudness meter is prepared with its sample
 * rate before the first push, and its readings change meaning as blocks complete, so the tests
 * count the pushes that return true.
 */
#include "engine/dsp/LoudnessMeter.h"
#include "engine/dsp/TruePeak.h"
#include "tests/support/Signals.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace k76test;

namespace
{
constexpr double fs = 48000.0;
// 100 ms at 48 kHz. compare() sizes its buffer by this and expects push() to complete a block
// after just as many samples.
constexpr int blockLength = 4800;

struct Ebur128Deleter
{
    // ebur128_destroy takes the address of the pointer and nulls it after freeing; here that is
    // the local copy, which is enough because unique_ptr drops its own.
    void operator() (ebur128_state* s) const { ebur128_destroy (&s); }
};
using Ebur128 = std::unique_ptr<ebur128_state, Ebur128Deleter>;

// True peak is optional because libebur128 oversamples for it, which costs time, and it answers
// true-peak queries only when this mode was set at creation.
Ebur128 makeReference (int channels, bool withTruePeak)
{
    const int mode = EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | (withTruePeak ? EBUR128_MODE_TRUE_PEAK : 0);
    return Ebur128 (ebur128_init ((unsigned) channels, (unsigned long) fs, mode));
}

// Left and right programme; right may be empty for a single channel.
struct Programme
{
    // When right is not empty it needs at least as many samples as left, since compare() indexes
    // both up to left.size().
    std::vector<float> left, right;
    int channels() const { return right.empty() ? 1 : 2; }
};

// The worst differences start at 0, which would also pass an upper limit if nothing had been
// compared. The two counts let a test prove that comparisons took place.
struct Comparison
{
    double worstMomentary = 0.0, worstShortTerm = 0.0;
    int momentaryCompared = 0, shortTermCompared = 0;
    double integrated = -100.0, referenceIntegrated = -100.0;
    double truePeakDb = -100.0, referenceTruePeakDb = -100.0;
};

// Runs our meters and libebur128 side by side, comparing the momentary and
// short-term values at the end of every 100 ms block once both windows are full.
Comparison compare (const Programme& p, bool withTruePeak = true)
{
    k76::LoudnessMeter meter;
    meter.prepare (fs);
    k76::TruePeakMeter peaks;
    auto reference = makeReference (p.channels(), withTruePeak);

    Comparison c;
    const int channels = p.channels();
    // Room for one block of two channels. Mono packs its samples without gaps and uses the first
    // half; in stereo, frame 10 lands at indices 20 and 21.
    std::vector<float> interleaved ((size_t) blockLength * 2);
    int inBlock = 0, blocks = 0;

    for (size_t n = 0; n < p.left.size(); ++n)
    {
        const float l = p.left[n];
        const float r = channels > 1 ? p.right[n] : 0.0f;
        interleaved[(size_t) (inBlock * channels)] = l;
        if (channels > 1)
            interleaved[(size_t) (inBlock * channels + 1)] = r;
        ++inBlock;
        if (withTruePeak)
            peaks.process (l, r, channels);

        // A true result marks the end of a block. The reference must receive those same frames
        // before it is queried, or the two windows would cover different audio. Setting inBlock
        // back to 0 keeps the next writes inside the one-block buffer.
        if (meter.push (l, r, channels))
        {
            EXPECT_EQ (inBlock, blockLength);
            ebur128_add_frames_float (reference.get(), interleaved.data(), (size_t) inBlock);
            inBlock = 0;
            ++blocks;

            double m = 0.0, s = 0.0;
            ebur128_loudness_momentary (reference.get(), &m);
            ebur128_loudness_shortterm (reference.get(), &s);
            // The momentary window is 400 ms, so four blocks fill it; the short-term window below
            // is 3 s, or thirty. Levels at or under -70 are skipped because libebur128 returns
            // minus infinity for silence, which would make the difference infinite.
            if (blocks >= 4 && m > -70.0)
            {
                c.worstMomentary = std::max (c.worstMomentary, std::abs (meter.momentary() - m));
                ++c.momentaryCompared;
            }
            if (blocks >= 30 && s > -70.0)
            {
                c.worstShortTerm = std::max (c.worstShortTerm, std::abs (meter.shortTerm() - s));
                ++c.shortTermCompared;
            }
        }
    }
    // The meters have already taken the samples after the last full block one by one. Handing them
    // to the reference as well makes both true peaks cover the same audio.
    if (inBlock > 0)
        ebur128_add_frames_float (reference.get(), interleaved.data(), (size_t) inBlock);

    c.integrated = meter.integratedLoudness();
    ebur128_loudness_global (reference.get(), &c.referenceIntegrated);
    c.truePeakDb = peaks.maximumDb();
    double tp = 0.0;
    // The reference keeps a peak per channel in linear amplitude, so the larger one is taken
    // before converting to dB. Without true peak the loop is skipped, and the tests that ask for
    // that do not read the peak fields.
    for (int ch = 0; withTruePeak && ch < channels; ++ch)
    {
        double t = 0.0;
        ebur128_true_peak (reference.get(), (unsigned) ch, &t);
        tp = std::max (tp, t);
    }
    c.referenceTruePeakDb = toDb (tp);
    return c;
}

// Concatenated sine sections (amplitude in dBFS, seconds).
std::vector<float> sections (double frequency, std::initializer_list<std::pair<double, double>> parts)
{
    std::vector<float> x;
    for (auto [db, seconds] : parts)
    {
        // -200 dB or less stands for exact digital silence.
        const double a = db <= -200.0 ? 0.0 : fromDb (db);
        // Rounds rather than truncates, so a product that falls just under a whole number, as
        // fractional lengths like 20.1 s may give, does not lose a sample.
        const int length = (int) std::lround (seconds * fs);
        const size_t start = x.size();
        x.resize (start + (size_t) length);
        // The phase runs on from the absolute sample index, so a new section changes the level
        // without a phase jump.
        for (int n = 0; n < length; ++n)
            x[start + (size_t) n] = (float) (a * std::sin (2.0 * pi * frequency * (double) (start + (size_t) n) / fs));
    }
    return x;
}

std::vector<float> scaled (std::vector<float> x, double gain)
{
    for (auto& v : x)
        v = (float) (v * gain);
    return x;
}

// Speech with quiet passages: the sentence, 3 s of silence, the sentence 20 dB down.
std::vector<float> gatedSpeech()
{
    auto s = speech (fs, 0.5f);
    if (s.empty())
        return s;
    std::vector<float> x = s;
    x.resize (x.size() + (size_t) (3 * fs), 0.0f);
    for (auto v : s)
        x.push_back (v * 0.1f);
    // The sentence returns at full level after the quiet copy, so the quiet part and the pause lie
    // between two loud passages.
    for (auto v : s)
        x.push_back (v);
    return x;
}
} // namespace

// Tech 3341 style cases: stereo 1 kHz sines, levels and gating.
TEST (LoudnessMeter, ReadsCalibrationAndGatingCases)
{
    struct Case
    {
        const char* name;
        std::vector<float> signal;
        double expectedIntegrated;
    };
    // A sine at equal level on both channels reads its dBFS value in LUFS. In -36/-23/-36 the mean
    // of all blocks is about -24.2, the relative gate sits 10 dB lower near -34.2, and the -36
    // parts drop out, leaving -23. The -72 parts already fail the absolute gate at -70. In
    // -26/-20/-26 everything passes the gate at -33, and 40 s at -26 with 20.1 s at -20 average to
    // -23.
    const Case cases[] = {
        { "-23 dBFS stereo", sections (1000.0, { { -23.0, 20.0 } }), -23.0 },
        { "-33 dBFS stereo", sections (1000.0, { { -33.0, 20.0 } }), -33.0 },
        { "-36/-23/-36", sections (1000.0, { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } }), -23.0 },
        { "-72/-36/-23/-36/-72", sections (1000.0, { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } }), -23.0 },
        { "-26/-20/-26", sections (1000.0, { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } }), -23.0 },
        { "997 Hz -20 dBFS", sections (997.0, { { -20.0, 5.0 } }), -20.0 },
    };

    for (const auto& c : cases)
    {
        const auto r = compare ({ c.signal, c.signal }, false);
        EXPECT_NEAR (r.integrated, c.expectedIntegrated, 0.1) << c.name;
        EXPECT_NEAR (r.integrated, r.referenceIntegrated, 0.1) << c.name;
        EXPECT_LT (r.worstMomentary, 0.1) << c.name;
        EXPECT_LT (r.worstShortTerm, 0.1) << c.name;
        EXPECT_GT (r.momentaryCompared, 0) << c.name;
    }
}

TEST (LoudnessMeter, ConstantSineReadsItsLevelMomentaryAndShortTerm)
{
    const auto x = sections (1000.0, { { -23.0, 4.0 } });
    k76::LoudnessMeter meter;
    meter.prepare (fs);
    int blocks = 0;
    for (auto v : x)
        if (meter.push (v, v, 2))
        {
            ++blocks;
            // Until the fourth block completes there is no full 400 ms window, and both readings
            // stay at the -100 floor.
            if (blocks < 4)
            {
                EXPECT_EQ (meter.momentary(), -100.0f);
                EXPECT_EQ (meter.shortTerm(), -100.0f);
            }
            else
            {
                EXPECT_NEAR (meter.momentary(), -23.0, 0.05) << blocks;
                EXPECT_NEAR (meter.shortTerm(), -23.0, 0.05) << blocks;
            }
        }
    EXPECT_EQ (blocks, 40);
    // The first window completes at block 4 and each later block completes another: 40 - 3 = 37,
    // which at 100 ms each gives 3.7 s.
    EXPECT_EQ (meter.countedBlocks(), 37u);
    EXPECT_NEAR (meter.secondsMeasured(), 3.7, 1e-9);
}

TEST (LoudnessMeter, ShortTermWaitsForThirtyBlocks)
{
    // 2 s loud, then quiet: until block 30 the short-term value is the
    // momentary one; from block 30 on it spans the full 3 s.
    const auto x = sections (1000.0, { { -20.0, 2.0 }, { -40.0, 2.0 } });
    k76::LoudnessMeter meter;
    meter.prepare (fs);
    int blocks = 0;
    // The && increments blocks only when push() has completed one, so this counts blocks and not
    // samples.
    for (auto v : x)
        if (meter.push (v, v, 2) && ++blocks >= 4)
        {
            // At block 30 the window holds 20 blocks at -20 and 10 at -40, about -21.7 LUFS; at
            // block 40 it holds 10 and 20, about -24.7. The momentary value is near -40 by then,
            // so a 5 dB margin is ample.
            if (blocks < 30)
                EXPECT_EQ (meter.shortTerm(), meter.momentary()) << blocks;
            else
                EXPECT_GT (meter.shortTerm(), meter.momentary() + 5.0f) << blocks;
        }
    EXPECT_EQ (blocks, 40);
}

TEST (LoudnessMeter, AgreesWithReferenceOnNoiseAndSpeech)
{
    std::vector<Programme> programmes;
    // Matched to programmes by index, so the order of the push_back calls below must follow it.
    const char* names[] = { "pink noise", "pink noise, different channels", "speech", "gated speech", "sine mix" };
    programmes.push_back ({ pinkNoise (0.1, (int) (12 * fs), 3), pinkNoise (0.1, (int) (12 * fs), 3) });
    programmes.push_back ({ pinkNoise (0.05, (int) (12 * fs), 5), pinkNoise (0.2, (int) (12 * fs), 9) });
    const auto s = speech (fs, 0.5f);
    ASSERT_FALSE (s.empty()) << "espeak-ng is needed";
    auto longSpeech = s;
    for (auto v : s)
        longSpeech.push_back (v);
    programmes.push_back ({ longSpeech, scaled (longSpeech, 0.7) });
    const auto g = gatedSpeech();
    programmes.push_back ({ g, g });
    // The tones are spread over the K-weighting curve: 120 Hz near its low-frequency roll-off, 7
    // kHz up on its high shelf, with a different tone on the right channel.
    auto mix = sine (120.0, 0.3, fs, (int) (6 * fs));
    const auto hi = sine (7000.0, 0.2, fs, (int) (6 * fs), 0.3);
    for (size_t n = 0; n < mix.size(); ++n)
        mix[n] += hi[n];
    programmes.push_back ({ mix, sine (3000.0, 0.4, fs, (int) (6 * fs)) });

    for (size_t i = 0; i < programmes.size(); ++i)
    {
        const auto r = compare (programmes[i]);
        EXPECT_LT (r.worstMomentary, 0.1) << names[i];
        EXPECT_LT (r.worstShortTerm, 0.1) << names[i];
        EXPECT_GT (r.shortTermCompared, 0) << names[i];
        EXPECT_NEAR (r.integrated, r.referenceIntegrated, 0.1) << names[i];
        // Our 8 phases sit at most 1/16 sample from any peak, libebur128's 4
        // phases up to 1/8: the readings may differ by what the coarser grid misses.
        EXPECT_NEAR (r.truePeakDb, r.referenceTruePeakDb, 0.2) << names[i];
        EXPECT_GE (r.truePeakDb, r.referenceTruePeakDb - 0.02) << names[i];
    }
}

TEST (LoudnessMeter, SingleChannelReadsThreeDecibelsLower)
{
    const auto x = sections (1000.0, { { -23.0, 10.0 } });
    const auto mono = compare ({ x, {} }, false);
    // One channel carries half the power of two equal ones: 10 log10 (0.5) = -3.01 dB, so -23
    // becomes -26.01.
    EXPECT_NEAR (mono.integrated, -26.01, 0.05);
    EXPECT_NEAR (mono.integrated, mono.referenceIntegrated, 0.1);
    EXPECT_LT (mono.worstMomentary, 0.1);

    // A mono push ignores whatever the right argument carries.
    k76::LoudnessMeter meter;
    meter.prepare (fs);
    for (auto v : x)
        meter.push (v, 1.0f, 1);
    EXPECT_NEAR (meter.integratedLoudness(), mono.integrated, 1e-6);
}

TEST (LoudnessMeter, RelativeGateKeepsLoudPassage)
{
    // Loud speech followed by as long a passage 15 dB lower: the quiet blocks
    // fall under the relative gate.
    const auto s = speech (fs, 0.5f);
    ASSERT_FALSE (s.empty());
    std::vector<float> x = s;
    for (auto v : s)
        x.push_back (v * (float) fromDb (-15.0));
    const auto loudOnly = compare ({ s, s }, false);
    const auto r = compare ({ x, x }, false);
    EXPECT_NEAR (r.integrated, r.referenceIntegrated, 0.1);
    // Were the quiet half counted, the mean power would be (1 + 0.032) / 2 of the loud half, about
    // 2.9 dB lower, well outside this tolerance.
    EXPECT_NEAR (r.integrated, loudOnly.integrated, 0.5);
}

TEST (LoudnessMeter, SilenceAndVeryQuietBlocksStayOutOfTheIntegration)
{
    k76::LoudnessMeter meter;
    meter.prepare (fs);
    for (int n = 0; n < (int) (3 * fs); ++n)
        meter.push (0.0f, 0.0f, 2);
    EXPECT_EQ (meter.integratedLoudness(), -100.0f);
    EXPECT_EQ (meter.countedBlocks(), 0u);

    // -75 lies under the absolute gate at -70: the momentary window still shows it, but no block
    // is counted.
    const auto quiet = sections (1000.0, { { -75.0, 3.0 } });
    for (auto v : quiet)
        meter.push (v, v, 2);
    EXPECT_NEAR (meter.momentary(), -75.0, 0.1);
    EXPECT_EQ (meter.countedBlocks(), 0u);
    EXPECT_EQ (meter.integratedLoudness(), -100.0f);
}

TEST (LoudnessMeter, VeryLoudBlocksLandInTheLastBin)
{
    k76::LoudnessMeter meter;
    meter.prepare (fs);
    const auto x = sections (1000.0, { { 12.0, 2.0 } }); // +12 LUFS
    for (auto v : x)
        meter.push (v, v, 2);
    EXPECT_NEAR (meter.momentary(), 12.0, 0.05);
    // The integration works from binned levels, so these blocks read as the last bin's value,
    // while the momentary reading above keeps the real +12.
    EXPECT_NEAR (meter.integratedLoudness(), 9.975, 1e-3);
}

TEST (LoudnessMeter, IntegrationResetKeepsTheWindows)
{
    k76::LoudnessMeter meter;
    meter.prepare (fs);
    const auto x = sections (1000.0, { { -20.0, 1.0 } });
    for (auto v : x)
        meter.push (v, v, 2);
    ASSERT_GT (meter.countedBlocks(), 0u);
    meter.resetIntegration();
    EXPECT_EQ (meter.countedBlocks(), 0u);
    EXPECT_EQ (meter.integratedLoudness(), -100.0f);
    EXPECT_NEAR (meter.momentary(), -20.0, 0.05);
    // The windows still hold the last three blocks, so one more completes a 400 ms window at once
    // and is counted. The tone made 1000 whole periods, so starting again at its first sample
    // causes no phase jump.
    for (int n = 0; n < blockLength; ++n)
        meter.push (x[(size_t) n], x[(size_t) n], 2);
    EXPECT_EQ (meter.countedBlocks(), 1u);
    EXPECT_NEAR (meter.integratedLoudness(), -20.0, 0.05);
}

TEST (LoudnessMeter, BlockLengthFollowsTheRate)
{
    // A block is a tenth of the rate. 8 Hz gives 0.8 samples, which has to come out as 1, since a
    // block cannot have zero length.
    const std::pair<double, int> rates[] = { { 44100.0, 4410 }, { 48000.0, 4800 }, { 96000.0, 9600 }, { 8.0, 1 } };
    for (auto [rate, length] : rates)
    {
        k76::LoudnessMeter meter;
        meter.prepare (rate);
        EXPECT_EQ (meter.blockLength(), length) << rate;
    }

    // K-weighting redesigned per rate: a 1 kHz stereo sine at -23 dBFS reads -23.
    for (double rate : { 44100.0, 96000.0 })
    {
        k76::LoudnessMeter meter;
        meter.prepare (rate);
        const auto x = sine (1000.0, fromDb (-23.0), rate, (int) rate);
        for (auto v : x)
            meter.push (v, v, 2);
        EXPECT_NEAR (meter.momentary(), -23.0, 0.05) << rate;
    }
}

TEST (TruePeakMeter, FindsPeaksBetweenSamples)
{
    // A single full-scale sample: no phase hits the sample itself, the
    // nearest sit 1/16 sample away.
    k76::TruePeakMeter meter;
    meter.process (1.0f, 0.0f, 2);
    // The zeros carry the lone sample on through the interpolator. An ideal one reads sin(x)/x
    // with x = pi/16 at the nearest phase, about 0.994, hence the 0.98 limit.
    for (int n = 0; n < 100; ++n)
        meter.process (0.0f, 0.0f, 2);
    EXPECT_GT (meter.maximum(), 0.98f);
    EXPECT_LE (meter.maximum(), 1.0f);

    // A full-scale sine at fs/4 sampled at 45 degrees: samples at 0.707, true peak 1.
    meter.reset();
    const auto x = sine (fs / 4.0, 1.0, fs, 4800, pi / 4.0);
    for (auto v : x)
        meter.process (v, v, 2);
    EXPECT_NEAR (peak (x), std::sqrt (0.5), 1e-3);
    EXPECT_GT (meter.maximum(), 0.99f);
    EXPECT_LT (meter.maximum(), 1.01f);
    EXPECT_NEAR (meter.maximumDb(), 20.0 * std::log10 (meter.maximum()), 1e-4);

    meter.resetMaximum();
    EXPECT_EQ (meter.maximumDb(), -100.0f);
}

TEST (TruePeakMeter, PhasesHaveUnitGainAtDc)
{
    k76::TruePeakTable table;
    for (int p = 0; p < k76::TruePeakTable::numPhases; ++p)
    {
        // The sum of a phase's taps is its gain for a constant signal. Unequal sums would make a
        // steady level read differently from phase to phase.
        double sum = 0.0;
        for (int k = 0; k < k76::TruePeakTable::numTaps; ++k)
            sum += table.h[p][k];
        EXPECT_NEAR (sum, 1.0, 1e-5) << p;
    }

    // A constant reads its own value once the step has passed; a mono meter
    // ignores the right input.
    k76::TruePeakMeter meter;
    for (int n = 0; n < 200; ++n)
        meter.process (0.5f, 0.9f, 1);
    // Clears the overshoot that the jump from 0 to 0.5 may have left in the maximum. The filter
    // history has to survive this call, or the second loop would start with the same jump.
    meter.resetMaximum();
    for (int n = 0; n < 200; ++n)
        meter.process (0.5f, 0.9f, 1);
    EXPECT_NEAR (meter.maximum(), 0.5f, 0.01f);
}

TEST (LoudnessMeter, RecoversFromNonFiniteInput)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    k76::LoudnessMeter meter;
    meter.prepare (fs);
    k76::TruePeakMeter peaks;
    const auto x = sections (1000.0, { { -23.0, 2.0 } });
    for (size_t n = 0; n < x.size(); ++n)
    {
        // Bad values hit both channels at 5000, 7000 and 9000, and the right one alone at 6000.
        // The weighting filters are recursive, so one NaN kept in their state would spoil all
        // later output.
        const float v = n == 5000 ? nan : (n == 7000 ? inf : (n == 9000 ? -inf : x[n]));
        meter.push (v, n == 6000 ? nan : v, 2);
        peaks.process (v, v, 2);
        EXPECT_TRUE (std::isfinite (meter.momentary()));
    }
    EXPECT_TRUE (std::isfinite (meter.integratedLoudness()));
    EXPECT_TRUE (std::isfinite (peaks.maximum()));
    // The last bad sample comes at 0.19 s and the final 400 ms window starts at 1.6 s, so it holds
    // clean tone and must read its exact level.
    EXPECT_NEAR (meter.momentary(), -23.0, 0.05);

    // Drops whatever the bad samples did to the maximum, so the next 100 ms shows whether the
    // filter history itself has recovered.
    peaks.resetMaximum();
    for (int n = 0; n < 4800; ++n)
        peaks.process (x[(size_t) n], x[(size_t) n], 2);
    EXPECT_NEAR (peaks.maximumDb(), -23.0, 0.1);
}
