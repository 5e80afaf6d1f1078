#pragma once

#include "panels/StagePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Slim
{
// A stage's full panel in a window of its own, above or below the editor
// window in the SLIM view. It never deletes itself: it asks its owner to
// close it (onClose), from a posted message.
class Popup : public juce::Component, private juce::Timer
{
public:
    Popup (StagePanel& panel, const juce::String& title, float scale, juce::LookAndFeel& look);
    ~Popup() override;

    // Places the popup beside the editor window (owner: its top-level component) and shows it.
    void showAt (juce::Rectangle<int> anchor, juce::Component& owner);
    // Moves the popup with the owner's window, keeping its place beside it.
    void followOwner();
    void setScale (float newScale);
    void updateSize();
    void requestClose();

    // One poll of the mouse: a new press outside the popup and the editor window asks to close.
    void poll (bool buttonDown, juce::Point<int> mouseOnScreen);

    void userTriedToCloseWindow() override;
    void paint (juce::Graphics&) override;

    // The window title of a stage's popup, by switch id.
    static juce::String titleFor (const juce::String& switchId);

    std::function<void()> onClose;
    StagePanel* const panel;
    juce::Component holder;
    float scale;
    juce::WeakReference<juce::Component> anchorOwner;
    bool buttonWasDown = true;

private:
    void timerCallback() override;
    void applyTransform();
    juce::Point<int> offsetFromOwner (int titleBarHeight) const;
    void settlePlacement();

    // Where showAt put the popup, relative to the owner's window, kept to
    // place it once more when the window manager tells the frame it drew
    // (the title bar's height) after showing, and to follow the owner.
    juce::Rectangle<int> display, ownerAtShow;
    int anchorCentre = 0; // relative to the owner's left edge
    bool above = true;
    juce::Point<int> lastRequested;
    // Polls left to put the popup back in place: the settling ends once the
    // popup has stood in place for a while as the X server sees it (the
    // window manager has done all it was asked), on someone's move, or,
    // however slow the manager, at the latest after many seconds.
    int settleTicksLeft = 0;
    int steadyTicks = 0;
    static constexpr int steadyTicksNeeded = 20, settleTicksMost = 600;
    bool frameSeen = false;
    bool standsInPlace() const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Popup)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Popup)
};
} // namespace Slim
