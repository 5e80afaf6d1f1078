/*
 * Paints the preset row's buttons, lays them out, and turns clicks and menu answers into preset
 * loads. Stepping works on one combined numbering: Default, then the factory presets, then
 * userPresets, a list held here and read again from PresetStore. The loaded preset itself is not
 * stored in the bar: currentIndex() asks PresetStore and the processor's selector each time. Loads
 * made here end in refresh (true), and a timer calls refresh as well, so the shown name also
 * follows changes made elsewhere. The user list can change between two ticks, so an index is only
 * good for the list it was computed from.
 */
#include "panels/PresetBar.h"

#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/ThemeFonts.h"
#include "kit/kast/ZoomMenu.h"
#include "kit/qev/ComponentProperties.h"
#include "kit/qev/UserFolders.h"
#include "panels/PresetMenu.h"
#include "panels/PresetStore.h"

#include <cmath>

namespace
{
const juce::Colour grey (kast::colours::greyText);
const juce::Colour light (kast::colours::lightText);

constexpr int buttonHeight = 26;
constexpr int arrowWidth = 26;
constexpr int saveWidth = 32;

void strokeChevron (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path path;
    path.startNewSubPath (a);
    path.lineTo (b);
    path.lineTo (c);
    g.strokePath (path, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

//==============================================================================
PresetBar::ArrowButton::ArrowButton (const juce::String& buttonName, bool right) : juce::Button (buttonName), pointsRight (right) {}

void PresetBar::ArrowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    kast::drawSegmentFill (g, getLocalBounds().toFloat(), 3.0f, grey, down, highlighted);

    // d mirrors the chevron about the centre: its tip lies at cx + 2 for a right arrow and at cx -
    // 2 for a left one.
    const float cx = (float) getWidth() / 2.0f, cy = (float) getHeight() / 2.0f;
    const float d = pointsRight ? 1.0f : -1.0f;
    g.setColour (highlighted ? light : grey);
    strokeChevron (g, { cx - 2.0f * d, cy - 4.0f }, { cx + 2.0f * d, cy }, { cx - 2.0f * d, cy + 4.0f });
}

PresetBar::NameButton::NameButton() : juce::Button ("Presets") {}

void PresetBar::NameButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The cast picks the overload that takes alpha as 0 to 255, so 10 is about 4 % opacity; a bare
    // int would be ambiguous with the float overload.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 10));
    g.fillRoundedRectangle (3.0f, 0.0f, std::max (w - 6.0f, 0.0f), h, 1.6f);
    // Hovering adds a second, full-width layer in the same colour, so the middle becomes brighter
    // than the 3-pixel edges.
    if (highlighted)
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.8f);

    g.setColour (light.withAlpha (highlighted ? 1.0f : 0.9f));
    g.setFont (kast::ThemeFonts::condensedFont (11.4f, 1).withExtraKerningFactor (0.1f));
    // 26 pixels stay free on both sides, which keeps the name centred on the button and clear of
    // the chevron at 11.5 to 18.5. A name too long for the rest ends in an ellipsis.
    g.drawText (shownText, juce::Rectangle<float> (26.0f, 0.0f, std::max (w - 52.0f, 0.0f), h), juce::Justification::centred, true);

    const float cy = h / 2.0f;
    g.setColour (grey.withAlpha (highlighted ? 1.0f : 0.8f));
    strokeChevron (g, { 11.5f, cy - 1.5f }, { 15.0f, cy + 2.0f }, { 18.5f, cy - 1.5f });
}

PresetBar::SaveButton::SaveButton() : juce::Button ("Save") {}

void PresetBar::SaveButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    kast::drawSegmentFill (g, getLocalBounds().toFloat(), 3.0f, grey, down, highlighted);

    // A disk: outline, shutter, label.
    const float x0 = ((float) getWidth() - 13.0f) / 2.0f, y0 = ((float) getHeight() - 13.0f) / 2.0f;
    g.setColour (highlighted ? light : grey);
    // The half-pixel inset and the 12-pixel side centre the outline's stroke within the 13-pixel
    // icon. The shutter (3 + 7 + 3) and the label (2.5 + 8 + 2.5) are centred in the same 13
    // pixels.
    g.drawRoundedRectangle (x0 + 0.5f, y0 + 0.5f, 12.0f, 12.0f, 0.8f, 1.2f);
    g.fillRect (x0 + 3.0f, y0, 7.0f, 4.0f);
    g.drawRect (x0 + 2.5f, y0 + 8.0f, 8.0f, 5.0f, 1.0f);
}

//==============================================================================
PresetBar::PresetBar (Tessara& p) : processor (p)
{
    userPresets = PresetStore::list (PresetStore::folders (processor));

    previous.onClick = [this] { onPrevious(); };
    next.onClick = [this] { onNext(); };
    name.onClick = [this] { onNameClicked(); };
    save.onClick = [this] { onSave(); };

    previous.setTooltip ("Previous preset");
    next.setTooltip ("Next preset");
    name.setTooltip ("Presets");
    save.setTooltip ("Save preset");
    qev::setHelp (previous, "Previous Preset", "Loads the preset before this one in the list.");
    qev::setHelp (next, "Next Preset", "Loads the next preset in the list.");
    qev::setHelp (name, "Presets",
                  "The ready-made strips, and any you have saved yourself. A * after the name means you have changed "
                  "something since loading it.");
    qev::setHelp (save, "Save Preset",
                  "Saves everything - every control and the order of the stages - as a preset of your own. Your presets "
                  "can be renamed and deleted from the list; the built-in ones cannot be changed.");

    for (auto* b : { static_cast<juce::Component*> (&previous), static_cast<juce::Component*> (&next),
                     static_cast<juce::Component*> (&name), static_cast<juce::Component*> (&save) })
        addAndMakeVisible (b);

    // Shows the name at once; the first timer tick comes only 250 ms later.
    refresh (true);
    startTimer (250);
}

PresetBar::~PresetBar()
{
    // Stops the ticks first, so that no refresh runs while the menus and dialogs are being closed.
    stopTimer();
    // A dialog or question still open goes as by Cancel: nothing is saved,
    // renamed or deleted; the same for the preset menu.
    kast::dismissMenusDrawnWith (getLookAndFeel());
    closeDialogs();
}

void PresetBar::setShowArrows (bool show)
{
    showArrows = show;
    // The bar's own size is unchanged, so no resize would follow by itself; the layout is redone
    // directly.
    resized();
}

void PresetBar::resized()
{
    const int w = getWidth(), h = getHeight();
    const int y = (h - buttonHeight) / 2;

    // Space is handed out from the right edge: Save, Next, Previous, and the name gets what is
    // left less a 4-pixel gap. With arrows and a width of 200, Save starts at 168, Next at 142,
    // Previous at 116, and the name is 112 wide. Each min caps a button at the room left, so in a
    // narrow bar the later ones shrink to zero instead of getting negative widths.
    const int saveW = std::min (w, saveWidth);
    save.setBounds (w - saveW, y, saveW, buttonHeight);
    int room = w - saveW;

    previous.setVisible (showArrows);
    next.setVisible (showArrows);
    if (showArrows)
    {
        const int nextW = std::min (room, arrowWidth);
        next.setBounds (room - nextW, y, nextW, buttonHeight);
        room -= nextW;
        const int previousW = std::min (room, arrowWidth);
        previous.setBounds (room - previousW, y, previousW, buttonHeight);
        room -= previousW;
    }

    name.setBounds (0, y, std::max (room - 4, 0), buttonHeight);
}

//==============================================================================
int PresetBar::currentIndex()
{
    const auto userPreset = PresetStore::currentUserPreset (processor);
    if (userPreset.isNotEmpty())
    {
        // A loaded user preset that is not in the held list gives -1 here, and the selector's own
        // index is returned instead.
        const int k = userPresets.indexOf (userPreset);
        if (k >= 0 && userPresets[k] == userPreset)
            return processor.getPresetSelector().getNumPresets() + 1 + k;
    }
    return processor.getPresetSelector().currentIndex();
}

juce::String PresetBar::currentName()
{
    const auto userPreset = PresetStore::currentUserPreset (processor);
    // The stored name is returned without a look at userPresets, so it also holds for a preset the
    // list does not contain.
    if (userPreset.isNotEmpty())
        return userPreset;

    const int index = currentIndex();
    const int factoryCount = processor.getPresetSelector().getNumPresets();
    return index <= factoryCount ? processor.getPresetSelector().programName (index) : userPresets[index - factoryCount - 1];
}

void PresetBar::selectIndex (int index)
{
    const int factoryCount = processor.getPresetSelector().getNumPresets();
    // The upper limit is the last user preset: with 10 factory and 3 user presets, indices run
    // from 0 to 13, and 13 becomes userPresets[2].
    const int clamped = juce::jlimit (0, factoryCount + userPresets.size(), index);
    if (clamped <= factoryCount)
        processor.selectFactoryPreset (clamped);
    else if (! PresetStore::load (userPresets[clamped - factoryCount - 1], processor))
        userPresets = PresetStore::list (PresetStore::folders (processor));

    refresh (true);
}

void PresetBar::onPrevious()
{
    // The added 1 counts Default, so n is never zero and the modulo is valid even without any
    // presets.
    const int n = processor.getPresetSelector().getNumPresets() + userPresets.size() + 1;
    // Adding n before subtracting keeps the value from going negative at Default: with n = 14,
    // index 0 gives 13, the last preset.
    selectIndex ((currentIndex() + n - 1) % n);
}

void PresetBar::onNext()
{
    const int n = processor.getPresetSelector().getNumPresets() + userPresets.size() + 1;
    selectIndex ((currentIndex() + 1) % n);
}

//==============================================================================
void PresetBar::timerCallback()
{
    ++tickCount;
    // Every eighth tick, about every two seconds, also reads the user list again; the others
    // update just the mark and the name.
    refresh (tickCount % 8 == 0);
}

void PresetBar::refresh (bool relist)
{
    if (relist)
    {
        auto listed = PresetStore::list (PresetStore::folders (processor));
        if (listed != userPresets)
            userPresets = std::move (listed);
    }

    // Must come before the text is built, since it settles the modified flag that decides on the
    // star.
    updateModified();

    const int index = currentIndex();
    const int factoryCount = processor.getPresetSelector().getNumPresets();
    auto text = index <= factoryCount ? processor.getPresetSelector().programName (index) : userPresets[index - factoryCount - 1];
    if (modified)
        text << " *";

    // Repaints only on a real change; otherwise the button would be redrawn four times a second.
    if (text != name.shownText)
    {
        name.shownText = text;
        name.repaint();
    }
}

const juce::String& PresetBar::getShownText() const noexcept { return name.shownText; }

//==============================================================================
juce::PopupMenu PresetBar::makeMenu()
{
    const auto userPreset = PresetStore::currentUserPreset (processor);
    const bool userLoaded = userPreset.isNotEmpty();
    auto& selector = processor.getPresetSelector();
    const int factoryCount = selector.getNumPresets();

    juce::PopupMenu menu;
    // The destructor passes this same look-and-feel to dismissMenusDrawnWith to close a menu still
    // open.
    menu.setLookAndFeel (&getLookAndFeel());
    // With a user preset loaded, -1 stands for no factory index; the matching user item below
    // carries the tick instead.
    PresetMenu::build (menu, selector, userLoaded ? -1 : selector.currentIndex());

    if (! userPresets.isEmpty())
    {
        menu.addSectionHeader ("My Presets");
        for (int k = 0; k < userPresets.size(); ++k)
        {
            // Ids from 10000 on belong to the actions: presets beyond them are not offered here.
            const int id = factoryCount + 2 + k;
            if (id >= PresetMenu::kSaveAs)
                break;
            // Item ids are the preset index plus one, because a popup menu returns 0 when it is
            // dismissed. With 10 factory presets the first user preset has index 11 and id 12.
            menu.addItem (id, userPresets[k], true, userPresets[k] == userPreset);
        }
    }

    menu.addSeparator();
    menu.addItem (PresetMenu::kSaveAs, "Save As...");
    menu.addItem (PresetMenu::kRename, "Rename...", userLoaded);
    menu.addItem (PresetMenu::kDelete, "Delete", userLoaded);
    menu.addSeparator();
    menu.addItem (PresetMenu::kShowFolder, "Show My Presets Folder");
    return menu;
}

void PresetBar::onNameClicked()
{
    // Lists again before the menu is built, so that it does not show a list up to two seconds old.
    userPresets = PresetStore::list (PresetStore::folders (processor));

    // The items stand for the list as it is now, whatever the timer lists meanwhile.
    const auto shown = userPresets;
    // The answer arrives later, when the bar may already be gone; the safe pointer is then null
    // and the answer is dropped.
    juce::Component::SafePointer<PresetBar> bar (this);
    makeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [bar, shown] (int result) {
        if (bar != nullptr)
            bar->onMenuResult (result, shown);
    });
}

void PresetBar::onMenuResult (int result, const juce::StringArray& userPresetsShown)
{
    // Asked again now, since another preset may have been loaded while the menu was open.
    const bool userLoaded = PresetStore::currentUserPreset (processor).isNotEmpty();
    const int factoryCount = processor.getPresetSelector().getNumPresets();

    if (result <= 0)
        return;

    if (result == PresetMenu::kSaveAs)
    {
        showSaveDialog (currentName());
    }
    else if (result == PresetMenu::kRename)
    {
        if (userLoaded)
            showRenameDialog();
    }
    else if (result == PresetMenu::kDelete)
    {
        if (userLoaded)
            showDeleteConfirmation();
    }
    else if (result == PresetMenu::kShowFolder)
    {
        const auto folder = PresetStore::folderToShow (PresetStore::folders (processor));
        if (folder != juce::File())
            qev::platform::revealInFileManager (folder);
    }
    else if (result - 1 <= factoryCount)
    {
        selectIndex (result - 1);
    }
    else if (result - factoryCount - 2 < userPresetsShown.size())
    {
        // Loads by name from the list the menu showed, not through selectIndex(), which would look
        // the index up in the present userPresets and could hit another preset. With 10 factory
        // presets, result 12 is entry 0.
        if (! PresetStore::load (userPresetsShown[result - factoryCount - 2], processor))
            userPresets = PresetStore::list (PresetStore::folders (processor));
        refresh (true);
    }
}
