#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace k76
{
// One factory preset: the parameters it lists, each with its value in real
// units (dB, Hz, octaves, ms, percent, a choice's index, 0 or 1 for a
// switch). Applying it gives every unlisted parameter its default.
struct FactoryPreset
{
    using Values = std::vector<std::pair<juce::String, float>>;

    juce::String name;
    juce::String category;
    Values values;
};

// The 44 factory presets in program order (program k is entry k - 1,
// after program 0 "Default"). Every call yields the same table.
std::vector<FactoryPreset> buildFactoryPresets();

// Reduces the table to one stage's ids (those that start with stagePrefix,
// never "bypass"): a preset is kept only when it does not switch the stage
// off and its reduced values are not empty and differ from those of every
// earlier kept preset. The stage's own switch is never part of a reduced
// preset, so applying one turns the stage on (its default).
std::vector<FactoryPreset> stagePresetFilter (std::vector<FactoryPreset> table, const juce::String& stagePrefix);
} // namespace k76
