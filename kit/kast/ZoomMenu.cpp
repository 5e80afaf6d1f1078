/*
 * Builds the window-size popup from zoomPercentages, whose entries must not be 0, the result
 * PopupMenu gives when dismissed.
 */
#include "kit/kast/ZoomMenu.h"

#include <cmath>

namespace kast
{
juce::PopupMenu createZoomMenu (double scale)
{
    juce::PopupMenu menu;
    for (const int percent : zoomPercentages)
    {
        auto text = juce::String (percent) + "%";
        if (percent == 100)
            text << "   (default)";
        // A scale of 1.004 ticks 100%; 1.1 ticks nothing.
        menu.addItem (percent, text, true, std::abs (scale * 100.0 - percent) < 0.5);
    }
    return menu;
}
} // namespace kast
