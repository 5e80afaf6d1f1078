#include "editor/SlimPopup.h"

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
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (display.totalArea.contains (s.getCentre()))
            d = display.userArea;

    const int above = s.getY() - d.getY() - 40;
    bool placeAbove = above >= getHeight();
    if (! placeAbove)
    {
        const int below = d.getBottom() - s.getBottom() - 40;
        placeAbove = below < getHeight() && above >= below;
        const int best = juce::jmax (above, below);
        if (best < getHeight() && best > 0)
            setScale (juce::jmax (0.3f, (float) best * scale / (float) getHeight()));
    }

    int x = anchor.getX() + anchor.getWidth() / 2 - getWidth() / 2;
    setTopLeftPosition (x, s.getY());

    addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIgnoresKeyPresses);
    const int t = frameOf (*this).getTop();

    x = juce::jlimit (d.getX(), juce::jmax (d.getX(), d.getRight() - getWidth()), x);
    int y = placeAbove ? s.getY() - getHeight() - 6 : s.getBottom() + t + 6;
    y = juce::jmax (y, d.getY() + t);

    setTopLeftPosition (x, y);
    toFront (true);
    setVisible (true);
    startTimer (33);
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
    // The system's own button state: a press anywhere on the desktop counts.
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    poll (mods.isLeftButtonDown() || mods.isRightButtonDown(), juce::Desktop::getMousePosition());
}
} // namespace Slim
