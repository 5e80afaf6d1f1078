// The host's programs: "Default" and the factory presets.
#include "engine/ParameterIds.h"
#include "engine/StateKeys.h"
#include "engine/Tessara.h"

namespace
{
constexpr const char* userPresetProperty = k76::stateKeys::userPreset;
} // namespace

k76::PresetSelector Tessara::makePresetSelector()
{
    // A one-stage build offers only the presets that say something about
    // its own stage.
    auto table = k76::buildFactoryPresets();
    if (build.isOneStage())
        table = k76::stagePresetFilter (std::move (table), build.stagePrefix);

    k76::PresetSelector selector (parameterState, std::move (table));
    // The host owns bypass: no preset ever moves it.
    selector.getExcludedIds().add (k76::ids::bypass);
    return selector;
}

int Tessara::getNumPrograms() { return presetSelector.getNumPresets() + 1; }

int Tessara::getCurrentProgram() { return presetSelector.currentIndex(); }

void Tessara::setCurrentProgram (int index) { selectFactoryPreset (index); }

const juce::String Tessara::getProgramName (int index) { return presetSelector.programName (index); }

// Factory programs keep their names.
void Tessara::changeProgramName (int, const juce::String&) {}

void Tessara::selectFactoryPreset (int index)
{
    // The selection is written into the tree: not while a host thread copies it.
    const juce::ScopedLock lock (stateLock);
    {
        const ScopedPresetApplication applying (*this);
        presetSelector.apply (index);
    }
    setStateProperty (userPresetProperty, juce::String());

    if (! isDefaultStageOrder())
        restoreDefaultStageOrder();
}

bool Tessara::isDefaultStageOrder() const
{
    return getStageOrderCode() == defaultStageOrderCode;
}

// Puts the stages back in their default order and tells the host, which
// marks the project as changed (the order is no parameter).
void Tessara::restoreDefaultStageOrder()
{
    setStageOrder (k76::stages::defaultOrder);
    notifyNonParameterStateChanged();
}
