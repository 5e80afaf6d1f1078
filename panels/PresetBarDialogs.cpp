#include "panels/PresetBar.h"

#include "panels/PresetStore.h"

// The name dialogs (save, rename), the questions (replace, delete) and the
// warnings of the preset bar, each a modal AlertWindow the bar owns.

namespace
{
juce::String quoted (const juce::String& name) { return "\"" + name + "\""; }
} // namespace

void PresetBar::onSave() { showSaveDialog (currentName()); }

void PresetBar::showSaveDialog (const juce::String& initialName)
{
    askForName ("Save Preset", "Save everything as:", initialName, "Save", [this] (const juce::String& text) { onSaveNameEntered (text); });
}

void PresetBar::onSaveNameEntered (const juce::String& text)
{
    const auto presetName = PresetStore::sanitizeName (text);
    if (presetName.isEmpty())
        return;

    if (PresetStore::exists (PresetStore::folders (processor), presetName))
        confirm ("Replace Preset", quoted (presetName) + " already exists. Replace it?", "Replace", [this, presetName] { saveAs (presetName); });
    else
        saveAs (presetName);
}

void PresetBar::saveAs (const juce::String& presetName)
{
    const auto folders = PresetStore::folders (processor);
    if (PresetStore::save (presetName, processor))
    {
        userPresets = PresetStore::list (folders);
        refresh (true);
    }
    else
    {
        warn ("Could Not Save", "The preset could not be written to\n" + PresetStore::describedPathFor (folders, presetName));
    }
}

void PresetBar::showRenameDialog()
{
    const auto oldName = PresetStore::currentUserPreset (processor);
    if (oldName.isEmpty())
        return;
    askForName ("Rename Preset", "Rename " + quoted (oldName) + " to:", oldName, "Rename",
                [this, oldName] (const juce::String& text) { onRenameNameEntered (oldName, text); });
}

void PresetBar::onRenameNameEntered (const juce::String& oldName, const juce::String& text)
{
    const auto folders = PresetStore::folders (processor);
    const auto newName = PresetStore::sanitizeName (text);
    switch (PresetStore::rename (folders, oldName, newName))
    {
        case PresetStore::RenameResult::nothingToDo:
            break;
        case PresetStore::RenameResult::nameUsed:
            warn ("Name Already Used", "There is already a preset called " + quoted (newName) + ".");
            break;
        case PresetStore::RenameResult::failed:
            warn ("Could Not Rename", quoted (oldName) + " could not be renamed.");
            break;
        case PresetStore::RenameResult::done:
            userPresets = PresetStore::list (folders);
            if (PresetStore::currentUserPreset (processor) == oldName)
                processor.setStateProperty (PresetStore::userPresetProperty, newName);
            refresh (true);
            break;
    }
}

void PresetBar::showDeleteConfirmation()
{
    const auto presetName = PresetStore::currentUserPreset (processor);
    if (presetName.isEmpty())
        return;
    confirm ("Delete Preset", "Delete " + quoted (presetName) + "? This cannot be undone.", "Delete",
             [this, presetName] { onDeleteConfirmed (presetName); });
}

void PresetBar::onDeleteConfirmed (const juce::String& presetName)
{
    const auto folders = PresetStore::folders (processor);
    if (! PresetStore::remove (folders, presetName))
    {
        warn ("Could Not Delete", quoted (presetName) + " could not be deleted.");
        return;
    }

    userPresets = PresetStore::list (folders);
    if (PresetStore::currentUserPreset (processor) == presetName)
        processor.setStateProperty (PresetStore::userPresetProperty, juce::String());
    refresh (true);
}

void PresetBar::closeDialogs()
{
    for (auto* window : { dialog.get(), messageBox.get() })
        if (window != nullptr && window->isCurrentlyModal (false))
            window->exitModalState (0);
    dialog.reset();
    messageBox.reset();
}

void PresetBar::askForName (const juce::String& title, const juce::String& message, const juce::String& initialText,
                            const juce::String& okText, std::function<void (const juce::String&)> onEntered)
{
    dialog.reset();
    dialog = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon, this);
    dialog->setLookAndFeel (&getLookAndFeel());
    dialog->addTextEditor ("name", initialText);
    dialog->addButton (okText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    if (auto* field = dialog->getTextEditor ("name"))
    {
        // The name field goes first in the dialog's focus order (the buttons
        // come first otherwise), so that whoever gives the dialog the keyboard
        // focus - entering the modal state here, or the window manager when it
        // activates the new window - gives it to the field: typing replaces
        // the selected name and Return confirms it.
        field->setExplicitFocusOrder (1);
        field->selectAll();
        fieldFocus.field = field;
        fieldFocus.ticksLeft = 75;
        fieldFocus.startTimer (40);
    }

    // The callback answers for its own dialog: a later dialog may have taken
    // this one's place (and deleted it) before the answer arrives.
    juce::Component::SafePointer<PresetBar> bar (this);
    juce::Component::SafePointer<juce::AlertWindow> own (dialog.get());
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([bar, own, onEntered] (int result) {
                                 if (bar == nullptr || own == nullptr)
                                     return;
                                 const auto text = own->getTextEditorContents ("name");
                                 if (bar->dialog.get() == own.getComponent())
                                     bar->dialog.reset();
                                 if (result == 1)
                                     onEntered (text);
                             }),
                             false);
}

// Entering the modal state asks for the keyboard while the dialog's window is
// not on the screen yet; the window system then leaves the focus to the window
// manager, which may keep it where it was (openbox does so now and then on a
// busy machine). Until the field has had the keyboard once, for three seconds
// at most, the dialog asks for it again as soon as it shows.
void PresetBar::FieldFocus::timerCallback()
{
    auto* peer = field != nullptr ? field->getPeer() : nullptr;
    if (peer == nullptr || --ticksLeft < 0 || (peer->isFocused() && field->hasKeyboardFocus (false)))
    {
        stopTimer();
        return;
    }
    if (! field->isShowing())
        return;
    // The framework may count the field as focused while the window system
    // gives the keys to another window: then the window asks for them.
    if (! peer->isFocused())
        peer->grabFocus();
    else
        field->grabKeyboardFocus();
}

void PresetBar::confirm (const juce::String& title, const juce::String& message, const juce::String& okText,
                         std::function<void()> action)
{
    messageBox = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::QuestionIcon, this);
    messageBox->setLookAndFeel (&getLookAndFeel());
    messageBox->addButton (okText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    messageBox->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<PresetBar> bar (this);
    juce::Component::SafePointer<juce::AlertWindow> own (messageBox.get());
    messageBox->enterModalState (true, juce::ModalCallbackFunction::create ([bar, own, action] (int result) {
                                     if (bar == nullptr || own == nullptr)
                                         return;
                                     if (bar->messageBox.get() == own.getComponent())
                                         bar->messageBox.reset();
                                     if (result == 1)
                                         action();
                                 }),
                                 false);
}

void PresetBar::warn (const juce::String& title, const juce::String& message)
{
    messageBox = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::WarningIcon, this);
    messageBox->setLookAndFeel (&getLookAndFeel());
    messageBox->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<PresetBar> bar (this);
    juce::Component::SafePointer<juce::AlertWindow> own (messageBox.get());
    messageBox->enterModalState (true, juce::ModalCallbackFunction::create ([bar, own] (int) {
                                     if (bar != nullptr && own != nullptr && bar->messageBox.get() == own.getComponent())
                                         bar->messageBox.reset();
                                 }),
                                 false);
}
