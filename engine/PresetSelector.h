#pragma once

#include "engine/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace k76
{
// Applies factory presets to the processor's parameters and remembers the
// chosen program in the state ("preset" and "presetName"). Program 0 is
// "Default" (every parameter at its default), program i is preset i - 1.
class PresetSelector
{
public:
    // Returns true for an id that no preset may change.
    using Predicate = std::function<bool (const juce::String& id)>;

    PresetSelector (juce::AudioProcessorValueTreeState& state, std::vector<FactoryPreset> presets,
                    juce::StringArray excludedIds = {}, Predicate predicate = {});

    // The number of presets N; programs run from 0 to N.
    int getNumPresets() const noexcept { return (int) presets.size(); }
    const std::vector<FactoryPreset>& getPresets() const noexcept { return presets; }

    juce::StringArray& getExcludedIds() noexcept { return excludedIds; }
    void setPredicate (Predicate newPredicate) { predicate = std::move (newPredicate); }

    // "Default" for 0 and for any index outside 1..N.
    juce::String programName (int index) const;

    // The program held in the state; a stored name that no longer matches
    // its index is looked up by name, so a project saved with a differently
    // ordered table still finds its preset.
    int currentIndex() const;

    // Sets every ranged parameter (but the excluded ones) to the preset's
    // value or its default, each change one complete host gesture and only
    // where the value really differs, then stores the selection.
    void apply (int index);

    void storeSelection (int index);

    // True for an id that presets leave alone (listed, or the predicate says so).
    bool isExcluded (const juce::String& id) const;

    static constexpr const char* presetProperty = "preset";
    static constexpr const char* presetNameProperty = "presetName";

private:
    juce::AudioProcessorValueTreeState* state;
    std::vector<FactoryPreset> presets;
    juce::StringArray excludedIds;
    Predicate predicate;
};
} // namespace k76
