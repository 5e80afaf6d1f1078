// Acts on the X server as a window manager or another program would, through the Xlib functions
// JUCE looks up at run time. The window and property changes share JUCE's own connection, so each
// holds its lock, and each ends with a sync, so the server has handled the requests when the call
// returns. Xlib keeps one error handler per process: ignoring and counting replace each other, and
// the later call wins.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/editor/StageViewX11.h"

#include <unistd.h>

namespace stagex11
{
namespace
{
::Display* display() { return juce::XWindowSystem::getInstance()->getDisplay(); }
juce::X11Symbols& x() { return *juce::X11Symbols::getInstance(); }
int ignore (::Display*, XErrorEvent*) { return 0; }
int errors = 0;
int count (::Display*, XErrorEvent*)
{
    ++errors;
    return 0;
}
} // namespace

void ignoreXErrors() { x().xSetErrorHandler (ignore); }
void countXErrors()
{
    // Zeroed before the handler goes in, so an error arriving straight afterwards is kept in the
    // count.
    errors = 0;
    x().xSetErrorHandler (count);
}
int xErrorCount() { return errors; }

unsigned long createForeignWindow()
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* d = display();
    const auto root = x().xDefaultRootWindow (d);
    XSetWindowAttributes attributes {};
    const auto window = x().xCreateWindow (d, root, 0, 0, 10, 10, 0, CopyFromParent, InputOutput, nullptr, 0, &attributes);
    // Any id but this process's own will do: process 4000 claims 4001. It is a long because Xlib
    // reads format 32 data as longs, even where they have 64 bits.
    const long pid = (long) ::getpid() + 1;
    x().xChangeProperty (d, window, x().xInternAtom (d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&pid), 1);
    x().xSync (d, False);
    return (unsigned long) window;
}

void destroyWindow (unsigned long window)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    x().xDestroyWindow (display(), (::Window) window);
    x().xSync (display(), False);
}

void setActiveWindow (unsigned long window)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* d = display();
    const auto root = x().xDefaultRootWindow (d);
    const auto atom = x().xInternAtom (d, "_NET_ACTIVE_WINDOW", False);
    if (window == 0)
        x().xDeleteProperty (d, root, atom);
    else
    {
        const long value = (long) window;
        x().xChangeProperty (d, root, atom, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&value), 1);
    }
    x().xSync (d, False);
}
} // namespace stagex11

namespace stagex11
{
void askToClose (unsigned long window)
{
    // From a connection of its own, as another program sends it: the message then
    // reaches the framework's connection through its socket like any other event.
    auto* d = x().xOpenDisplay (nullptr);
    if (d == nullptr)
        return;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) window;
    event.xclient.message_type = x().xInternAtom (d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) x().xInternAtom (d, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    x().xSendEvent (d, (::Window) window, False, NoEventMask, &event);
    x().xSync (d, False);
    x().xCloseDisplay (d);
}
} // namespace stagex11
