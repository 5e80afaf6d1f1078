// The host's programs: "Default" and the factory presets.
#include "engine/ParameterIds.h"
#include "engine/Tessara.h"

namespace
{
constexpr const char* userPresetProperty = "userPreset";
constexpr const char* stageOrderProperty = "stageOrder";
constexpr const char* defaultStageOrderText = "0,1,2,3,4";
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
    presetSelector.apply (index);
    parameterState.state.setProperty (userPresetProperty, juce::String(), nullptr);

    if (! isDefaultStageOrder())
        restoreDefaultStageOrder();
}

// The stage order as the state holds it: no property means the default order.
bool Tessara::isDefaultStageOrder() const
{
    const auto text = parameterState.state.getProperty (stageOrderProperty).toString();
    return text.isEmpty() || text == defaultStageOrderText;
}

// Puts the stages back in their default order and tells the host, which
// marks the project as changed (the order is no parameter).
void Tessara::restoreDefaultStageOrder()
{
    parameterState.state.setProperty (stageOrderProperty, defaultStageOrderText, nullptr);
    updateHostDisplay (ChangeDetails {}.withNonParameterStateChanged (true));
}
