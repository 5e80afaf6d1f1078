// Whether this process owns the window in front, from the X11 window
// manager's _NET_ACTIVE_WINDOW and that window's _NET_WM_PID. The
// framework's own test only sees its own focused windows, so inside a host's
// window it would say no.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/StageWindowForeground.h"

#include <unistd.h>

namespace
{
int ignoreErrors (::Display*, XErrorEvent*) { return 0; }

// The active window can be gone by the time its property is read: the X
// error that brings must not reach the default handler, which ends the
// process (the host's, for a plug-in).
struct ScopedErrorsIgnored
{
    explicit ScopedErrorsIgnored (::Display* d) : display (d)
    {
        previous = juce::X11Symbols::getInstance()->xSetErrorHandler (ignoreErrors);
    }
    ~ScopedErrorsIgnored()
    {
        auto& x = *juce::X11Symbols::getInstance();
        x.xSync (display, False); // errors of the requests above arrive here
        x.xSetErrorHandler (previous);
    }
    ScopedErrorsIgnored (const ScopedErrorsIgnored&) = delete;
    ScopedErrorsIgnored& operator= (const ScopedErrorsIgnored&) = delete;

    ::Display* display;
    XErrorHandler previous = nullptr;
};

// The first 32-bit item of a window property, or nothing.
std::optional<unsigned long> readCardinal (::Display* display, ::Window window, ::Atom property, ::Atom type)
{
    auto& x = *juce::X11Symbols::getInstance();
    ::Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, bytesAfter = 0;
    unsigned char* data = nullptr;
    const auto status = x.xGetWindowProperty (display, window, property, 0, 1, False, type, &actualType, &actualFormat,
                                              &count, &bytesAfter, &data);
    std::optional<unsigned long> result;
    if (status == Success && data != nullptr && actualType == type && actualFormat == 32 && count > 0)
        result = *reinterpret_cast<unsigned long*> (data);
    if (data != nullptr)
        x.xFree (data);
    return result;
}
} // namespace

bool stageViewProcessInFront()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return true;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    ScopedErrorsIgnored ignored (display);
    auto& x = *juce::X11Symbols::getInstance();
    const auto activeAtom = x.xInternAtom (display, "_NET_ACTIVE_WINDOW", True);
    if (activeAtom == None)
        return true;

    const auto active = readCardinal (display, x.xDefaultRootWindow (display), activeAtom, XA_WINDOW);
    if (! active.has_value() || *active == 0)
        return true;

    const auto pidAtom = x.xInternAtom (display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return false;
    const auto pid = readCardinal (display, (::Window) *active, pidAtom, XA_CARDINAL);
    return pid.has_value() && (long) *pid == (long) ::getpid();
}

bool stageViewWindowManagerRunning()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    ScopedErrorsIgnored ignored (display);
    auto& x = *juce::X11Symbols::getInstance();
    const auto checkAtom = x.xInternAtom (display, "_NET_SUPPORTING_WM_CHECK", True);
    if (checkAtom == None)
        return false;
    const auto check = readCardinal (display, x.xDefaultRootWindow (display), checkAtom, XA_WINDOW);
    return check.has_value() && *check != 0;
}

bool stageViewWindowArea (void* nativeWindow, int& x, int& y, int& width, int& height)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr || nativeWindow == nullptr)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    ScopedErrorsIgnored ignored (display);
    auto& xs = *juce::X11Symbols::getInstance();
    const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (nativeWindow);
    ::Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned int ww = 0, wh = 0, border = 0, depth = 0;
    if (! xs.xGetGeometry (display, (::Drawable) window, &root, &wx, &wy, &ww, &wh, &border, &depth))
        return false;
    if (! xs.xTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child))
        return false;
    width = (int) ww;
    height = (int) wh;
    return true;
}

void wakeWindowEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto& x = *juce::X11Symbols::getInstance();
    if (x.xEventsQueued (display, QueuedAlready) == 0)
        return;

    // An event of our own, to a window of our own that no component owns
    // (the framework drops it), makes the connection readable.
    static ::Display* targetDisplay = nullptr;
    static ::Window target = 0;
    if (target == 0 || targetDisplay != display)
    {
        XSetWindowAttributes attributes {};
        target = x.xCreateWindow (display, x.xDefaultRootWindow (display), -10, -10, 1, 1, 0, 0, InputOnly, nullptr, 0,
                                  &attributes);
        targetDisplay = display;
    }
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.format = 32;
    event.xclient.message_type = XA_INTEGER;
    x.xSendEvent (display, target, False, NoEventMask, &event);
    x.xFlush (display);
}
