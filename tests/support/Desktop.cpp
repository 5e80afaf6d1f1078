/*
 * Drives and inspects X windows by running command-line tools and reading their printed reports or
 * exit codes. Queries go through run(), which gives back text to be parsed, while actions go
 * through succeeds(), which keeps only the exit code. A failed query comes back as empty text, so
 * the parsers turn it into an empty result. The waiting functions poll and run the message loop
 * between polls, because windows of this process answer X events only while that loop runs.
 */
#include "tests/support/Desktop.h"

namespace desktop
{
juce::String run (const juce::StringArray& command, int timeoutMs)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};
    // The output is read to its end before the wait, so a tool that prints a lot cannot get stuck
    // on a full pipe. The exit code is asked for last, as it only means something once the process
    // has ended.
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (timeoutMs);
    return process.getExitCode() == 0 ? output : juce::String();
}

namespace
{
juce::String hex (unsigned long window) { return "0x" + juce::String::toHexString ((juce::int64) window); }

bool succeeds (const juce::StringArray& command)
{
    juce::ChildProcess process;
    // With no stream flags the tool's output is not collected, so there is no pipe to empty before
    // waiting.
    if (! process.start (command, 0))
        return false;
    process.waitForProcessToFinish (30000);
    return process.getExitCode() == 0;
}

// The number after "label:" in xwininfo's report.
std::optional<int> field (const juce::String& report, const juce::String& label)
{
    const auto at = report.indexOf (label);
    if (at < 0)
        return std::nullopt;
    // getIntValue stops at the first character that is not part of the number, so the rest of the
    // report may follow: "Width: 640" and further lines give 640.
    return report.substring (at + label.length()).trimStart().getIntValue();
}
} // namespace

bool windowManagerRunning() { return run ({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).contains ("window id"); }

void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

unsigned long windowOf (juce::Component& topLevel)
{
    return (unsigned long) reinterpret_cast<juce::pointer_sized_uint> (topLevel.getWindowHandle());
}

juce::Array<unsigned long> windowsNamed (const juce::String& title)
{
    juce::Array<unsigned long> found;
    // xdotool takes the name as a regular expression. The anchors demand the whole title, and the
    // escapes make dots and parentheses literal: "Demo (1.0)" becomes "^Demo \(1\.0\)$".
    const auto escaped = "^" + title.replace (".", "\\.").replace ("(", "\\(").replace (")", "\\)") + "$";
    for (const auto& line : juce::StringArray::fromLines (run ({ "xdotool", "search", "--name", escaped })))
        if (line.trim().isNotEmpty())
            found.add ((unsigned long) line.trim().getLargeIntValue());
    return found;
}

std::optional<juce::BorderSize<int>> frameExtents (unsigned long window)
{
    // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5"
    const auto text = run ({ "xprop", "-id", hex (window), "_NET_FRAME_EXTENTS" });
    // A window without the property still gets an answer from xprop, but one without "=". The
    // empty text of a failed run ends here too.
    if (! text.contains ("="))
        return std::nullopt;
    juce::StringArray parts;
    parts.addTokens (text.fromFirstOccurrenceOf ("=", false, false), ",", {});
    if (parts.size() != 4)
        return std::nullopt;
    const int left = parts[0].trim().getIntValue(), right = parts[1].trim().getIntValue();
    const int top = parts[2].trim().getIntValue(), bottom = parts[3].trim().getIntValue();
    // The property lists left, right, top, bottom, but BorderSize takes top, left, bottom, right.
    // The sample above gives top 20, left 1, bottom 5, right 1.
    return juce::BorderSize<int> (top, left, bottom, right);
}

std::optional<juce::BorderSize<int>> waitForFrameExtents (unsigned long window, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        // The extents are asked for before the clock is read, so even a timeout of 0 makes one
        // attempt.
        if (auto extents = frameExtents (window))
            return extents;
        if (juce::Time::getMillisecondCounter() > end)
            return std::nullopt;
        pump (20);
    }
}

std::optional<juce::Rectangle<int>> clientArea (unsigned long window)
{
    const auto report = run ({ "xwininfo", "-id", hex (window) });
    const auto x = field (report, "Absolute upper-left X:"), y = field (report, "Absolute upper-left Y:");
    const auto w = field (report, "Width:"), h = field (report, "Height:");
    // A partial report counts as none, so callers never get a rectangle with made-up sides.
    if (! (x && y && w && h))
        return std::nullopt;
    return juce::Rectangle<int> (*x, *y, *w, *h);
}

bool isViewable (unsigned long window) { return run ({ "xwininfo", "-id", hex (window) }).contains ("IsViewable"); }

bool closeWithWindowManager (unsigned long window) { return succeeds ({ "wmctrl", "-i", "-c", hex (window) }); }

bool moveWithWindowManager (unsigned long window, juce::Point<int> frameCorner)
{
    // wmctrl's gravity 0 with -e moves the frame's corner, as a drag of the
    // title bar does; -1 keeps the size.
    return succeeds ({ "wmctrl", "-i", "-r", hex (window), "-e",
                       "0," + juce::String (frameCorner.x) + "," + juce::String (frameCorner.y) + ",-1,-1" });
}

bool click (juce::Point<int> screenPoint, int holdMs)
{
    // One xdotool call runs the whole chain, so the hold time does not include starting further
    // processes. Its sleep takes seconds: 90 ms is passed as "0.090". This thread blocks
    // meanwhile, so a window of this process handles the click when the message loop next runs.
    return succeeds ({ "xdotool", "mousemove", juce::String (screenPoint.x), juce::String (screenPoint.y), "mousedown", "1",
                       "sleep", juce::String (holdMs / 1000.0, 3), "mouseup", "1" });
}

bool type (const juce::String& text) { return succeeds ({ "xdotool", "type", "--delay", "40", text }); }

bool key (const juce::String& keyName) { return succeeds ({ "xdotool", "key", keyName }); }

bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pump (20);
    }
}

bool screenshot (juce::Rectangle<int> area, const juce::File& png)
{
    // An older picture is removed first, so that the file's existence afterwards shows that this
    // call wrote it.
    png.deleteFile();
    const auto geometry = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+" + juce::String (area.getX()) + "+"
                          + juce::String (area.getY());
    return succeeds ({ "import", "-window", "root", "-crop", geometry, "+repage", png.getFullPathName() }) && png.existsAsFile();
}

bool windowManagerAsked() { return juce::SystemStats::getEnvironmentVariable ("K76_WINDOW_MANAGER", {}).isNotEmpty(); }

std::optional<juce::Rectangle<int>> frameArea (unsigned long window)
{
    const auto area = clientArea (window);
    if (! area)
        return std::nullopt;
    // The frame widens the area on each side: a 300 x 200 client area at (101, 120) with borders
    // of top 20, left 1, bottom 5, right 1 gives 302 x 225 at (100, 100).
    if (const auto frame = frameExtents (window))
        return frame->addedTo (*area);
    return area;
}

bool hasKeyboardFocus (unsigned long window)
{
    const auto focused = run ({ "xdotool", "getwindowfocus" }).trim();
    // Empty text would read as 0 and so match a window id of 0; a failed query must not count as
    // focus.
    return focused.isNotEmpty() && (unsigned long) focused.getLargeIntValue() == window;
}

bool activate (unsigned long window)
{
    return succeeds ({ "wmctrl", "-i", "-a", hex (window) });
}

bool standsAt (juce::Component& window, juce::Rectangle<int> screenBounds)
{
    const auto standing = [&] {
        return window.getScreenBounds() == screenBounds && clientArea (windowOf (window)) == screenBounds;
    };
    for (int tries = 0; tries < 3; ++tries)
    {
        if (waitUntil (standing, 1000))
        {
            // The position must still hold after a pause, since a window manager may move the
            // window again just after it first matched.
            pump (300);
            if (standing())
                return true;
        }
        // setBounds does nothing when the component already has these bounds, even if the X window
        // stands elsewhere. The one-pixel detour makes the second call a real move.
        window.setBounds (screenBounds.translated (1, 0));
        window.setBounds (screenBounds);
    }
    return standing();
}
} // namespace desktop
