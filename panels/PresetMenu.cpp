/*
 * Fills a popup menu with "Default" and the factory presets grouped by category, as flat sections
 * or, when those would take too many lines, as one submenu per run of equal categories. Item ids
 * are the preset index plus 1, because a result of 0 means the menu was dismissed.
 */
#include "panels/PresetMenu.h"

namespace PresetMenu
{
void build (juce::PopupMenu& menu, const k76::PresetSelector& selector, int tickedIndex)
{
    const auto& presets = selector.getPresets();
    const int count = (int) presets.size();

    // Entry 0 is "Default" with no category, entry i is factory preset i.
    const auto categoryOf = [&presets] (int entry) { return entry == 0 ? juce::String() : presets[(size_t) entry - 1].category; };
    const auto nameOf = [&selector] (int entry) { return selector.programName (entry); };

    int categoryChanges = 0;
    {
        juce::String previous;
        for (int entry = 0; entry <= count; ++entry)
        {
            if (categoryOf (entry) != previous)
            {
                ++categoryChanges;
                previous = categoryOf (entry);
            }
        }
    }

    // Each category change costs a header line: three presets in categories A, A, B make 3 + 1 + 2
    // = 6 lines.
    if (count + 1 + categoryChanges > maximumFlatLines)
    {
        juce::String previous;
        juce::PopupMenu subMenu;
        for (int entry = 0; entry <= count; ++entry)
        {
            const auto category = categoryOf (entry);
            if (category != previous)
            {
                if (previous.isNotEmpty())
                    menu.addSubMenu (previous, subMenu);
                // Starts empty again, or the next category would repeat the items already added.
                subMenu = juce::PopupMenu();
                previous = category;
            }

            if (category.isNotEmpty())
            {
                subMenu.addItem (entry + 1, nameOf (entry), true, entry == tickedIndex);
            }
            else
            {
                menu.addItem (entry + 1, nameOf (entry), true, entry == tickedIndex);
                menu.addSeparator();
            }
        }
        // The last category has no change after it, so it is added here.
        if (previous.isNotEmpty())
            menu.addSubMenu (previous, subMenu);
        return;
    }

    juce::String previous;
    for (int entry = 0; entry <= count; ++entry)
    {
        const auto category = categoryOf (entry);
        // "Default" has an empty category, equal to the initial value, so it gets no header.
        if (category != previous)
        {
            menu.addSectionHeader (category);
            previous = category;
        }
        menu.addItem (entry + 1, nameOf (entry), true, entry == tickedIndex);
    }
}
} // namespace PresetMenu
