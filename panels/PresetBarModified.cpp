/*
 * Decides whether the live sound still matches the loaded preset and leaves the answer in
 * modified. The user preset name in the processor's state picks the comparison: with a name the
 * preset's file is the reference, without one the selector's current factory entry is. Both paths
 * stop at the first parameter that is off by more than the tolerance. The user path keeps the
 * parsed tree between calls.
 */
#include "panels/PresetBar.h"

#include "kit/qev/UserFolders.h"
#include "panels/PresetStore.h"

#include <cmath>

// Whether the sound differs from the preset loaded: the " *" after its name.

namespace
{
// A parameter this close to the preset's value (0..1) still has it.
constexpr float modifiedTolerance = 0.001f;
} // namespace

void PresetBar::updateModified()
{
    const auto userPreset = PresetStore::currentUserPreset (processor);
    modified = userPreset.isNotEmpty() ? userPresetDiffers (userPreset) : factoryPresetDiffers();
}

bool PresetBar::userPresetDiffers (const juce::String& userPreset)
{
    const auto file = PresetStore::fileFor (PresetStore::folders (processor), userPreset);
    const auto time = qev::platform::fileChangeStamp (file);
    // The parsed tree is reused while path and change stamp both match, so repeated calls do not
    // parse the file again. An unreadable file is remembered too, as an invalid tree.
    if (! file.getFullPathName().equalsIgnoreCase (loadedPresetPath.getFullPathName()) || time != loadedPresetTime)
    {
        loadedPresetPath = file;
        loadedPresetTime = time;
        loadedPresetTree = PresetStore::readPreset (file);
    }
    // Without a readable file there is nothing to compare with, so the sound counts as unmodified.
    if (! loadedPresetTree.isValid())
        return false;

    // Loading a preset leaves bypass alone, so bypass must not mark the sound as changed.
    auto* bypass = processor.getBypassParameter();
    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr || p == bypass)
            continue;
        if (std::abs (parameter->getValue() - PresetStore::valueOf (loadedPresetTree, *parameter)) > modifiedTolerance)
            return true;
    }
    return PresetStore::stageOrderOf (loadedPresetTree) != processor.decodeStageOrder();
}

bool PresetBar::factoryPresetDiffers()
{
    auto& selector = processor.getPresetSelector();
    const int index = selector.currentIndex();
    // Index 1 is entry 0 of the table. Index 0 or one past the end gives null, and then every
    // compared parameter is expected at its default.
    const auto* preset = index >= 1 && index <= selector.getNumPresets() ? &selector.getPresets()[(size_t) index - 1] : nullptr;

    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr || selector.isExcluded (parameter->getParameterID()))
            continue;

        float expected = parameter->getDefaultValue();
        if (preset != nullptr)
        {
            // The table holds real units, getValue() gives 0..1, so the entry is converted before
            // comparing. A parameter the preset does not list keeps its default as the expected
            // value.
            for (const auto& [id, value] : preset->values)
            {
                if (id == parameter->getParameterID())
                {
                    expected = parameter->convertTo0to1 (value);
                    break;
                }
            }
        }
        if (std::abs (parameter->getValue() - expected) > modifiedTolerance)
            return true;
    }
    return false;
}
