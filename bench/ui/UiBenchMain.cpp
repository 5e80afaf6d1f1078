// The interface benchmarks' main: JUCE's message manager for the whole run
// (the editor's components are made and painted on this thread) and a home
// of its own, so that no settings file of the user is read or written.
#include "tests/support/TestEnvironment.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    k76test::prepareTestEnvironment();
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
