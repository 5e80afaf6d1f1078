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
        menu.addItem (percent, text, true, std::abs (scale * 100.0 - percent) < 0.5);
    }
    return menu;
}

void dismissMenusDrawnWith (const juce::LookAndFeel& lookAndFeel)
{
    // JUCE offers no way to close one menu: it closes them all. Only one menu
    // (with its submenus) is open at a time, and it is closed only when it is
    // one of the owner's.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* window = desktop.getComponent (i);
        if (window != nullptr && window->getName() == "menu" && &window->getLookAndFeel() == &lookAndFeel)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            return;
        }
    }
}
} // namespace kast
