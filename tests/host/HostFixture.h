#pragma once

// A fixture that loads the built K-76.vst3 through JUCE's VST3 hosting,
// the way a DAW does.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace k76test
{
class PluginHost : public ::testing::Test
{
protected:
    // The bundle folder K-76.vst3 holds Contents/x86_64-linux/K-76.so.
    static juce::String bundlePath()
    {
        return juce::File (K76_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
    }

    static void TearDownTestSuite() { formats.reset(); }

    static void SetUpTestSuite()
    {
        if (formats == nullptr)
            formats = std::make_unique<juce::AudioPluginFormatManager>();
        if (formats->getNumFormats() == 0)
            formats->addFormat (new juce::VST3PluginFormat());
        juce::OwnedArray<juce::PluginDescription> found;
        juce::VST3PluginFormat vst3;
        vst3.findAllTypesForFile (found, bundlePath());
        if (found.size() == 1)
            description = *found[0];
    }

    void SetUp() override
    {
        ASSERT_EQ (description.name.isEmpty(), false) << "no plug-in found in " << bundlePath();
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = formats->createPluginInstance (description, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // The host's parameter with this display name, or null.
    static juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    // Made by the first suite and freed after the last, while JUCE still runs.
    inline static std::unique_ptr<juce::AudioPluginFormatManager> formats;
    inline static juce::PluginDescription description;
};
} // namespace k76test
