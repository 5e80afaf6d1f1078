#include "kit/qev/WindowEvents.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
namespace juce
{
// The framework's own hidden window, the target of its internal messages.
extern ::Window juce_messageWindowHandle;
} // namespace juce
#endif

namespace qev
{
bool wakeQueuedWindowEvents()
{
#if JUCE_LINUX
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr || juce::juce_messageWindowHandle == 0)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto& x = *juce::X11Symbols::getInstance();
    if (x.xEventsQueued (display, QueuedAlready) <= 0)
        return false;

    // Any event for the message window will do: the framework passes those by.
    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.message_type = XA_INTEGER;
    wake.xclient.format = 32;
    x.xSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    x.xFlush (display);
    return true;
#else
    return false;
#endif
}
} // namespace qev
