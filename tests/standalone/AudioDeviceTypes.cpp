// Lists the audio device types the standalone program offers, with the same
// JUCE build and options the standalone is linked with, and opens the
// default devices as the standalone does on its first start, in the tests'
// own audio setting (tests/support/own-audio.sh):
//   audio_device_types              no JACK server under the test's name and
//                                   an ALSA configuration with no device: no
//                                   type lists a device, none opens, and no
//                                   ALSA name opens, "null" included (which
//                                   every stock configuration has)
//   audio_device_types --own-jack   the test's own dummy JACK server runs:
//                                   the JACK type lists it and the default
//                                   devices open on it; ALSA still has none
// Prints what it found; fails when ALSA or JACK is missing from the list or
// a device shows where none may.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{
int failures = 0;

void check (bool ok, const juce::String& what)
{
    std::cout << (ok ? "ok: " : "FAILED: ") << what << std::endl;
    if (! ok)
        ++failures;
}

void silentAlsa (const char*, int, const char*, int, const char*, ...) {}
} // namespace

int main (int argc, char** argv)
{
    const bool ownJack = argc > 1 && std::strcmp (argv[1], "--own-jack") == 0;

    // Never run outside the tests' audio setting: it would open the
    // machine's devices.
    const juce::String server (std::getenv ("JACK_DEFAULT_SERVER"));
    if (! server.startsWith ("k76-test-") || std::getenv ("ALSA_CONFIG_PATH") == nullptr)
    {
        std::cout << "not in the tests' audio setting: run through tests/support/own-audio.sh" << std::endl;
        return 1;
    }

    // A home of its own: nothing here may touch the real one.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("k76-audio-types-" + juce::String (juce::Time::currentTimeMillis()));
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        juce::AudioDeviceManager manager;

        juce::OwnedArray<juce::AudioIODeviceType> types;
        manager.createAudioDeviceTypes (types);
        juce::StringArray names;
        for (auto* type : types)
        {
            names.add (type->getTypeName());
            type->scanForDevices();
            juce::StringArray devices (type->getDeviceNames (false));
            devices.addArray (type->getDeviceNames (true));
            devices.removeDuplicates (false);
            std::cout << type->getTypeName() << " devices: " << (devices.isEmpty() ? juce::String ("none") : devices.joinIntoString (", ")) << std::endl;
            const bool expected = ownJack && type->getTypeName() == "JACK";
            check (devices.isEmpty() != expected, type->getTypeName() + (expected ? " lists the test's own server" : " lists no device"));
        }
        std::cout << "types: " << names.joinIntoString (", ") << std::endl;
        check (names.contains ("ALSA") && names.contains ("JACK"), "the standalone offers ALSA and JACK");

        // What the standalone does on its first start.
        const auto error = manager.initialiseWithDefaultDevices (2, 2);
        auto* device = manager.getCurrentAudioDevice();
        std::cout << "device: " << (device != nullptr ? device->getTypeName() + " " + device->getName() : juce::String ("none")) << std::endl;
        if (error.isNotEmpty())
            std::cout << "message: " << error << std::endl;
        if (ownJack)
            check (device != nullptr && device->getTypeName() == "JACK", "the default devices open on the test's own JACK server");
        else
            check (device == nullptr, "no default device opens");
        manager.closeAudioDevice();
    }

    // ALSA itself, by the names a program would try: none is defined.
    snd_lib_error_set_handler (&silentAlsa);
    for (const auto* name : { "default", "sysdefault", "hw:0", "plughw:0", "dmix", "pulse", "null" })
    {
        snd_pcm_t* pcm = nullptr;
        const int result = snd_pcm_open (&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (result >= 0)
            snd_pcm_close (pcm);
        check (result < 0, juce::String ("ALSA's \"") + name + "\" does not open");
    }
    snd_ctl_t* control = nullptr;
    const int controlResult = snd_ctl_open (&control, "hw:0", SND_CTL_NONBLOCK);
    if (controlResult >= 0)
        snd_ctl_close (control);
    check (controlResult < 0, "ALSA's control \"hw:0\" does not open");
    snd_lib_error_set_handler (nullptr);
    snd_config_update_free_global();

    home.deleteRecursively();
    return failures == 0 ? 0 : 1;
}
