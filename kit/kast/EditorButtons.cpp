/*
 * Dresses the bypass and window-size buttons and carries a window size from menu to caller.
 * showZoomMenu opens the menu at the current scale and passes its result to applyZoomChoice, which
 * turns the percentage into a factor for setScale; showScaleOn goes the other way, from factor to
 * text. The scale lives behind the caller's functions and is not stored here.
 */
#include "kit/kast/EditorButtons.h"

#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/ZoomMenu.h"
#include "kit/qev/ComponentProperties.h"

#include <cmath>

namespace kast
{
std::unique_ptr<juce::ButtonParameterAttachment> setUpBypassButton (juce::Button& button,
                                                                    juce::RangedAudioParameter* bypass,
                                                                    const juce::String& helpText)
{
    button.getProperties().set (qev::props::voiceStyle, "listen");
    setArcColour (button, colours::amber);
    button.setClickingTogglesState (true);
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;
    // Without a parameter the button still toggles, and the caller gets a null attachment.
    if (bypass != nullptr)
        attachment = std::make_unique<juce::ButtonParameterAttachment> (*bypass, button);
    qev::setHelp (button, "Bypass", helpText);
    return attachment;
}

void setUpZoomButton (juce::Button& button, std::function<void()> onClick)
{
    button.getProperties().set (qev::props::voiceStyle, "listen");
    setArcColour (button, colours::greyText);
    button.onClick = std::move (onClick);
    qev::setHelp (button, "Window Size",
                  "How big the window is drawn, as a percentage - from half size up to double. Pick 100% to put it back "
                  "where it started. Whatever you choose is remembered for next time.");
}

void showScaleOn (juce::Button& button, const std::function<double()>& getScale)
{
    if (! getScale)
        return;
    // Rounded, not cut off: a scale of 1.15 times 100 is 114.999... in floating point, which a
    // plain cast would show as 114%.
    const auto text = juce::String ((int) std::nearbyint (getScale() * 100.0)) + "%";
    if (button.getButtonText() != text)
        button.setButtonText (text);
}

void applyZoomChoice (int id, const std::function<void (double)>& setScale)
{
    // Item 75 becomes a scale of 0.75.
    if (id > 0 && setScale)
        setScale (id / 100.0);
}

void showZoomMenu (juce::Button& button, const std::function<double()>& getScale,
                   const std::function<void (double)>& setScale, juce::LookAndFeel* menuLookAndFeel)
{
    if (! getScale || ! setScale)
        return;

    auto menu = createZoomMenu (getScale());
    menu.setLookAndFeel (menuLookAndFeel);
    // The menu answers after this function has returned, so setScale is captured as a copy and the
    // button through a pointer that turns null when it is deleted.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button),
                        [safe = juce::Component::SafePointer<juce::Button> (&button), setScale] (int id) {
                            if (safe != nullptr)
                                applyZoomChoice (id, setScale);
                        });
}
} // namespace kast
