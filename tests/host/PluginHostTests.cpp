// Loads the built K-76.vst3 through JUCE's VST3 hosting, the way a DAW
// does, and checks what a host sees of it.
#include "HostFixture.h"
#include "engine/ParameterIds.h"

namespace
{
struct Expected
{
    const char* name;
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

TEST_F (PluginHost, AcceptsMonoAndStereoLayouts)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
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
    ASSERT_EQ (params.size(), 48);
    EXPECT_EQ (params[47]->getName (100), "Program");
    for (int i = 0; i < 47; ++i)
    {
        const auto& expected = expectedParameters[i];
        EXPECT_EQ (params[i]->getName (100), expected.name) << "parameter " << i + 1;
        if (juce::String (expected.defaultText).isNotEmpty())
        {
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
    EXPECT_EQ (inputOn->getNumSteps(), 2);
    EXPECT_EQ (inputOn->getText (0.6f, 100), "On");
    EXPECT_EQ (inputOn->getText (0.3f, 100), "Off");
}

TEST_F (PluginHost, PassesAudio)
{
    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i));
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE (std::isfinite (buffer.getSample (0, i)));
    plugin->releaseResources();
}
