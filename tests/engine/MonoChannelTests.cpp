// A mono bus runs every unit on one channel. Each unit's one-channel path
// must give exactly the bits that the same signal on two equal channels
// gives: where a unit links its channels (the louder channel, the mean or the
// sum of the powers, the peak over channels) the one-channel path must
// reproduce those sums, not merely something close.
#include "engine/dsp/AcxCheck.h"
#include "engine/dsp/Clarify.h"
#include "engine/dsp/ColourSaturator.h"
#include "engine/dsp/Compressor.h"
#include "engine/dsp/DeEsser.h"
#include "engine/dsp/EqBands.h"
#include "engine/dsp/Expander.h"
#include "engine/dsp/Limiter.h"
#include "engine/dsp/LoudnessMeter.h"
#include "engine/dsp/OutputLimiter.h"
#include "engine/dsp/TruePeak.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

namespace
{
constexpr double fs = 48000.0;

// Speech-like noise in bursts of rising level, up to far past full scale
// (every detector, knee, clipper and peak stage acts), then silence, then
// non-finite and huge samples, then more bursts (every unit recovers).
std::vector<float> testSignal()
{
    // Two seconds at 48 kHz, 96000 samples. The bursts, the block sizes and the reset points
    // further down all count from sample 0 of this one vector.
    const int length = (int) fs * 2;
    auto x = k76test::pinkNoise (0.1, length, 7);
    const auto tone = k76test::sine (6000.0, 0.3, fs, length);
    for (int i = 0; i < length; ++i)
    {
        // Each burst lasts 4800 samples (100 ms) and eight make a cycle, so the signal holds two
        // whole cycles and the first four bursts of a third.
        const int burst = (i / 4800) % 8;
        // The level doubles from burst to burst: 0.05 for burst 0, 0.8 for burst 4, 3.2 for burst
        // 6 and 6.4 for burst 7. Burst 5 is the silent one, so samples 24000 to 28799 are zero
        // with loud material on both sides, and detectors have to fall and rise again.
        const float level = burst == 5 ? 0.0f : 0.05f * (float) (1 << burst);
        x[(size_t) i] = level * (x[(size_t) i] + tone[(size_t) i]);
    }
    // Sample 48000 lies in a burst of index 2 (48000 / 4800 = 10, 10 % 8 = 2) at level 0.2, so the
    // bad values hit units that are busy, not idle. Nearly a second of signal follows in which a
    // lasting difference between the two paths would show.
    const int bad = length / 2;
    for (int k = 0; k < 3; ++k)
        x[(size_t) (bad + 97 * k)] = k76test::nonFiniteValues[k];
    // Two neighbours of opposite sign give the steepest finite jump in the signal. They come after
    // the last non-finite sample, at 48194, so a unit meets them with whatever state that sample
    // left.
    x[(size_t) bad + 500] = 3.0e6f;
    x[(size_t) bad + 501] = -3.0e6f;
    x[(size_t) bad + 900] = std::numeric_limits<float>::denorm_min();
    return x;
}

// What a unit gives for the test signal: its samples and readings, in one
// stream of floats compared bit for bit.
using Run = std::function<std::vector<float> (const std::vector<float>& x, bool mono)>;

// One test parameter. The name is a bare pointer, so it must outlive the suite; the string
// literals used below do. It also becomes part of the test's name.
struct UnitCase
{
    const char* name;
    Run run;
};

// Runs a per-frame unit: stereo on (x, x), mono on x; returns the left
// output, the right output (the mono result again for mono) and the reading.
template <typename Unit, typename Stereo, typename Mono>
std::vector<float> perFrame (Unit& unit, const std::vector<float>& x, bool mono, Stereo&& stereoStep, Mono&& monoStep)
{
    // Three floats per frame in both modes: left, right, reading. The layout must not depend on
    // the mode, because the streams are compared index by index; index 3 * n + 2, for example, is
    // the reading after frame n.
    std::vector<float> out;
    out.reserve (x.size() * 3);
    for (const float v : x)
    {
        // The steps take their samples by reference and overwrite them, so every frame works on
        // fresh copies and the input stays intact for the other run.
        float l = v, r = v;
        float reading;
        if (mono)
        {
            reading = monoStep (unit, l);
            // Copying the mono result makes the stereo run's right output be checked too: it has
            // to match the single channel just as the left does.
            r = l;
        }
        else
        {
            reading = stereoStep (unit, l, r);
        }
        out.push_back (l);
        out.push_back (r);
        out.push_back (reading);
    }
    return out;
}

// The limiter at one setting (release ms, ratio position, knee, threshold
// dB), reset after preparing or straight from it.
struct LimiterSetting
{
    float releaseMs, ratioPosition;
    int knee;
    float thresholdDb;
    bool resetFirst;
};

// Builds the case for one limiter setting. The lambda captures the setting by value, since it is
// called long after this function has returned, and creates a new limiter on each call, so no
// state passes from the stereo run to the mono run.
UnitCase limiterCase (const char* name, LimiterSetting setting)
{
    return { name, [setting] (const std::vector<float>& x, bool mono) {
                k76::LimiterModel lim;
                lim.prepare (fs);
                lim.setParameters (setting.releaseMs, setting.ratioPosition, setting.knee, setting.thresholdDb);
                // The reset comes after the parameters are set and before the first sample, so the
                // two limiter cases cover both ways of starting.
                if (setting.resetFirst)
                    lim.reset();
                return perFrame (
                    lim, x, mono,
                    [] (k76::LimiterModel& u, float& l, float& r) {
                        u.processSample (l, r);
                        // Both readings are folded into the one float that perFrame stores per
                        // frame. The mono lambda must form the same sum in the same order, as
                        // float addition rounds and the comparison is of bits.
                        return u.getReduction() + u.getLevelAboveThreshold();
                    },
                    [] (k76::LimiterModel& u, float& v) {
                        u.processSampleMono (v);
                        return u.getReduction() + u.getLevelAboveThreshold();
                    });
            } };
}

// The table of units. Every entry builds and prepares its own unit inside the lambda, so a run
// depends on the signal and the mode alone. A new entry must use the same settings, block sizes
// and reading points in both modes, and return the mono result in the places where the stereo run
// has its right channel.
std::vector<UnitCase> unitCases()
{
    return {
        { "DeEsser",
          [] (const std::vector<float>& x, bool mono) {
              k76::DeEsser d;
              d.prepare (fs);
              d.setParameters (-40.0f, 4000.0f);
              d.setParameters (-40.0f, 7000.0f); // the split frequency glides
              return perFrame (
                  d, x, mono,
                  [] (k76::DeEsser& u, float& l, float& r) {
                      const float g = u.processSample (l, r);
                      // The factor 3 keeps the two listen signals apart in the sum: left 1 and
                      // right 2 give 5, while the same values swapped give 7.
                      return g + u.getListenLeft() * 3.0f + u.getListenRight();
                  },
                  [] (k76::DeEsser& u, float& v) {
                      const float g = u.processSampleMono (v);
                      return g + u.getListenLeft() * 3.0f + u.getListenRight();
                  });
          } },
        { "Expander",
          [] (const std::vector<float>& x, bool mono) {
              k76::ExpanderModel e;
              e.prepare (fs);
              e.setParameters (-25.0f, 4.0f, 1.0f, 80.0f, 30.0f);
              return perFrame (
                  e, x, mono, [] (k76::ExpanderModel& u, float& l, float& r) { return u.processSample (l, r); },
                  [] (k76::ExpanderModel& u, float& v) { return u.processSampleMono (v); });
          } },
        { "Compressor",
          [] (const std::vector<float>& x, bool mono) {
              k76::CompressorModel c;
              c.prepare (fs);
              c.setParameters (-30.0f, 6.0f, 3.0f, 120.0f, 4.0f);
              c.setParameters (-30.0f, 6.0f, 3.0f, 120.0f, 8.0f); // the make-up glides
              return perFrame (
                  c, x, mono,
                  [] (k76::CompressorModel& u, float& l, float& r) {
                      u.processSample (l, r);
                      return u.getReduction();
                  },
                  [] (k76::CompressorModel& u, float& v) {
                      u.processSampleMono (v);
                      return u.getReduction();
                  });
          } },
        { "EqBands",
          [] (const std::vector<float>& x, bool mono) {
              k76::EqBands eq;
              eq.prepare (fs);
              eq.setParameters ({ 150.0f, 1.0f, 6.0f }, { 1500.0f, 0.5f, -9.0f }, { 9000.0f, 2.0f, 12.0f }, true, 90.0f);
              // Different values for all three bands before the first sample, so both runs start
              // from the same change of settings instead of from a single set.
              eq.setParameters ({ 250.0f, 1.5f, -6.0f }, { 1200.0f, 0.7f, 9.0f }, { 7000.0f, 1.0f, 4.0f }, true, 120.0f);
              return perFrame (
                  eq, x, mono,
                  [] (k76::EqBands& u, float& l, float& r) {
                      u.processSample (l, r);
                      // No reading is taken from this unit; the constant only fills the third
                      // place of the frame, and the check rests on the samples.
                      return 0.0f;
                  },
                  [] (k76::EqBands& u, float& v) {
                      u.processSampleMono (v);
                      return 0.0f;
                  });
          } },
        limiterCase ("LimiterHardKnee", { 60.0f, 0.8f, 0, -18.0f, true }),
        limiterCase ("LimiterSoftKnee", { 200.0f, 0.3f, 1, -24.0f, false }),
        { "Clarify",
          [] (const std::vector<float>& x, bool mono) {
              k76::ClarifyProcessor c;
              c.prepare (fs);
              c.setAmount (1.0f);
              return perFrame (
                  c, x, mono,
                  [] (k76::ClarifyProcessor& u, float& l, float& r) {
                      u.processSample (l, r);
                      // The pitch joins the reduction in the reading, so the one-channel path is
                      // held to the same pitch estimate as well as to the same output.
                      return u.getReduction() + (float) u.getPitchHz();
                  },
                  [] (k76::ClarifyProcessor& u, float& v) {
                      u.processSampleMono (v);
                      return u.getReduction() + (float) u.getPitchHz();
                  });
          } },
        { "ColourSaturator",
          [] (const std::vector<float>& x, bool mono) {
              constexpr int block = 256;
              k76::ColourSaturator s;
              // Prepared for two channels in both modes; the mono run differs only in the channel
              // count given to process.
              s.prepare (fs, block, 2);
              s.snapToParameters (1.0f, 6.0f);
              std::vector<float> left = x, right = x;
              for (int start = 0, b = 0; start < (int) x.size(); start += block, ++b)
              {
                  // At 96000 samples this makes exactly 375 full blocks; the minimum matters only
                  // if the signal's length stops being a multiple of 256.
                  const int n = std::min (block, (int) x.size() - start);
                  // The first argument steps 0, 1, 2 every 20 blocks (5120 samples), and the
                  // second runs from 3 to 9, changing with every block. Block 45, for example,
                  // gives 2 and 6. The values differ from the snapped ones from block 0 on.
                  s.update ((float) ((b / 20) % 3), 3.0f + (float) (b % 7)); // characters and drive glide
                  float* ch[] = { left.data() + start, right.data() + start };
                  s.process (ch, mono ? 1 : 2, n);
              }
              if (mono)
                  right = left;
              left.insert (left.end(), right.begin(), right.end());
              return left;
          } },
        { "OutputLimiter",
          [] (const std::vector<float>& x, bool mono) {
              k76::OutputLimiter lim;
              lim.prepare (fs);
              lim.setCeiling (-3.0f);
              std::vector<float> left = x, right = x, amount (x.size());
              // The amount works in stretches of 3000 samples. One stretch in four stays at 0; the
              // others climb from 0 to 1 over 500 samples and then hold, so sample 6250 gets 250 /
              // 500 = 0.5. Each stretch starts again from 0, which gives abrupt drops as well as
              // ramps.
              for (size_t i = 0; i < x.size(); ++i)
                  amount[i] = (i / 3000) % 4 == 1 ? 0.0f : std::min (1.0f, (float) (i % 3000) / 500.0f);
              std::vector<float> out;
              for (size_t start = 0; start < x.size(); start += 700)
              {
                  // Blocks of 700 do not line up with the 3000-sample stretches, so the amount
                  // also changes inside a block. The last of the 138 blocks has 100 samples.
                  const int n = (int) std::min<size_t> (700, x.size() - start);
                  if (mono)
                      lim.processMono (left.data() + start, amount.data() + start, n);
                  else
                      lim.process (left.data() + start, right.data() + start, amount.data() + start, n);
                  out.push_back (lim.reductionDb());
                  // 35000 is 50 * 700, so the condition is met once; a start that is not a
                  // multiple of the block size would never match. The reading is stored before the
                  // clearing, and later ones show the state after it.
                  if (start == 35000)
                      lim.clearReduction();
              }
              if (mono)
                  right = left;
              out.insert (out.end(), left.begin(), left.end());
              out.insert (out.end(), right.begin(), right.end());
              return out;
          } },
        { "TruePeakMeter",
          [] (const std::vector<float>& x, bool mono) {
              k76::TruePeakMeter meter;
              std::vector<float> out;
              for (size_t start = 0; start < x.size(); start += 333)
              {
                  const int n = (int) std::min<size_t> (333, x.size() - start);
                  meter.process (x.data() + start, mono ? nullptr : x.data() + start, n, mono ? 1 : 2);
                  out.push_back (meter.maximum());
                  // Reset after every 30th block (30 * 333 = 9990), the first included, and only
                  // once its reading is stored. Without resets the huge samples near 48500 could
                  // mask every later reading; here the reset after the block at 49950 ends their
                  // hold.
                  if (start % 9990 == 0)
                      meter.resetMaximum();
              }
              return out;
          } },
        { "LoudnessMeter",
          [] (const std::vector<float>& x, bool mono) {
              k76::LoudnessMeter meter;
              meter.prepare (fs);
              std::vector<float> out;
              for (const float v : x)
              {
                  // The mono run counts its one channel as two equal ones, so it is compared with
                  // a true two-channel push. Both must also report a finished block at the same
                  // samples, or the streams differ in length or content.
                  const bool block = mono ? meter.pushDualMono (v) : meter.push (v, v, 2);
                  if (block)
                  {
                      out.push_back (meter.momentary());
                      out.push_back (meter.shortTerm());
                      out.push_back (meter.integrated());
                      out.push_back ((float) meter.meanOfLastBlocks (1));
                  }
              }
              return out;
          } },
        { "AcxCheck",
          [] (const std::vector<float>& x, bool mono) {
              k76::AcxCheck acx;
              acx.prepare (fs);
              std::vector<float> out;
              for (size_t i = 0; i < x.size(); ++i)
              {
                  // The three non-finite samples enter as 0 in both modes, so this case compares
                  // readings of finite input only.
                  const float v = std::isfinite (x[i]) ? x[i] : 0.0f;
                  acx.push (v, v, mono ? 1 : 2);
                  // Readings are taken every 100 ms, 20 times in all, the first after a single
                  // sample, when the measurement has barely begun.
                  if (i % 4800 == 0)
                  {
                      out.push_back ((float) acx.rmsDb());
                      out.push_back ((float) acx.noiseFloorDb());
                      out.push_back ((float) acx.progress());
                  }
              }
              return out;
          } },
    };
}

// Fixture without state of its own; it only hands each test its UnitCase through GetParam.
class MonoChannel : public ::testing::TestWithParam<UnitCase>
{
};

TEST_P (MonoChannel, OneChannelGivesTheBitsOfTwoEqualChannels)
{
    const auto x = testSignal();
    const auto stereo = GetParam().run (x, false);
    const auto mono = GetParam().run (x, true);
    // Must stop the test on failure, since the loop below indexes the mono stream by the stereo
    // stream's size. The check for an empty stream likewise keeps size() - 1 in the message from
    // wrapping round.
    ASSERT_EQ (stereo.size(), mono.size());
    ASSERT_FALSE (stereo.empty());
    size_t differing = 0, first = stereo.size();
    for (size_t i = 0; i < stereo.size(); ++i)
    {
        // Bytes are compared instead of values because == would accept 0.0 against -0.0, whose
        // bits differ, and would reject two NaNs with identical bits.
        if (std::memcmp (&stereo[i], &mono[i], sizeof (float)) != 0)
        {
            ++differing;
            first = std::min (first, i);
        }
    }
    EXPECT_EQ (differing, 0u) << "first at " << first << ": " << stereo[std::min (first, stereo.size() - 1)] << " against "
                              << mono[std::min (first, mono.size() - 1)];

    // The signal reaches the units' limits: the outputs are not all trivial.
    size_t changed = 0;
    for (size_t i = 0; i < std::min (stereo.size(), x.size()); ++i)
        changed += std::memcmp (&stereo[i], &x[i], sizeof (float)) != 0 ? 1u : 0u;
    EXPECT_GT (changed, 0u);
}

// Makes one test per entry of the table, named after it. GoogleTest requires these names to be
// unique and made of letters, digits and underscores, so an entry's name may not contain spaces or
// hyphens.
INSTANTIATE_TEST_SUITE_P (Units, MonoChannel, ::testing::ValuesIn (unitCases()),
                          [] (const auto& test) { return std::string (test.param.name); });
} // namespace
