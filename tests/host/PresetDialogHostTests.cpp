// The built K-76.vst3's Save dialog as a person uses it in a host: a real
// click on the preset bar's Save button, then typing a new name at once over
// the selected one and Return, with real keys through the X server.
#include "HostFixture.h"
#include "HostScreens.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/support/Desktop.h"

namespace
{
using namespace k76test;

juce::File userPresetFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})).getChildFile ("Norvale/K-76/Presets");
}

// The newest viewable window with this title, 0 for none.
unsigned long viewableWindowNamed (const juce::String& title)
{
    const auto windows = desktop::windowsNamed (title);
    for (int i = windows.size(); --i >= 0;)
        if (desktop::isViewable (windows[i]))
            return windows[i];
    return 0;
}
} // namespace

TEST_F (PluginHost, TheSaveDialogTakesTypingAtOnce)
{
    ASSERT_EQ (desktop::windowManagerRunning(), desktop::windowManagerAsked()) << "a window manager asked for but not running, or the reverse";
    const kittest::PointerLock display;
    ignoreXErrors();
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto editor = openEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->getWidth(), 1488); // a first start: zoom 1
    {
        HostWindow window (*editor, { 40, 60 });
        const auto id = desktop::windowOf (window);
        ASSERT_TRUE (desktop::waitUntil ([id] { return desktop::isViewable (id); }));
        if (desktop::windowManagerRunning())
        {
            ASSERT_TRUE (desktop::waitForFrameExtents (id).has_value());
        }
        desktop::pump (500);

        // The preset bar (330 x 28) stands centred in the header at y 15; its
        // Save button is the last 32 pixels.
        const auto client = desktop::clientArea (id);
        ASSERT_TRUE (client.has_value());
        const juce::Point<int> save (client->getX() + (1488 - 350) / 2 + 10 + 330 - 16, client->getY() + 15 + 14);
        ASSERT_TRUE (desktop::click (save)) << "xdotool is needed";

        unsigned long dialog = 0;
        ASSERT_TRUE (desktop::waitUntil ([&dialog] { return (dialog = viewableWindowNamed ("Save Preset")) != 0; }))
            << "no Save Preset dialog";
        // It gets the keyboard by itself; a loaded window manager may take a
        // while to hand it over. (Without one, the X server may report the
        // focus as following the pointer: the typing below decides.)
        desktop::waitUntil ([dialog] { return desktop::hasKeyboardFocus (dialog); });
        // As soon as a person sees the selected name: no click into the field first.
        desktop::pump (250);
        ASSERT_TRUE (desktop::type ("Take 7"));
        desktop::pump (200);

        const auto area = desktop::clientArea (dialog);
        ASSERT_TRUE (area.has_value());
        const auto picture = screenshotFile ((desktop::windowManagerRunning() ? "wm-" : "bare-") + juce::String ("host-preset-save-typed.png"));
        EXPECT_TRUE (desktop::screenshot (*area, picture)) << "ImageMagick's import is needed";

        ASSERT_TRUE (desktop::key ("Return"));
        EXPECT_TRUE (desktop::waitUntil ([] { return userPresetFolder().getChildFile ("Take 7.tspreset").existsAsFile(); }));
        EXPECT_TRUE (desktop::waitUntil ([] { return viewableWindowNamed ("Save Preset") == 0; }));
        EXPECT_FALSE (userPresetFolder().getChildFile ("Default.tspreset").exists());

        editor.reset();
    }
    plugin->releaseResources();
}
