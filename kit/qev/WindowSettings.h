#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

namespace qev
{
// How each deliverable's windows were last left, per user, in one shared
// file (brindell/Window.settings); every key carries the plug-in name. Every
// change is saved at once; the file is read once per process.
struct WindowSettings
{
    static juce::PropertiesFile& file();

    static juce::String key (const juce::String& id, const juce::String& setting);

    static double getZoom (const juce::String& id, double fallback);
    static void setZoom (const juce::String& id, double value);

    static bool getFlag (const juce::String& id, const juce::String& setting, bool fallback);
    static void setFlag (const juce::String& id, const juce::String& setting, bool value);

    static juce::Rectangle<int> getBounds (const juce::String& id, const juce::String& setting);
    static void setBounds (const juce::String& id, const juce::String& setting, juce::Rectangle<int> bounds);

    // The options both shared settings files use, with the given name.
    static juce::PropertiesFile::Options options (const juce::String& applicationName);
    // The settings file at this path, or none when its text cannot safely be
    // read (see isUnreadableXml): the getters then return their fallbacks and
    // changes stay in memory for this process.
    static juce::File readableFile (const juce::File& settingsFile);
    // Creates the file's folder when missing and saves now.
    static void saveNow (juce::PropertiesFile& file);
};
} // namespace qev
