/*
 * Pairs the processor settings of each one-stage build with its editor settings in one shared
 * table, so that a test can construct a Tessara from one and a PartEditor on it from the other,
 * and finds the menu such an editor opens.
 */
#pragma once

// The seven one-stage builds as their deliverables configure them, for tests
// that build their processor and editor in-process.
#include "engine/Tessara.h"
#include "stage_editor/PartEditor.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

namespace k76test
{
struct PartBuild
{
    const char* name;
    const char* prefix;
    k76::BuildSettings settings;
    k76::PartSettings part;
};

inline const std::vector<PartBuild>& partBuilds()
{
    using k76::StageKey;
    // The order matters: tests take the first entry as the EQ build and match the panel titles by
    // position.
    static const std::vector<PartBuild> builds = {
        { "K-76 EQ", "eq", { "K-76 EQ", "eq", nullptr }, { StageKey::eq, 308, 672 } },
        { "K-76 De-Esser", "deEsser", { "K-76 De-Esser", "deEsser", nullptr }, { StageKey::deEsser, 212, 672 } },
        { "K-76 Limiter", "limiter", { "K-76 Limiter", "limiter", nullptr }, { StageKey::limiter, 212, 672 } },
        { "K-76 Input", "input", { "K-76 Input", "input", nullptr }, { StageKey::input, 228, 672 } },
        { "K-76 Loudness", "loudness", { "K-76 Loudness", "loudness", nullptr }, { StageKey::loudness, 220, 672 } },
        { "K-76 Compressor", "compressor", { "K-76 Compressor", "compressor", nullptr }, { StageKey::compressor, 212, 672 } },
        { "K-76 Expander", "expander", { "K-76 Expander", "expander", nullptr }, { StageKey::expander, 212, 672 } },
    };
    return builds;
}

// The pop-up menu window now on the desktop, or null.
inline juce::Component* findOpenMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    // The menu's class is recognised by its type name, which may be mangled, hence contains() and
    // no exact comparison.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && juce::String (typeid (*c).name()).contains ("MenuWindow"))
            return c;
    return nullptr;
}
} // namespace k76test
