#pragma once

// True when the window in front belongs to this process, or when there is
// none. Kept apart from everything else: the X11 headers it needs define
// names that clash with the framework's.
bool stageViewProcessInFront();

// True when a window manager has taken the screen (it frames the windows and
// may move them once they are shown).
bool stageViewWindowManagerRunning();

// Where the X server has a window's own area now (screen pixels, top-left
// corner and size), whatever its program last heard of it; false when the
// window cannot be asked.
bool stageViewWindowArea (void* nativeWindow, int& x, int& y, int& width, int& height);

// The framework reads the window system's events only when new ones arrive
// on its connection; events that a round trip of ours (or of the framework,
// such as the mouse-button poll) has already taken in wait until the next
// one, which may be long (no one moves the mouse). This nudges the framework
// to take them at once: a window's move or its frame reported by the window
// manager arrives in time.
void wakeWindowEvents();
