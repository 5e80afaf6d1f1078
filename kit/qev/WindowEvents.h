#pragma once

namespace qev
{
// The framework reads the window system's events when its connection has
// data to read. A call that waits for a reply (the pointer's position, a
// window property, the paint queue) reads every event that came before the
// reply into the X library's own queue, and nothing looks there until the
// connection has data again: with nothing being drawn, a click, a key or a
// close request can wait there until the next mouse move. Called from the
// editors' timers on the message thread: when events wait in that queue, an
// event sent to the program's hidden message window gives the connection
// data, and the framework then handles everything queued. Returns true when
// it had to. Does nothing off Linux or without a display.
bool wakeQueuedWindowEvents();
} // namespace qev
