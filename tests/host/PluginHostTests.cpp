// Loads the built K-76.vst3 through JUCE's VST3 hosting, the way a DAW
// does, and checks what a host sees of it.
#include "HostFixture.h"
#include "engine/ParameterIds.h"
#include "tests/support/Signals.h"

#include <ebur128.h>

namespace
{
// One row per parameter. The row's position is the parameter's index in the host, so a new row
// must go where the plug-in's layout has it.
struct Expected
{
    const char* name;
    // UTF-8 text. An empty string means that the default's text is not compared, as for Bypass.
    const char* defaultText;
};

// Display names and default texts, in host order.
const Expected expectedParameters[] = {
    { "Input On", "On" },
    { "Input Trim", "0.0 dB" },
    { "Input Colour", "Clean" },
    { "Input Drive", "30%" },
    { "De-Esser On", "On" },
    { "De-Esser Frequency", "5.0 kHz" },
    { "De-Esser Threshold", "-40.0 dB" },
    { "De-Esser Listen", "Off" },
    { "Expander On", "On" },
    { "Expander Threshold", "-50.0 dB" },
    { "Expander Ratio", "1.9:1" },
    { "Expander Attack", "16 ms" },
    { "Expander Release", "141 ms" },
    { "Compressor On", "On" },
    { "Compressor Threshold", "-20.0 dB" },
    { "Compressor Ratio", "2.5:1" },
    { "Compressor Attack", "16 ms" },
    { "Compressor Release", "100 ms" },
    { "Compressor Makeup", "+6.0 dB" },
    { "EQ On", "On" },
    { "EQ Low Frequency", "120 Hz" },
    { "EQ Low Bandwidth", "1.0 oct" },
    { "EQ Low Gain", "0.0 dB" },
    { "EQ Mid Frequency", "1.0 kHz" },
    { "EQ Mid Bandwidth", "1.0 oct" },
    { "EQ Mid Gain", "0.0 dB" },
    { "EQ High Frequency", "8.0 kHz" },
    { "EQ High Bandwidth", "1.0 oct" },
    { "EQ High Gain", "0.0 dB" },
    { "EQ High-Pass On", "Off" },
    { "EQ High-Pass Frequency", "80 Hz" },
    { "Limiter On", "On" },
    { "Limiter Threshold", "-3.0 dB" },
    { "Limiter Release", "90 ms" },
    { "Output On", "On" },
    { "Output Level", "0.0 dB" },
    { "Phase Align", "Off" },
    { "Limiter Knee", "Soft" },
    { "Limiter Ratio", "\xe2\x88\x9e:1" },
    { "Loudness On", "Off" },
    { "Loudness Mode", "Auto" },
    { "Loudness Target", "Podcast" },
    { "Loudness Custom Target", "-18.0 LUFS" },
    { "Loudness Ceiling", "-1 dBTP" },
    { "Bypass", "" },
    { "Input Clarify", "0%" },
    { "Expander Range", "FULL" },
};

using k76test::PluginHost;
} // namespace

TEST_F (PluginHost, DescribesItself)
{
    EXPECT_EQ (description.name, "K-76");
    EXPECT_EQ (description.manufacturerName, "Norvale");
    EXPECT_EQ (description.version, "1.1.1");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Fx"));
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

// The output may be as wide as the input, or stereo from a mono input. Folding stereo down to mono
// is refused, and so is 5.1.
TEST_F (PluginHost, AcceptsMonoAndStereoLayouts)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    // Builds a layout with one bus each way, which is the shape the plug-in is asked about.
    auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (mono, mono)));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (mono, stereo)));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (stereo, stereo)));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (stereo, mono)));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1())));

    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
}

TEST_F (PluginHost, ListsTheParametersInLayoutOrder)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    // The 47 parameters, then the VST3 wrapper's program-change parameter,
    // which exists because the plug-in has programs.
    const auto& params = plugin->getParameters();
    // Asserted so that index 47 and the loop over the table stay inside the list.
    ASSERT_EQ (params.size(), 48);
    EXPECT_EQ (params[47]->getName (100), "Program");
    for (int i = 0; i < 47; ++i)
    {
        const auto& expected = expectedParameters[i];
        EXPECT_EQ (params[i]->getName (100), expected.name) << "parameter " << i + 1;
        // The text goes through CharPointer_UTF8 because a juce::String made from a plain char
        // pointer expects ASCII, and the Limiter Ratio row has bytes beyond that.
        if (juce::String (juce::CharPointer_UTF8 (expected.defaultText)).isNotEmpty())
        {
            // Formats the default value itself, so a wrong text is told apart from a wrong current
            // value, which the last check in the loop covers.
            EXPECT_EQ (params[i]->getText (params[i]->getDefaultValue(), 100), juce::String (juce::CharPointer_UTF8 (expected.defaultText)))
                << expected.name;
        }
        EXPECT_EQ (params[i]->getValue(), params[i]->getDefaultValue()) << expected.name;
    }
}

TEST_F (PluginHost, ReportsItsOwnBypassParameter)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (bypass->getParameterIndex(), 44); // the 45th parameter

    // Counts in any letter case over the whole list. JUCE's wrapper adds a bypass parameter of its
    // own when a processor offers none, so a second one would show up here.
    int bypassCount = 0;
    for (auto* p : plugin->getParameters())
        bypassCount += p->getName (100).containsIgnoreCase ("bypass") ? 1 : 0;
    EXPECT_EQ (bypassCount, 1);
}

TEST_F (PluginHost, SwitchesHaveTwoSteps)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    auto* inputOn = plugin->getParameters()[0];
    // Values between the two ends must also read as one of the two texts: 0.6 falls on the On side
    // and 0.3 on the Off side.
    EXPECT_EQ (inputOn->getNumSteps(), 2);
    EXPECT_EQ (inputOn->getText (0.6f, 100), "On");
    EXPECT_EQ (inputOn->getText (0.3f, 100), "Off");
}

TEST_F (PluginHost, PassesAudio)
{
    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    // Both channels get the same sine with a peak of 0.25. At 0.05 radians per sample it lies near
    // 382 Hz at 48 kHz.
    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i));
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    // Asks only for finite samples. Level and delay are left to the tests that use speech.
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE (std::isfinite (buffer.getSample (0, i)));
    plugin->releaseResources();
}

//==============================================================================
// The audio path seen from the host: latency, loudness and saved state.
namespace
{
// Loading, preparing, the speech and the loudness meter share this rate, so a change here moves
// them together. The block size is likewise shared by prepare and run, and run must not send more
// than was prepared.
constexpr double hostRate = 48000.0;
constexpr int hostBlock = 512;

// Sets a parameter by its display name and its value in real units: a
// switch or choice by its index, a float through the plug-in's own text parser.
void setByName (juce::AudioPluginInstance& plugin, const char* name, float realValue)
{
    juce::AudioProcessorParameter* p = nullptr;
    // The loop does not stop at a match, so the last parameter with the name would win if two
    // shared it.
    for (auto* candidate : plugin.getParameters())
        if (candidate->getName (100) == name)
            p = candidate;
    // This returns from the helper only. The calling test goes on, with the failure recorded.
    ASSERT_NE (p, nullptr) << name;
    // An index is divided by the last index: with three steps, index 1 becomes 1 / 2 = 0.5, and a
    // switch set to 1 becomes 1 / 1 = 1. The max keeps a one-step parameter from dividing by zero.
    const float normalised = p->isDiscrete() ? realValue / (float) std::max (1, p->getNumSteps() - 1)
                                             : p->getValueForText (juce::String (realValue));
    p->beginChangeGesture();
    p->setValueNotifyingHost (normalised);
    p->endChangeGesture();
}

// The processor's own state inside what the host saves: the host wraps the
// plug-in's component state (the processor's block followed by the
// wrapper's private suffix) as base64 in its own XML.
struct HostedState
{
    std::unique_ptr<juce::XmlElement> host;
    // Null when any layer could not be read. When it is set, host is set too and has its
    // IComponent child.
    std::unique_ptr<juce::XmlElement> processor;
    // Kept byte for byte, so that writing the state back returns the wrapper its own data.
    juce::MemoryBlock suffix;
};

HostedState readHostedState (juce::AudioPluginInstance& plugin)
{
    HostedState s;
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    s.host = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (s.host == nullptr || s.host->getChildByName ("IComponent") == nullptr)
        return s;

    juce::MemoryBlock component;
    component.fromBase64Encoding (s.host->getChildByName ("IComponent")->getAllSubText());
    s.processor = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    // Nine bytes are the least a block made by copyXmlToBinary takes, so the length field at
    // offset 4 can be read.
    if (component.getSize() >= 9)
    {
        // JUCE's block is a 4-byte marker, a 4-byte little-endian text length, the text and a
        // closing zero, so it spans 9 bytes plus the length. A length of 500 in a component of 560
        // bytes gives 509 and leaves a suffix of 51.
        const auto own = 9 + (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);
        // A length that points past the end leaves the suffix empty instead of reading outside the
        // component.
        if (own <= component.getSize())
            s.suffix.append (static_cast<const char*> (component.getData()) + own, component.getSize() - own);
    }
    return s;
}

// Undoes readHostedState layer by layer, from the processor's XML out to the host's. It uses
// s.host, s.processor and the IComponent child unchecked, so call it only after asserting that
// s.processor is set.
void writeHostedState (juce::AudioPluginInstance& plugin, const HostedState& s)
{
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (*s.processor, component);
    // The suffix must directly follow the processor's block, where readHostedState looks for it.
    component.append (s.suffix.getData(), s.suffix.getSize());
    auto* child = s.host->getChildByName ("IComponent");
    // The old text has to go first: getAllSubText joins all text under the element, so the old
    // base64 would otherwise stand in front of the new.
    child->deleteAllTextElements();
    child->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*s.host, block);
    plugin.setStateInformation (block.getData(), (int) block.getSize());
}

// The stage order is no parameter: a host changes it only through a state.
void setStageOrderThroughState (juce::AudioPluginInstance& plugin, const char* order)
{
    auto s = readHostedState (plugin);
    ASSERT_NE (s.processor, nullptr);
    s.processor->setAttribute ("stageOrder", order);
    writeHostedState (plugin, s);
    // Reads the order back from a new save, which shows that the plug-in took it and not merely
    // that the XML was edited. In these tests an order names each of 0 to 4 once, separated by
    // commas.
    ASSERT_EQ (readHostedState (plugin).processor->getStringAttribute ("stageOrder"), order);
}

// Prepares the plug-in and lets the message thread deliver what it tells
// the host (the latency reaches the host from there).
void prepare (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (hostRate, hostBlock);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

// Runs a stereo buffer through the plug-in in host-sized blocks.
void run (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += hostBlock)
    {
        const int n = std::min (hostBlock, audio.getNumSamples() - start);
        // Refers to two channels of the caller's memory, so the output replaces the input. The
        // delay is not taken out: the output starts late by the latency, and as much is missing at
        // the end.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, n);
        plugin.processBlock (block, midi);
    }
}

// Returns a copy, so a channel taken before run still holds the input afterwards.
std::vector<float> channelOf (const juce::AudioBuffer<float>& b, int ch)
{
    return { b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples() };
}

// Made on first use and then shared by the tests in this process. It is empty when no speech could
// be produced, so tests assert that before they use it.
const std::vector<float>& speechAt48k()
{
    static const auto speech = k76test::speech (hostRate, 0.5f);
    return speech;
}

// Puts the same scaled speech in both channels, so checking one channel's input is enough. A gain
// of -6 dB is a factor of about 0.5.
juce::AudioBuffer<float> speechBuffer (double gainDb, int repeats)
{
    const auto& s = speechAt48k();
    const int length = (int) s.size() * repeats;
    juce::AudioBuffer<float> b (2, length);
    const float g = (float) k76test::fromDb (gainDb);
    for (int i = 0; i < length; ++i)
    {
        // The modulo starts the speech again at each repeat, with no gap between them.
        const float v = g * s[(size_t) (i % (int) s.size())];
        b.setSample (0, i, v);
        b.setSample (1, i, v);
    }
    return b;
}

struct Ebur128Result
{
    double integrated;
    double truePeakDb;
};

// Measures from sample from to the end, leaving out the time the plug-in needs to settle. from
// must lie below the buffer's length, because the difference sizes the vector.
Ebur128Result measure (const juce::AudioBuffer<float>& b, int from)
{
    auto* st = ebur128_init (2, (unsigned long) hostRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved ((size_t) (b.getNumSamples() - from) * 2);
    for (int i = from; i < b.getNumSamples(); ++i)
    {
        // Frames are counted from the start of the measured part. With from at 960000, frame
        // 960001 fills slots 2 and 3.
        interleaved[(size_t) (i - from) * 2] = b.getSample (0, i);
        interleaved[(size_t) (i - from) * 2 + 1] = b.getSample (1, i);
    }
    ebur128_add_frames_float (st, interleaved.data(), (size_t) (b.getNumSamples() - from));
    Ebur128Result r {};
    ebur128_loudness_global (st, &r.integrated);
    double tp0 = 0.0, tp1 = 0.0;
    ebur128_true_peak (st, 0, &tp0);
    ebur128_true_peak (st, 1, &tp1);
    // libebur128 gives linear peaks, so the larger one is turned into decibels. The floor of
    // 1.0e-10 keeps the logarithm finite: silence reads -200 dB.
    r.truePeakDb = 20.0 * std::log10 (std::max ({ tp0, tp1, 1.0e-10 }));
    ebur128_destroy (&st);
    return r;
}
} // namespace

TEST_F (PluginHost, ReportedLatencyIsTheRealDelay)
{
    ASSERT_FALSE (speechAt48k().empty()) << "espeak-ng is needed";

    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        const char* order;
        bool oversampled;
    };
    // A de-esser that follows the compressor's make-up turns espeak's strong
    // sibilance well down and so acts as a low-pass, whose group delay moves
    // the correlation peak by half a sample; those orders run without it so
    // that the correlation shows the latency alone.
    const Case cases[] = {
        { "defaults", {}, "0,1,2,3,4", false },
        { "reversed order", { { "De-Esser On", 0 } }, "4,3,2,1,0", false },
        { "INPUT off", { { "Input On", 0 }, { "De-Esser On", 0 } }, "2,0,1,3,4", false },
        { "every stage off", { { "De-Esser On", 0 }, { "Expander On", 0 }, { "Compressor On", 0 }, { "EQ On", 0 }, { "Limiter On", 0 } }, "0,1,2,3,4", false },
        { "Tube, Clarify, EQ boost", { { "Input Colour", 1 }, { "Input Clarify", 60 }, { "EQ Mid Gain", 6 } }, "3,4,0,1,2", true },
        { "Solid State, phase align off, loudness on", { { "Input Colour", 2 }, { "Loudness On", 1 } }, "1,0,2,4,3", true },
    };

    for (const auto& c : cases)
    {
        // A fresh instance for each case, so that no setting or order carries over from the one
        // before.
        auto plugin = load (hostRate, hostBlock);
        ASSERT_NE (plugin, nullptr);
        for (auto [name, value] : c.settings)
            setByName (*plugin, name, value);
        setStageOrderThroughState (*plugin, c.order);
        // Prepared after the settings and the order are in place, so the latency read later
        // belongs to them.
        prepare (*plugin);

        auto audio = speechBuffer (-6.0, 1);
        // Copied now, because run overwrites audio with the output.
        const auto input = channelOf (audio, 0);
        run (*plugin, audio);
        const int latency = plugin->getLatencySamples();
        const int lag = k76test::bestLag (input, channelOf (audio, 0), 100);
        // Without this floor, a plug-in that neither delayed nor reported anything would pass the
        // comparison of lag and latency.
        EXPECT_GE (latency, 32) << c.what;
        // An oversampled colour adds the oversampler's fraction of a sample.
        if (c.oversampled)
            EXPECT_TRUE (lag == latency || lag == latency + 1) << c.what << ": lag " << lag << ", latency " << latency;
        else
            EXPECT_EQ (lag, latency) << c.what;
        plugin->releaseResources();
    }
}

TEST_F (PluginHost, LoudnessAutoBringsSpeechToItsTargetUnderTheCeiling)
{
    ASSERT_FALSE (speechAt48k().empty()) << "espeak-ng is needed";

    // target and ceiling are choice indices given to setByName, while lufs and ceilingDb are the
    // real values expected from them. The Audiobook row picks target 3 and ceiling 1 and expects
    // -19 LUFS below -3 dB.
    struct Case
    {
        float target;
        float ceiling;
        double inputGainDb;
        double lufs;
        double ceilingDb;
    };
    const Case cases[] = {
        { 0, 0, -14.0, -16.0, -1.0 }, // Podcast, quiet input
        { 1, 0, 0.0, -14.0, -1.0 }, // Streaming
        { 2, 0, 0.0, -23.0, -1.0 }, // Broadcast, loud input
        { 3, 1, -10.0, -19.0, -3.0 }, // Audiobook
    };

    for (const auto& c : cases)
    {
        auto plugin = load (hostRate, hostBlock);
        ASSERT_NE (plugin, nullptr);
        // Loudness is off by default, so without this the output would just keep the level of the
        // chain before it.
        setByName (*plugin, "Loudness On", 1.0f);
        setByName (*plugin, "Loudness Mode", 0.0f);
        setByName (*plugin, "Loudness Target", c.target);
        setByName (*plugin, "Loudness Ceiling", c.ceiling);
        prepare (*plugin);

        // Repeats the speech to at least 40 s, so that 20 s or more remain to be measured. Speech
        // of 6 s is 288000 samples: 1920000 / 288000 is 6.67, rounded up to 7 repeats or 42 s.
        const int repeats = std::max (1, (int) std::ceil (40.0 * hostRate / (double) speechAt48k().size()));
        auto audio = speechBuffer (c.inputGainDb, repeats);
        run (*plugin, audio);

        // The rider has settled after the first 20 s.
        const auto r = measure (audio, (int) (20.0 * hostRate));
        // The loudness may miss its target by 1 LU either way, but the ceiling below has no
        // tolerance.
        EXPECT_NEAR (r.integrated, c.lufs, 1.0) << "target " << c.target;
        EXPECT_LT (r.truePeakDb, c.ceilingDb) << "target " << c.target;
        plugin->releaseResources();
    }
}

TEST_F (PluginHost, StateSavedAndRestoredThroughTheHostSoundsTheSame)
{
    ASSERT_FALSE (speechAt48k().empty()) << "espeak-ng is needed";

    auto source = load (hostRate, hostBlock);
    ASSERT_NE (source, nullptr);
    // Mixes choices with continuous values, so both paths through setByName end up in the saved
    // state.
    const std::pair<const char*, float> settings[] = {
        { "Input Colour", 1 },
        { "Input Trim", 3.5f },
        { "Compressor Threshold", -30 },
        { "EQ High Gain", 4 },
        { "De-Esser Threshold", -45 },
        { "Expander Range", 20 },
        { "Output Level", -2 },
        { "Phase Align", 1 },
    };
    for (auto [name, value] : settings)
        setByName (*source, name, value);
    setStageOrderThroughState (*source, "4,2,0,3,1");
    juce::MemoryBlock saved;
    source->getStateInformation (saved);

    auto restored = load (hostRate, hostBlock);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    // Compares the complete parameter list, so a setting that the restore disturbed by mistake is
    // caught as well.
    for (int i = 0; i < source->getParameters().size(); ++i)
        EXPECT_EQ (restored->getParameters()[i]->getValue(), source->getParameters()[i]->getValue())
            << source->getParameters()[i]->getName (100);
    // The stage order is no parameter, so the loop above cannot see it and it is read from the
    // state.
    const auto state = readHostedState (*restored);
    ASSERT_NE (state.processor, nullptr);
    EXPECT_EQ (state.processor->getStringAttribute ("stageOrder"), "4,2,0,3,1");

    prepare (*source);
    prepare (*restored);
    // b is a copy of a, so any difference in the output comes from the two instances.
    auto a = speechBuffer (-6.0, 1), b = a;
    run (*source, a);
    run (*restored, b);
    // The samples must match exactly, with no tolerance. ASSERT stops at the first difference and
    // gives its index, where EXPECT would report every later one too.
    for (int i = 0; i < a.getNumSamples(); ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;
}

namespace
{
// A host that reads the latency right after activation, before its message
// loop has delivered any change notice, places the track right.
TEST_F (PluginHost, ReportsItsLatencyBeforeTheMessageLoopRuns)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto plugin = load (rate, hostBlock);
        ASSERT_NE (plugin, nullptr);
        // Calls prepareToPlay directly, because the prepare helper would run the message loop that
        // this test has to do without.
        plugin->prepareToPlay (rate, hostBlock);
        // The same 36 samples are expected at both rates, so this part of the delay does not scale
        // with the sample rate.
        EXPECT_EQ (plugin->getLatencySamples(), 4 + 32) << rate;
        plugin->releaseResources();
    }
}

// A project opened and saved again is unchanged: restoring a saved state into
// a fresh instance and saving it gives the same bytes.
TEST_F (PluginHost, RestoredStateSavesTheSameBytes)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        // nullptr leaves the order as the new instance has it, so no state is written to the
        // source before it is saved.
        const char* order;
    };
    const Case cases[] = {
        { "fresh", {}, nullptr },
        { "settings, default order", { { "Input Colour", 2 }, { "Compressor Threshold", -28 } }, nullptr },
        { "another order", { { "EQ High Gain", 3 } }, "3,1,4,0,2" },
    };

    for (const auto& c : cases)
    {
        auto source = load (hostRate, hostBlock);
        ASSERT_NE (source, nullptr);
        for (auto [name, value] : c.settings)
            setByName (*source, name, value);
        if (c.order != nullptr)
            setStageOrderThroughState (*source, c.order);
        juce::MemoryBlock saved;
        source->getStateInformation (saved);

        auto restored = load (hostRate, hostBlock);
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (saved.getData(), (int) saved.getSize());
        // Saved again straight after the restore, with no audio in between, so that only the round
        // trip can change the bytes.
        juce::MemoryBlock again;
        restored->getStateInformation (again);
        // The sizes are compared separately because a failure then shows two readable numbers,
        // while the comparison of the bytes only says that they differ.
        EXPECT_EQ (again.getSize(), saved.getSize()) << c.what;
        EXPECT_TRUE (again == saved) << c.what;
    }
}
} // namespace
