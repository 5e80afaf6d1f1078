/*
 * Pairs a table of what each build should show a host with the means to find a build by name and
 * instantiate it. A test passes a name to describe, which searches the partBinaries list and scans
 * the matching bundle, then hands the description to load. Loading goes through one static format
 * manager, so it works only between the suite's set-up and its teardown.
 */
#pragma once

// The seven one-stage builds as a host sees them, and a fixture that loads
// each built VST3 through JUCE's VST3 hosting.
#include "PartBinaries.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace k76test
{
struct PartBuild
{
    const char* name;
    // Width at zoom 1: the EQ's 308 becomes 422 at a zoom of 1.37.
    int contentWidth;
    const char* pluginCode;
    const char* stageSwitch; // display name of the stage's own switch
    const char* stageSwitchId;
    // Bypass isn't always last: Input Clarify and Expander Range come after it.
    std::vector<const char*> parameters;
    // The position is the program and the value its factory number: the De-Esser's list runs 1 to
    // 5, then 7, so its sixth program is factory preset 7.
    std::vector<int> keptPresets; // factory table numbers, in program order
};

// Both ends are included and more is appended unsorted: span (1, 3, { 7 }) gives 1, 2, 3, 7. With
// from above to, only more is left.
inline std::vector<int> span (int from, int to, std::vector<int> more = {})
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back (i);
    v.insert (v.end(), more.begin(), more.end());
    return v;
}

// Concatenates in the order given, keeping duplicates, because the order of the result carries
// meaning in keptPresets.
inline std::vector<int> join (std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> v;
    for (const auto& p : parts)
        v.insert (v.end(), p.begin(), p.end());
    return v;
}

inline const std::vector<PartBuild>& partBuilds()
{
    // Built on the first call and kept until the process ends, so references into it stay valid
    // between tests.
    static const std::vector<PartBuild> builds = {
        { "K-76 EQ", 308, "K76E", "EQ On", "eqOn", { "EQ On", "EQ Low Frequency", "EQ Low Bandwidth", "EQ Low Gain", "EQ Mid Frequency", "EQ Mid Bandwidth", "EQ Mid Gain", "EQ High Frequency", "EQ High Bandwidth", "EQ High Gain", "EQ High-Pass On", "EQ High-Pass Frequency", "Bypass" }, join ({ span (1, 21), span (35, 39) }) },
        { "K-76 De-Esser", 212, "K76D", "De-Esser On", "deEsserOn", { "De-Esser On", "De-Esser Frequency", "De-Esser Threshold", "De-Esser Listen", "Bypass" }, join ({ span (1, 5), { 7, 8 }, span (10, 17), span (25, 28) }) },
        { "K-76 Limiter", 212, "K76L", "Limiter On", "limiterOn", { "Limiter On", "Limiter Threshold", "Limiter Release", "Limiter Knee", "Limiter Ratio", "Bypass" }, { 1, 3, 4, 5, 8, 10, 16, 19, 21, 41 } },
        { "K-76 Input", 228, "K76I", "Input On", "inputOn", { "Input On", "Input Trim", "Input Colour", "Input Drive", "Bypass", "Input Clarify" }, { 1, 2, 3, 5, 8, 9, 13, 15, 17, 19, 21, 22, 23, 24 } },
        { "K-76 Loudness", 220, "K76N", "Loudness On", "loudnessOn", { "Loudness On", "Loudness Mode", "Loudness Target", "Loudness Custom Target", "Loudness Ceiling", "Bypass" }, { 10, 12, 42, 43, 44 } },
        { "K-76 Compressor", 212, "K76C", "Compressor On", "compressorOn", { "Compressor On", "Compressor Threshold", "Compressor Ratio", "Compressor Attack", "Compressor Release", "Compressor Makeup", "Bypass" }, join ({ span (1, 21), { 32, 33, 34 } }) },
        { "K-76 Expander", 212, "K76X", "Expander On", "expanderOn", { "Expander On", "Expander Threshold", "Expander Ratio", "Expander Attack", "Expander Release", "Bypass", "Expander Range" }, join ({ { 1 }, span (3, 16), { 18, 20, 29, 30, 31 } }) },
    };
    return builds;
}

// The bundle folder of a built binary: <name>.vst3/Contents/x86_64-linux/<name>.so.
inline juce::File bundleOf (const char* binary)
{
    return juce::File (binary).getParentDirectory().getParentDirectory().getParentDirectory();
}

// The last word of the VST3 class ids, read from the module's own factory.
inline void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
class PartHost : public ::testing::Test
{
protected:
    // Runs at the end of each suite that uses this fixture; the next one finds a null pointer and
    // makes the manager again.
    static void TearDownTestSuite() { formats.reset(); }

    static void SetUpTestSuite()
    {
        if (formats == nullptr)
            formats = std::make_unique<juce::AudioPluginFormatManager>();
        // The manager takes ownership of the format, and the count check keeps it from being added
        // twice.
        if (formats->getNumFormats() == 0)
            formats->addFormat (new juce::VST3PluginFormat());
    }

    // The description of the build's bundle; empty when none is found.
    static juce::PluginDescription describe (const juce::String& name)
    {
        for (const char* binary : partBinaries)
        {
            if (juce::File (binary).getFileNameWithoutExtension() != name)
                continue;
            juce::OwnedArray<juce::PluginDescription> found;
            juce::VST3PluginFormat vst3;
            vst3.findAllTypesForFile (found, bundleOf (binary).getFullPathName());
            // A bundle has to hold exactly one plug-in; with none or several the search goes on
            // and ends in the empty description, which callers recognise by its empty name.
            if (found.size() == 1)
                return *found[0];
        }
        return {};
    }

    // Returns the list's own pointer for the first binary whose file name without extension equals
    // the name, or null when none does.
    static const char* binaryOf (const juce::String& name)
    {
        for (const char* binary : partBinaries)
            if (juce::File (binary).getFileNameWithoutExtension() == name)
                return binary;
        return nullptr;
    }

    // A failed load records a test failure with JUCE's message but still returns null, so the
    // caller has to check the pointer before using it.
    static std::unique_ptr<juce::AudioPluginInstance> load (const juce::PluginDescription& d, double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = formats->createPluginInstance (d, rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // Made by the first suite and freed after the last, while JUCE still runs.
    inline static std::unique_ptr<juce::AudioPluginFormatManager> formats;
};
} // namespace k76test
