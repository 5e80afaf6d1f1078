// Writes real saved states, from several settings, as the fuzzer's seed corpus.
#include "engine/Tessara.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// Takes the value in the parameter's own units and converts it to the 0 to 1 range the host call
// expects. The id must be one the parameter state knows, since the pointer is used directly.
void setParameter (Tessara& p, const char* id, float value)
{
    auto* param = p.getParameterState().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: state_seeds <folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory; an absolute path is used as
    // it stands.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    int count = 0;
    // The counter numbers the files in call order, state-0.bin onwards, so a second run replaces
    // the same files.
    const auto save = [&] (Tessara& p) {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        folder.getChildFile ("state-" + juce::String (count++) + ".bin").replaceWithData (block.getData(), block.getSize());
    };

    {
        Tessara p;
        save (p);
    }
    {
        // Each state starts from a new processor, so nothing set for one seed leaks into the next.
        Tessara p;
        p.setStageOrder ({ 4, 3, 2, 1, 0 });
        setParameter (p, "loudnessOn", 1.0f);
        setParameter (p, "loudnessTarget", 3.0f);
        setParameter (p, "inputTrim", -6.5f);
        save (p);
    }
    {
        Tessara p;
        p.setStageOrder ({ 2, 0, 1, 3, 4 });
        setParameter (p, "loudnessMode", 1.0f);
        setParameter (p, "eqMidGain", 7.0f);
        p.setStateProperty ("loudnessBase", -23.5);
        p.setStateProperty ("userPreset", "My Voice");
        p.setStateProperty ("preset", 3);
        p.setStateProperty ("presetName", "Warm");
        save (p);
    }
    std::cout << count << " seeds in " << folder.getFullPathName() << "\n";
    return 0;
}
