/*
 * Keeps zoom factors, flags and window rectangles in one XML properties file, opened on first use
 * and shared by the getters and setters. A setter first compares the new value with the stored one
 * and returns when they match; otherwise it changes the entry and saves straight away. When the
 * file's text cannot be read, the store is built without a path and lives in memory only.
 */
#include "kit/qev/WindowSettings.h"

#include "kit/qev/UserFolders.h"
#include "kit/qev/XmlText.h"

#include <cmath>
#include <limits>

namespace qev
{
namespace
{
bool approximatelyEqual (double a, double b)
{
    // Infinity minus infinity is NaN, so these cases skip the subtraction: equal infinities match,
    // and a NaN matches nothing.
    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;

    // The tolerance grows with the larger value; the fixed minimum covers pairs so near zero that
    // the relative one vanishes.
    const auto diff = std::abs (a - b);
    return diff <= std::numeric_limits<double>::min()
           || diff <= juce::jmax (std::abs (a), std::abs (b)) * std::numeric_limits<double>::epsilon();
}

juce::String zoomKey (const juce::String& id) { return "zoom." + id; }
// The extra "bounds" part keeps a rectangle apart from a flag of the same setting: "main.bounds.x"
// against "main.x".
juce::String boundsKey (const juce::String& id, const juce::String& setting) { return setting + ".bounds." + id; }
} // namespace

juce::PropertiesFile::Options WindowSettings::options (const juce::String& applicationName)
{
    juce::PropertiesFile::Options o;
    o.applicationName = applicationName;
    o.filenameSuffix = "settings";
    o.folderName = "brindell";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

juce::File WindowSettings::readableFile (const juce::File& settingsFile)
{
    return isUnreadableXmlFile (settingsFile) ? juce::File() : settingsFile;
}

void WindowSettings::saveNow (juce::PropertiesFile& f)
{
    // Creates the folder when missing. Without an application-data folder
    // the file has no path: nothing is written and the values stay in memory.
    f.saveIfNeeded();
}

juce::PropertiesFile& WindowSettings::file()
{
    // Lives until the process ends; every change has already been saved.
    static juce::PropertiesFile shared (readableFile (platform::settingsFile ("brindell", "Window.settings")), options ("Window"));
    return shared;
}

juce::String WindowSettings::key (const juce::String& id, const juce::String& setting)
{
    return setting + "." + id;
}

double WindowSettings::getZoom (const juce::String& id, double fallback)
{
    return file().getDoubleValue (zoomKey (id), fallback);
}

void WindowSettings::setZoom (const juce::String& id, double value)
{
    auto& f = file();
    // The fallback of -1 makes a missing entry differ from any ordinary zoom, so the first value
    // is stored.
    if (approximatelyEqual (f.getDoubleValue (zoomKey (id), -1.0), value))
        return;

    f.setValue (zoomKey (id), value);
    saveNow (f);
}

bool WindowSettings::getFlag (const juce::String& id, const juce::String& setting, bool fallback)
{
    return file().getBoolValue (key (id, setting), fallback);
}

void WindowSettings::setFlag (const juce::String& id, const juce::String& setting, bool value)
{
    auto& f = file();
    // Falling back to the opposite value makes a missing entry count as a change: storing false
    // first reads true, so false gets written.
    if (f.getBoolValue (key (id, setting), ! value) == value)
        return;

    f.setValue (key (id, setting), value);
    saveNow (f);
}

juce::Rectangle<int> WindowSettings::getBounds (const juce::String& id, const juce::String& setting)
{
    // A missing entry reads as an empty string, which gives an all-zero rectangle.
    return juce::Rectangle<int>::fromString (file().getValue (boundsKey (id, setting)));
}

void WindowSettings::setBounds (const juce::String& id, const juce::String& setting, juce::Rectangle<int> bounds)
{
    if (bounds == getBounds (id, setting))
        return;

    auto& f = file();
    // A rectangle without area clears the entry, so getBounds goes back to the all-zero one.
    if (bounds.getWidth() < 1 || bounds.getHeight() < 1)
        f.removeValue (boundsKey (id, setting));
    else
        f.setValue (boundsKey (id, setting), juce::String (bounds.getX()) + " " + juce::String (bounds.getY()) + " "
                                                 + juce::String (bounds.getWidth()) + " " + juce::String (bounds.getHeight()));
    saveNow (f);
}
} // namespace qev
