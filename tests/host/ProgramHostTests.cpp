// What a host sees of the factory programs: the list, program changes and
// their interplay with a saved state.
#include "HostFixture.h"

namespace
{
// The position in this array is the program number, so the order matters as much as the names. The
// tests below use the numbers directly: 0 is "Default", 12 "Streamer" and 22 "Valve Warmth". A
// program inserted before one of these shifts the numbers in the step table and the restore test
// too.
const char* const programNames[] = {
    "Default",
    "Podcast Warm Male",
    "Podcast Warm Female",
    "Podcast Bright & Close",
    "Podcast Guest Mic",
    "Podcast Radio Voice",
    "VO Bright Clean",
    "VO Corporate Narration",
    "VO Commercial Punch",
    "VO Epic Trailer",
    "VO Audiobook Even",
    "VO E-Learning Clear",
    "Streamer",
    "Gaming Headset Rescue",
    "Video Call Clarity",
    "YouTube Voice",
    "Live Stream Safe",
    "Thin Mic Body",
    "Boomy Room Tame",
    "Harsh Mic Smooth",
    "Noisy Room Gate",
    "Radio Intercom",
    "Valve Warmth",
    "Solid State Edge",
    "Driven Hard",
    "Soft Sibilance",
    "Strong Sibilance",
    "Deeper Voice S's",
    "Bright Mic S's",
    "Gentle Room Tidy",
    "Noisy Room",
    "Hard Gate",
    "Even It Out",
    "Steady Read",
    "Tight & Forward",
    "Remove Boominess",
    "Clear the Mud",
    "More Presence",
    "Soften Harshness",
    "Add Body",
    "Safety Catch",
    "Firm Peaks",
    "Audiobook (ACX) Level Check",
    "Podcast Level Check",
    "Broadcast Level Check",
};

class ProgramHost : public k76test::PluginHost
{
protected:
    // Reads the host's side of a parameter, unlike savedValue, which reads the plug-in's. An
    // unknown name records a failure and gives an empty string, so the test goes on without
    // touching a null pointer.
    juce::String textOf (juce::AudioPluginInstance& plugin, const char* name)
    {
        auto* p = parameterNamed (plugin, name);
        EXPECT_NE (p, nullptr) << name;
        return p != nullptr ? p->getCurrentValueAsText() : juce::String();
    }

    // The parameter itself turns the text into its normalised value, so callers write "70" or "On"
    // as a user would. The plug-in is sure to have the change after the next processOneBlock.
    // ASSERT_NE leaves this helper alone, not the test that called it.
    void setText (juce::AudioPluginInstance& plugin, const char* name, const juce::String& text)
    {
        auto* p = parameterNamed (plugin, name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueNotifyingHost (p->getValueForText (text));
    }

    // The plug-in's own state tree, taken from the block the host saves.
    // JUCE's host does not refresh its parameter cache from changes the
    // plug-in makes by itself, so the program's values are read here.
    static std::unique_ptr<juce::XmlElement> pluginState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostBlock;
        plugin.getStateInformation (hostBlock);
        return pluginStateIn (hostBlock);
    }

    // Unwraps two layers: the host's block is binary XML whose IComponent child holds, as base64
    // text, the block the plug-in wrote, which is binary XML again. The result is null when the
    // outer XML, its IComponent child or the inner XML is absent, so callers check it before use.
    static std::unique_ptr<juce::XmlElement> pluginStateIn (const juce::MemoryBlock& hostBlock)
    {
        auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), (int) hostBlock.getSize());
        if (hostXml == nullptr || hostXml->getChildByName ("IComponent") == nullptr)
            return {};
        juce::MemoryBlock component;
        component.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText());
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    }

    // Searches the direct PARAM children and takes the first whose id matches. A missing id
    // records a failure, and the value returned then lies so far from the expected ones that the
    // caller's EXPECT_NEAR fails as well.
    static double savedValue (const juce::XmlElement& state, const char* id)
    {
        for (auto* param : state.getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id)
                return param->getDoubleAttribute ("value");
        ADD_FAILURE() << "no saved value for " << id;
        return -1.0e9;
    }

    // One block, so that changes queued by the host reach the plug-in.
    static void processOneBlock (juce::AudioPluginInstance& plugin)
    {
        // 256 samples is also the block size passed to prepareToPlay in the tests that call this;
        // a larger block would break what the plug-in was prepared for. The buffer's contents are
        // undefined until they are cleared.
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
    }
};
} // namespace

TEST_F (ProgramHost, ListsTheProgramsByName)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    // This has to stop the test on a mismatch: the loop runs to the plug-in's count, and with more
    // programs than names it would read past the end of the array.
    ASSERT_EQ (plugin->getNumPrograms(), (int) std::size (programNames));
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        EXPECT_EQ (plugin->getProgramName (i), juce::String (programNames[i])) << "program " << i;
    EXPECT_EQ (plugin->getCurrentProgram(), 0);
}

TEST_F (ProgramHost, ProgramChangeAppliesThePreset)
{
    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    struct Step
    {
        int program;
        const char* name;
        // Pairs of a parameter id in the saved state and its plain value, not the 0 to 1 value a
        // host uses: a drive of 40 or a threshold of -36 stands as it is, and switches are 0 or 1.
        std::vector<std::pair<const char*, double>> values;
    };
    // One instance runs through the steps in order, so each program has to replace what the last
    // one left. "Streamer" sets eqHighPass to 1, limiterKnee to 0 and loudnessTarget to 1;
    // "Default" must then bring them back to 0, 1 and 0.
    const Step steps[] = {
        { 22, "Valve Warmth", { { "inputOn", 1 }, { "inputColour", 1 }, { "inputDrive", 40 }, { "deEsserOn", 0 }, { "expanderOn", 0 }, { "compressorOn", 0 }, { "eqOn", 0 }, { "limiterOn", 0 }, { "outputOn", 0 }, { "loudnessOn", 0 } } },
        { 12, "Streamer", { { "compressorOn", 1 }, { "outputOn", 1 }, { "inputColour", 0 }, { "inputDrive", 30 }, { "expanderThreshold", -36 }, { "eqHighPass", 1 }, { "eqHighPassFrequency", 100 }, { "limiterKnee", 0 }, { "loudnessTarget", 1 } } },
        { 0, "Default", { { "inputDrive", 30 }, { "eqHighPass", 0 }, { "limiterKnee", 1 }, { "loudnessTarget", 0 }, { "bypass", 0 } } },
    };

    for (const auto& step : steps)
    {
        plugin->setCurrentProgram (step.program);
        processOneBlock (*plugin);
        EXPECT_EQ (plugin->getCurrentProgram(), step.program);

        auto state = pluginState (*plugin);
        ASSERT_NE (state, nullptr);
        // The fallback of -1 is no program number, so a missing attribute fails even in the step
        // for program 0.
        EXPECT_EQ (state->getIntAttribute ("preset", -1), step.program);
        EXPECT_EQ (state->getStringAttribute ("presetName"), step.name);
        for (const auto& [id, value] : step.values)
            EXPECT_NEAR (savedValue (*state, id), value, 1.0e-4) << step.name << ": " << id;
    }

    plugin->releaseResources();
}

TEST_F (ProgramHost, StateRestoreKeepsTheRestoredValues)
{
    // Declared outside the block so that the saved bytes outlive the first instance, which is gone
    // before the next one is loaded.
    juce::MemoryBlock saved;
    {
        auto plugin = load (48000.0, 256);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, 256);
        plugin->setCurrentProgram (22); // "Valve Warmth", then edited by hand
        processOneBlock (*plugin);
        // Both edits differ from the program's own values: drive goes from 40 to 70 and the output
        // from off to on. A restore that merely applied program 22 again would show 40 and off.
        // The compressor stays as the program set it, off.
        setText (*plugin, "Input Drive", "70");
        setText (*plugin, "Output On", "On");
        processOneBlock (*plugin);
        auto state = pluginState (*plugin);
        ASSERT_NE (state, nullptr);
        EXPECT_NEAR (savedValue (*state, "inputDrive"), 70.0, 1.0e-4);
        EXPECT_NEAR (savedValue (*state, "outputOn"), 1.0, 1.0e-6);
        EXPECT_NEAR (savedValue (*state, "compressorOn"), 0.0, 1.0e-6);
        plugin->getStateInformation (saved);
        plugin->releaseResources();
    }

    // A fresh instance, and one that is on another program.
    for (int programBefore : { 0, 5 })
    {
        auto plugin = load (48000.0, 256);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, 256);
        if (programBefore != 0)
        {
            plugin->setCurrentProgram (programBefore);
            processOneBlock (*plugin);
        }

        plugin->setStateInformation (saved.getData(), (int) saved.getSize());
        // The checks come after several blocks, so program values that reached the plug-in late
        // and overwrote the restored ones would show up here.
        for (int block = 0; block < 3; ++block)
            processOneBlock (*plugin);

        EXPECT_EQ (plugin->getCurrentProgram(), 22) << "from program " << programBefore;
        EXPECT_EQ (textOf (*plugin, "Input Drive"), "70%") << "from program " << programBefore;
        EXPECT_EQ (textOf (*plugin, "Output On"), "On") << "from program " << programBefore;
        EXPECT_EQ (textOf (*plugin, "Compressor On"), "Off") << "from program " << programBefore;
        // The texts above come from the host's parameters and these numbers from the plug-in's own
        // tree. Both are needed, since the two sides can disagree.
        if (auto state = pluginState (*plugin))
        {
            EXPECT_NEAR (savedValue (*state, "inputDrive"), 70.0, 1.0e-4);
            EXPECT_NEAR (savedValue (*state, "outputOn"), 1.0, 1.0e-6);
            EXPECT_NEAR (savedValue (*state, "compressorOn"), 0.0, 1.0e-6);
        }
        else
        {
            ADD_FAILURE() << "no plug-in state";
        }

        // What the plug-in saves again is what it was given (a state without
        // a stage order gains none, so the host sees no change).
        juce::MemoryBlock again;
        plugin->getStateInformation (again);
        // The inner trees are compared rather than the raw host blocks. The false passed to
        // isEquivalentTo makes the order of attributes count too.
        auto before = pluginStateIn (saved);
        auto after = pluginStateIn (again);
        if (before != nullptr && after != nullptr)
        {
            EXPECT_TRUE (after->isEquivalentTo (before.get(), false)) << "from program " << programBefore;
        }
        plugin->releaseResources();
    }
}
