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

// Closes the open popup menus (as an Escape does: no item chosen) when one
// of them is drawn with this look-and-feel. Called by whoever owns a
// look-and-feel before it goes: a menu still open would otherwise outlive it,
// say when a host deletes an editor while its window-size menu is open.
void dismissMenusDrawnWith (const juce::LookAndFeel& lookAndFeel);
} // namespace kast
