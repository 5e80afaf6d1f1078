// The preset bar: a factory preset, a user preset changed since it was
// loaded, the bar without arrows (one-stage editors), the save dialog, and
// its menu as a click on the name opens it. The menu and the dialog are
// windows of their own, so they are drawn beside the bars, from the real ones.
#include "engine/ParameterIds.h"
#include "panels/PresetBar.h"
#include "panels/PresetStore.h"
#include "tests/panels/gallery/GallerySection.h"
#include "tests/support/TestEnvironment.h"

namespace
{
constexpr int barWidth = 400, barHeight = 34, menuX = barWidth + 40;

// The pop-up menu window now on the desktop, if any.
juce::Component* openMenuWindow (const juce::Component& owner)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c != &owner && c->isVisible()
                                                && dynamic_cast<juce::TopLevelWindow*> (c) == nullptr)
            return c;
    return nullptr;
}

void drawPresetBars (juce::Graphics& g, panelgallery::Feed& feed)
{
    k76test::freshHome ("gallery-presets");
    auto& p = feed.processor;

    {
        p.setCurrentProgram (1);
        PresetBar bar (p);
        feed.show (bar, barWidth, barHeight);
        feed.caption (g, "factory preset", 0, 0);
        feed.draw (g, bar, 0, 16);
        bar.setLookAndFeel (nullptr);
    }

    feed.set (k76::ids::compressorRatio, 3.5f);
    PresetStore::save ("Narration Warm", p);
    PresetStore::save ("Take 2", p);
    PresetStore::save ("Take 10", p);
    PresetStore::load ("Narration Warm", p);
    feed.set (k76::ids::eqMidGain, 2.0f);

    PresetBar bar (p);
    feed.show (bar, barWidth, barHeight);
    feed.caption (g, "user preset, changed since loading", 0, 66);
    feed.draw (g, bar, 0, 82);

    PresetBar narrow (p);
    feed.show (narrow, 280, 28);
    narrow.setShowArrows (false);
    feed.caption (g, "without arrows (one-stage editor)", 0, 132);
    feed.draw (g, narrow, 0, 148);

    // The save dialog, as the Save button opens it.
    bar.onSave();
    if (auto* dialog = bar.getDialog())
    {
        feed.caption (g, "save dialog (its own window)", 0, 198);
        feed.draw (g, *dialog, 0, 214);
        dialog->exitModalState (0);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    // The menu as a click opens it: put the bar on the desktop and click its name.
    bar.setTopLeftPosition (100, 100);
    bar.addToDesktop (0);
    bar.setVisible (true);
    feed.caption (g, "menu (its own window)", menuX, 0);
    // Taken at once: without a window manager the pop-up closes itself on
    // its first timer tick, as the process never counts as in front.
    bar.onNameClicked();
    if (auto* menu = openMenuWindow (bar))
        feed.draw (g, *menu, menuX, 16);
    else
        feed.caption (g, "(the menu did not open)", menuX, 16);
    juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    bar.removeFromDesktop();

    bar.setLookAndFeel (nullptr);
    narrow.setLookAndFeel (nullptr);
}

const panelgallery::Registration section { 900, "Preset bar", menuX + 260, 560, &drawPresetBars };
} // namespace
