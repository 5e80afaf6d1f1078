#pragma once

#include "engine/Tessara.h"
#include "panels/PresetStore.h"
#include "tests/support/TestEnvironment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>

namespace juce
{
inline void PrintTo (const StringArray& a, std::ostream* os) { *os << "{ " << a.joinIntoString (" | ") << " }"; }
} // namespace juce

namespace presettest
{
// Counts the host notices and parameter gestures a processor sends.
struct HostWatch : juce::AudioProcessorListener
{
    explicit HostWatch (Tessara& p) : processor (p) { processor.addListener (this); }
    ~HostWatch() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        ++changes;
        changed.addIfNotAlreadyThere (index);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        nonParameterState += details.nonParameterStateChanged ? 1 : 0;
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }

    Tessara& processor;
    int changes = 0, nonParameterState = 0, begins = 0, ends = 0;
    juce::Array<int> changed;
};

inline juce::RangedAudioParameter& parameter (Tessara& p, const char* id)
{
    auto* param = p.getParameterState().getParameter (id);
    jassert (param != nullptr);
    return *param;
}

// Sets a parameter the way a host does, by its value in real units.
inline void set (Tessara& p, const char* id, float value)
{
    auto& param = parameter (p, id);
    param.setValueNotifyingHost (param.convertTo0to1 (value));
}

inline float get (Tessara& p, const char* id) { return p.getRawValue (id); }

// A fresh home for one test; its application-data folder holds the presets.
struct PresetHome
{
    explicit PresetHome (const juce::String& name) : home (k76test::freshHome (name)) {}

    juce::File config() const { return home.getChildFile ("config"); }
    juce::File current() const { return config().getChildFile ("Norvale/K-76/Presets"); }
    juce::File older() const { return config().getChildFile ("CORVALENE/Tessara/Presets"); }
    juce::File oldest() const { return config().getChildFile ("brindell/Tessara/Presets"); }
    PresetStore::Folders folders() const { return PresetStore::folders (k76::BuildSettings::fullStrip()); }

    // Writes a preset file by hand.
    static juce::File write (const juce::File& folder, const juce::String& name, const juce::String& text)
    {
        folder.createDirectory();
        auto file = juce::File (folder.getFullPathName() + "/" + name + PresetStore::fileExtension);
        file.replaceWithText (text);
        return file;
    }

    // A file that sets one parameter (everything else at its default).
    static juce::String oneValue (const char* id, float value, const char* order = "0,1,2,3,4")
    {
        return juce::String ("<?xml version=\"1.0\"?><PARAMETERS stageOrder=\"") + order + "\"><PARAM id=\"" + id
               + "\" value=\"" + juce::String (value) + "\"/></PARAMETERS>";
    }

    juce::File home;
};
} // namespace presettest
