#include "tests/engine/TessaraTestAccess.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Access = TessaraTestAccess;
using k76test::setParameter;

void runMessageLoop() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

// Counts what the host hears from one parameter: gestures and value changes.
struct ParameterWatch : juce::AudioProcessorParameter::Listener
{
    explicit ParameterWatch (juce::AudioProcessorParameter* p) : param (p) { param->addListener (this); }
    ~ParameterWatch() override { param->removeListener (this); }

    void parameterValueChanged (int, float) override
    {
        ++changes;
        if (open == 0)
            ++changesOutsideGesture;
    }
    void parameterGestureChanged (int, bool starting) override
    {
        starting ? ++begins : ++ends;
        open += starting ? 1 : -1;
    }

    juce::AudioProcessorParameter* param;
    int changes = 0, changesOutsideGesture = 0, begins = 0, ends = 0, open = 0;
};

using k76test::HostNotices;

// Puts a known base in place through a measurement at the given integrated loudness.
void captureAt (Tessara& p, float integrated)
{
    p.startMeasurement();
    Access::setIntegrated (p, integrated);
    ASSERT_TRUE (p.captureLoudnessBase());
}

constexpr double fs = 48000.0;
constexpr int blockSize = 480;

// Every stage off and the loudness section on: the output is the input times
// the loudness gain (well under the ceiling in these tests).
void loudnessOnly (Tessara& p)
{
    for (auto id : { "inputOn", "deEsserOn", "expanderOn", "compressorOn", "eqOn", "limiterOn" })
        setParameter (p, id, 0.0f);
    setParameter (p, "loudnessOn", 1.0f);
}

// A 1 kHz tone on both channels; its loudness in LUFS is close to 20 log10 (amplitude).
juce::AudioBuffer<float> tone (double amplitude, int length)
{
    return k76test::toStereo (k76test::sine (1000.0, amplitude, fs, length));
}

juce::AudioBuffer<float> silence (int length)
{
    juce::AudioBuffer<float> b (2, length);
    b.clear();
    return b;
}

// Processes samples from..to of the buffer in place, in blocks of blockSize.
void processRange (Tessara& p, juce::AudioBuffer<float>& b, int from, int to)
{
    juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), b.getNumChannels(), from, to - from);
    k76test::processInBlocks (p, view, blockSize);
}

double levelDb (const juce::AudioBuffer<float>& b, int from, int to)
{
    return k76test::toDb (k76test::rms (k76test::channel (b, 0), from, to));
}
} // namespace

TEST (LoudnessControl, TargetsAndCeilings)
{
    struct Case
    {
        float target;
        float custom;
        float lufs;
    };
    const Case cases[] = {
        { 0, -18, -16 },
        { 1, -18, -14 },
        { 2, -18, -23 },
        { 3, -18, -19 },
        { 4, -20, -20 },
        { 4, -36, -36 },
    };

    Tessara p;
    for (const auto& c : cases)
    {
        setParameter (p, "loudnessTarget", c.target);
        setParameter (p, "loudnessCustom", c.custom);
        EXPECT_FLOAT_EQ (p.targetLufs(), c.lufs) << c.target;
    }

    EXPECT_EQ (p.ceilingDb(), -1.0f);
    setParameter (p, "loudnessCeiling", 1.0f);
    EXPECT_EQ (p.ceilingDb(), -3.0f);
}

TEST (LoudnessControl, OffsetIsTargetLessBaseWithinTwentyFourDb)
{
    struct Case
    {
        float target;
        float custom;
        float base;
        float offset;
    };
    const Case cases[] = {
        { 1, -18, -30, 16 }, // Streaming -14
        { 1, -18, -50, 24 },
        { 0, -18, -16, 0 },
        { 2, -18, -10, -13 }, // Broadcast -23
        { 4, -36, 0, -24 },
        { 4, -6, -40, 24 },
    };

    for (const auto& c : cases)
    {
        Tessara p;
        EXPECT_EQ (p.loudnessOffset(), 0.0f);
        setParameter (p, "loudnessTarget", c.target);
        setParameter (p, "loudnessCustom", c.custom);
        captureAt (p, c.base); // a first capture takes the measured loudness as the base
        EXPECT_FLOAT_EQ (p.getLoudnessBase(), c.base);
        EXPECT_FLOAT_EQ (p.loudnessOffset(), c.offset) << c.base;
    }
}

TEST (LoudnessControl, CaptureLearnsHowFarTheOffsetMovesTheLoudness)
{
    // Target Podcast (-16 LUFS). The first capture measured -22 LUFS with no
    // offset, so the offset becomes +6 dB. The second take measured with +6 dB
    // applied reads `second`: the loudness moved by (second + 22) for 6 dB.
    struct Case
    {
        float second;
        float ratio; // expected learning ratio
    };
    const Case cases[] = {
        { -18.0f, 4.0f / 6.0f }, // the worked example: d = 4 / 6
        { -20.8f, 0.5f }, // moved 1.2 dB: 0.2 is raised to 0.5
        { -13.6f, 1.0f }, // moved 8.4 dB: 1.4 is lowered to 1
        { -16.0f, 1.0f }, // on target: nothing left to correct
    };

    for (const auto& c : cases)
    {
        Tessara p;
        captureAt (p, -22.0f);
        EXPECT_FLOAT_EQ (p.loudnessOffset(), 6.0f);

        captureAt (p, c.second);
        const float expectedOffset = 6.0f + (-16.0f - c.second) / c.ratio;
        EXPECT_NEAR (p.loudnessOffset(), expectedOffset, 1e-4) << c.second;
        EXPECT_NEAR (p.getLoudnessBase(), -16.0f - expectedOffset, 1e-4);
    }
}

TEST (LoudnessControl, SmallOffsetChangesDoNotTeachARatio)
{
    Tessara p;
    captureAt (p, -16.2f); // offset +0.2 dB
    captureAt (p, -15.0f); // offset moved by only 0.2 dB: d stays 1
    EXPECT_NEAR (p.loudnessOffset(), 0.2f - 1.0f, 1e-5);
}

TEST (LoudnessControl, CaptureNeedsAMeasurementAndALoudness)
{
    Tessara p;
    HostNotices notices;
    p.addListener (&notices);

    Access::setIntegrated (p, -20.0f);
    EXPECT_FALSE (p.captureLoudnessBase()); // not measuring
    p.startMeasurement();
    EXPECT_TRUE (p.isMeasuring());
    EXPECT_TRUE (Access::resetRequested (p));
    Access::setIntegrated (p, -100.0f);
    EXPECT_FALSE (p.captureLoudnessBase()); // no integrated loudness yet
    EXPECT_FALSE (p.hasLoudnessBase());
    EXPECT_FALSE (p.getParameterState().state.hasProperty ("loudnessBase"));
    EXPECT_EQ (notices.nonParameterState, 0);

    Access::setIntegrated (p, -21.5f);
    EXPECT_TRUE (p.captureLoudnessBase());
    EXPECT_TRUE (p.hasLoudnessBase());
    EXPECT_FALSE (p.isMeasuring());
    EXPECT_TRUE (Access::resetRequested (p));
    EXPECT_DOUBLE_EQ ((double) p.getParameterState().state.getProperty ("loudnessBase"), -21.5);
    EXPECT_EQ (notices.nonParameterState, 1);

    p.startMeasurement();
    p.cancelMeasurement();
    EXPECT_FALSE (p.isMeasuring());
    p.removeListener (&notices);
}

TEST (LoudnessControl, CeilingThresholdsFollowTheCeiling)
{
    Tessara p;
    EXPECT_FLOAT_EQ (Access::ceilingThresholdDb (p), -1.1f);
    EXPECT_NEAR (Access::ceilingThresholdLinear (p), std::pow (10.0, -1.1 / 20.0), 1e-6);

    const std::pair<float, float> cases[] = { { 1.0f, -3.1f }, { 0.0f, -1.1f } };
    for (auto [choice, threshold] : cases)
    {
        setParameter (p, "loudnessCeiling", choice);
        p.updateLoudnessSettings();
        EXPECT_FLOAT_EQ (Access::ceilingThresholdDb (p), threshold);
        EXPECT_NEAR (Access::ceilingThresholdLinear (p), std::pow (10.0, threshold / 20.0), 1e-6);
        EXPECT_NEAR (Access::ceilingReleaseThresholdLinear (p), std::pow (10.0, (threshold - 0.2) / 20.0), 1e-6);
    }
}

TEST (LoudnessControl, SettingsUpdateGainTargetAndCeilingEnable)
{
    struct Case
    {
        const char* what;
        float mode, target;
        bool withBase, recording;
        float gainTarget, ceilingEnable;
        bool hold;
    };
    // Base -30 LUFS where there is one; Podcast -16, Audiobook -19.
    const Case cases[] = {
        { "Auto", 0, 0, false, false, 0, 1, false },
        { "Measure without a base", 1, 0, false, false, 0, 0, false },
        { "Measure with a base", 1, 0, true, false, 14, 1, false },
        { "Measure, Audiobook, recording", 1, 3, true, true, 11, 1, false },
        { "Auto, Audiobook, recording", 0, 3, false, true, 0, 1, true },
        { "Auto, Podcast, recording", 0, 0, false, true, 0, 1, false },
    };

    for (const auto& c : cases)
    {
        Tessara p;
        if (c.withBase)
            captureAt (p, -30.0f);
        setParameter (p, "loudnessMode", c.mode);
        setParameter (p, "loudnessTarget", c.target);
        Access::setRecording (p, c.recording);
        p.updateLoudnessSettings();
        EXPECT_FLOAT_EQ (Access::gainTarget (p), c.gainTarget) << c.what;
        EXPECT_EQ (Access::ceilingEnableTarget (p), c.ceilingEnable) << c.what;
        EXPECT_EQ (p.readMeterReadings().recordingHold, c.hold) << c.what;
    }
}

TEST (LoudnessControl, ModeOrTargetChangesClearTheIntegrationExceptTheFirstTime)
{
    Tessara p;
    Access::setIntegrated (p, -20.0f);
    p.updateLoudnessSettings();
    EXPECT_EQ (p.readMeterReadings().integratedLufs, -20.0f);

    p.updateLoudnessSettings();
    EXPECT_EQ (p.readMeterReadings().integratedLufs, -20.0f);

    setParameter (p, "loudnessTarget", 2.0f);
    p.updateLoudnessSettings();
    EXPECT_EQ (p.readMeterReadings().integratedLufs, -100.0f);

    Access::setIntegrated (p, -20.0f);
    setParameter (p, "loudnessMode", 1.0f);
    p.updateLoudnessSettings();
    EXPECT_EQ (p.readMeterReadings().integratedLufs, -100.0f);
}

TEST (LoudnessControl, AcxRequests)
{
    Tessara p;
    EXPECT_FALSE (p.isAcxCheckRunning());
    p.startAcxCheck();
    EXPECT_TRUE (p.isAcxCheckRunning());
    EXPECT_TRUE (Access::acxResetRequested (p));
    EXPECT_TRUE (p.readMeterReadings().acxRunning);
    p.stopAcxCheck();
    EXPECT_FALSE (p.isAcxCheckRunning());
}

//==============================================================================
TEST (AudiobookCeiling, FiresOnceAsOneGestureOnlyOnATransition)
{
    struct Case
    {
        const char* what;
        float startCeiling;
        std::vector<float> targets; // set one after another before the message thread runs
        float endCeiling;
        int gestures;
    };
    const Case cases[] = {
        { "choose Audiobook", 0, { 3 }, 1, 1 },
        { "already -3 dBTP", 1, { 3 }, 1, 0 },
        { "Audiobook and away again", 0, { 3, 1 }, 0, 0 },
        { "away and back", 0, { 3, 1, 3 }, 1, 1 },
        { "another target", 0, { 4 }, 0, 0 },
    };

    for (const auto& c : cases)
    {
        Tessara p;
        setParameter (p, "loudnessCeiling", c.startCeiling);
        runMessageLoop();

        ParameterWatch watch (p.getParameterState().getParameter ("loudnessCeiling"));
        for (float t : c.targets)
            setParameter (p, "loudnessTarget", t);
        runMessageLoop();

        EXPECT_EQ (p.getRawValue ("loudnessCeiling"), c.endCeiling) << c.what;
        EXPECT_EQ (watch.begins, c.gestures) << c.what;
        EXPECT_EQ (watch.ends, c.gestures) << c.what;
        EXPECT_EQ (watch.changes, c.gestures) << c.what;
        EXPECT_EQ (watch.changesOutsideGesture, 0) << c.what;
    }
}

TEST (AudiobookCeiling, StaysAudiobookWithoutFiringAgain)
{
    Tessara p;
    setParameter (p, "loudnessTarget", 3.0f);
    runMessageLoop();
    EXPECT_EQ (p.getRawValue ("loudnessCeiling"), 1.0f);

    // The user moves the ceiling back; Audiobook stays chosen.
    setParameter (p, "loudnessCeiling", 0.0f);
    ParameterWatch watch (p.getParameterState().getParameter ("loudnessCeiling"));
    setParameter (p, "loudnessTarget", 3.0f);
    setParameter (p, "loudnessCustom", -20.0f);
    runMessageLoop();
    EXPECT_EQ (p.getRawValue ("loudnessCeiling"), 0.0f);
    EXPECT_EQ (watch.begins, 0);
}

TEST (AudiobookCeiling, NotDuringARestore)
{
    Tessara source;
    setParameter (source, "loudnessTarget", 3.0f);
    runMessageLoop();
    setParameter (source, "loudnessCeiling", 0.0f);
    juce::MemoryBlock block;
    source.getStateInformation (block);

    Tessara p;
    ParameterWatch watch (p.getParameterState().getParameter ("loudnessCeiling"));
    p.setStateInformation (block.getData(), (int) block.getSize());
    runMessageLoop();
    EXPECT_EQ (p.getRawValue ("loudnessTarget"), 3.0f);
    EXPECT_EQ (p.getRawValue ("loudnessCeiling"), 0.0f);
    EXPECT_EQ (watch.begins, 0);
    EXPECT_FALSE (Access::loadingState (p));

    // The restore counts as the target seen last: choosing it again is no transition.
    setParameter (p, "loudnessTarget", 3.0f);
    runMessageLoop();
    EXPECT_EQ (watch.begins, 0);
}

TEST (AudiobookCeiling, NotWhileAPresetIsApplied)
{
    // A preset that chooses Audiobook with a -1 dBTP ceiling keeps its -1.
    Tessara p;
    setParameter (p, "loudnessTarget", 0.0f);
    runMessageLoop();
    ParameterWatch watch (p.getParameterState().getParameter ("loudnessCeiling"));
    {
        const Tessara::ScopedPresetApplication applying (p);
        EXPECT_TRUE (p.isApplyingPreset());
        setParameter (p, "loudnessTarget", 3.0f);
        setParameter (p, "loudnessCeiling", 0.0f);
    }
    EXPECT_FALSE (p.isApplyingPreset());
    runMessageLoop();
    EXPECT_EQ (p.getRawValue ("loudnessCeiling"), 0.0f);
    EXPECT_EQ (watch.begins, 0);

    // The preset's target counts as the one seen last.
    setParameter (p, "loudnessTarget", 3.0f);
    runMessageLoop();
    EXPECT_EQ (watch.begins, 0);
}

TEST (AudiobookCeiling, ConstructionDoesNotFireAndDestructionCancels)
{
    {
        Tessara p;
        setParameter (p, "loudnessTarget", 3.0f);
    } // destroyed with the update pending
    runMessageLoop();
    SUCCEED();
}

//==============================================================================
TEST (LoudnessHandOver, AutoStartsFromTheMeasureGainWithoutAJump)
{
    // Each tone sits where the Auto rider has little or nothing to correct
    // after the switch, so the level heard right after it shows where the
    // rider started.
    struct Case
    {
        const char* what;
        float target;
        float base;
        double amplitude;
        float measureGain; // the offset, dB
        float autoGain; // the rider's starting gain, dB
    };
    const Case cases[] = {
        { "inside the rider's range", 0, -30, 0.0316, 14, 14 }, // Podcast -16
        { "above it", 1, -50, 0.00316, 24, 18 }, // Streaming -14: the rider is pinned at +18
        { "below it", 2, 0, 0.56, -23, -18 }, // Broadcast -23: output on target at -18
    };

    const int start = 72000, length = start + 24000;
    for (const auto& c : cases)
    {
        Tessara p;
        loudnessOnly (p);
        setParameter (p, "loudnessMode", 1.0f);
        setParameter (p, "loudnessTarget", c.target);
        p.prepareToPlay (fs, blockSize);
        captureAt (p, c.base);
        ASSERT_FLOAT_EQ (p.loudnessOffset(), c.measureGain) << c.what;

        auto out = tone (c.amplitude, length);
        const double inputDb = k76test::toDb (c.amplitude / std::sqrt (2.0));
        processRange (p, out, 0, start);
        EXPECT_NEAR (p.readMeterReadings().loudnessGainDb, c.measureGain, 0.01) << c.what;

        setParameter (p, "loudnessMode", 0.0f);
        processRange (p, out, start, length);

        EXPECT_NEAR (levelDb (out, start - 4800, start) - inputDb, c.measureGain, 0.05) << c.what;
        // Two periods on either side of the switch: the same level (a glide
        // to a clamped start moves it by 0.1 dB in that time at most).
        EXPECT_NEAR (levelDb (out, start, start + 96), levelDb (out, start - 96, start), 0.15) << c.what;
        // Settled on the rider's starting gain. Its first blocks still hear the
        // level from before the switch, so it may have moved it by a few
        // tenths of a dB since (0.3 dB per block at most).
        EXPECT_NEAR (levelDb (out, length - 4800, length) - inputDb, c.autoGain, 0.5) << c.what;
        EXPECT_NEAR (p.readMeterReadings().loudnessGainDb, c.autoGain, 0.5) << c.what;
    }
}

TEST (LoudnessHandOver, ANewTargetInAutoLeavesTheRiderAsItIs)
{
    // Four seconds of a -20 LUFS tone, then one 20 dB quieter: the rider holds
    // its gain through the quiet passage, as it does through pauses. A
    // restarted rider would take the quiet level as its own and raise the
    // gain by 0.3 dB every 100 ms.
    const int quietFrom = 4 * 48000, change = quietFrom + 28800, length = change + 72000;
    auto out = tone (0.1, length);
    out.applyGain (quietFrom, length - quietFrom, 0.1f);

    Tessara p;
    loudnessOnly (p);
    p.prepareToPlay (fs, blockSize);
    processRange (p, out, 0, change);
    const auto before = p.readMeterReadings();
    EXPECT_GT (before.loudnessGainDb, 1.0f); // it has been riding up towards -16 LUFS
    EXPECT_TRUE (before.riderHolding);

    setParameter (p, "loudnessTarget", 1.0f); // Streaming -14
    processRange (p, out, change, change + blockSize);
    EXPECT_NEAR (p.readMeterReadings().loudnessGainDb, before.loudnessGainDb, 0.02);
    processRange (p, out, change + blockSize, length);

    const auto after = p.readMeterReadings();
    EXPECT_NEAR (after.loudnessGainDb, before.loudnessGainDb, 0.05);
    EXPECT_TRUE (after.riderHolding);
    EXPECT_NEAR (levelDb (out, length - 4800, length), levelDb (out, change - 4800, change), 0.05);
}

//==============================================================================
TEST (TruePeakClearing, MeasureResetsAndCeilingChangesClearTheMaximum)
{
    struct Case
    {
        const char* what;
        float startTarget, startCeiling;
        std::function<void (Tessara&)> change;
        bool clearsPeak, clearsSeconds;
    };
    const Case cases[] = {
        { "ceiling -1 to -3 dBTP", 0, 0, [] (Tessara& p) { setParameter (p, "loudnessCeiling", 1.0f); }, true, false },
        { "ceiling -3 to -1 dBTP", 0, 1, [] (Tessara& p) { setParameter (p, "loudnessCeiling", 0.0f); }, true, false },
        { "target", 0, 0, [] (Tessara& p) { setParameter (p, "loudnessTarget", 2.0f); }, true, true },
        { "custom target value", 4, 0, [] (Tessara& p) { setParameter (p, "loudnessCustom", -20.0f); }, true, true },
        { "mode", 0, 0, [] (Tessara& p) { setParameter (p, "loudnessMode", 1.0f); }, true, true },
        { "MEASURE", 0, 0, [] (Tessara& p) { p.startMeasurement(); }, true, true },
        { "custom value under a fixed target", 0, 0, [] (Tessara& p) { setParameter (p, "loudnessCustom", -20.0f); }, false, false },
        { "nothing (the ceiling set first stays)", 0, 1, [] (Tessara&) {}, false, false },
    };

    for (const auto& c : cases)
    {
        Tessara p;
        loudnessOnly (p);
        setParameter (p, "loudnessTarget", c.startTarget);
        setParameter (p, "loudnessCeiling", c.startCeiling);
        p.prepareToPlay (fs, blockSize);

        auto audio = tone (0.1, 48000);
        k76test::processInBlocks (p, audio, blockSize);
        // Silence flushes the interpolator; the maximum and the count stay.
        audio = silence (9600);
        k76test::processInBlocks (p, audio, blockSize);
        const auto before = p.readMeterReadings();
        ASSERT_GT (before.truePeakDbtp, -40.0f) << c.what;
        ASSERT_GT (before.measuredSeconds, 0.5f) << c.what;

        c.change (p);
        audio = silence (blockSize);
        k76test::processInBlocks (p, audio, blockSize);
        const auto after = p.readMeterReadings();
        EXPECT_EQ (after.truePeakDbtp, c.clearsPeak ? -100.0f : before.truePeakDbtp) << c.what;
        EXPECT_EQ (after.measuredSeconds, c.clearsSeconds ? 0.0f : before.measuredSeconds) << c.what;
        EXPECT_EQ (after.integratedLufs, c.clearsSeconds ? -100.0f : before.integratedLufs) << c.what;
    }
}
