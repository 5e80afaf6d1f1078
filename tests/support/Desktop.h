#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// The desktop as a person sees it, through the X server's own tools
// (xprop, xwininfo, wmctrl, xdotool): what the window manager did to a
// window, and real clicks and typing. Works for windows of this process and
// for those a loaded plug-in opens (found by their title).
namespace desktop
{
// True when a window manager has taken the screen (tests/support/own-display.sh
// starts one when K76_WINDOW_MANAGER is set).
bool windowManagerRunning();

// Runs the message loop for a while, so that X events reach JUCE's windows.
void pump (int milliseconds);

// The X window of a component on the desktop (0 when it has none).
unsigned long windowOf (juce::Component& topLevel);
// The X windows whose title is exactly this text, newest last.
juce::Array<unsigned long> windowsNamed (const juce::String& title);

// The frame the window manager drew around a window (_NET_FRAME_EXTENTS):
// left, right, top, bottom. Empty until the window manager has published it.
std::optional<juce::BorderSize<int>> frameExtents (unsigned long window);
// Waits (running the message loop) until the frame extents are known. On a
// loaded machine a window manager may take seconds to frame a new window.
std::optional<juce::BorderSize<int>> waitForFrameExtents (unsigned long window, int timeoutMs = 15000);
// The window's own area on the screen, as xwininfo reports it (absolute
// upper-left corner and size).
std::optional<juce::Rectangle<int>> clientArea (unsigned long window);
// True while the window is mapped (viewable).
bool isViewable (unsigned long window);

// The title bar's close button: the window manager asks the window to close.
bool closeWithWindowManager (unsigned long window);
// Moves a window as a person would with its title bar (the window manager
// moves the frame; x and y are the frame's new corner).
bool moveWithWindowManager (unsigned long window, juce::Point<int> frameCorner);

// A press of the left button held as long as a hand holds it, at a point of
// the screen.
bool click (juce::Point<int> screenPoint, int holdMs = 90);
// Typing into whatever has the keyboard focus, key by key.
bool type (const juce::String& text);
// One key by its X name ("Return", "Escape", "ctrl+a").
bool key (const juce::String& keyName);

// Runs a command and returns what it printed (empty on failure).
juce::String run (const juce::StringArray& command, int timeoutMs = 10000);

// Runs the message loop until the condition holds or the time is up; returns
// whether it held. The time is long: a loaded machine is slow, and a wait
// ends as soon as the condition holds.
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 15000);
// A picture of an area of the screen as the X server shows it (ImageMagick's
// import), written as a PNG file.
bool screenshot (juce::Rectangle<int> area, const juce::File& png);
// True when the test was asked to run under a window manager
// (K76_WINDOW_MANAGER set); a test can check that one really runs.
bool windowManagerAsked();

// The whole window as it stands on the screen: its own area with the frame
// the window manager drew around it (the area alone while there is none).
std::optional<juce::Rectangle<int>> frameArea (unsigned long window);
// True while the X server gives the keyboard's input to this window (a new
// window gets it from the window manager, in its own time).
bool hasKeyboardFocus (unsigned long window);
// Brings a window to the front and gives it the focus, through the window
// manager (as a click on its task-bar entry does).
bool activate (unsigned long window);

// Waits until a top-level window without a title bar stands at these screen
// bounds, as the component and as the X server see it. A window manager may
// put a new window where it likes first (or report passing places while it
// takes it in): then it is moved there once more, as a program would.
bool standsAt (juce::Component& window, juce::Rectangle<int> screenBounds);
} // namespace desktop
