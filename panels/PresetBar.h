#pragma once

#include "engine/Tessara.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The row of preset controls an editor holds: Previous, Next, the name of the
// current preset (" *" once the sound differs from it; a click opens the
// preset menu) and Save. It steps through "Default", the processor's factory
// presets and the user presets, saves, renames and deletes user presets, and
// follows the host's program changes within a tick. The owner gives it its
// bounds; a one-stage editor hides the arrows with setShowArrows (false).
// Message thread only.
class PresetBar : public juce::Component,
                  private juce::Timer
{
public:
    explicit PresetBar (Tessara& processor);
    ~PresetBar() override;

    // Previous and Next are shown (the default); without them the name
    // button takes their width.
    void setShowArrows (bool show);
    bool getShowArrows() const noexcept { return showArrows; }

    // Preset index: 0 "Default", 1..F the factory presets, F+1.. the user list.
    int currentIndex();
    // The loaded user preset's name, else the name of currentIndex().
    juce::String currentName();
    void selectIndex (int index);

    // Re-reads the user list when relist is set; updates the modified mark.
    void refresh (bool relist);
    bool isModified() const noexcept { return modified; }
    const juce::String& getShownText() const noexcept;
    const juce::StringArray& getUserPresets() const noexcept { return userPresets; }

    // The button actions.
    void onPrevious();
    void onNext();
    void onNameClicked();
    void onSave();

    // The menu the name button opens, for the user list the bar holds now.
    juce::PopupMenu makeMenu();
    // Acts on a menu result; userPresetsShown is the user list the menu was made from.
    void onMenuResult (int result, const juce::StringArray& userPresetsShown);

    // Save under a name: asks for a name / saves it (with the warning on failure).
    void showSaveDialog (const juce::String& initialName);
    void saveAs (const juce::String& name);
    void showRenameDialog();
    void showDeleteConfirmation();

    // The name dialog now open, or null; the confirmation or warning now open, or null.
    juce::AlertWindow* getDialog() const noexcept { return dialog.get(); }
    juce::AlertWindow* getMessageBox() const noexcept { return messageBox.get(); }

    void resized() override;

    class ArrowButton : public juce::Button
    {
    public:
        ArrowButton (const juce::String& name, bool pointsRight);
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        bool pointsRight;
    };

    class NameButton : public juce::Button
    {
    public:
        NameButton();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        juce::String shownText;
    };

    class SaveButton : public juce::Button
    {
    public:
        SaveButton();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

private:
    void timerCallback() override;

    // Whether the sound differs from the preset (PresetBarModified.cpp).
    void updateModified();
    bool userPresetDiffers (const juce::String& userPreset);
    bool factoryPresetDiffers();

    // The dialogs (PresetBarDialogs.cpp). closeDialogs closes what is open
    // as by Cancel: nothing is saved, renamed or deleted.
    void closeDialogs();
    void askForName (const juce::String& title, const juce::String& message, const juce::String& initialText,
                     const juce::String& okText, std::function<void (const juce::String&)> onEntered);
    void confirm (const juce::String& title, const juce::String& message, const juce::String& okText,
                  std::function<void()> action);
    void warn (const juce::String& title, const juce::String& message);

    void onSaveNameEntered (const juce::String& text);
    void onRenameNameEntered (const juce::String& oldName, const juce::String& text);
    void onDeleteConfirmed (const juce::String& name);

    bool showArrows = true;
    bool modified = false;
    juce::File loadedPresetPath;
    juce::int64 loadedPresetTime = 0; // the file's change stamp (time, size, inode) when it was read
    juce::ValueTree loadedPresetTree;
    int tickCount = 0;
    Tessara& processor;
    juce::StringArray userPresets;
    std::unique_ptr<juce::AlertWindow> dialog;
    // Gives the name field the keyboard once its dialog is on the screen.
    struct FieldFocus : juce::Timer
    {
        juce::Component::SafePointer<juce::TextEditor> field;
        int ticksLeft = 0;
        void timerCallback() override;
    } fieldFocus;
    std::unique_ptr<juce::AlertWindow> messageBox;
    ArrowButton previous { "Previous", false };
    ArrowButton next { "Next", true };
    NameButton name;
    SaveButton save;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetBar)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
