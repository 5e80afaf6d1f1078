/*
 * Tests the loudness strip in two ways. One group feeds made-up readings into update and compares
 * texts, colours and layout, so that times and limits can be hit exactly. The other plays sound
 * through the real processor in blocks of one tick, passes its meter readings to the strip after
 * each block and uses libebur128 as an independent reference for loudness. Both rest on StripRig,
 * which sets the parameters before it builds the strip. The last two tests draw a picture of
 * several states and run the strip in a loudness build without the rig.
 */
#include "engine/ParameterIds.h"
#include "panels/LoudnessStrip.h"
#include "tests/panels/PanelTestSupport.h"
#include "tests/support/Signals.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ids = k76::ids;
using paneltest::Rig;
using paneltest::Window;
using Readings = Tessara::MeterReadings;

namespace
{
// In the tests below teal goes with work in progress, grey with waiting, amber with a warning,
// green with a passed check and red with a peak over the ceiling; light is a plain readout and dim
// one without a result.
const juce::Colour teal (0xff54b0a4), grey (0xff8a8c94), light (0xffe8e8ec), dim (0xff5c5e66);
const juce::Colour amber (0xfff5a524), green (0xff4ade80), red (0xffef5b5b);

constexpr float tick = 0.033f;
constexpr double fs = 48000.0;
constexpr int tickSamples = 1600; // one 33 ms editor tick of audio at 48 kHz

// Runs the message loop, so that work queued by a parameter change or a click is done before the
// test reads the result.
void pump() { kittest::pumpMessages (40); }

// Gives the processor a captured loudness base through a state restore.
void restoreWithBase (Tessara& p, float base)
{
    // Takes the processor's present state and changes a single attribute, so the parameters a rig
    // has set come back with it. This relies on the state being XML wrapped by copyXmlToBinary,
    // the format getXmlFromBinary reads.
    juce::MemoryBlock block;
    p.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    xml->setAttribute ("loudnessBase", base);
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    p.setStateInformation (out.getData(), (int) out.getSize());
}

// The strip is built on the processor and the look of the base class. As a member of the derived
// class it is destroyed before them, after the destructor has taken the look away from it.
struct StripRig : Rig
{
    // Mode 0 is Auto and 1 is Measure. Among the targets 0 is -16 LUFS, 2 BROADCAST at -23 LUFS, 3
    // AUDIOBOOK and 4 CUSTOM.
    explicit StripRig (int mode = 0, int target = 0, bool on = true)
    {
        set (ids::loudnessOn, on ? 1.0f : 0.0f);
        set (ids::loudnessMode, (float) mode);
        set (ids::loudnessTarget, (float) target);
        pump();
        // Built after the parameters are set and the messages have run, so it starts in the wanted
        // mode. The log is cleared last, so the set-up does not count.
        strip = std::make_unique<LoudnessStrip> (processor);
        strip->setLookAndFeel (&look);
        strip->setBounds (0, 0, 150, 540);
        log.clear();
    }
    ~StripRig() { strip->setLookAndFeel (nullptr); }

    void update (const Readings& r, int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
            strip->update (r, tick);
    }

    std::unique_ptr<LoudnessStrip> strip;
};

// Joins the rows into one line such as "GAIN +0.1 dB | PEAK -1.2 dBTP", so a single comparison
// covers labels, values and order.
juce::String readoutsText (const LoudnessStrip& strip)
{
    juce::StringArray rows;
    for (const auto& r : strip.readouts())
        rows.add (r.label + " " + r.value);
    return rows.joinIntoString (" | ");
}
} // namespace

TEST (LoudnessStrip, LayoutFollowsModeAndAudiobook)
{
    struct Case
    {
        int mode, target;
        // row is the place of the MEASURE or CHECK button and is compared when one of them is
        // visible.
        juce::Rectangle<int> status, row, line;
        bool measureShown, checkShown;
    };
    const juce::Rectangle<int> none;
    // The row starts 5 pixels under the status box: 240 + 30 + 5 = 275, or 290 where AUDIOBOOK
    // makes the status 45 high. The status line takes what the button leaves: 20 pixels under
    // MEASURE, from 275 + 26 = 301, the full 46 with no button, and nothing where CHECK is shown.
    const Case cases[] = {
        { 0, 0, { 11, 240, 128, 30 }, { 9, 275, 132, 26 }, { 9, 275, 132, 46 }, false, false },
        { 1, 0, { 11, 240, 128, 30 }, { 9, 275, 132, 26 }, { 9, 301, 132, 20 }, true, false },
        { 0, 3, { 11, 240, 128, 45 }, { 9, 290, 132, 26 }, none, false, true },
        { 1, 3, { 11, 240, 128, 45 }, { 9, 290, 132, 26 }, { 9, 316, 132, 20 }, true, false },
    };
    for (const auto& c : cases)
    {
        StripRig rig (c.mode, c.target);
        rig.update ({});
        auto& s = *rig.strip;
        const juce::String where = "mode " + juce::String (c.mode) + " target " + juce::String (c.target);
        EXPECT_EQ (s.getLed().getBounds(), juce::Rectangle<int> (112, 0, 36, 40)) << where;
        EXPECT_EQ (s.getModeButtons().getBounds(), juce::Rectangle<int> (9, 52, 132, 24)) << where;
        EXPECT_EQ (s.getTargetList().getBounds(), juce::Rectangle<int> (9, 82, 132, 125)) << where;
        EXPECT_EQ (s.getCeilingRowBox(), juce::Rectangle<int> (9, 212, 132, 22)) << where;
        EXPECT_EQ (s.getCeilingButtons().getBounds(), juce::Rectangle<int> (75, 212, 66, 22)) << where;
        EXPECT_EQ (s.getDisplay().getBounds(), juce::Rectangle<int> (9, 384, 132, 144)) << where;
        EXPECT_EQ (s.getStatusBox(), c.status) << where;
        EXPECT_EQ (s.getStatusLineBox(), c.line) << where;
        EXPECT_EQ (s.getMeasureButton().isVisible(), c.measureShown) << where;
        EXPECT_EQ (s.getCheckButton().isVisible(), c.checkShown) << where;
        if (c.measureShown)
        {
            EXPECT_EQ (s.getMeasureButton().getBounds(), c.row) << where;
        }
        if (c.checkShown)
        {
            EXPECT_EQ (s.getCheckButton().getBounds(), c.row) << where;
        }
        EXPECT_EQ (s.getDisplay().autoMode, c.mode == 0);
    }

    // The layout follows a change of mode or target at the next update.
    StripRig rig (0, 0);
    rig.update ({});
    rig.set (ids::loudnessMode, 1.0f);
    EXPECT_FALSE (rig.strip->getMeasureButton().isVisible());
    rig.update ({});
    EXPECT_TRUE (rig.strip->getMeasureButton().isVisible());
    rig.set (ids::loudnessMode, 0.0f);
    rig.set (ids::loudnessTarget, 3.0f);
    rig.update ({});
    EXPECT_TRUE (rig.strip->getCheckButton().isVisible());
    EXPECT_EQ (rig.strip->getStatusBox().getHeight(), 45);
}

TEST (LoudnessStrip, MeasureStatusTextsInTheirOrder)
{
    StripRig rig (1, 0);
    auto& s = *rig.strip;
    // A failure is reported at these lines whichever call caused it, so the expected text is
    // printed to tell the calls apart.
    const auto expectStatus = [&] (const char* text, juce::Colour colour, bool pulsing) {
        EXPECT_EQ (s.getStatusText(), text);
        EXPECT_EQ (s.getStatusColour(), colour) << text;
        EXPECT_EQ (s.isPulsing(), pulsing) << text;
    };

    rig.update ({});
    expectStatus ("NOT MEASURED YET", grey, false);

    // MEASURE: a fresh measurement, counted in whole seconds.
    s.onMeasureClicked();
    Readings r;
    r.measuredSeconds = 3.4f;
    rig.update (r);
    expectStatus ("MEASURING 3 S", teal, true);
    EXPECT_EQ (s.getMeasureButton().getButtonText(), "APPLY");
    EXPECT_TRUE (s.getMeasureButton().getToggleState());

    // APPLY with nothing heard: refused, said for 2 s, and the measurement goes on.
    s.onMeasureClicked();
    EXPECT_TRUE (rig.processor.isMeasuring());
    EXPECT_FALSE (rig.processor.hasLoudnessBase());
    rig.update (r);
    expectStatus ("NO VOICE HEARD YET", amber, true);
    // With the update before, the refusal has now been up for 59 ticks, 1.947 s. The two updates
    // after this make it 61 ticks, 2.013 s, just past the 2 s.
    rig.update (r, 58); // 1.95 s after the press
    expectStatus ("NO VOICE HEARD YET", amber, true);
    rig.update (r, 2);
    expectStatus ("MEASURING 3 S", teal, true);

    // Loudness switched off while measuring: cancelled at the next update.
    rig.set (ids::loudnessOn, 0.0f);
    rig.update (r);
    EXPECT_FALSE (rig.processor.isMeasuring());
    // On again for the cases below; the cancelled measurement does not resume, and the button
    // reads MEASURE there.
    rig.set (ids::loudnessOn, 1.0f);

    // With a base the strip stops saying NOT MEASURED YET and compares the integrated loudness
    // with the -16 LUFS target.
    restoreWithBase (rig.processor, -30.0f);
    struct Case
    {
        float integrated, seconds;
        const char* text;
        juce::Colour colour;
    };
    // A verdict needs 5 s of measurement, so 4.9 s still gives PLAY TO CHECK. An error of 0.5
    // counts as on target, as -16.5 shows, while -17.3 is 17.3 - 16 = 1.3 LOW.
    const Case cases[] = {
        { -100.0f, 0.0f, "PLAY TO CHECK", grey },
        { -16.2f, 4.9f, "PLAY TO CHECK", grey },
        { -16.5f, 5.0f, "ON TARGET", green },
        { -15.6f, 12.0f, "ON TARGET", green },
        { -17.3f, 6.0f, "1.3 LOW - MEASURE AGAIN", amber },
        { -14.9f, 6.0f, "1.1 HIGH - MEASURE AGAIN", amber },
    };
    for (const auto& c : cases)
    {
        Readings m;
        m.integratedLufs = c.integrated;
        m.measuredSeconds = c.seconds;
        rig.update (m);
        expectStatus (c.text, c.colour, false);
        EXPECT_EQ (s.getMeasureButton().getButtonText(), "MEASURE");
    }
}

TEST (LoudnessStrip, AutoStatusTextsInTheirOrder)
{
    StripRig rig (0, 0);
    struct Case
    {
        bool recordingHold;
        float rider;
        bool ceilingLimited, riderHolding;
        const char* text;
        juce::Colour colour;
    };
    // The rows go down in priority, and the upper ones leave the flags of weaker states set, so
    // checking them in a wrong order gives a wrong text. A rider level of -99 or below counts as
    // no voice.
    const Case cases[] = {
        { true, -100.0f, true, true, "HELD WHILE RECORDING", teal },
        { false, -100.0f, true, true, "WAITING FOR VOICE", grey },
        { false, -99.0f, false, false, "WAITING FOR VOICE", grey },
        { false, -18.0f, true, true, "PEAKS AT CEILING", amber },
        { false, -18.0f, false, true, "HOLDING (PAUSE)", grey },
        { false, -18.0f, false, false, "RIDING THE LEVEL", teal },
    };
    for (const auto& c : cases)
    {
        Readings r;
        r.recordingHold = c.recordingHold;
        r.riderLufs = c.rider;
        r.ceilingLimited = c.ceilingLimited;
        r.riderHolding = c.riderHolding;
        r.loudnessGainDb = 2.0f;
        rig.update (r);
        EXPECT_EQ (rig.strip->getStatusText(), c.text);
        EXPECT_EQ (rig.strip->getStatusColour(), c.colour) << c.text;
        EXPECT_FALSE (rig.strip->isPulsing());
        // GAIN turns amber while the ceiling holds the gain back.
        EXPECT_EQ (rig.strip->readouts()[0].colour, c.ceilingLimited ? amber : light) << c.text;
    }

    // A measurement does not survive Auto mode.
    rig.processor.startMeasurement();
    // The measurement was started on the processor directly, past the strip, whose next update in
    // Auto has to cancel it.
    rig.update ({});
    EXPECT_FALSE (rig.processor.isMeasuring());
}

TEST (LoudnessStrip, GainAndPeakReadouts)
{
    struct Case
    {
        float gain, peak, ceiling;
        const char* text;
        juce::Colour peakColour;
    };
    // A gain that rounds to zero loses its sign, so -0.04 does not read -0.0. A peak of -99 or
    // below reads -inf. PEAK turns red above the ceiling, not at it: with a ceiling of -3.0, -2.9
    // is red and -3.0 is not.
    const Case cases[] = {
        { 0.04f, -100.0f, -1.0f, "GAIN 0.0 dB | PEAK -inf", light },
        { -0.04f, -99.0f, -1.0f, "GAIN 0.0 dB | PEAK -inf", light },
        { 0.06f, -1.2f, -1.0f, "GAIN +0.1 dB | PEAK -1.2 dBTP", light },
        { -3.46f, -0.8f, -1.0f, "GAIN -3.5 dB | PEAK -0.8 dBTP", red },
        { 12.0f, -2.9f, -3.0f, "GAIN +12.0 dB | PEAK -2.9 dBTP", red },
        { 12.0f, -3.0f, -3.0f, "GAIN +12.0 dB | PEAK -3.0 dBTP", light },
    };
    StripRig rig (0, 0);
    for (const auto& c : cases)
    {
        Readings r;
        r.loudnessGainDb = c.gain;
        r.truePeakDbtp = c.peak;
        r.ceilingDbtp = c.ceiling;
        rig.update (r);
        EXPECT_EQ (readoutsText (*rig.strip), c.text);
        EXPECT_EQ (rig.strip->readouts()[1].colour, c.peakColour) << c.text;
    }
}

TEST (LoudnessStrip, AcxReadoutsAtTheirLimits)
{
    struct Case
    {
        float rms, peak, noise;
        const char* text;
        juce::Colour colours[3];
    };
    // The limits themselves still pass: RMS from -23 to -18 dB, peak up to -3 dBTP, noise floor up
    // to -60 dB. A value 0.1 beyond is amber. A reading of -100 is dim, meaning there is no
    // result.
    const Case cases[] = {
        { -100.0f, -100.0f, -100.0f, "RMS -- | PEAK -inf | NOISE --", { dim, dim, dim } },
        { -23.0f, -3.0f, -60.0f, "RMS -23.0 dB | PEAK -3.0 dBTP | NOISE -60.0 dB", { green, green, green } },
        { -18.0f, -5.26f, -72.3f, "RMS -18.0 dB | PEAK -5.3 dBTP | NOISE -72.3 dB", { green, green, green } },
        { -17.9f, -2.9f, -59.9f, "RMS -17.9 dB | PEAK -2.9 dBTP | NOISE -59.9 dB", { amber, amber, amber } },
        { -23.1f, -0.5f, -40.0f, "RMS -23.1 dB | PEAK -0.5 dBTP | NOISE -40.0 dB", { amber, amber, amber } },
    };
    StripRig rig (0, 3);
    for (const auto& c : cases)
    {
        Readings r;
        r.acxRmsDb = c.rms;
        r.truePeakDbtp = c.peak;
        r.acxNoiseFloorDb = c.noise;
        // In this layout a peak over the ceiling is amber, where the GAIN and PEAK layout shows it
        // red.
        r.ceilingDbtp = -3.0f;
        rig.update (r);
        EXPECT_EQ (readoutsText (*rig.strip), c.text);
        const auto rows = rig.strip->readouts();
        // Ends the test if a row is missing, because the loop below indexes three.
        ASSERT_EQ (rows.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (rows[i].colour, c.colours[i]) << c.text << " row " << i;
    }
}

TEST (LoudnessStrip, LadderFollowsEveryUpdateAndTheNumberFourTimesASecond)
{
    StripRig rig (1, 0);
    auto& display = rig.strip->getDisplay();
    int numberChanges = 0;
    // The number shown before the first update is not -30, so that update already counts as a
    // change.
    float lastShown = display.shownLufs;
    for (int i = 0; i < 30; ++i) // about 1 s
    {
        Readings r;
        // Both values rise at each step, so each refresh of the number changes it and can be
        // counted.
        r.shortTermLufs = -30.0f + 0.5f * (float) i;
        r.integratedLufs = -30.0f + 0.1f * (float) i;
        rig.update (r);
        EXPECT_FLOAT_EQ (display.ladderLufs, r.shortTermLufs) << i;
        if (display.shownLufs != lastShown)
            ++numberChanges;
        lastShown = display.shownLufs;
    }
    // A quarter of a second is first passed after 8 ticks, 0.264 s, so the number is renewed at
    // steps 0, 8, 16 and 24.
    EXPECT_EQ (numberChanges, 4); // at 0, 0.264, 0.528 and 0.792 s
    EXPECT_EQ (display.targetLufs, -16.0f);
    EXPECT_FALSE (display.autoMode);

    // Falling: at most 20 LU a second.
    Readings quiet;
    quiet.shortTermLufs = -60.0f;
    const float from = display.ladderLufs;
    rig.update (quiet, 3);
    // 20 LU a second is 0.66 LU per update, so three updates lead from -15.5 to -17.48, still far
    // from the -60 fed in.
    EXPECT_NEAR (display.ladderLufs, from - 3 * 20.0f * tick, 1e-4);

    // In Auto the number is the rider's level.
    rig.set (ids::loudnessMode, 0.0f);
    Readings riding;
    riding.riderLufs = -17.0f;
    riding.integratedLufs = -30.0f;
    // 10 updates are 0.33 s, enough to include a refresh of the number.
    rig.update (riding, 10);
    EXPECT_FLOAT_EQ (display.shownLufs, -17.0f);
    EXPECT_TRUE (display.autoMode);
}

TEST (LoudnessStrip, VeilAndOutlineFollowLoudnessOn)
{
    StripRig rig (0, 0, false);
    rig.update ({});
    const auto off = kittest::snapshot (*rig.strip);
    rig.set (ids::loudnessOn, 1.0f);
    // Taken with no update after the change, so the veil has to follow the parameter on its own.
    const auto on = kittest::snapshot (*rig.strip);
    // The body under the header is veiled while off; the header is not.
    const auto veiled = on.getPixelAt (75, 45).interpolatedWith (juce::Colour (0xff0f1012), (float) 0x73 / 255.0f);
    // The expected pixel is the switched-on one mixed 0x73 / 255, about 45 percent, towards the
    // dark veil colour; the 3 leaves room for rounding in the blend.
    EXPECT_TRUE (kittest::near (off.getPixelAt (75, 45), veiled, 3)) << off.getPixelAt (75, 45).toString();
    EXPECT_EQ (off.getPixelAt (75, 20), on.getPixelAt (75, 20));
}

//==============================================================================
// Real audio through the processor, the strip driven tick by tick as the editor does.
namespace
{
struct Ebur128Deleter
{
    // ebur128_destroy takes the address of the pointer and sets it to null. s is a copy, so the
    // pointer inside the unique_ptr is left alone.
    void operator() (ebur128_state* s) const { ebur128_destroy (&s); }
};

// The base class has built the strip before window takes hold of it, and window, a member of the
// derived class, is destroyed before the strip. If no speech is available the source stays empty,
// which the tests that need a voice check first.
struct AudioRig : StripRig
{
    explicit AudioRig (int mode, int target) : StripRig (mode, target), window (*strip)
    {
        auto voice = k76test::speech (fs, 0.25f);
        // A faint room noise under the voice, as a real recording has.
        const auto room = k76test::pinkNoise (k76test::fromDb (-75.0), (int) voice.size(), 7);
        // room was made with the voice's length, so the indices match, and with no voice the loop
        // does nothing.
        for (size_t i = 0; i < voice.size(); ++i)
            voice[i] += room[i];
        source = voice;
        // One block is as long as one tick, so play can update the strip once per block.
        processor.prepareToPlay (fs, tickSamples);
        pump();
    }

    // Plays the voice on a loop for the given seconds, updating the strip every tick;
    // the output goes to the reference meter when one is given.
    void play (double seconds, ebur128_state* reference = nullptr, std::vector<float>* output = nullptr)
    {
        // Rounded up to whole blocks: 8 s are 8 x 48000 / 1600 = 240 of them.
        const int ticks = (int) std::ceil (seconds * fs / tickSamples);
        juce::AudioBuffer<float> buffer (2, tickSamples);
        juce::MidiBuffer midi;
        std::vector<float> interleaved (2 * tickSamples);
        for (int t = 0; t < ticks; ++t)
        {
            // processBlock works in place, so both channels are filled afresh before each block.
            for (int i = 0; i < tickSamples; ++i)
            {
                // position runs on across calls, so a second play continues the voice where the
                // first one stopped. An empty source gives silence, and testing for it keeps the
                // modulo from dividing by 0.
                const float x = source.empty() ? 0.0f : source[position++ % source.size()];
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor.processBlock (buffer, midi);
            for (int i = 0; i < tickSamples; ++i)
            {
                // The reference takes its frames as left, right, left, right. output keeps the
                // left channel alone, as both are fed the same input.
                interleaved[2 * (size_t) i] = buffer.getSample (0, i);
                interleaved[2 * (size_t) i + 1] = buffer.getSample (1, i);
                if (output != nullptr)
                    output->push_back (buffer.getSample (0, i));
            }
            if (reference != nullptr)
                ebur128_add_frames_float (reference, interleaved.data(), (size_t) tickSamples);
            // The block's own length, 1600 / 48000 s, instead of the rounded tick, so the strip's
            // clock keeps step with the audio.
            strip->update (processor.readMeterReadings(), (float) (tickSamples / fs));
        }
    }

    void click (juce::Button& b)
    {
        // A click through the window instead of a call to the handler. A component's bounds are in
        // its parent's coordinates, so this fits buttons that sit directly in the strip.
        window.click (b.getBounds().toFloat().getCentre());
        pump();
    }

    Window window;
    std::vector<float> source;
    size_t position = 0;
};

// A stereo meter in the mode that gathers integrated loudness, which ebur128_loudness_global
// needs.
std::unique_ptr<ebur128_state, Ebur128Deleter> referenceMeter()
{
    return std::unique_ptr<ebur128_state, Ebur128Deleter> (ebur128_init (2, (unsigned long) fs, EBUR128_MODE_I));
}

double integrated (ebur128_state* s)
{
    // Stays at -100 if the library writes no result, while silence gives minus infinity; the -40
    // check in the next test catches both.
    double lufs = -100.0;
    ebur128_loudness_global (s, &lufs);
    return lufs;
}
} // namespace

TEST (LoudnessStripAudio, MeasureThenApplyOnSpeechPutsItOnTarget)
{
    AudioRig rig (1, 2); // Measure, BROADCAST -23 LUFS: the voice stays well under the ceiling
    ASSERT_FALSE (rig.source.empty()) << "espeak-ng speech is needed";
    rig.update ({});
    rig.click (rig.strip->getMeasureButton());
    EXPECT_TRUE (rig.processor.isMeasuring());

    auto reference = referenceMeter();
    // The reference hears the processor's output over the same 8 s in which the processor
    // measures, so the two figures can be compared.
    rig.play (8.0, reference.get());
    EXPECT_EQ (rig.strip->getMeasureButton().getButtonText(), "APPLY");
    EXPECT_TRUE (rig.strip->getStatusText().startsWith ("MEASURING ")) << rig.strip->getStatusText();
    const double measured = integrated (reference.get());
    ASSERT_GT (measured, -40.0);

    rig.click (rig.strip->getMeasureButton()); // APPLY
    ASSERT_TRUE (rig.processor.hasLoudnessBase());
    EXPECT_FALSE (rig.processor.isMeasuring());
    EXPECT_NEAR (rig.processor.getLoudnessBase(), measured, 0.3);
    // The offset is target minus base: a base of -30 LUFS would need +7 dB to reach -23.
    EXPECT_NEAR (rig.processor.loudnessOffset(), -23.0 - rig.processor.getLoudnessBase(), 1e-4);
    EXPECT_NEAR (rig.processor.loudnessOffset(), -23.0 - measured, 0.3);

    // The reading carries on to check the result.
    rig.play (2.0);
    // 2 s are less than the 5 s a verdict needs.
    EXPECT_EQ (rig.strip->getStatusText(), "PLAY TO CHECK");
    // A new reference, started 2 s after APPLY, so the level from before the change is not
    // averaged in.
    auto check = referenceMeter();
    rig.play (8.0, check.get());
    EXPECT_NEAR (integrated (check.get()), -23.0, 0.5);
    EXPECT_EQ (rig.strip->getStatusText(), "ON TARGET");
    EXPECT_EQ (rig.strip->getStatusColour(), green);
}

TEST (LoudnessStripAudio, ApplyWithNoVoiceHeardIsRefused)
{
    AudioRig rig (1, 0);
    rig.source.clear(); // silence
    rig.update ({});
    rig.click (rig.strip->getMeasureButton());
    rig.play (1.0);
    rig.click (rig.strip->getMeasureButton());
    EXPECT_TRUE (rig.processor.isMeasuring());
    EXPECT_FALSE (rig.processor.hasLoudnessBase());
    rig.play (0.1);
    EXPECT_EQ (rig.strip->getStatusText(), "NO VOICE HEARD YET");
    EXPECT_EQ (rig.strip->getStatusColour(), amber);
    rig.play (2.0);
    // The seconds that follow are left out, so just the first word is compared.
    EXPECT_EQ (rig.strip->getStatusText().upToFirstOccurrenceOf (" ", false, false), "MEASURING");
}

TEST (LoudnessStripAudio, CheckOnAudiobookStartsTheAcxCheckAndTheReadoutsFillIn)
{
    AudioRig rig (0, 3); // Auto, AUDIOBOOK
    ASSERT_FALSE (rig.source.empty()) << "espeak-ng speech is needed";
    rig.update ({});
    ASSERT_TRUE (rig.strip->getCheckButton().isVisible());
    EXPECT_EQ (readoutsText (*rig.strip), "RMS -- | PEAK -inf | NOISE --");

    rig.click (rig.strip->getCheckButton());
    EXPECT_TRUE (rig.processor.isAcxCheckRunning());
    std::vector<float> output;
    // Collected from the first block after CHECK, so the level worked out below covers the same
    // stretch as the check.
    rig.play (6.0, nullptr, &output);
    EXPECT_EQ (rig.strip->getCheckButton().getButtonText(), "CHECKING");
    EXPECT_TRUE (rig.strip->getCheckButton().getToggleState());

    const auto rows = rig.strip->readouts();
    ASSERT_EQ (rows.size(), 3);
    // dim marks a row without a result, so after 6 s each of them must have one.
    for (const auto& row : rows)
        EXPECT_NE (row.colour, dim) << row.label << " " << row.value;
    // RMS as the check measures it: the output's mean energy since CHECK.
    const double rms = 10.0 * std::log10 (std::pow (k76test::rms (output), 2.0));
    // getFloatValue reads the number and drops the unit after it. Ten times the log of the squared
    // RMS is the same as twenty times the log of the RMS itself.
    EXPECT_NEAR (rows[0].value.getFloatValue(), rms, 0.2);
    EXPECT_LE (rows[1].value.getFloatValue(), -3.0f); // under the -3 dBTP ceiling AUDIOBOOK chose
    EXPECT_EQ (rows[1].colour, green);

    // CHECK again stops it; the results stay.
    rig.click (rig.strip->getCheckButton());
    EXPECT_FALSE (rig.processor.isAcxCheckRunning());
    rig.play (0.1);
    EXPECT_EQ (rig.strip->getCheckButton().getButtonText(), "CHECK");
    // rows was read while the check ran, so this compares the text after the stop with the one
    // before.
    EXPECT_EQ (rig.strip->readouts()[0].value, rows[0].value);
}

TEST (LoudnessStripAudio, MeasuringAnAudiobookAlsoChecksIt)
{
    AudioRig rig (1, 3);
    ASSERT_FALSE (rig.source.empty()) << "espeak-ng speech is needed";
    rig.update ({});
    // Having AUDIOBOOK chosen does not start the check; the press on MEASURE does.
    EXPECT_FALSE (rig.processor.isAcxCheckRunning());
    rig.click (rig.strip->getMeasureButton());
    rig.play (2.0);
    EXPECT_TRUE (rig.processor.isAcxCheckRunning());
    EXPECT_TRUE (rig.strip->isAudiobookLayout());
    EXPECT_NE (rig.strip->readouts()[0].value, "--");
}

// The strip on its own, as the one-stage Loudness editor shows it, in the
// states the gallery does not: CUSTOM chosen, ON TARGET, NO VOICE HEARD YET,
// a reading too low, and switched off.
TEST (LoudnessStrip, PictureOfItsStates)
{
    struct Variant
    {
        int mode, target;
        bool on;
        // A base of 0 means that none is restored.
        float base, integrated, seconds;
        bool applyUnheard;
    };
    const Variant variants[] = {
        { 1, 4, true, 0.0f, -100.0f, 0.0f, false },
        { 1, 0, true, -30.0f, -16.2f, 9.0f, false },
        { 1, 0, true, 0.0f, -100.0f, 1.0f, true },
        { 1, 2, true, -30.0f, -24.3f, 9.0f, false },
        { 0, 1, false, 0.0f, -100.0f, 0.0f, false },
    };
    constexpr int w = 150, h = 540, gap = 12;
    // Five strips of 150 and four gaps of 12 make 798 pixels.
    juce::Image picture (juce::Image::ARGB, 5 * w + 4 * gap, h, true);
    juce::Graphics g (picture);
    g.fillAll (juce::Colour (0xff0f1012));
    int x = 0;
    for (const auto& v : variants)
    {
        StripRig rig (v.mode, v.target, v.on);
        rig.set (ids::loudnessCustom, -24.0f);
        if (v.base != 0.0f)
            restoreWithBase (rig.processor, v.base);
        if (v.applyUnheard)
        {
            // The first press starts a measurement; the second is APPLY with nothing heard, which
            // brings up the refusal.
            rig.strip->onMeasureClicked();
            rig.strip->onMeasureClicked();
        }
        Readings r;
        r.integratedLufs = v.integrated;
        r.shortTermLufs = v.integrated + 1.5f;
        r.measuredSeconds = v.seconds;
        // Comes after the restore, as the offset is worked out from the base: from -30 it is 14 dB
        // for -16 LUFS and 7 dB for -23.
        r.loudnessGainDb = v.base != 0.0f ? rig.processor.loudnessOffset() : 0.0f;
        r.truePeakDbtp = v.integrated > -99.0f ? -4.2f : -100.0f;
        // 12 ticks are 0.396 s, long enough for a refresh of the number and short enough for the 2
        // s refusal still to be showing.
        rig.update (r, 12);
        g.drawImageAt (kittest::snapshot (*rig.strip), x, 0);
        x += w + gap;
    }
    const auto file = juce::File (K76_SCREENSHOT_DIR).getChildFile ("loudness-strip.png");
    // juce::FileOutputStream appends to an existing file, so an old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // No pixels are compared here; what is checked is that the picture gets written.
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
}

// The one-stage Loudness build: the strip is the whole panel, with only the
// loudness parameters behind it.
TEST (LoudnessStrip, WorksOnItsOwnInTheLoudnessBuild)
{
    // static, so the settings outlive the processor made from them.
    static const k76::BuildSettings loudnessBuild { "K-76 Loudness", "loudness", nullptr };
    Tessara processor (loudnessBuild);
    processor.prepareToPlay (fs, 512);
    kast::LookAndFeel look;
    LoudnessStrip strip (processor);
    strip.setLookAndFeel (&look);
    strip.setBounds (0, 0, 150, 540);
    EXPECT_TRUE (strip.isOn()); // the build's own stage is on by default

    {
        // The window has its own scope and is gone before the strip is used further.
        Window window (strip);
        // The target list starts at y 82 with rows of 25, so row 3 begins at 157 and the click
        // lands at 169, near its middle.
        window.click ({ 40.0f, 82.0f + 3 * 25 + 12 }); // AUDIOBOOK
        pump();
    }
    EXPECT_EQ (processor.getRawValue (ids::loudnessTarget), 3.0f);
    // Choosing AUDIOBOOK also moves the ceiling, to choice 1, which is -3 dBTP.
    EXPECT_EQ (processor.getRawValue (ids::loudnessCeiling), 1.0f);

    strip.update (processor.readMeterReadings(), tick);
    EXPECT_TRUE (strip.getCheckButton().isVisible());
    strip.onCheckClicked();
    strip.update (processor.readMeterReadings(), tick);
    EXPECT_EQ (strip.getCheckButton().getButtonText(), "CHECKING");
    // No audio has been played, so Auto has no voice to follow yet.
    EXPECT_EQ (strip.getStatusText(), "WAITING FOR VOICE");
    strip.setLookAndFeel (nullptr);
}
