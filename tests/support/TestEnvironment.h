#pragma once

#include <juce_core/juce_core.h>

namespace k76test
{
// Every test program runs with HOME, XDG_CONFIG_HOME (HOME/config) and
// XDG_DATA_HOME (HOME/data) in a fresh temporary folder, set before JUCE
// starts and removed at exit: settings, presets and the trash written by a
// test never reach the real home.
juce::File temporaryHome();

// Points HOME and the XDG folders at a fresh folder under the temporary home
// for one test (the settings files are read once per process, so tests of
// files they write use their own folder and their own readers).
juce::File freshHome (const juce::String& name);

// Called by the tests' main before JUCE starts.
void prepareTestEnvironment();
} // namespace k76test
