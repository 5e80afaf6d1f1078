// Lists the audio device types the standalone program offers, with the same
// JUCE build and options the standalone is linked with, and opens the
// default devices as the standalone does on its first start. Prints what it
// found; fails when ALSA or JACK is missing from the list.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

int main()
{
    // A home of its own: nothing here may touch the real one.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("k76-audio-types-" + juce::String (juce::Time::currentTimeMillis()));
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioDeviceManager manager;

    juce::OwnedArray<juce::AudioIODeviceType> types;
    manager.createAudioDeviceTypes (types);
    juce::StringArray names;
    for (auto* type : types)
        names.add (type->getTypeName());
    std::cout << "types: " << names.joinIntoString (", ") << std::endl;

    // With no sound server and no sound card this finds no device and says so.
    const auto error = manager.initialiseWithDefaultDevices (2, 2);
    auto* device = manager.getCurrentAudioDevice();
    std::cout << "device: " << (device != nullptr ? device->getTypeName() + " " + device->getName() : juce::String ("none")) << std::endl;
    if (error.isNotEmpty())
        std::cout << "message: " << error << std::endl;
    manager.closeAudioDevice();

    home.deleteRecursively();
    return names.contains ("ALSA") && names.contains ("JACK") ? 0 : 1;
}
