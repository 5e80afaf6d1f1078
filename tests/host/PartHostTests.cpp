// Loads each built one-stage VST3 through JUCE's VST3 hosting and checks
// what a host sees of it: a table over the seven builds.
#include "PartHostSupport.h"
#include "engine/FactoryPresets.h"
#include "tests/support/ProcessChecks.h"
#include "tests/support/Signals.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <map>
#include <pluginterfaces/base/ipluginbase.h>

namespace
{
using k76test::PartBuild;
using k76test::partBuilds;
using k76test::PartHost;
using k76test::pump;
// Opens the binary with dlopen, apart from JUCE's hosting, and asks the module's own factory for
// its classes. A failed open, a missing entry symbol or a null factory gives an empty list, which
// DescribesEachBuild rejects before it compares codes.
std::vector<juce::String> classCodes (const char* binary)
{
    std::vector<juce::String> codes;
    void* module = dlopen (binary, RTLD_LAZY | RTLD_LOCAL);
    if (module == nullptr)
        return codes;
    using GetFactory = Steinberg::IPluginFactory* (*) ();
    if (auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory")))
    {
        if (auto* factory = getFactory())
        {
            for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
            {
                // A class ID is 16 raw bytes with no terminator, so its last four are taken by
                // offset 12 and an explicit length of 4. A class whose info cannot be read adds
                // nothing to the list.
                Steinberg::PClassInfo info {};
                if (factory->getClassInfo (i, &info) == Steinberg::kResultOk)
                    codes.push_back (juce::String (juce::CharPointer_ASCII (info.cid + 12), 4));
            }
            // The release must come before dlclose, because it runs code that lives in the module.
            // The codes are juce::String copies and outlive both.
            factory->release();
        }
    }
    dlclose (module);
    return codes;
}

// Returns the first parameter whose display name matches exactly, or nullptr, which callers assert
// against before use. The 100 is the longest name asked for, so that names are not cut short
// before the comparison.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}
// A value as the plug-in itself holds it, read from the state the host saves
// (JUCE's host does not refresh its parameter cache from changes the plug-in
// makes by itself, such as a program change).
double savedValue (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    // Two layers are unpacked: the host's XML carries the component state as base64 text under
    // IComponent, and those bytes hold the plug-in's own XML.
    auto host = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    // A missing layer or an unknown id gives -1.0e9, far from the 0.0 and 1.0 the tests expect, so
    // a failed read cannot pass for a switch position.
    if (host == nullptr || host->getChildByName ("IComponent") == nullptr)
        return -1.0e9;
    juce::MemoryBlock component;
    component.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText());
    auto state = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    if (state == nullptr)
        return -1.0e9;
    for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id)
            return param->getDoubleAttribute ("value");
    return -1.0e9;
}

// One block, so that changes queued by the host reach the plug-in.
void processOneBlock (juce::AudioPluginInstance& plugin)
{
    // The 256 samples match the block size the calling test prepares with. The content is silence,
    // since only the parameter changes matter here.
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
}
// Keeps the table's order, so that preset number n is found at index n - 1.
std::vector<juce::String> factoryNames()
{
    std::vector<juce::String> names;
    for (const auto& p : k76::buildFactoryPresets())
        names.push_back (p.name);
    return names;
}
} // namespace

TEST_F (PartHost, EveryOneStageBuildIsBuilt)
{
    // Equal sizes alone would let a wrong name through, so each build is also looked up by name.
    ASSERT_EQ (std::size (partBinaries), partBuilds().size());
    for (const auto& build : partBuilds())
        EXPECT_NE (binaryOf (build.name), nullptr) << build.name;
}

TEST_F (PartHost, DescribesEachBuild)
{
    for (const auto& build : partBuilds())
    {
        SCOPED_TRACE (build.name);
        const auto d = describe (build.name);
        // A wrong name ends the test here, because the checks after it would then describe some
        // other plug-in.
        ASSERT_EQ (d.name, build.name);
        EXPECT_EQ (d.manufacturerName, "Norvale");
        EXPECT_EQ (d.version, "1.1.1");
        EXPECT_TRUE (d.category.contains ("Fx"));
        EXPECT_EQ (d.numInputChannels, 2);
        EXPECT_EQ (d.numOutputChannels, 2);

        // Processor and controller classes both end in the plug-in code.
        const auto codes = classCodes (binaryOf (build.name));
        ASSERT_FALSE (codes.empty());
        for (const auto& code : codes)
            EXPECT_EQ (code, build.pluginCode);
    }
}

namespace
{
// The names of this process's threads, by id.
std::map<juce::String, juce::String> threads()
{
    std::map<juce::String, juce::String> named;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        named[task.getFileName()] = task.getChildFile ("comm").loadFileAsString().trim();
    return named;
}
} // namespace

// What the description above does, and an instance of each build, as a
// whole session: once the host has closed the modules (JUCE's host keeps
// them until its own shutdown), no thread or module of theirs is left in the
// process, so nothing of an unloaded plug-in runs while the process exits.
TEST (PartHostSession, DescribingLeavesNoThreadOrModuleBehind)
{
    const auto before = threads();
    {
        juce::AudioPluginFormatManager formats;
        formats.addFormat (new juce::VST3PluginFormat());
        for (const char* binary : partBinaries)
        {
            SCOPED_TRACE (binary);
            juce::OwnedArray<juce::PluginDescription> found;
            juce::VST3PluginFormat().findAllTypesForFile (found, k76test::bundleOf (binary).getFullPathName());
            ASSERT_EQ (found.size(), 1);
            EXPECT_FALSE (classCodes (binary).empty());
            // An instance too: the plug-in starts a message thread of its own for it.
            juce::String error;
            auto plugin = formats.createPluginInstance (*found[0], 48000.0, 512, error);
            ASSERT_NE (plugin, nullptr) << error;
            plugin->prepareToPlay (48000.0, 512);
            pump (50);
            plugin->releaseResources();
        }
    }
    juce::shutdownJuce_GUI();
    juce::initialiseJuce_GUI();

    for (const char* binary : partBinaries)
        EXPECT_FALSE (k76test::isMapped (juce::File (binary))) << binary << " stayed loaded";
    for (const auto& [id, name] : threads())
        EXPECT_TRUE (before.count (id) == 1) << "thread " << id << " (" << name << ") was left running";
}

TEST_F (PartHost, ExposesOnlyTheStagesParametersAndItsPrograms)
{
    const auto names = factoryNames();
    for (const auto& build : partBuilds())
    {
        SCOPED_TRACE (build.name);
        auto plugin = load (describe (build.name));
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getName(), build.name);

        // The stage's parameters in layout order, then the wrapper's program parameter.
        const auto& params = plugin->getParameters();
        // Asserted, not just expected, so that the indexed reads below stay inside the list.
        ASSERT_EQ ((size_t) params.size(), build.parameters.size() + 1);
        for (size_t i = 0; i < build.parameters.size(); ++i)
        {
            EXPECT_EQ (params[(int) i]->getName (100), build.parameters[i]) << "parameter " << i + 1;
            // Nothing has touched the new instance yet, so the current value must still be the
            // default.
            EXPECT_EQ (params[(int) i]->getValue(), params[(int) i]->getDefaultValue()) << build.parameters[i];
        }
        EXPECT_EQ (params[(int) build.parameters.size()]->getName (100), "Program");
        ASSERT_NE (plugin->getBypassParameter(), nullptr);
        EXPECT_EQ (plugin->getBypassParameter()->getName (100), "Bypass");

        // The stage's own switch starts on, the Loudness build's included.
        auto* stageSwitch = parameterNamed (*plugin, build.stageSwitch);
        ASSERT_NE (stageSwitch, nullptr);
        EXPECT_EQ (stageSwitch->getText (stageSwitch->getDefaultValue(), 100), "On");
        EXPECT_EQ (stageSwitch->getValue(), 1.0f);

        // "Default", then the kept factory presets in table order.
        ASSERT_EQ (plugin->getNumPrograms(), (int) build.keptPresets.size() + 1);
        EXPECT_EQ (plugin->getProgramName (0), "Default");
        // keptPresets holds preset numbers counted from 1, and program 0 is taken by "Default".
        // With kept presets 3 and 5, program 1 must be names[2] and program 2 names[4].
        for (size_t k = 0; k < build.keptPresets.size(); ++k)
            EXPECT_EQ (plugin->getProgramName ((int) k + 1), names[(size_t) build.keptPresets[k] - 1]) << "program " << k + 1;
    }
}

TEST_F (PartHost, AProgramChangeTurnsTheStageBackOn)
{
    for (const auto& build : partBuilds())
    {
        SCOPED_TRACE (build.name);
        auto plugin = load (describe (build.name));
        ASSERT_NE (plugin, nullptr);
        auto* stageSwitch = parameterNamed (*plugin, build.stageSwitch);
        ASSERT_NE (stageSwitch, nullptr);

        plugin->prepareToPlay (48000.0, 256);
        stageSwitch->beginChangeGesture();
        stageSwitch->setValueNotifyingHost (0.0f);
        stageSwitch->endChangeGesture();
        processOneBlock (*plugin);
        // Proves that the switch really went off. Without this, the 1.0 at the end could be the
        // starting value that the program change never touched.
        ASSERT_EQ (savedValue (*plugin, build.stageSwitchId), 0.0);

        // The kept presets leave the stage's switch out: it takes its default, on.
        plugin->setCurrentProgram (1);
        pump (100);
        EXPECT_EQ (plugin->getCurrentProgram(), 1);
        EXPECT_EQ (savedValue (*plugin, build.stageSwitchId), 1.0);
        plugin->releaseResources();
    }
}

TEST_F (PartHost, PassesAudioWithTheReportedLatency)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    // The dry noise stays untouched beside the processed copy, because the lag is found by
    // comparing the two.
    const auto noise = k76test::pinkNoise (0.05, 48000, 7);

    for (const auto& build : partBuilds())
    {
        SCOPED_TRACE (build.name);
        auto plugin = load (describe (build.name), rate, block);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (rate, block);
        pump (100);
        // Read only after preparing and pumping, since the message thread delivers the latency to
        // the host.
        const int latency = plugin->getLatencySamples();
        EXPECT_GT (latency, 0);

        auto audio = k76test::toStereo (noise);
        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += block)
        {
            // The part refers to the memory of audio, so the plug-in works in place. The last part
            // may be shorter: 48000 samples make 93 blocks of 512 and one of 384.
            juce::AudioBuffer<float> part (audio.getArrayOfWritePointers(), 2, start, std::min (block, audio.getNumSamples() - start));
            plugin->processBlock (part, midi);
        }

        const std::vector<float> out (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
        // Checked before the level and the lag, since a single NaN would spoil both.
        for (float v : out)
            ASSERT_TRUE (std::isfinite (v));
        // Rules out a silent output, for which a lag would mean nothing.
        EXPECT_GT (k76test::rms (out, 24000), 0.01);
        EXPECT_EQ (k76test::bestLag (noise, out, 200), latency);
        plugin->releaseResources();
    }
}
