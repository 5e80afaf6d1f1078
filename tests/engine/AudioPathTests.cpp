/*
 * Runs whole Tessara processors on generated noise and tones and checks the audio, the reported
 * latency, the meter readings and the analyser taps. The usual path is to set parameters, call
 * prepareToPlay, stream a buffer through processBlock in pieces and then read the results.
 * Processing happens in place, so a test that compares with the input keeps or regenerates a copy.
 * Filter, fade and meter state carries over between calls on one processor, which is why cases
 * that must not affect each other build a new one. TessaraTestAccess exposes internal state that
 * the audio alone does not show.
 */
#include "engine/ParameterIds.h"
#include "tests/engine/TessaraTestAccess.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

using k76test::allStagesOn;
using k76test::setParameter;
using Access = TessaraTestAccess;

namespace
{
// The rate for most tests. At 48 kHz a block of 480 samples is exactly 10 ms, which keeps the fade
// and meter arithmetic below in whole blocks.
constexpr double fs = 48000.0;

// Speech-like test material: pink noise with a slow level movement and a tone.
juce::AudioBuffer<float> testSignal (int length, uint32_t seed = 3)
{
    // The result depends on length and seed alone, so calling testSignal again with the same
    // arguments gives the original input back after a buffer was processed in place.
    auto noise = k76test::pinkNoise (0.05, length, seed);
    auto tone = k76test::sine (220.0, 0.1, fs, length);
    juce::AudioBuffer<float> b (2, length);
    for (int i = 0; i < length; ++i)
    {
        // Moves between 0.2 and 1.0 at 1.5 Hz, one cycle in 32000 samples, so level-dependent
        // stages have something to follow.
        const float envelope = 0.6f + 0.4f * (float) std::sin (2.0 * k76test::pi * 1.5 * i / fs);
        b.setSample (0, i, envelope * (noise[(size_t) i] + tone[(size_t) i]));
        // The right channel has less noise than the left, so swapped or merged channels show up in
        // a comparison.
        b.setSample (1, i, envelope * (0.8f * noise[(size_t) i] + tone[(size_t) i]));
    }
    return b;
}

// Largest absolute difference over all samples. The shape is taken from a, so b must have at least
// as many channels and samples.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const float d = std::abs (a.getSample (ch, i) - b.getSample (ch, i));
            // Written as a negation so that NaN, for which any comparison is false, enters the
            // branch. It is then recorded as 1e30, which exceeds any tolerance used here, whereas
            // d > largest would skip it.
            if (! (d <= largest))
                largest = std::isfinite (d) ? d : 1.0e30f;
        }
    return largest;
}

// Equality by value: 0.0 and -0.0 count as equal, and a NaN on either side makes the buffers
// differ.
bool equalBuffers (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    return largestDifference (a, b) == 0.0f;
}
} // namespace

TEST (AudioPath, ChunkedBlocksEqualBlocksOfThePreparedSize)
{
    // 24000 is 46 blocks of 512 and a rest of 448, so the reference run itself ends on a short
    // block.
    const int length = 24000;
    const auto input = testSignal (length);

    Tessara reference;
    allStagesOn (reference);
    reference.prepareToPlay (fs, 512);
    auto expected = input;
    k76test::processInBlocks (reference, expected, 512);

    // Bit-exact, except that the oversampler's vector code rounds a
    // one-sample block differently in the last bit.
    const std::pair<int, float> cases[] = { { 3000, 0.0f }, { 7, 0.0f }, { 100, 0.0f }, { 511, 0.0f }, { 513, 0.0f }, { 1024, 0.0f }, { 24000, 0.0f }, { 1, 1.0e-6f } };
    // Sizes above 512 make processBlock split the buffer itself. Sizes below it, such as 7, show
    // that no state or parameter step depends on where a block ends.
    for (auto [blockSize, tolerance] : cases)
    {
        // A new processor for each size, because filter and envelope state left by the previous
        // run would change the output.
        Tessara p;
        allStagesOn (p);
        p.prepareToPlay (fs, 512);
        auto out = input;
        k76test::processInBlocks (p, out, blockSize);
        EXPECT_LE (largestDifference (out, expected), tolerance) << "blocks of " << blockSize;
    }
}

TEST (AudioPath, BeforePreparationAudioPassesUnchanged)
{
    Tessara p;
    auto signal = testSignal (1000);
    const auto input = signal;
    juce::MidiBuffer midi;
    // prepareToPlay is skipped on purpose: without a sample rate the processor must hand the
    // buffer back untouched.
    p.processBlock (signal, midi);
    EXPECT_TRUE (equalBuffers (signal, input));
}

TEST (AudioPath, MonoInStereoOutCarriesTheMonoSignalOnBoth)
{
    const auto stereo = testSignal (9600);

    Tessara mono;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (mono.setBusesLayout (layout));
    mono.prepareToPlay (fs, 512);
    // The buffer has the two channels of the output bus, and the mono input arrives in channel 0.
    // Channel 1 is cleared, so a signal found there afterwards was put there by the processor.
    juce::AudioBuffer<float> monoOut (2, stereo.getNumSamples());
    monoOut.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());
    monoOut.clear (1, 0, stereo.getNumSamples());
    k76test::processInBlocks (mono, monoOut, 512);

    // The reference is a stereo processor fed the same signal on both sides. Feeding it the
    // original right channel would give a different result.
    Tessara dual;
    dual.prepareToPlay (fs, 512);
    juce::AudioBuffer<float> dualOut (2, stereo.getNumSamples());
    dualOut.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());
    dualOut.copyFrom (1, 0, stereo, 0, 0, stereo.getNumSamples());
    k76test::processInBlocks (dual, dualOut, 512);

    EXPECT_TRUE (equalBuffers (monoOut, dualOut));
    for (int i = 0; i < monoOut.getNumSamples(); ++i)
        ASSERT_EQ (monoOut.getSample (0, i), monoOut.getSample (1, i));
}

TEST (AudioPath, SettledBypassIsTheInputDelayedByTheReportedLatency)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        Tessara p;
        allStagesOn (p);
        // Set before prepareToPlay, so bypass is settled from the first sample. Switched later it
        // would ramp, and the exact comparison below would not hold.
        setParameter (p, "bypass", 1.0f);
        p.prepareToPlay (rate, 256);
        const int latency = p.getLatencySamples();
        EXPECT_GE (latency, 32);
        EXPECT_LE (latency, 48);
        // The bypassed signal runs through a ring exactly as long as the latency. One sample more
        // or less would shift it against what the host compensates.
        EXPECT_EQ (Access::dryRingLength (p), latency);

        const auto input = testSignal (5000);
        auto out = input;
        // Blocks of 300 with 256 prepared also send the dry signal through the splitting of large
        // blocks.
        k76test::processInBlocks (p, out, 300);
        for (int ch = 0; ch < 2; ++ch)
        {
            // The ring starts out cleared, so the first samples are exact zeros. After that the
            // input must come back bit for bit, without any gain.
            for (int i = 0; i < latency; ++i)
                ASSERT_EQ (out.getSample (ch, i), 0.0f);
            for (int i = latency; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i - latency)) << rate << " " << i;
        }
    }
}

TEST (AudioPath, LatencyIsReportedOncePerChange)
{
    Tessara p;
    k76test::HostNotices notices;
    p.addListener (&notices);

    p.prepareToPlay (48000.0, 512);
    const int latency = p.getLatencySamples();
    // The processor starts from a latency of 0, so the first preparation gives a notice only if
    // the new value differs from that.
    EXPECT_EQ (notices.latency, latency != 0 ? 1 : 0);
    // Repeating the rate, even with another block size, leaves the latency as it was, and the host
    // must not be notified again.
    p.prepareToPlay (48000.0, 512);
    p.prepareToPlay (48000.0, 1024);
    EXPECT_EQ (notices.latency, 1);
    p.prepareToPlay (44100.0, 512);
    // Another rate gives a second notice only if the latency in samples really changed.
    EXPECT_EQ (notices.latency, p.getLatencySamples() != latency ? 2 : 1);

    // The listener is declared after the processor and so destroyed before it. It has to be
    // removed while it still exists.
    p.removeListener (&notices);
}

// The processed signal carries exactly the reported latency, with INPUT on
// (every colour) and off.
TEST (AudioPath, ProcessedSignalCarriesTheReportedLatency)
{
    struct Case
    {
        float inputOn, colour;
    };
    const Case cases[] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 1, 2 } };

    for (const auto& c : cases)
    {
        Tessara p;
        // The other stages are off so that the lag measured below is not blurred by their filters.
        // INPUT's drive is 0 for the same reason.
        for (auto id : { "deEsserOn", "expanderOn", "compressorOn", "eqOn", "limiterOn" })
            setParameter (p, id, 0.0f);
        setParameter (p, "inputOn", c.inputOn);
        setParameter (p, "inputColour", c.colour);
        setParameter (p, "inputDrive", 0.0f);
        p.prepareToPlay (fs, 512);

        auto signal = testSignal (9600);
        const auto input = k76test::channel (signal, 0);
        // Lags up to 64 are searched, beyond the 48 samples allowed for the latency, so a delay
        // that is too long is found and not cut off.
        k76test::processInBlocks (p, signal, 512);
        // The oversampled colours add the oversampler's fraction of a sample
        // (4.43 samples are reported as 4), so their best whole-sample lag may be one more.
        const int lag = k76test::bestLag (input, k76test::channel (signal, 0), 64);
        const int latency = p.getLatencySamples();
        // Colour 0 and a switched-off INPUT must match exactly. This means INPUT's delay stays in
        // the path while the stage is off.
        if (c.inputOn > 0 && c.colour > 0)
            EXPECT_TRUE (lag == latency || lag == latency + 1) << "colour " << c.colour << " lag " << lag;
        else
            EXPECT_EQ (lag, latency) << "input " << c.inputOn << " colour " << c.colour;
    }
}

TEST (AudioPath, SwitchingInputOffKeepsTheSignalInPlace)
{
    Tessara p;
    for (auto id : { "deEsserOn", "expanderOn", "compressorOn", "eqOn", "limiterOn" })
        setParameter (p, id, 0.0f);
    p.prepareToPlay (fs, 480);

    auto signal = testSignal (48000);
    juce::MidiBuffer midi;
    // 24000 is a multiple of 480, so the switch falls exactly on a block boundary.
    for (int start = 0; start < signal.getNumSamples(); start += 480)
    {
        if (start == 24000)
            setParameter (p, "inputOn", 0.0f);
        // This buffer refers to the samples of signal and does not copy them, so processing a
        // block writes its result back into signal.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, 480);
        p.processBlock (block, midi);
    }
    const auto out = k76test::channel (signal, 0);
    const auto input = k76test::channel (testSignal (48000), 0);
    // Compares the largest jump between samples around the switch with that of the input there. A
    // click or a change of delay would show as a much larger step.
    EXPECT_LT (k76test::largestStep (out, 23000, 27000), 1.5 * k76test::largestStep (input, 23000, 27000));
    // Measured from 30000, 125 ms after the switch, when its fade is over. The lag must still be
    // the latency reported before it.
    std::vector<float> after (input.begin() + 30000, input.end()), afterOut (out.begin() + 30000, out.end());
    EXPECT_EQ (k76test::bestLag (after, afterOut, 64), p.getLatencySamples());
}

TEST (AudioPath, AudioStartsWithoutFadeIn)
{
    Tessara p;
    p.prepareToPlay (fs, 512);
    const int latency = p.getLatencySamples();
    juce::AudioBuffer<float> signal (2, 9600);
    const auto tone = k76test::sine (300.0, 0.05, fs, 9600);
    for (int ch = 0; ch < 2; ++ch)
        signal.copyFrom (ch, 0, tone.data(), 9600);
    k76test::processInBlocks (p, signal, 512);
    const auto out = k76test::channel (signal, 0);
    // 480 samples are exactly three periods of 300 Hz, so the level does not depend on where in
    // the wave the window starts. The first window begins as soon as the latency has passed, where
    // a fade-in would read low.
    const double early = k76test::rms (out, latency, latency + 480);
    const double later = k76test::rms (out, 4800, 4800 + 480);
    EXPECT_NEAR (k76test::toDb (early), k76test::toDb (later), 0.5);
}

TEST (AudioPath, OrderChangeFadesOutAndInAndKeepsTheStages)
{
    Tessara p;
    p.prepareToPlay (fs, 480);
    const auto tone = k76test::sine (300.0, 0.1, fs, 48000);
    juce::AudioBuffer<float> signal (2, 48000);
    for (int ch = 0; ch < 2; ++ch)
        signal.copyFrom (ch, 0, tone.data(), 48000);

    // Blocks are fed by hand so that the order can change between two of them, at 24000.
    juce::MidiBuffer midi;
    for (int start = 0; start < 48000; start += 480)
    {
        if (start == 24000)
        {
            // All five movable stages must be running beforehand, or the same check after the
            // change would mean little.
            for (int s = 0; s < 5; ++s)
                EXPECT_TRUE (Access::stageActive (p, s));
            p.setStageOrder ({ 4, 3, 2, 1, 0 });
        }
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, 480);
        p.processBlock (block, midi);
    }
    // A reorder moves the stages without switching them off. A fade value of exactly 1 shows that
    // the transition has finished and is not still approaching its end.
    for (int s = 0; s < 5; ++s)
        EXPECT_TRUE (Access::stageActive (p, s)) << "stage " << s;
    EXPECT_EQ (Access::orderFade (p), 1.0f);

    // The old order fades out from 24000 to 24384, the orders are swapped in silence, and the new
    // one fades in until 24768. The quiet window covers 20 samples on either side of the swap.
    const auto out = k76test::channel (signal, 0);
    const int fade = (int) (fs * 0.008); // 384 samples
    const double before = k76test::peak (out, 20000, 24000);
    // Down to silence at the switch, back up 8 ms later.
    EXPECT_LT (k76test::peak (out, 24000 + fade - 20, 24000 + fade + 20), 0.1 * before);
    // Starts 400 samples after the fade-in ends, at 25168. The margin of a quarter leaves room for
    // the level to differ a little with the stages reversed.
    EXPECT_NEAR (k76test::peak (out, 24000 + 2 * fade + 400, 30000), before, 0.25 * before);
    // No click: the steps stay those of the tone.
    EXPECT_LT (k76test::largestStep (out, 23000, 26000), 1.2 * k76test::largestStep (out, 20000, 23000));
}

TEST (AudioPath, AStageSwitchedOnAgainStartsFromClearedState)
{
    Tessara p;
    p.prepareToPlay (fs, 480);
    auto signal = testSignal (4800);
    k76test::processInBlocks (p, signal, 480);
    EXPECT_TRUE (Access::stageActive (p, 2));

    setParameter (p, "compressorOn", 0.0f);
    // 4800 samples are 100 ms, well past the stage's 20 ms fade, so it has stopped running by the
    // end. During the fade it would still count as active.
    signal = testSignal (4800);
    k76test::processInBlocks (p, signal, 480);
    EXPECT_FALSE (Access::stageActive (p, 2));

    // Its first sample back clears it; it fades in over 20 ms.
    setParameter (p, "compressorOn", 1.0f);
    signal = testSignal (480);
    k76test::processInBlocks (p, signal, 480);
    // 480 samples are 10 ms, half of the fade-in: a stage counts as active from the start of its
    // fade and not from the end.
    EXPECT_TRUE (Access::stageActive (p, 2));
}

TEST (AudioPath, WithLoudnessOnTheOutputLevelHasNoEffect)
{
    juce::AudioBuffer<float> outs[2];
    const float levels[2] = { 0.0f, 9.0f };
    // Two runs that differ in nothing but outputLevel. With loudness on they must be identical,
    // not merely close, which rules out even a brief use of the level at the start.
    for (int k = 0; k < 2; ++k)
    {
        Tessara p;
        setParameter (p, "loudnessOn", 1.0f);
        setParameter (p, "outputLevel", levels[k]);
        p.prepareToPlay (fs, 512);
        outs[k] = testSignal (24000);
        k76test::processInBlocks (p, outs[k], 512);
    }
    EXPECT_TRUE (equalBuffers (outs[0], outs[1]));
}

TEST (AudioPath, WithLoudnessOffNoLoudnessMeterAdvances)
{
    Tessara p;
    p.prepareToPlay (fs, 512);
    // The check is started although loudness is off: the request alone must not make the meters
    // run.
    p.startAcxCheck();
    auto signal = testSignal (48000);
    k76test::processInBlocks (p, signal, 512);

    const auto r = p.readMeterReadings();
    // -100 is what the level readings show before anything has been measured. The peak meters at
    // the end do not depend on loudness and must move.
    EXPECT_EQ (r.measuredSeconds, 0.0f);
    EXPECT_EQ (r.integratedLufs, -100.0f);
    EXPECT_EQ (r.shortTermLufs, -100.0f);
    EXPECT_EQ (r.truePeakDbtp, -100.0f);
    EXPECT_EQ (r.acxProgress, 0.0f);
    EXPECT_EQ (r.acxRmsDb, -100.0f);
    EXPECT_GT (r.inputPeak[0], 0.0f);
    EXPECT_GT (r.outputPeak[0], 0.0f);
}

TEST (AudioPath, AcxCheckMeasuresTheOutputWhileLoudnessIsOn)
{
    Tessara p;
    setParameter (p, "loudnessOn", 1.0f);
    p.prepareToPlay (fs, 512);
    p.startAcxCheck();
    auto signal = testSignal (48000);
    k76test::processInBlocks (p, signal, 512);
    auto r = p.readMeterReadings();
    // The progress counts measured seconds: 48000 samples at 48 kHz give 1.0. It is not a fraction
    // that stops at 1.
    EXPECT_NEAR (r.acxProgress, 1.0f, 1e-6);
    EXPECT_GT (r.acxRmsDb, -60.0f);

    // Checking again starts from nothing.
    p.startAcxCheck();
    signal = testSignal (4800);
    k76test::processInBlocks (p, signal, 512);
    r = p.readMeterReadings();
    // 4800 new samples give 0.1. Had the first second been kept, this would read 1.1.
    EXPECT_NEAR (r.acxProgress, 0.1f, 1e-6);
}

TEST (AudioPath, TapsGetOneSamplePerInputSample)
{
    struct Case
    {
        float deEsserOn, eqOn;
    };
    // The taps must deliver whether their stage is on or off, so all four combinations run.
    const Case cases[] = { { 1, 1 }, { 0, 0 }, { 1, 0 }, { 0, 1 } };
    for (const auto& c : cases)
    {
        Tessara p;
        setParameter (p, "deEsserOn", c.deEsserOn);
        setParameter (p, "eqOn", c.eqOn);
        p.prepareToPlay (fs, 512);

        auto signal = testSignal (4000);
        k76test::processInBlocks (p, signal, 300);
        // 4000 samples have passed at this point, yet the tap is empty: nothing is queued until a
        // reader has asked for it.
        EXPECT_EQ (p.getEqTap().getNumReady(), 0); // no editor, no panel taps

        p.setPanelTaps (true);
        p.setGraphFeed (true);
        signal = testSignal (5000);
        // Blocks of 333 do not divide 5000, so a lost or doubled sample at a block edge would
        // change the counts.
        k76test::processInBlocks (p, signal, 333);
        EXPECT_EQ (p.getEqTap().getNumReady(), 5000);
        EXPECT_EQ (p.getDeEsserTap().getNumReady(), 5000);
        EXPECT_EQ (p.getGraphInputTap().getNumReady(), 5000);
        EXPECT_EQ (p.getGraphOutputTap().getNumReady(), 5000);

        // The graph input tap holds the input mixdown, the output tap what was written out.
        std::vector<float> tapOut (5000);
        p.getGraphOutputTap().read (tapOut.data(), 5000);
        // Spot checks at a stride of 97. The tap carries the mean of both channels, and signal now
        // holds the processed output.
        for (int i = 0; i < 5000; i += 97)
            ASSERT_FLOAT_EQ (tapOut[(size_t) i], 0.5f * (signal.getSample (0, i) + signal.getSample (1, i)));
    }
}

TEST (AudioPath, MetersPublishPeaksOfTheChunk)
{
    Tessara p;
    for (auto id : { "deEsserOn", "expanderOn", "compressorOn", "eqOn", "limiterOn", "inputOn" })
        setParameter (p, id, 0.0f);
    p.prepareToPlay (fs, 512);
    juce::AudioBuffer<float> signal (2, 2048);
    signal.clear();
    // The two impulses fall into the first and second of four blocks, yet both are found in one
    // reading after the last. The peaks are therefore collected over the blocks between readings,
    // and the negative one is reported as its magnitude.
    signal.setSample (0, 100, 0.5f);
    signal.setSample (1, 900, -0.25f);
    k76test::processInBlocks (p, signal, 512);
    const auto r = p.readMeterReadings();
    EXPECT_FLOAT_EQ (r.inputPeak[0], 0.5f);
    EXPECT_FLOAT_EQ (r.inputPeak[1], 0.25f);
    EXPECT_FLOAT_EQ (r.inputStagePeak[0], 0.5f);
    EXPECT_FLOAT_EQ (r.outputPeak[0], 0.5f);
    EXPECT_FLOAT_EQ (r.outputPeak[1], 0.25f);
    EXPECT_EQ (r.stageReduction[3], 0.0f);
}

namespace
{
// A host transport whose state the test can change between blocks. The processor keeps just a
// pointer to it, so a test has to detach it before it goes out of scope.
struct TestPlayHead : juce::AudioPlayHead
{
    bool playing = true, recording = false;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setIsRecording (recording);
        return info;
    }
};

juce::AudioBuffer<float> quietNoise (int length, uint32_t seed)
{
    return k76test::toStereo (k76test::pinkNoise (0.01, length, seed)); // about -40 dBFS
}
} // namespace

TEST (AudioPath, ADisabledStageResumesFromClearedState)
{
    Tessara p;
    p.prepareToPlay (fs, 480);
    auto loud = k76test::toStereo (k76test::whiteNoise (0.5, 9600, 9));
    k76test::processInBlocks (p, loud, 480);
    setParameter (p, "deEsserOn", 0.0f);
    // Feeds the already processed buffer back in, which is still loud enough to leave the filters
    // charged.
    k76test::processInBlocks (p, loud, 480); // fades out, then stays off with its last state
    const auto stale = Access::deEsserState (p);
    // Makes sure there is some state to clear. With zeros here the final check would pass without
    // proving anything.
    EXPECT_TRUE (std::any_of (stale.begin(), stale.end(), [] (float v) { return v != 0.0f; }));

    // Silence flushes INPUT's delay while the de-esser stays off with its old state.
    juce::AudioBuffer<float> silence (2, 480);
    silence.clear();
    k76test::processInBlocks (p, silence, 480);
    // A stage that is off is not run at all, so its state is frozen and does not decay, even
    // through silence.
    EXPECT_EQ (Access::deEsserState (p), stale);

    // Back on: its first sample starts from zero state (silence keeps it there).
    setParameter (p, "deEsserOn", 1.0f);
    // A single sample is enough to tell clearing from decay: old filter state would still be there
    // after one sample of silence. setSize does not promise zeros, hence the clear().
    silence.setSize (2, 1);
    silence.clear();
    juce::MidiBuffer midi;
    p.processBlock (silence, midi);
    for (float v : Access::deEsserState (p))
        EXPECT_EQ (v, 0.0f);
}

TEST (AudioPath, ListenPlaysTheDeEssersHighBand)
{
    struct Case
    {
        double frequency;
        bool heard;
    };
    // One tone well below the de-esser's band and one inside it. Listening must remove the first
    // and pass the second nearly unchanged.
    const Case cases[] = { { 150.0, false }, { 9000.0, true } };
    for (const auto& c : cases)
    {
        Tessara p;
        // The de-esser is missing from this list because it has to stay on for its listen to be
        // heard.
        for (auto id : { "expanderOn", "compressorOn", "eqOn", "limiterOn", "inputOn" })
            setParameter (p, id, 0.0f);
        setParameter (p, "deEsserListen", 1.0f);
        setParameter (p, "deEsserThreshold", -22.0f);
        p.prepareToPlay (fs, 512);
        const auto tone = k76test::sine (c.frequency, 0.05, fs, 9600);
        auto b = k76test::toStereo (tone);
        k76test::processInBlocks (p, b, 512);
        // The output level relative to the tone, taken over the second half so that the filters
        // have settled.
        const double level = k76test::toDb (k76test::rms (k76test::channel (b, 0), 4800, 9600) / k76test::rms (tone, 4800, 9600));
        if (c.heard)
            EXPECT_GT (level, -3.0) << c.frequency;
        else
            EXPECT_LT (level, -20.0) << c.frequency;
    }
}

// Phase alignment may shift the phase but not the level, which is why RMS is compared here and not
// the samples.
TEST (AudioPath, PhaseAlignKeepsTheLevel)
{
    Tessara p;
    for (auto id : { "deEsserOn", "expanderOn", "compressorOn", "eqOn", "limiterOn", "inputOn" })
        setParameter (p, id, 0.0f);
    setParameter (p, "outputPhaseAlign", 1.0f);
    p.prepareToPlay (fs, 512);
    // The same processor takes all three tones in turn. Measuring from 4800 on leaves out the
    // transition from one to the next.
    for (double f : { 100.0, 724.0, 5000.0 })
    {
        const auto tone = k76test::sine (f, 0.1, fs, 9600);
        auto b = k76test::toStereo (tone);
        k76test::processInBlocks (p, b, 512);
        // The tone's RMS is 0.1 / sqrt (2), about 0.0707, so a tolerance of 0.001 allows roughly
        // 0.12 dB.
        EXPECT_NEAR (k76test::rms (k76test::channel (b, 0), 4800, 9600), k76test::rms (tone, 4800, 9600), 1e-3) << f;
    }
}

TEST (AudioPath, NonFiniteParameterValuesNeverReachTheAudio)
{
    Tessara p;
    setParameter (p, "loudnessOn", 1.0f);
    p.prepareToPlay (fs, 512);
    // Set after prepareToPlay and directly on the parameters, so the NaN reaches a running
    // processor. One that got into a filter or smoother would stay in its state and spoil all
    // later samples, which is why the whole buffer is checked.
    for (auto id : { "inputTrim", "outputLevel", "eqMidGain", "loudnessCustom", "compressorRatio", "deEsserFrequency" })
        p.getParameterState().getParameter (id)->setValue (std::numeric_limits<float>::quiet_NaN());
    setParameter (p, "loudnessTarget", 4.0f);
    auto b = testSignal (9600);
    k76test::processInBlocks (p, b, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (b.getSample (ch, i))) << i;
}

TEST (AudioPath, MonoChunksFillBothPeakEntries)
{
    Tessara p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p.setBusesLayout (layout));
    p.prepareToPlay (fs, 512);
    juce::AudioBuffer<float> b (1, 512);
    b.clear();
    b.setSample (0, 10, 0.4f);
    juce::MidiBuffer midi;
    p.processBlock (b, midi);
    const auto r = p.readMeterReadings();
    // A mono bus has one channel, but the readings have two entries. Both must carry its peak, so
    // that a display reading the second does not show an empty meter.
    EXPECT_EQ (r.inputPeak[0], r.inputPeak[1]);
    EXPECT_FLOAT_EQ (r.inputPeak[0], 0.4f);
    EXPECT_EQ (r.inputStagePeak[0], r.inputStagePeak[1]);
    EXPECT_EQ (r.outputPeak[0], r.outputPeak[1]);
}

TEST (AudioPath, RecordingHoldsTheAudiobookGainAtZero)
{
    Tessara p;
    TestPlayHead head;
    p.setPlayHead (&head);
    setParameter (p, "loudnessOn", 1.0f);
    setParameter (p, "loudnessTarget", 3.0f);
    p.prepareToPlay (fs, 480);

    // Eight seconds give the slow rider time to raise its gain. That value is the yardstick for
    // the restart below.
    auto audio = quietNoise (48000 * 8, 21);
    k76test::processInBlocks (p, audio, 480);
    const float riding = p.readMeterReadings().loudnessGainDb;
    EXPECT_GT (riding, 3.0f); // the quiet input is brought up

    // Takes effect with the next block, since the processor asks the play head for the state while
    // it runs.
    head.recording = true;
    audio = quietNoise (48000 * 2, 22);
    k76test::processInBlocks (p, audio, 480);
    auto r = p.readMeterReadings();
    EXPECT_TRUE (r.recordingHold);
    // The gain must be back at 0 dB within two seconds of recording, although the input is as
    // quiet as before and would otherwise be brought up.
    EXPECT_NEAR (r.loudnessGainDb, 0.0f, 0.01f);

    // Recording stops: the rider starts again from 0 dB.
    head.recording = false;
    audio = quietNoise (4800, 23);
    k76test::processInBlocks (p, audio, 480);
    r = p.readMeterReadings();
    EXPECT_FALSE (r.recordingHold);
    // 100 ms after recording stops the gain must still be below half of its earlier value. Jumping
    // back to the remembered gain would fail here.
    EXPECT_LT (r.loudnessGainDb, 0.5f * riding);
    p.setPlayHead (nullptr);
}

TEST (AudioPath, AnOfflineRenderStartsTheRiderFromZero)
{
    Tessara p;
    setParameter (p, "loudnessOn", 1.0f);
    p.prepareToPlay (fs, 480);
    auto audio = quietNoise (48000 * 8, 31);
    k76test::processInBlocks (p, audio, 480);
    EXPECT_GT (p.readMeterReadings().loudnessGainDb, 3.0f);

    // The switch to offline comes without a new prepareToPlay, so the processor has to notice the
    // change by itself.
    p.setNonRealtime (true);
    audio = quietNoise (480, 32);
    k76test::processInBlocks (p, audio, 480);
    // One block of 10 ms is enough: the gain must drop to about 0 dB at once and not glide down
    // from more than 3 dB.
    EXPECT_LT (std::abs (p.readMeterReadings().loudnessGainDb), 0.1f);
}

TEST (AudioPath, NothingIsMeasuredWhileTheTransportStands)
{
    Tessara p;
    TestPlayHead head;
    head.playing = false;
    p.setPlayHead (&head);
    setParameter (p, "loudnessOn", 1.0f);
    p.prepareToPlay (fs, 512);
    p.startAcxCheck();
    auto audio = testSignal (24000);
    k76test::processInBlocks (p, audio, 512);
    // The check has been started but waits for the transport. Half a second of audio leaves it at
    // zero.
    EXPECT_EQ (p.readMeterReadings().acxProgress, 0.0f);

    head.playing = true;
    audio = testSignal (4800);
    k76test::processInBlocks (p, audio, 512);
    // Only the 4800 samples played since the start count. Together with the 24000 from before, the
    // reading would be 0.6.
    EXPECT_NEAR (p.readMeterReadings().acxProgress, 0.1f, 1e-6);
    p.setPlayHead (nullptr);
}

TEST (AudioPath, LoudnessValuesKeepTheirLastReadingWhileLoudnessIsOff)
{
    Tessara p;
    setParameter (p, "loudnessOn", 1.0f);
    p.prepareToPlay (fs, 480);
    auto audio = testSignal (48000 * 4);
    k76test::processInBlocks (p, audio, 480);
    const auto on = p.readMeterReadings();
    EXPECT_GT (on.integratedLufs, -60.0f);
    EXPECT_GT (on.truePeakDbtp, -60.0f);
    EXPECT_GT (on.measuredSeconds, 3.0f);

    setParameter (p, "loudnessOn", 0.0f);
    audio = testSignal (9600, 5);
    k76test::processInBlocks (p, audio, 480); // the 20 ms fade still measures
    // The reference is taken after 200 ms and not right at the switch, because the values still
    // move during the fade.
    const auto faded = p.readMeterReadings();
    audio = testSignal (48000, 6);
    k76test::processInBlocks (p, audio, 480);
    const auto off = p.readMeterReadings();
    // Another second of a different signal has passed. Exact equality shows that the meters stood
    // still, not that they happened to measure similar values.
    EXPECT_EQ (off.integratedLufs, faded.integratedLufs);
    EXPECT_EQ (off.shortTermLufs, faded.shortTermLufs);
    EXPECT_EQ (off.truePeakDbtp, faded.truePeakDbtp);
    EXPECT_EQ (off.measuredSeconds, faded.measuredSeconds);
}

TEST (AudioPath, CheckingAgainStartsEveryAcxResultOver)
{
    // Measure mode without a base applies no gain, so the check reads the
    // tones as they go in: -20 dB RMS, then -40 dB RMS.
    Tessara p;
    for (auto id : { "deEsserOn", "expanderOn", "compressorOn", "eqOn", "limiterOn", "inputOn" })
        setParameter (p, id, 0.0f);
    setParameter (p, "loudnessOn", 1.0f);
    setParameter (p, "loudnessMode", 1.0f);
    p.prepareToPlay (fs, 480);

    // The RMS of a sine is its peak divided by sqrt (2). A peak of 0.1 * sqrt (2) thus gives 0.1,
    // or -20 dB, while the peak itself reads 0.1414, or -17 dB. The quiet tone is 20 dB lower in
    // both, at -40 and -37 dB.
    const double loud = 0.1 * std::sqrt (2.0), quiet = 0.01 * std::sqrt (2.0);
    auto audio = k76test::toStereo (k76test::sine (1000.0, loud, fs, 72000));
    p.startAcxCheck();
    k76test::processInBlocks (p, audio, 480);
    auto r = p.readMeterReadings();
    EXPECT_NEAR (r.acxRmsDb, -20.0f, 0.05f);
    EXPECT_NEAR (r.acxNoiseFloorDb, -20.0f, 0.05f);
    // 72000 samples are 1.5 seconds.
    EXPECT_NEAR (r.acxProgress, 1.5f, 1e-6f);
    const float loudPeak = r.truePeakDbtp;
    EXPECT_NEAR (loudPeak, -17.0f, 0.1f);

    // The quiet tone reaches the output before CHECK is pressed again, so
    // nothing of the loud one is left in the true-peak interpolator.
    audio = k76test::toStereo (k76test::sine (1000.0, quiet, fs, 4800));
    k76test::processInBlocks (p, audio, 480);
    r = p.readMeterReadings();
    // Even with the 4800 quiet samples averaged into the 72000 loud ones the RMS is about -20.3
    // dB, so -21 separates this from a restarted check.
    EXPECT_GT (r.acxRmsDb, -21.0f); // still the first check's results
    EXPECT_EQ (r.truePeakDbtp, loudPeak);

    struct Stage
    {
        // Counted from the restart and not from the previous row: the rows feed 14400 and then
        // 24000 samples.
        int samples; // quiet tone since CHECK was pressed again
        float noiseFloor;
    };
    const Stage stages[] = {
        { 14400, -100.0f }, // three blocks: no window yet
        { 38400, -40.0f },
    };

    p.startAcxCheck();
    int done = 0;
    for (const auto& s : stages)
    {
        // The 1 kHz period is 48 samples and all lengths here are multiples of it, so each new
        // piece of tone continues the last without a jump that would raise the true peak.
        audio = k76test::toStereo (k76test::sine (1000.0, quiet, fs, s.samples - done));
        k76test::processInBlocks (p, audio, 480);
        done = s.samples;

        r = p.readMeterReadings();
        EXPECT_NEAR (r.acxRmsDb, -40.0f, 0.05f) << s.samples;
        // A noise floor needs a full window. After 300 ms it must read -100 and not the -20 of the
        // first check, and after 800 ms it shows the quiet tone.
        EXPECT_NEAR (r.acxNoiseFloorDb, s.noiseFloor, 0.05f) << s.samples;
        EXPECT_NEAR (r.acxProgress, (float) s.samples / 48000.0f, 1e-6f) << s.samples;
        // The true peak is a held maximum, so without its own restart it would remain at -17 dB.
        EXPECT_NEAR (r.truePeakDbtp, -37.0f, 0.1f) << s.samples;
        EXPECT_TRUE (r.acxRunning);
    }
}

namespace
{
// One processor on a mono input and one on a stereo input that carries the
// same signal on both channels, run side by side with every stage on, the
// listen, the taps and the Stage View feed switched on, a stage-order change,
// stages switched off and on, and a bypass ramp on the way: the mono bus runs its units on one channel,
// and must give what the stereo input gives with the same bits.
// The cases name the output bus and each test builds its channel set: a
// table of JUCE objects would outlive JUCE's leak detector, which counts
// them at exit.
enum class MonoOutput
{
    mono,
    stereo
};

// One layout to compare. The name also becomes part of the test's name, so it may hold letters and
// digits but no spaces.
struct MonoCase
{
    const char* name;
    MonoOutput output;
    bool loudness;
};

// googletest finds this through the argument's namespace, so it has to stay beside MonoCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo (const MonoCase& c, std::ostream* os) { *os << c.name; }

// Flattens the numeric readings into one vector, so that a single EXPECT_EQ compares them exactly.
// Peaks are gathered between readings, so both processors must be read at the same blocks.
std::vector<float> readingsOf (Tessara& p)
{
    const auto r = p.readMeterReadings();
    std::vector<float> v { r.inputPeak[0], r.inputPeak[1], r.inputStagePeak[0], r.inputStagePeak[1], r.outputPeak[0],
                           r.outputPeak[1], r.clarifyReduction, r.limiterLevel, r.shortTermLufs, r.integratedLufs,
                           r.riderLufs, r.loudnessGainDb, r.truePeakDbtp, r.measuredSeconds, r.acxRmsDb,
                           r.acxNoiseFloorDb, r.acxProgress };
    v.insert (v.end(), std::begin (r.stageReduction), std::end (r.stageReduction));
    return v;
}

// Empties the tap and returns what was in it. The second resize trims the vector to what read()
// really delivered.
std::vector<float> drained (k76::AudioTapFifo& tap)
{
    std::vector<float> v ((size_t) tap.getNumReady());
    v.resize ((size_t) tap.read (v.data(), (int) v.size()));
    return v;
}

class MonoBus : public ::testing::TestWithParam<MonoCase>
{
};
} // namespace

TEST_P (MonoBus, GivesTheBitsOfTheSameSignalOnBothChannels)
{
    const auto& c = GetParam();
    const int length = 48000 * 3;
    auto source = testSignal (length, 11);
    // The second half rises to six times the level, about 15.6 dB. Just channel 0 is raised,
    // because it feeds both processors and channel 1 is not used.
    source.applyGainRamp (0, length / 2, length / 2, 1.0f, 6.0f); // into the limiters

    Tessara mono, dual;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (c.output == MonoOutput::mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    ASSERT_TRUE (mono.setBusesLayout (layout));
    // Both get identical settings. Any difference in a parameter would show as a difference in the
    // audio and hide what is being compared.
    for (Tessara* p : { &mono, &dual })
    {
        allStagesOn (*p);
        setParameter (*p, "inputColour", 2.0f);
        setParameter (*p, "loudnessOn", c.loudness ? 1.0f : 0.0f);
        // A low threshold, so that the de-esser really reduces and its detector is part of the
        // comparison.
        setParameter (*p, "deEsserThreshold", -45.0f);
        p->prepareToPlay (fs, 512);
        p->setPanelTaps (true);
        p->setGraphFeed (true);
        p->startAcxCheck();
    }

    const int outputs = layout.getMainOutputChannels();
    juce::MidiBuffer midi;
    int block = 0;
    // 144000 samples in blocks of 480 make 300 blocks of 10 ms, and the block numbers below are
    // places on that time line.
    for (int start = 0; start < length; start += 480, ++block)
    {
        const int n = std::min (480, length - start);
        juce::AudioBuffer<float> a (outputs, n), b (2, n);
        // Channel 1 of a stereo output goes in silent, so what comes out there was made by the
        // mono processor.
        a.clear();
        a.copyFrom (0, 0, source, 0, start, n);
        b.copyFrom (0, 0, source, 0, start, n);
        b.copyFrom (1, 0, source, 0, start, n);

        if (block == 40)
            for (Tessara* p : { &mono, &dual })
                p->setStageOrder ({ 4, 2, 0, 3, 1 });
        // The compressor goes off at block 60 and on again at 61, 10 ms later, which turns its 20
        // ms fade around halfway. EQ goes off at 90 and stays off.
        if (block == 60 || block == 61 || block == 90)
            for (Tessara* p : { &mono, &dual })
                setParameter (*p, block == 90 ? "eqOn" : "compressorOn", block == 61 ? 1.0f : 0.0f);
        if (block == 120 || block == 150)
            for (Tessara* p : { &mono, &dual })
                setParameter (*p, "deEsserListen", block == 120 ? 1.0f : 0.0f);
        // Bypass is on for 300 ms, so both ramps and the settled state between them are compared.
        if (block == 200 || block == 230)
            for (Tessara* p : { &mono, &dual })
                setParameter (*p, "bypass", block == 200 ? 1.0f : 0.0f);

        mono.processBlock (a, midi);
        dual.processBlock (b, midi);
        // memcmp compares bits and so also tells 0.0 from -0.0. Going sample by sample lets a
        // failure name the exact position.
        for (int ch = 0; ch < outputs; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (std::memcmp (a.getReadPointer (ch) + i, b.getReadPointer (ch) + i, sizeof (float)), 0)
                    << "channel " << ch << " at " << start + i;
        if (outputs == 2)
        {
            // The stereo processor must keep its own two channels identical as well, or matching
            // it would not prove that the mono result is the same on both sides.
            ASSERT_EQ (std::memcmp (b.getReadPointer (0), b.getReadPointer (1), sizeof (float) * (size_t) n), 0);
        }

        // Reading every tenth block also empties the taps regularly, so their contents are
        // compared in pieces of at most 4800 samples.
        if (block % 10 == 0)
        {
            EXPECT_EQ (readingsOf (mono), readingsOf (dual)) << "block " << block;
            EXPECT_EQ (drained (mono.getEqTap()), drained (dual.getEqTap()));
            EXPECT_EQ (drained (mono.getDeEsserTap()), drained (dual.getDeEsserTap()));
            EXPECT_EQ (drained (mono.getGraphInputTap()), drained (dual.getGraphInputTap()));
            EXPECT_EQ (drained (mono.getGraphOutputTap()), drained (dual.getGraphOutputTap()));
        }
    }
}

// With loudness on, a mono output is measured as one channel and a stereo
// one as two, so only a stereo output meets the stereo input there.
INSTANTIATE_TEST_SUITE_P (Layouts, MonoBus,
                          ::testing::Values (MonoCase { "MonoToStereo", MonoOutput::stereo, true },
                                             MonoCase { "MonoToStereoLoudnessOff", MonoOutput::stereo, false },
                                             MonoCase { "MonoToMonoLoudnessOff", MonoOutput::mono, false }),
                          [] (const auto& test) { return std::string (test.param.name); });
