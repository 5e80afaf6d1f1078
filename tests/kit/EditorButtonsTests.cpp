// The buttons both editors carry, as the kit makes them: BYPASS bound to a
// real processor's bypass, the window-size button, the scale it shows and
// what a window-size menu's result does.
#include "engine/ParameterIds.h"
#include "engine/Tessara.h"
#include "kit/kast/EditorButtons.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/qev/ComponentProperties.h"
#include "tests/kit/KitTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// A click as the button's own click gives it (its actions come from the message loop).
void clickOn (juce::Button& button)
{
    button.triggerClick();
    kittest::pumpMessages (50);
}
} // namespace

TEST (EditorButtons, BypassIsAnAmberToggleBoundToTheBypassParameterWithTheEditorsHelp)
{
    Tessara processor;
    kittest::HostLog log;
    processor.addListener (&log);
    juce::TextButton button ("BYPASS");
    button.setSize (60, 26);
    auto* bypass = processor.getParameterState().getParameter (k76::ids::bypass);

    const auto attachment = kast::setUpBypassButton (button, bypass, "Takes it out.");
    ASSERT_NE (attachment, nullptr);
    EXPECT_EQ (qev::props::getString (button, qev::props::voiceStyle), "listen");
    EXPECT_EQ (qev::arcColourOf (button, {}), juce::Colour (kast::colours::amber));
    EXPECT_EQ (qev::props::getString (button, qev::props::helpName), "Bypass");
    EXPECT_EQ (qev::props::getString (button, qev::props::helpDescription), "Takes it out.");

    clickOn (button);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (processor.getRawValue (k76::ids::bypass), 1.0f);
    EXPECT_TRUE (log.allChangesInsideGestures());

    // A change from the host shows on the button.
    bypass->setValueNotifyingHost (0.0f);
    kittest::pumpMessages (50);
    EXPECT_FALSE (button.getToggleState());
    processor.removeListener (&log);

    // Without a bypass parameter the button is made all the same, bound to nothing.
    juce::TextButton unbound ("BYPASS");
    EXPECT_EQ (kast::setUpBypassButton (unbound, nullptr, "Takes it out."), nullptr);
    EXPECT_TRUE (unbound.getClickingTogglesState());
    EXPECT_EQ (qev::props::getString (unbound, qev::props::helpName), "Bypass");
}

TEST (EditorButtons, TheWindowSizeButtonIsGreyWithItsHelpAndItsClickAction)
{
    juce::TextButton button ("100%");
    button.setSize (56, 24);
    int clicks = 0;
    kast::setUpZoomButton (button, [&clicks] { ++clicks; });

    EXPECT_EQ (qev::props::getString (button, qev::props::voiceStyle), "listen");
    EXPECT_EQ (qev::arcColourOf (button, {}), juce::Colour (kast::colours::greyText));
    EXPECT_EQ (qev::props::getString (button, qev::props::helpName), "Window Size");
    EXPECT_TRUE (qev::props::getString (button, qev::props::helpDescription).startsWith ("How big the window is drawn"));
    EXPECT_FALSE (button.getClickingTogglesState());

    clickOn (button);
    EXPECT_EQ (clicks, 1);
}

TEST (EditorButtons, TheButtonShowsTheScaleInWholePercent)
{
    const struct
    {
        double scale;
        const char* text;
    } cases[] = { { 1.0, "100%" }, { 0.754, "75%" }, { 1.996, "200%" }, { 0.5, "50%" }, { 1.3, "130%" } };

    for (const auto& c : cases)
    {
        juce::TextButton button ("100%");
        kast::showScaleOn (button, [&c] { return c.scale; });
        EXPECT_EQ (button.getButtonText(), c.text) << c.scale;
    }

    // No scale to show: the text stays.
    juce::TextButton button ("100%");
    kast::showScaleOn (button, {});
    EXPECT_EQ (button.getButtonText(), "100%");
}

TEST (EditorButtons, AMenuResultSetsItsPercentageAndADismissalNothing)
{
    std::optional<double> set;
    const std::function<void (double)> setScale = [&set] (double s) { set = s; };

    const std::pair<int, std::optional<double>> cases[] = { { 75, 0.75 }, { 200, 2.0 }, { 100, 1.0 }, { 0, std::nullopt } };
    for (const auto& [id, expected] : cases)
    {
        set.reset();
        kast::applyZoomChoice (id, setScale);
        EXPECT_EQ (set, expected) << id;
    }
    kast::applyZoomChoice (125, {}); // no way to set a scale: nothing happens
}

TEST (EditorButtons, TheMenuOpensOnlyWithBothScaleFunctions)
{
    const kittest::PointerLock display;
    juce::TextButton button ("100%");
    button.setBounds (40, 40, 56, 24);
    button.addToDesktop (0);
    button.setVisible (true);
    kittest::pumpMessages (50);

    std::optional<double> set;
    const std::function<double()> getScale = [] { return 1.0; };
    const std::function<void (double)> setScale = [&set] (double s) { set = s; };

    kast::showZoomMenu (button, getScale, {}, nullptr);
    kast::showZoomMenu (button, {}, setScale, nullptr);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    kast::LookAndFeel look;
    kast::showZoomMenu (button, getScale, setScale, &look);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    kittest::pumpMessages (100);
    EXPECT_FALSE (set.has_value()); // dismissed: no size
    button.removeFromDesktop();
}
