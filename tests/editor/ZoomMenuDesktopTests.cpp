// The window-size menu on a desktop with a window manager, used as a person
// uses it: a click on the "100%" button opens it at the button, a click on
// an entry sets that scale.
#include "editor/VoiceEditor.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/Desktop.h"

using namespace edtest;

TEST (ZoomMenuOnDesktop, AClickOnAnEntrySetsThatScale)
{
    ASSERT_TRUE (desktop::windowManagerRunning());
    clearWindowSettings();
    Rig rig;
    VoiceEditor editor (rig.processor);
    editor.addToDesktop (0);
    editor.setVisible (true);
    ASSERT_TRUE (desktop::standsAt (editor, { 50, 50, 1488, 632 }));

    auto& button = editor.content.zoomButton;
    ASSERT_TRUE (desktop::click (button.getScreenBounds().getCentre()));
    juce::Component* menu = nullptr;
    ASSERT_TRUE (desktop::waitUntil ([&] { return (menu = juce::Component::getCurrentlyModalComponent()) != nullptr; }))
        << "no menu after a click on the button";
    desktop::pump (300); // a person looks before choosing

    // Still open under a window manager (a window is in front), beside the button.
    ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), menu);
    EXPECT_TRUE (menu->isShowing());
    EXPECT_LE (std::abs (menu->getScreenX() - button.getScreenX()), 60) << menu->getScreenBounds().toString();

    // The entries in their order: 50, 75, 90, 100, 125, 150 and 200 %.
    juce::Array<juce::Component*> entries;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (child->getHeight() > 8 && child->getHeight() < 60 && child->getWidth() > 40 && child->getNumChildComponents() == 0)
                entries.add (child);
            collect (*child);
        }
    };
    collect (*menu);
    ASSERT_EQ (entries.size(), 7) << "menu entries";
    ASSERT_TRUE (desktop::click (entries[4]->getScreenBounds().getCentre()));
    EXPECT_TRUE (desktop::waitUntil ([&] { return editor.getWidth() == 1860; })) << editor.getWidth();
    EXPECT_EQ (editor.getHeight(), 790);
    EXPECT_DOUBLE_EQ (storedZoom ("K-76"), 1.25);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    editor.removeFromDesktop();
    clearWindowSettings();
}
