#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The buttons every editor of the product carries: BYPASS, and the
// window-size button that shows the scale and opens the window-size menu.
namespace kast
{
// Makes the button the editor's BYPASS: a toggle in the listen style with
// the amber arc, bound to the plugin's bypass parameter when there is one
// (the binding is returned, to be kept as long as the button), with the
// help text the editor gives it.
std::unique_ptr<juce::ButtonParameterAttachment> setUpBypassButton (juce::Button& button,
                                                                    juce::RangedAudioParameter* bypass,
                                                                    const juce::String& helpText);

// Makes the button the editor's window-size button: the listen style with
// the grey arc and its help text; a click calls onClick.
void setUpZoomButton (juce::Button& button, std::function<void()> onClick);

// Shows the scale (getScale, when there is one) on the window-size button
// as a percentage, "100%".
void showScaleOn (juce::Button& button, const std::function<double()>& getScale);

// What a window-size menu's result does: an item's id (its percentage)
// goes to setScale; 0 (the menu dismissed) does nothing.
void applyZoomChoice (int id, const std::function<void (double)>& setScale);

// The window-size button's click: the window-size menu at the scale
// getScale gives, under the button and drawn with the look-and-feel (the
// default one when none is given); the size chosen goes to setScale if the
// button is still there. Nothing without both functions.
void showZoomMenu (juce::Button& button, const std::function<double()>& getScale,
                   const std::function<void (double)>& setScale, juce::LookAndFeel* menuLookAndFeel);
} // namespace kast
