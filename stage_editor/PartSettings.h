#pragma once

#include "engine/Stages.h"

namespace k76
{
// What the one-stage editor of a build shows, fixed at build time beside the
// processor's own build settings (plug-in name and stage prefix).
struct PartSettings
{
    // The build's stage: its panel (the loudness strip for the loudness
    // section) and its name in the header.
    StageKey stage = StageKey::eq;
    // The content's natural size; the window is this times the zoom.
    int contentWidth = 308;
    int contentHeight = 672;

    // The stage's name in the header: "3-BAND EQ", "DE-ESSER", ...
    const char* stageLabel() const noexcept { return stages::of (stage).title; }
};
} // namespace k76
