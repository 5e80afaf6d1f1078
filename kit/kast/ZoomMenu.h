#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace kast
{
// The window sizes every editor offers, in percent (each item's id).
inline constexpr std::array<int, 7> zoomPercentages { 50, 75, 90, 100, 125, 150, 200 };
// The smallest and largest scale an editor takes, the menu's ends.
inline constexpr double minZoom = zoomPercentages.front() / 100.0;
inline constexpr double maxZoom = zoomPercentages.back() / 100.0;

// The window-size menu: one item per size, "100%" marked as the default,
// the size nearest the current scale (within half a percent) ticked.
juce::PopupMenu createZoomMenu (double scale);
} // namespace kast
