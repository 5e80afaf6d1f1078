// Writes a few real saved states into a folder, as seeds for the fuzzer.
#include "engine/Tessara.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Exits with 2 for wrong usage, 1 when the folder or a file can't be written, and 0 when all three
// states are saved.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: state_seeds <folder>\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
        return 1;

    Tessara processor;
    auto save = [&] (const juce::String& name) {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return folder.getChildFile (name).replaceWithData (block.getData(), block.getSize());
    };

    bool ok = save ("default.state");

    int n = 0;
    // Steps of 0.37, wrapped at 1, spread the normalised values: 0.37, 0.74, 0.11, 0.48 and so on.
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (std::fmod (0.37f * (float) ++n, 1.0f));
    // save stands before && so that it still runs after an earlier failure, while ok stays false.
    ok = save ("varied.state") && ok;

    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (1.0f);
    ok = save ("maximum.state") && ok;

    return ok ? 0 : 1;
}
