// The whole processor's output for a table of settings, against outputs
// recorded from an earlier build (tests/engine/golden/). A change to the
// audio path that is meant to leave the sound alone must keep every case.
//
// K76_WRITE_GOLDEN=1 in the environment records the files instead of
// comparing (only when the output is meant to change).
#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "engine/Tessara.h"
#include "tests/engine/TessaraTestAccess.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace
{
namespace ids = k76::ids;
using k76test::setParameter;

// The folder is fixed at compile time by the K76_GOLDEN_DIR macro, so a recording run writes to
// the same place a comparing run reads. It holds the speech samples and one .f32 file per case.
const juce::File goldenFolder { K76_GOLDEN_DIR };

// Only the variable's presence is tested, so a value of 0 records as well. Unset it to compare.
bool recording() { return std::getenv ("K76_WRITE_GOLDEN") != nullptr; }

enum class Source
{
    speech,
    noise
};

// Decides both the bus layout in render and the channel counts in makeInput. The last one has one
// input and two outputs, so its second buffer channel goes in silent.
enum class Layout
{
    stereo,
    mono,
    monoInStereoOut
};

// The table fills this by position, so a field added or moved here shifts the values of every
// entry. The last two have defaults, and entries without a change while playing leave them out.
struct Case
{
    const char* name;
    double rate;
    Layout layout;
    // The size announced to prepareToPlay. The blocks really sent have blockSize frames, which may
    // be smaller, of odd length or larger, as in the case that prepares 256 and sends 700.
    int preparedBlock;
    int blockSize;
    Source source;
    int frames;
    // Runs before prepareToPlay. It may be empty, which leaves the processor at its defaults.
    std::function<void (Tessara&)> settings;
    // Called before the block that starts at frame `changeAt` (none when 0).
    int changeAt = 0;
    // An empty function means no change. render tests that before it looks at changeAt.
    std::function<void (Tessara&)> change = {};
};

// Espeak-ng speech at 48 kHz, recorded once as 16-bit samples so that the
// golden outputs never depend on the speech synthesiser's version.
std::vector<float> speechSamples()
{
    const auto file = goldenFolder.getChildFile ("speech48k.s16");
    // Speech is synthesised only when recording and only if the file is absent. Recording the
    // outputs again therefore keeps the speech input they were made from.
    if (recording() && ! file.existsAsFile())
    {
        const auto spoken = k76test::speech (48000.0, 0.5f);
        juce::MemoryOutputStream out;
        // At most 96000 samples are kept, two seconds at 48 kHz. Clamping comes before scaling, so
        // a peak beyond full scale stays at 32767 instead of wrapping round in the cast to short.
        for (size_t i = 0; i < std::min<size_t> (spoken.size(), 96000); ++i)
            out.writeShort ((short) juce::roundToInt (juce::jlimit (-1.0f, 1.0f, spoken[i]) * 32767.0f));
        file.replaceWithData (out.getData(), out.getDataSize());
    }

    // If the file can't be read, the block stays empty, no samples come back and makeInput leaves
    // its buffer silent.
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    std::vector<float> samples (data.getSize() / 2);
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    // Joins the low byte and then the high byte, whatever the host's byte order. The cast to
    // int16_t brings back the sign: bytes FF FF make 65535, which becomes -1. Dividing by 32767
    // undoes the scale used when writing.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) (int16_t) (bytes[2 * i] | (bytes[2 * i + 1] << 8)) / 32767.0f;
    return samples;
}

// The buffer has one channel per output, because the processor works in place. Channels without an
// input keep the zeros from clear().
juce::AudioBuffer<float> makeInput (const Case& c)
{
    const int inputs = c.layout == Layout::stereo ? 2 : 1;
    const int outputs = c.layout == Layout::mono ? 1 : 2;
    juce::AudioBuffer<float> buffer (outputs, c.frames);
    buffer.clear();

    if (c.source == Source::speech)
    {
        // Loaded once per process, by the first speech case that runs. The samples are not
        // resampled: a 96 kHz case plays them at twice the speed, and a 44.1 kHz case a little
        // slow.
        static const auto spoken = speechSamples();
        // The right channel is the left at 0.8, so the two sides carry the same material at
        // different levels. Frames past the end of the recording stay silent.
        for (int ch = 0; ch < inputs; ++ch)
            for (int i = 0; i < c.frames && i < (int) spoken.size(); ++i)
                buffer.setSample (ch, i, spoken[(size_t) i] * (ch == 0 ? 1.0f : 0.8f));
    }
    else
    {
        for (int ch = 0; ch < inputs; ++ch)
        {
            // Fixed seeds, 7 for the left and 8 for the right, give different noise on each side
            // and the same noise on every run. Changing them would invalidate the recorded noise
            // cases.
            const auto noise = k76test::pinkNoise (0.1, c.frames, 7u + (uint32_t) ch);
            for (int i = 0; i < c.frames; ++i)
                buffer.setSample (ch, i, noise[(size_t) i]);
        }
    }
    return buffer;
}

// Each case gets a processor of its own, so nothing carries over from another. Layout and settings
// go in first, then prepareToPlay, then the blocks in order, and the signal buffer ends up holding
// the output.
juce::AudioBuffer<float> render (const Case& c)
{
    Tessara p;
    if (c.layout != Layout::stereo)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (c.layout == Layout::mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        // A fatal ASSERT is not possible in a function that returns a value, so after a refused
        // layout the render still goes on.
        EXPECT_TRUE (p.setBusesLayout (layout));
    }
    if (c.settings)
        c.settings (p);
    p.prepareToPlay (c.rate, c.preparedBlock);

    auto signal = makeInput (c);
    juce::MidiBuffer midi;
    for (int start = 0; start < c.frames; start += c.blockSize)
    {
        // The change lands on a block boundary, before the one block that contains changeAt. With
        // blocks of 512, frame 36352 is exactly the start of block 71; a frame in mid-block would
        // take effect at that block's start.
        if (c.change && start <= c.changeAt && c.changeAt < start + c.blockSize)
            c.change (p);
        // The last block takes what is left: 24000 frames in blocks of 512 end with one of 448.
        const int n = std::min (c.blockSize, c.frames - start);
        // This buffer refers to the signal's own memory from frame start on, without copying, so
        // what processBlock writes is already in the result.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, n);
        p.processBlock (block, midi);
    }
    return signal;
}

void allOn (Tessara& p) { k76test::allStagesOn (p); }

// A refused order fails the test, but the ASSERT returns only from this helper and the render
// carries on.
void order (Tessara& p, Tessara::StageOrder o) { ASSERT_TRUE (p.setStageOrder (o)); }

// Every switch in the list goes off first and loudness on last, so it stays on even if the list
// names it too.
void loudnessOnly (Tessara& p)
{
    for (auto id : ids::stageSwitches)
        setParameter (p, id, 0.0f);
    setParameter (p, ids::loudnessOn, 1.0f);
}

// A function-local static is built on first use, which lets the suite registration at the bottom
// ask for its size during static initialisation. A case's name is also its file name and test
// name, so it must be unique, use only letters, digits and underscores, and be renamed together
// with its file.
const std::vector<Case>& cases()
{
    static const std::vector<Case> table {
        { "defaults_speech_48_stereo", 48000, Layout::stereo, 512, 512, Source::speech, 24000, {} },
        { "defaults_noise_44_mono", 44100, Layout::mono, 512, 512, Source::noise, 22050, {} },
        { "all_on_speech_48_stereo", 48000, Layout::stereo, 512, 512, Source::speech, 48000, allOn },
        { "all_on_noise_48_stereo", 48000, Layout::stereo, 512, 512, Source::noise, 24000, allOn },
        { "all_on_speech_44_mono_block_333", 44100, Layout::mono, 512, 333, Source::speech, 44100, allOn },
        { "all_on_noise_96_stereo_block_999", 96000, Layout::stereo, 1024, 999, Source::noise, 48000, allOn },
        { "all_on_speech_96_mono_block_127", 96000, Layout::mono, 512, 127, Source::speech, 48000, allOn },
        { "all_on_speech_48_mono_in_stereo_out", 48000, Layout::monoInStereoOut, 512, 512, Source::speech, 24000, allOn },
        { "all_on_noise_48_blocks_larger_than_prepared", 48000, Layout::stereo, 256, 700, Source::noise, 24000, allOn },
        { "all_on_speech_48_block_1", 48000, Layout::stereo, 512, 1, Source::speech, 4800, allOn },
        { "colour_clean_drive_80_noise", 48000, Layout::stereo, 512, 512, Source::noise, 24000,
          [] (Tessara& p) {
              setParameter (p, ids::inputColour, 0.0f);
              setParameter (p, ids::inputDrive, 80.0f);
          } },
        { "colour_tube_speech", 48000, Layout::stereo, 512, 512, Source::speech, 24000,
          [] (Tessara& p) {
              setParameter (p, ids::inputColour, 1.0f);
              setParameter (p, ids::inputDrive, 70.0f);
              setParameter (p, ids::inputTrim, 6.0f);
          } },
        { "colour_solid_state_speech_44", 44100, Layout::stereo, 512, 512, Source::speech, 22050,
          [] (Tessara& p) {
              setParameter (p, ids::inputColour, 2.0f);
              setParameter (p, ids::inputDrive, 90.0f);
          } },
        { "colour_changes_while_playing", 48000, Layout::stereo, 512, 256, Source::speech, 24000,
          [] (Tessara& p) { setParameter (p, ids::inputColour, 1.0f); }, 9984,
          [] (Tessara& p) {
              // Colour and drive move before the same block, so both changes overlap.
              setParameter (p, ids::inputColour, 2.0f);
              setParameter (p, ids::inputDrive, 60.0f);
          } },
        { "order_4_3_2_1_0_speech", 48000, Layout::stereo, 512, 512, Source::speech, 24000,
          [] (Tessara& p) {
              allOn (p);
              order (p, { 4, 3, 2, 1, 0 });
          } },
        { "order_2_0_4_1_3_noise", 48000, Layout::stereo, 512, 512, Source::noise, 24000,
          [] (Tessara& p) {
              allOn (p);
              order (p, { 2, 0, 4, 1, 3 });
          } },
        { "order_3_4_0_2_1_speech_mono", 44100, Layout::mono, 512, 441, Source::speech, 22050,
          [] (Tessara& p) {
              allOn (p);
              order (p, { 3, 4, 0, 2, 1 });
          } },
        { "order_changes_while_playing", 48000, Layout::stereo, 512, 160, Source::speech, 24000, allOn, 8000,
          [] (Tessara& p) { order (p, { 1, 4, 3, 0, 2 }); } },
        { "stage_switched_on_while_playing", 48000, Layout::stereo, 512, 300, Source::speech, 24000, {}, 6000, [] (Tessara& p) {
             // Two stages come in and one drops out at the same block.
             setParameter (p, ids::compressorOn, 1.0f);
             setParameter (p, ids::limiterOn, 1.0f);
             setParameter (p, ids::inputOn, 0.0f);
         } },
        { "input_switched_on_while_playing", 48000, Layout::stereo, 512, 300, Source::speech, 24000, [] (Tessara& p) {
              // The colour is chosen while the input stage is off, and the stage comes in with it
              // later.
              setParameter (p, ids::inputOn, 0.0f);
              setParameter (p, ids::inputColour, 1.0f); }, 6000, [] (Tessara& p) { setParameter (p, ids::inputOn, 1.0f); } },
        { "trim_and_level_move_while_playing", 48000, Layout::stereo, 512, 512, Source::noise, 24000, allOn, 5120, [] (Tessara& p) {
             setParameter (p, ids::inputTrim, -6.0f);
             setParameter (p, ids::outputLevel, 4.0f);
         } },
        { "loudness_auto_speech", 48000, Layout::stereo, 512, 512, Source::speech, 96000, [] (Tessara& p) {
             allOn (p);
             setParameter (p, ids::loudnessMode, 0.0f);
         } },
        { "loudness_auto_only_noise_mono", 48000, Layout::mono, 512, 480, Source::noise, 48000, loudnessOnly },
        { "loudness_auto_only_speech_96", 96000, Layout::stereo, 512, 512, Source::speech, 96000, [] (Tessara& p) {
             loudnessOnly (p);
             setParameter (p, ids::loudnessCeiling, 1.0f);
             setParameter (p, ids::loudnessTarget, 1.0f);
         } },
        { "loudness_measure_with_base", 48000, Layout::stereo, 512, 512, Source::speech, 72000, [] (Tessara& p) {
              allOn (p);
              setParameter (p, ids::loudnessMode, 1.0f);
              // Called before prepareToPlay, like everything in settings. The base is captured 71
              // blocks later, about 0.76 s into the speech, and that call has to succeed.
              p.startMeasurement(); }, 36352, [] (Tessara& p) { EXPECT_TRUE (p.captureLoudnessBase()); } },
        { "loudness_measure_without_base", 48000, Layout::stereo, 512, 512, Source::noise, 24000, [] (Tessara& p) {
             loudnessOnly (p);
             setParameter (p, ids::loudnessMode, 1.0f);
         } },
        { "loudness_switched_off_while_playing", 48000, Layout::stereo, 512, 512, Source::speech, 48000, allOn, 24064, [] (Tessara& p) { setParameter (p, ids::loudnessOn, 0.0f); } },
        { "de_esser_listen_speech", 48000, Layout::stereo, 512, 512, Source::speech, 24000, [] (Tessara& p) {
             allOn (p);
             setParameter (p, ids::deEsserListen, 1.0f);
         } },
        { "bypass_on", 48000, Layout::stereo, 512, 512, Source::noise, 12000, [] (Tessara& p) {
             allOn (p);
             setParameter (p, ids::bypass, 1.0f);
         } },
        { "bypass_switched_while_playing_mono", 44100, Layout::mono, 512, 200, Source::speech, 22050, allOn, 6000, [] (Tessara& p) { setParameter (p, ids::bypass, 1.0f); } },
        { "phase_align_and_soft_knee_off_96", 96000, Layout::stereo, 512, 512, Source::speech, 48000, [] (Tessara& p) {
             allOn (p);
             setParameter (p, ids::limiterKnee, 0.0f);
             setParameter (p, ids::eqHighPass, 0.0f);
             setParameter (p, ids::expanderRange, 20.0f);
         } },
    };
    return table;
}

juce::File goldenFile (const Case& c) { return goldenFolder.getChildFile (juce::String (c.name) + ".f32"); }

// Little-endian 32-bit floats, the channels interleaved.
std::vector<float> interleaved (const juce::AudioBuffer<float>& b)
{
    std::vector<float> out ((size_t) (b.getNumSamples() * b.getNumChannels()));
    // Sample i of channel ch goes to i * channels + ch: in stereo, frame 3 of the right channel is
    // element 7.
    for (int i = 0; i < b.getNumSamples(); ++i)
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            out[(size_t) (i * b.getNumChannels() + ch)] = b.getSample (ch, i);
    return out;
}

// The parameter is an index into cases(), not a Case, so the name generator and the test body look
// up the same entry.
class GoldenOutput : public ::testing::TestWithParam<size_t>
{
};

TEST_P (GoldenOutput, MatchesTheRecordedOutput)
{
    const auto& c = cases()[GetParam()];
    // Rendering comes before the recording check, so the checks made inside render apply in both
    // modes.
    const auto output = interleaved (render (c));
    const auto file = goldenFile (c);

    // Recording replaces the file and ends the test here, with nothing compared.
    if (recording())
    {
        ASSERT_TRUE (file.replaceWithData (output.data(), output.size() * sizeof (float)));
        return;
    }

    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();
    // The file has no header, so its size is the only check on its shape: 24000 stereo frames are
    // 48000 floats, or 192000 bytes. It must come before the memcpy, which copies the file's size
    // into a vector sized from the output.
    ASSERT_EQ (data.getSize(), output.size() * sizeof (float));
    std::vector<float> expected (output.size());
    std::memcpy (expected.data(), data.getData(), data.getSize());

    // Bit for bit, except where summing in another order moves the last bits.
    size_t differing = 0;
    double largest = 0.0;
    for (size_t i = 0; i < output.size(); ++i)
    {
        // Needed for the limit below: std::max keeps its first argument when the second is NaN, so
        // a NaN in the output would never raise largest.
        ASSERT_TRUE (std::isfinite (output[i]));
        // Comparing bytes tells 0 from -0. Such a pair counts as differing, by an amount of zero.
        if (std::memcmp (&output[i], &expected[i], sizeof (float)) != 0)
        {
            ++differing;
            largest = std::max (largest, std::abs ((double) output[i] - expected[i]));
        }
    }
    // Differences up to 1e-6, about -120 dB of full scale, still pass. They are printed below so
    // that a small drift stays visible.
    EXPECT_LE (largest, 1.0e-6) << differing << " samples differ";
    if (differing > 0)
        std::cout << c.name << ": " << differing << " samples differ, by at most " << largest << "\n";
}

INSTANTIATE_TEST_SUITE_P (Cases, GoldenOutput, ::testing::Range<size_t> (0, cases().size()),
                          [] (const ::testing::TestParamInfo<size_t>& p) { return std::string (cases()[p.param].name); });
} // namespace
