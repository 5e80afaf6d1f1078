#include "editor/StageWindow.h"

#include "editor/StageWindowForeground.h"

#include "engine/Tessara.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/qev/WindowSettings.h"

namespace
{
juce::String pluginName() { return k76::BuildSettings::fullStrip().pluginName; }

// The display whose area overlaps the rectangle most; on equal overlap the later one.
const StageWindow::DisplayArea* displayFor (juce::Rectangle<int> r, const std::vector<StageWindow::DisplayArea>& displays)
{
    const StageWindow::DisplayArea* found = nullptr;
    long long largest = -1;
    for (const auto& d : displays)
    {
        const auto overlap = d.total.getIntersection (r);
        const long long area = (long long) overlap.getWidth() * overlap.getHeight();
        if (area >= largest)
        {
            largest = area;
            found = &d;
        }
    }
    return found;
}
} // namespace

StageWindow::StageWindow (Tessara& processor, juce::LookAndFeel* look, juce::Component* ownerComponent,
                          juce::Rectangle<int> editorScreenBounds)
    : juce::DocumentWindow (juce::String (processor.getBuildSettings().pluginName)
                                + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 Stage View")),
                            juce::Colour (kast::colours::window), juce::DocumentWindow::closeButton, false),
      content (processor)
{
    owner = ownerComponent;
    setLookAndFeel (look);

    setUsingNativeTitleBar (true);
    setWantsKeyboardFocus (false);

    setContentNonOwned (&content, false);
    resized();

    setResizable (true, false);
    setResizeLimits (640, 400, 10000, 10000);
    const auto stored = qev::WindowSettings::getBounds (pluginName(), boundsSetting);
    requested = placed = initialBounds (editorScreenBounds);
    keepFrameOnScreen = placed != stored;
    setBounds (placed);
    shownBounds = placed;

    settling = stageViewWindowManagerRunning();
    settleTicksLeft = settleTicksMost;
    addToDesktop (getDesktopWindowStyleFlags());
    setVisible (true);
    settlePlacement();

    // A window kept on top is a new window to the window system (the
    // framework makes one anew), which a manager frames and places anew.
    onTop = true;
    setAlwaysOnTop (true);
    startTimer (250);
}

StageWindow::~StageWindow()
{
    stopTimer();
    if (isOnDesktop() && (! isMinimised() || getPeer() == nullptr))
        storeBounds();
    setLookAndFeel (nullptr);
    owner = nullptr;
    clearContentComponent();
}

bool StageWindow::isProcessInFront() { return stageViewProcessInFront(); }

void StageWindow::storeBounds()
{
    qev::WindowSettings::setBounds (pluginName(), boundsSetting, settling ? placed : shownBounds);
}

// The bounds worth keeping are those of the window the user sees. Once it is
// hidden (closing hides it before it is deleted), the window manager lets go
// of it and puts it back on the bare screen at its frame's corner, which the
// window then reports as its place.
void StageWindow::noteBounds()
{
    if (isVisible())
        shownBounds = getBounds();
}

// Once the window manager has framed the window, its own area goes where it
// was placed; beside the editor, the whole frame also goes on the screen. A
// later move or resize by anyone else ends the settling.
void StageWindow::settlePlacement()
{
    auto* peer = getPeer();
    if (! settling || peer == nullptr)
        return;
    // Before it is seen framed, no person has moved the window and the
    // manager has not resized it: another size is this program's own
    // placement (which the manager may yet put at the frame's corner).
    if (const auto now = getBounds();
        ! frameKnown && (now.getWidth() != placed.getWidth() || now.getHeight() != placed.getHeight()))
    {
        requested = placed = now;
        keepFrameOnScreen = false;
    }
    const auto frame = peer->getFrameSizeIfPresent();
    if (! frame)
        return;

    // When it frames the window, the manager may also have put it somewhere
    // of its own choosing: the first time, any place of the same size counts
    // as the manager's doing.
    // Late reports of the manager may still show it shifted by the frame's
    // top and left either way; a person's drag is not that exact.
    const auto now = getBounds();
    const auto shifted = requested.translated (frame->getLeft(), frame->getTop());
    const bool ours = frameKnown ? (now == requested || now == shifted || now == placed
                                    || now == placed.translated (-frame->getLeft(), -frame->getTop())
                                    || now == placed.translated (frame->getLeft(), frame->getTop()))
                                 : now.getWidth() == placed.getWidth() && now.getHeight() == placed.getHeight();
    if (! ours)
    {
        settling = false;
        return;
    }
    if (! frameKnown)
    {
        frameKnown = true;
        settleTicksLeft = settleTicksMost;
        if (keepFrameOnScreen)
            if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (placed))
                placed = fitWithFrame (placed, *frame, display->userArea);
    }
    if (now != placed)
    {
        steadyTicks = 0;
        setBounds (placed);
    }
}

// In place as the window believes and as the X server has it: the manager
// has carried out every request so far, so no late move of its own is due.
bool StageWindow::standsWherePlaced() const
{
    auto* peer = getPeer();
    if (peer == nullptr || ! frameKnown || ! peer->getFrameSizeIfPresent() || getBounds() != placed)
        return false;
    int x = 0, y = 0, w = 0, h = 0;
    if (! stageViewWindowArea (peer->getNativeHandle(), x, y, w, h))
        return false;
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (placed);
    return juce::Rectangle<int> (x, y, w, h) == physical;
}

// The framework gives the window a new window of the window system when it
// changes its keep-on-top state; the manager places that one at its frame's
// corner again, which the settling puts right.
void StageWindow::settleAgainIfWindowChanged (void* windowBefore, juce::Rectangle<int> boundsBefore)
{
    auto* peer = getPeer();
    if (peer == nullptr || peer->getNativeHandle() == windowBefore || ! stageViewWindowManagerRunning())
        return;
    if (! settling)
    {
        requested = placed = boundsBefore;
        frameKnown = true; // its size and place are the user's now, not to be fitted
        keepFrameOnScreen = false;
        settling = true;
    }
    steadyTicks = 0;
    settleTicksLeft = settleTicksMost;
    settlePlacement();
}

void StageWindow::resized()
{
    juce::DocumentWindow::resized();
    settlePlacement();
    noteBounds();
    saveCountdown = 2;
}

void StageWindow::moved()
{
    juce::DocumentWindow::moved();
    settlePlacement();
    noteBounds();
    saveCountdown = 2;
}

int StageWindow::getDesktopWindowStyleFlags() const
{
    return juce::DocumentWindow::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowIgnoresKeyPresses;
}

void StageWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}

void StageWindow::timerCallback()
{
    if (settling)
    {
        settlePlacement();
        steadyTicks = standsWherePlaced() ? steadyTicks + 1 : 0;
        // The cap is for a window manager that never tells its frame.
        if (steadyTicks >= steadyTicksNeeded || --settleTicksLeft <= 0)
            settling = false;
    }

    if (const bool wantOnTop = isProcessInFront(); wantOnTop != onTop)
    {
        auto* peer = getPeer();
        void* const windowBefore = peer != nullptr ? peer->getNativeHandle() : nullptr;
        const auto boundsBefore = settling ? placed : shownBounds;
        onTop = wantOnTop;
        setAlwaysOnTop (wantOnTop);
        settleAgainIfWindowChanged (windowBefore, boundsBefore);
    }
    wakeWindowEvents(); // the foreground query took in the window system's events

    if (const auto codes = content.readChainCodes(); codes != content.chainCodes)
    {
        content.chainCodes = codes;
        content.repaint();
    }

    if (saveCountdown > 0 && --saveCountdown == 0 && isOnDesktop() && ! isMinimised())
        storeBounds();
}

//==============================================================================
juce::Rectangle<int> StageWindow::initialBounds (juce::Rectangle<int> editorScreenBounds)
{
    std::vector<DisplayArea> displays;
    for (const auto& d : juce::Desktop::getInstance().getDisplays().displays)
        displays.push_back ({ d.totalArea, d.userArea, d.isMain });
    return placement (qev::WindowSettings::getBounds (pluginName(), boundsSetting), displays, editorScreenBounds);
}

juce::Rectangle<int> StageWindow::placement (juce::Rectangle<int> s, const std::vector<DisplayArea>& displays,
                                             juce::Rectangle<int> e)
{
    if (s.getWidth() > 0 && s.getHeight() > 0)
        if (const auto* d = displayFor (s, displays))
        {
            const auto u = d->user;
            if (s.getX() < u.getRight() && s.getY() < u.getBottom() && u.getX() < s.getRight() && u.getY() < s.getY() + 30
                && u.getWidth() > 0 && u.getHeight() > 0)
                return s;
        }

    const bool noEditor = e.getWidth() <= 0 || e.getHeight() <= 0;
    const DisplayArea* chosen = nullptr;
    if (noEditor)
    {
        for (const auto& d : displays)
            if (d.isMain && chosen == nullptr)
                chosen = &d;
        if (chosen == nullptr && ! displays.empty())
            chosen = &displays.front();
    }
    else
        chosen = displayFor (e, displays);
    const auto a = chosen != nullptr ? chosen->user : juce::Rectangle<int> (0, 0, 1440, 900);

    const int width = std::min (a.getWidth(), 1090), height = std::min (a.getHeight(), 540);

    int x = 0, y = 0;
    if (noEditor)
    {
        x = a.getX() + a.getWidth() / 2 - 545;
        y = a.getY() + a.getHeight() / 2 - 270;
    }
    else if (a.getRight() < e.getRight() + 1102)
    {
        x = e.getRight() - 1030;
        y = e.getY() + e.getHeight() / 2;
    }
    else
    {
        x = e.getRight() + 12;
        y = e.getY();
    }

    if (x < a.getX())
        x = a.getX();
    else
        x = std::min (x, a.getWidth() > 1090 ? a.getX() + a.getWidth() - 1090 : a.getX());
    if (y < a.getY())
        y = a.getY();
    else
        y = std::min (y, a.getHeight() > 540 ? a.getY() + a.getHeight() - 540 : a.getY());

    return { x, y, width, height };
}

juce::Rectangle<int> StageWindow::fitWithFrame (juce::Rectangle<int> area, juce::BorderSize<int> frame,
                                                juce::Rectangle<int> u)
{
    auto outer = frame.addedTo (area);
    outer.setSize (std::min (outer.getWidth(), u.getWidth()), std::min (outer.getHeight(), u.getHeight()));
    outer.setPosition (juce::jlimit (u.getX(), std::max (u.getX(), u.getRight() - outer.getWidth()), outer.getX()),
                       juce::jlimit (u.getY(), std::max (u.getY(), u.getBottom() - outer.getHeight()), outer.getY()));
    return frame.subtractedFrom (outer);
}
