/*
 * Moves the processor's parameters to a chosen program and keeps that choice, as index and name,
 * in the state tree. apply goes through the parameters first and stores the selection last;
 * currentIndex later reads it back, using the name to correct an index that no longer fits.
 */
#include "engine/PresetSelector.h"

#include "engine/ParameterGesture.h"

#include <cmath>

namespace k76
{
PresetSelector::PresetSelector (juce::AudioProcessorValueTreeState& parameterState, std::vector<FactoryPreset> table,
                                juce::StringArray excluded, Predicate leaveAlone) : state (&parameterState),
                                                                                    presets (std::move (table)),
                                                                                    excludedIds (std::move (excluded)),
                                                                                    predicate (std::move (leaveAlone))
{
}

juce::String PresetSelector::programName (int index) const
{
    if (index < 1 || index > getNumPresets())
        return "Default";
    return presets[(size_t) index - 1].name;
}

int PresetSelector::currentIndex() const
{
    const auto& tree = state->state;
    // Clamped because the stored index may exceed this table: 20 with 12 presets becomes 12.
    const int stored = juce::jlimit (0, getNumPresets(), (int) tree.getProperty (presetProperty, 0));
    const auto name = tree.getProperty (presetNameProperty).toString();
    if (name.isEmpty() || name == programName (stored))
        return stored;

    // Starts at 0 so that "Default" can match too; with equal names the lowest index wins.
    for (int i = 0; i <= getNumPresets(); ++i)
        if (programName (i) == name)
            return i;

    return stored;
}

bool PresetSelector::isExcluded (const juce::String& id) const
{
    // The null test matters, as calling an empty std::function throws.
    return excludedIds.contains (id) || (predicate != nullptr && predicate (id));
}

void PresetSelector::apply (int index)
{
    // Clamped like the stored index, so the index and name saved at the end agree.
    const int b = index < 0 ? 0 : juce::jmin (index, getNumPresets());
    const FactoryPreset* preset = b >= 1 ? &presets[(size_t) b - 1] : nullptr;

    for (auto* p : state->processor.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (param == nullptr)
            continue;

        const auto id = param->getParameterID();
        if (isExcluded (id))
            continue;

        // Parameters that the preset doesn't list return to their default, so nothing carries over
        // from the previous program.
        float target = param->getDefaultValue();
        if (preset != nullptr)
        {
            for (const auto& [listedId, value] : preset->values)
            {
                if (listedId == id)
                {
                    // convertTo0to1 snaps to the parameter's legal values first.
                    target = param->convertTo0to1 (value);
                    break;
                }
            }
        }

        // Both sides are normalised values; the tolerance keeps float error from sending the host
        // needless gestures.
        if (std::abs (param->getValue() - target) > 1.0e-6f)
            k76::setAsCompleteGesture (*param, target);
    }

    storeSelection (b);
}

void PresetSelector::storeSelection (int index)
{
    // The null undo manager keeps the selection out of the undo history.
    state->state.setProperty (presetProperty, index, nullptr);
    state->state.setProperty (presetNameProperty, programName (index), nullptr);
}
} // namespace k76
