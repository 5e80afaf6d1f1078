#pragma once

// True when the window in front belongs to this process, or when there is
// none. Kept apart from everything else: the X11 headers it needs define
// names that clash with the framework's.
bool stageViewProcessInFront();
