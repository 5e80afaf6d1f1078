#pragma once

#include "engine/PresetSelector.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The factory part of the preset menu. Item ids: preset index + 1 ("Default"
// is index 0, the factory presets 1..F in table order, user presets follow);
// the actions have fixed ids of their own.
namespace PresetMenu
{
inline constexpr int kSaveAs = 10000;
inline constexpr int kRename = 10001;
inline constexpr int kDelete = 10002;
inline constexpr int kShowFolder = 10003;

// More lines than this and the factory presets go into one sub-menu per category.
inline constexpr int maximumFlatLines = 30;

// Adds "Default" and the factory presets to an empty menu, ticking the item
// of tickedIndex (0..F; -1 ticks none): flat with a section header per
// category, or, past 30 lines, "Default" and one sub-menu per category.
void build (juce::PopupMenu& menu, const k76::PresetSelector& selector, int tickedIndex);
} // namespace PresetMenu
