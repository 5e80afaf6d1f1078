// The preset name dialogs as a person uses them on a desktop: the dialog
// opens with the name selected, the person types a new one at once and
// presses Return. Real key presses through the X server (xdotool), on the
// bare display and under a window manager.
#include "kit/kast/LookAndFeel.h"
#include "panels/PresetBar.h"
#include "panels/PresetMenu.h"
#include "panels/PresetStore.h"
#include "tests/panels/PresetTestSupport.h"
#include "tests/support/Desktop.h"

#include <gtest/gtest.h>

using namespace presettest;

namespace
{
// A window with a title bar holding the preset bar, as an editor window
// holds it.
struct BarWindow : juce::DocumentWindow
{
    explicit BarWindow (PresetBar& bar) : juce::DocumentWindow ("K-76", juce::Colour (0xff0f1012), 0)
    {
        setLookAndFeel (&look);
        setUsingNativeTitleBar (true);
        bar.setSize (330, 28);
        setContentNonOwned (&bar, true);
        setTopLeftPosition (400, 300);
        setVisible (true);
    }
    ~BarWindow() override
    {
        clearContentComponent();
        setLookAndFeel (nullptr);
    }

    kast::LookAndFeel look;
};

juce::Button* childButton (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return dynamic_cast<juce::Button*> (child);
    return nullptr;
}

// Waits until a window is on the screen (and, under a window manager, framed).
bool shown (juce::Component& window)
{
    const auto id = desktop::windowOf (window);
    if (id == 0 || ! desktop::waitUntil ([id] { return desktop::isViewable (id); }))
        return false;
    if (desktop::windowManagerRunning() && ! desktop::waitForFrameExtents (id))
        return false;
    desktop::pump (100);
    return true;
}

juce::String pictureName (const juce::String& base)
{
    return (desktop::windowManagerRunning() ? "wm-" : "bare-") + base + ".png";
}

struct DialogCase
{
    const char* title;
    bool fromSaveButton; // else the menu's "Rename..."
    const char* shownName;
    const char* picture;
};
} // namespace

TEST (PresetDialogTyping, TheNameFieldTakesTypingAtOnce)
{
    ASSERT_EQ (desktop::windowManagerRunning(), desktop::windowManagerAsked()) << "a window manager asked for but not running, or the reverse";
    const DialogCase cases[] = {
        { "Save Preset", true, "Default", "preset-save-typed" },
        { "Rename Preset", false, "Old", "preset-rename-typed" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        PresetHome h (juce::String ("typing-") + c.picture);
        Tessara p;
        if (! c.fromSaveButton)
            PresetHome::write (h.current(), "Old", PresetHome::oneValue ("eqMidGain", 2.0f));
        PresetBar bar (p);
        if (! c.fromSaveButton)
        {
            // Menu ids: 1 "Default", 2..45 the 44 factory presets, then the user presets.
            bar.onMenuResult (46 + bar.getUserPresets().indexOf ("Old"), bar.getUserPresets());
            ASSERT_EQ (PresetStore::currentUserPreset (p), "Old");
        }

        BarWindow window (bar);
        ASSERT_TRUE (shown (window));

        if (c.fromSaveButton)
        {
            auto* save = childButton (bar, "Save");
            ASSERT_NE (save, nullptr);
            ASSERT_TRUE (desktop::click (save->getScreenBounds().getCentre())) << "xdotool is needed";
        }
        else
        {
            bar.onMenuResult (PresetMenu::kRename, bar.getUserPresets());
        }

        // The dialog is on the screen with the current name selected.
        ASSERT_TRUE (desktop::waitUntil ([&bar] { return bar.getDialog() != nullptr && desktop::isViewable (desktop::windowOf (*bar.getDialog())); }));
        auto* dialog = bar.getDialog();
        EXPECT_EQ (dialog->getName(), c.title);
        EXPECT_EQ (dialog->getTextEditorContents ("name"), c.shownName);
        // As soon as a person sees it: no click into the field first.
        desktop::pump (250);
        ASSERT_TRUE (desktop::type ("Take 7"));
        desktop::pump (200);
        ASSERT_EQ (bar.getDialog(), dialog);
        EXPECT_EQ (dialog->getTextEditorContents ("name"), "Take 7");

        const auto area = desktop::clientArea (desktop::windowOf (*dialog));
        ASSERT_TRUE (area.has_value());
        EXPECT_TRUE (desktop::screenshot (*area, juce::File (K76_SCREENSHOT_DIR).getChildFile (pictureName (c.picture))))
            << "ImageMagick's import is needed";

        ASSERT_TRUE (desktop::key ("Return"));
        EXPECT_TRUE (desktop::waitUntil ([&bar] { return bar.getDialog() == nullptr; }));
        desktop::pump (100);

        EXPECT_TRUE (h.current().getChildFile ("Take 7.tspreset").existsAsFile());
        EXPECT_EQ (PresetStore::currentUserPreset (p), "Take 7");
        EXPECT_EQ (bar.getShownText(), "Take 7");
        EXPECT_FALSE (h.current().getChildFile (juce::String (c.shownName) + ".tspreset").exists());
    }
}
