/*
 * Solo has no flag of its own: a stage counts as soloed while its switch is the single one that is
 * on. Toggling saves the switch states in the processor's solo memory and leaves one on, or, for a
 * stage already soloed, writes the saved states back.
 */
#include "editor/VoiceContent.h"

#include "engine/ParameterGesture.h"
#include "engine/ParameterIds.h"
#include "engine/Stages.h"

#include <cmath>

namespace ids = k76::ids;

const char* VoiceContent::soloedSwitch() const
{
    const char* soloed = nullptr;
    int switchesOn = 0;
    for (const auto* id : ids::stageSwitches)
    {
        const auto* v = processor.getParameterState().getRawParameterValue (id);
        if (v != nullptr && v->load() > 0.5f)
        {
            ++switchesOn;
            soloed = id;
        }
    }
    // With no switch on, or with two, there is no solo and the result is null.
    return switchesOn == 1 ? soloed : nullptr;
}

bool VoiceContent::isSoloed (const char* switchId) const { return sameId (soloedSwitch(), switchId); }

void VoiceContent::toggleSolo (const char* switchId)
{
    auto& state = processor.getParameterState();
    auto& memory = processor.getSoloMemory();

    const auto setSwitch = [&state] (const char* id, bool on) {
        auto* parameter = state.getParameter (id);
        if (parameter == nullptr)
            return;
        const float target = on ? 1.0f : 0.0f;
        // A switch already at its target gets no host gesture.
        if (std::abs (parameter->convertFrom0to1 (parameter->getValue()) - target) > 1.0e-6f)
            k76::setAsCompleteGesture (*parameter, parameter->convertTo0to1 (target));
    };

    if (isSoloed (switchId))
    {
        for (const auto* id : ids::stageSwitches)
        {
            // A switch without a saved state is turned on. If the user reached a solo by hand, the
            // memory may be empty, and ending it then turns on every stage.
            bool target = true;
            for (const auto& entry : memory)
                if (entry.first == id)
                {
                    target = entry.second;
                    break;
                }
            setSwitch (id, target);
        }
        memory.clear();
        return;
    }

    // The states are saved before the first switch is written. Soloing a second stage while
    // another is soloed saves that first solo, so ending the second returns to it.
    memory.clear();
    for (const auto* id : ids::stageSwitches)
    {
        const auto* v = state.getRawParameterValue (id);
        memory.emplace_back (id, v != nullptr && v->load() > 0.5f);
    }
    for (const auto* id : ids::stageSwitches)
        setSwitch (id, sameId (id, switchId));
}
