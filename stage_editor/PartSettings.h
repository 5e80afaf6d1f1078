#pragma once

namespace k76
{
// The panel a one-stage build shows.
enum class PartPanel
{
    EqPanel,
    DeEsserPanel,
    LimiterPanel,
    InputPanel,
    LoudnessStrip,
    CompressorPanel,
    ExpanderPanel
};

// What the one-stage editor of a build shows, fixed at build time beside the
// processor's own build settings (plug-in name and stage prefix).
struct PartSettings
{
    PartPanel panel = PartPanel::EqPanel;
    // The stage's name in the header: "3-BAND EQ", "DE-ESSER", ...
    const char* stageLabel = "";
    // The content's natural size; the window is this times the zoom.
    int contentWidth = 308;
    int contentHeight = 672;
};
} // namespace k76
