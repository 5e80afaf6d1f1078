#pragma once

#include "editor/StageViewContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class Tessara;

// The Stage View's own resizable desktop window beside the full-strip
// editor. It remembers its bounds in the window settings, places itself
// beside the editor the first time, floats above other windows only while
// this process owns the window in front, and never takes key presses.
class StageWindow : public juce::DocumentWindow, private juce::Timer
{
public:
    StageWindow (Tessara& processor, juce::LookAndFeel* lookAndFeel, juce::Component* owner,
                 juce::Rectangle<int> editorScreenBounds);
    ~StageWindow() override;

    void resized() override;
    void moved() override;
    int getDesktopWindowStyleFlags() const override;
    void closeButtonPressed() override;

    // Called by the close button; installed by the owner. Empty: the button does nothing.
    std::function<void()> onClose;

    // Where the window opens: the stored rectangle when its top 30 px reach a
    // display's user area, else beside (or over the right of) the editor.
    static juce::Rectangle<int> initialBounds (juce::Rectangle<int> editorScreenBounds);

    struct DisplayArea
    {
        juce::Rectangle<int> total, user;
        bool isMain = false;
    };
    // The placement rule itself, for a given set of displays.
    static juce::Rectangle<int> placement (juce::Rectangle<int> stored, const std::vector<DisplayArea>& displays,
                                           juce::Rectangle<int> editorScreenBounds);

    // A window's own area moved and, when it must, shrunk so that the frame
    // the window manager draws around it (title bar and borders) lies inside
    // the user area.
    static juce::Rectangle<int> fitWithFrame (juce::Rectangle<int> area, juce::BorderSize<int> frame,
                                              juce::Rectangle<int> userArea);

    // True when the window in front belongs to this process, or when there is none.
    static bool isProcessInFront();

    StageViewContent& getContent() noexcept { return content; }
    bool isKeptOnTop() const noexcept { return onTop; }
    juce::Component* getOwner() const noexcept { return owner.get(); }

    static constexpr const char* boundsSetting = "stageView";

private:
    void timerCallback() override;
    void storeBounds();
    void settlePlacement();
    void noteBounds();
    bool standsWherePlaced() const;
    void settleAgainIfWindowChanged (void* windowBefore, juce::Rectangle<int> boundsBefore);

    StageViewContent content;
    juce::WeakReference<juce::Component> owner;
    bool onTop = true;
    int saveCountdown = 0;

    // Where the window's own area goes. Until a window manager has told the
    // frame it draws, the first request puts the frame's corner there instead
    // and the area stands lower and further right; while settling, the window
    // is put back where it belongs whenever it is seen there. The settling
    // ends once the window has stood in place for a few ticks as the X server
    // sees it (the manager has done all it was asked), or on a move of
    // anyone else's (a drag by the title bar).
    juce::Rectangle<int> requested, placed;
    bool keepFrameOnScreen = false; // placed beside the editor, not restored
    bool settling = false;
    bool frameKnown = false;
    int steadyTicks = 0; // ticks in a row the window stood in place
    int settleTicksLeft = 0; // however slow the manager, it has long done by then
    static constexpr int steadyTicksNeeded = 3, settleTicksMost = 80;
    juce::Rectangle<int> shownBounds; // while the window was visible

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageWindow)
};
