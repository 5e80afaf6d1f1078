// Events the X library read into its own queue while waiting for a reply are
// handled once the kit's wake has been given: the fault it mends is a click
// or a close request that waited there until the next mouse move.
// Before the X headers, whose macros (None, Bool, Status) it would meet.
#include <gtest/gtest.h>

#include "kit/qev/WindowEvents.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct PressCounter : juce::Component
{
    int presses = 0;
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

// A press and release on the window, sent through the framework's own
// connection, then a round trip that reads them into the library's queue
// (the server returns them before the reply), as a pointer query does.
bool queuePressOn (juce::Component& c)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = (::Window) c.getPeer()->getNativeHandle();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto& x = *juce::X11Symbols::getInstance();
    for (const int type : { ButtonPress, ButtonRelease })
    {
        XEvent e {};
        e.xbutton.type = type;
        e.xbutton.display = display;
        e.xbutton.window = window;
        e.xbutton.root = x.xDefaultRootWindow (display);
        e.xbutton.button = Button1;
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        e.xbutton.x = 20;
        e.xbutton.y = 20;
        e.xbutton.same_screen = True;
        e.xbutton.time = CurrentTime;
        x.xSendEvent (display, window, False, NoEventMask, &e);
    }
    x.xSync (display, False);
    return x.xEventsQueued (display, QueuedAlready) > 0;
}
} // namespace

TEST (WindowEvents, QueuedEventsAreHandledAfterTheWake)
{
    PressCounter c;
    c.setBounds (100, 100, 200, 120);
    c.addToDesktop (0);
    c.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (600);

    // Nothing waits: nothing to do.
    while (qev::wakeQueuedWindowEvents())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (qev::wakeQueuedWindowEvents());

    for (int round = 0; round < 3; ++round)
    {
        const int before = c.presses;
        ASSERT_TRUE (queuePressOn (c));
        EXPECT_TRUE (qev::wakeQueuedWindowEvents());
        for (int i = 0; i < 300 && c.presses == before; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        EXPECT_EQ (c.presses, before + 1) << "round " << round;
    }
    c.removeFromDesktop();
}
