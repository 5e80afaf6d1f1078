#include "editor/SlimPopup.h"

#include "editor/StageWindowForeground.h"
#include "engine/ParameterIds.h"
#include "engine/Stages.h"

#include <cmath>

namespace Slim
{
namespace
{
// Delivered on the message thread; does nothing once its popup is gone.
struct PopupCloseMessage : juce::CallbackMessage
{
    explicit PopupCloseMessage (Popup& p) : popup (&p) {}

    void messageCallback() override
    {
        if (auto* p = popup.get())
            if (p->onClose)
                p->onClose();
    }

    juce::WeakReference<Popup> popup;
};

int roundHalfEven (float v) { return (int) std::nearbyint (v); }

// The frame the window manager puts around a window (title bar and borders), or none.
juce::BorderSize<int> frameOf (const juce::Component& c)
{
    if (auto* peer = c.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;
    return {};
}
} // namespace

Popup::Popup (StagePanel& shownPanel, const juce::String& title, float initialScale, juce::LookAndFeel& look)
    : panel (&shownPanel), scale (initialScale)
{
    setName (title + juce::String::fromUTF8 (" \xc2\xb7 ") + "K-76");
    setLookAndFeel (&look);
    setOpaque (false);

    addAndMakeVisible (holder);
    panel->setVisible (true);
    holder.addAndMakeVisible (panel);
    panel->setTopLeftPosition (0, 0);
    applyTransform();
    updateSize();
}

Popup::~Popup()
{
    stopTimer();
    holder.removeChildComponent (panel);
    setLookAndFeel (nullptr);
    anchorOwner = nullptr;
}

juce::String Popup::titleFor (const juce::String& switchId)
{
    // The loudness section opens in the OUTPUT panel.
    const auto* stage = k76::stages::withSwitch (switchId.toRawUTF8());
    if (stage == nullptr)
        return {};
    if (stage->key == k76::StageKey::loudness)
        return juce::String (k76::stages::of (k76::StageKey::output).title) + " + " + stage->title;
    return stage->title;
}

void Popup::applyTransform() { holder.setTransform (juce::AffineTransform::scale (scale).translated (6.0f, 6.0f)); }

void Popup::setScale (float newScale)
{
    scale = newScale;
    applyTransform();
    updateSize();
}

void Popup::updateSize()
{
    holder.setSize (panel->getWidth(), panel->getHeight());
    const int w = roundHalfEven ((float) panel->getWidth() * scale) + 12;
    const int h = roundHalfEven ((float) panel->getHeight() * scale) + 12;
    if (isOnDesktop())
        setBounds (getX(), getBottom() - h, w, h);
    else
        setSize (w, h);
}

void Popup::showAt (juce::Rectangle<int> anchor, juce::Component& owner)
{
    anchorOwner = &owner;
    const auto s = owner.getScreenBounds();
    juce::Rectangle<int> d = s;
    for (const auto& area : juce::Desktop::getInstance().getDisplays().displays)
        if (area.totalArea.contains (s.getCentre()))
            d = area.userArea;
    display = d;

    const int roomAbove = s.getY() - d.getY() - 40;
    above = roomAbove >= getHeight();
    if (! above)
    {
        const int below = d.getBottom() - s.getBottom() - 40;
        above = below < getHeight() && roomAbove >= below;
        const int best = juce::jmax (roomAbove, below);
        if (best < getHeight() && best > 0)
            setScale (juce::jmax (0.3f, (float) best * scale / (float) getHeight()));
    }

    anchorCentre = anchor.getX() + anchor.getWidth() / 2 - s.getX();
    ownerAtShow = s;
    setTopLeftPosition (s.getX() + anchorCentre - getWidth() / 2, s.getY());

    addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIgnoresKeyPresses);
    followOwner();
    settleTicksLeft = settleTicksMost;
    steadyTicks = 0;
    toFront (true);
    setVisible (true);
    startTimer (33);
}

// x centred on the anchor inside the display, y clear of the owner's window
// with the title bar on the screen; relative to the owner's top left corner
// where showAt found it.
juce::Point<int> Popup::offsetFromOwner (int t) const
{
    const auto s = ownerAtShow;
    const auto d = display;
    const int x = juce::jlimit (d.getX(), juce::jmax (d.getX(), d.getRight() - getWidth()), s.getX() + anchorCentre - getWidth() / 2);
    int y = above ? s.getY() - getHeight() - 6 : s.getBottom() + t + 6;
    y = juce::jmax (y, d.getY() + t);
    return juce::Point<int> (x, y) - s.getPosition();
}

namespace
{
juce::ComponentPeer::OptionalBorderSize knownFrame (const juce::Component& c)
{
    const auto* peer = c.getPeer();
    return peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
}
} // namespace

// A window manager tells the title bar's height only once the window is
// shown; until then it counts as 0.
void Popup::followOwner()
{
    auto* owner = anchorOwner.get();
    if (owner == nullptr)
        return;
    const auto frame = knownFrame (*this);
    lastRequested = owner->getScreenPosition() + offsetFromOwner (frame ? frame->getTop() : 0);
    setTopLeftPosition (lastRequested);
}

// Not knowing the frame, a request puts the frame's corner where the popup
// was to go, so it stands lower and further right by the frame's top and
// left: once the frame is known, it goes where it belongs (also when a late
// report of the window manager shows it at a place asked for before). Any
// other position is someone's move and stays.
void Popup::settlePlacement()
{
    auto* owner = anchorOwner.get();
    const auto frame = knownFrame (*this);
    if (! frame || owner == nullptr)
        return;
    if (! frameSeen)
    {
        // Wherever the window manager put it when it framed it, the popup
        // goes beside the owner's window.
        frameSeen = true;
        followOwner();
        return;
    }
    const auto now = getPosition();
    if (now == owner->getScreenPosition() + offsetFromOwner (frame->getTop()))
        return;
    steadyTicks = 0;
    if (now == lastRequested || now == lastRequested.translated (frame->getLeft(), frame->getTop())
        || now == lastRequested.translated (-frame->getLeft(), -frame->getTop()))
        followOwner();
    else
        settleTicksLeft = 0;
}

// Beside the owner as the popup believes and as the X server has it.
bool Popup::standsInPlace() const
{
    auto* owner = anchorOwner.get();
    auto* peer = getPeer();
    const auto frame = knownFrame (*this);
    if (owner == nullptr || peer == nullptr || ! frame || ! frameSeen)
        return false;
    const auto target = owner->getScreenPosition() + offsetFromOwner (frame->getTop());
    if (getPosition() != target)
        return false;
    int x = 0, y = 0, w = 0, h = 0;
    if (! stageViewWindowArea (peer->getNativeHandle(), x, y, w, h))
        return false;
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (getBounds());
    return juce::Rectangle<int> (x, y, w, h) == physical;
}

void Popup::requestClose() { (new PopupCloseMessage (*this))->post(); }

void Popup::userTriedToCloseWindow() { requestClose(); }

void Popup::paint (juce::Graphics& g)
{
    juce::Path body;
    body.addRoundedRectangle (6.0f, 6.0f, (float) juce::jmax (0, getWidth() - 12), (float) juce::jmax (0, getHeight() - 12), 4.0f * scale);
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x99), 6, { 0, 1 }).drawForPath (g, body);
}

void Popup::poll (bool buttonDown, juce::Point<int> mouse)
{
    if (! buttonDown)
    {
        buttonWasDown = false;
        return;
    }
    if (! buttonWasDown)
    {
        auto* owner = anchorOwner.get();
        const bool insideOwner = owner != nullptr && owner->isShowing() && owner->getScreenBounds().contains (mouse);
        const auto window = frameOf (*this).addedTo (getScreenBounds());
        if (! window.contains (mouse) && ! insideOwner)
            requestClose();
    }
    buttonWasDown = true;
}

void Popup::timerCallback()
{
    if (settleTicksLeft > 0)
    {
        --settleTicksLeft;
        settlePlacement();
        steadyTicks = standsInPlace() ? steadyTicks + 1 : 0;
        if (steadyTicks >= steadyTicksNeeded)
            settleTicksLeft = 0;
    }

    // The system's own button state: a press anywhere on the desktop counts.
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    poll (mods.isLeftButtonDown() || mods.isRightButtonDown(), juce::Desktop::getMousePosition());
    wakeWindowEvents(); // the polls above took in the window system's events
}
} // namespace Slim
