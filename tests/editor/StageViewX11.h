#pragma once

// What a window manager does for the Stage View's foreground test: another
// process's window, and the root window's _NET_ACTIVE_WINDOW. Kept apart
// from the framework's headers (the X11 headers clash with them).
namespace stagex11
{
// Many test programs share one virtual display without a window manager:
// a window of another program can vanish while this one still asks about
// it. Such X errors are ignored instead of ending this test program.
void ignoreXErrors();
// Counts the X errors that reach this program's handler from now on.
void countXErrors();
int xErrorCount();

// A window that claims to belong to another process (its _NET_WM_PID).
unsigned long createForeignWindow();
void destroyWindow (unsigned long window);
// Sets _NET_ACTIVE_WINDOW on the root window; 0 removes it.
void setActiveWindow (unsigned long window);
} // namespace stagex11

namespace stagex11
{
// Asks a window to close as a window manager's close button does: the
// WM_DELETE_WINDOW message of the WM_PROTOCOLS, sent to the window itself.
void askToClose (unsigned long window);
} // namespace stagex11
