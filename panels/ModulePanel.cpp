/*
 * Provides the common frame of a stage's panel: the on/off LED, the header, the shadow and
 * outline, and the dimming while the stage is off. The LED is tied to a parameter, and each change
 * of it repaints the panel. resized places the LED and header and hands the remaining area to
 * layoutContent; paintLayer draws the frame first and the content over it. Dragging the header
 * only reports press, drag and release through onDrag, and moving the panel is left to whoever set
 * that callback.
 */
#include "panels/ModulePanel.h"

#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/qev/ComponentProperties.h"

namespace
{
// resized starts the content at 52, which is this height plus 12, so the two change together.
constexpr int headerHeight = 40;
constexpr float cornerSize = 4.0f;
} // namespace

ModulePanel::ModulePanel (juce::AudioProcessorValueTreeState& state, const juce::String& onParameterId,
                          const juce::String& panelTitle, juce::uint32 accentColour)
    : accent (accentColour), led (accentColour), title (panelTitle)
{
    setName (title);
    led.setTitle (title + " on");
    led.addListener (this);
    addAndMakeVisible (led);
    ledAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, onParameterId, led);
    qev::setHelp (led, title + " On / Off",
                  "Switches the " + title
                      + " stage in (LED lit) or out (LED dark: bypassed, the sound passes straight through it). "
                      + "Alt-click" + " to hear this stage on its own; " + "Alt-click" + " again to put the others back.");
    // The header area carries the help text but lets clicks through, so they reach the panel's own
    // mouse methods. It stays behind the LED.
    headerArea.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (headerArea);
    headerArea.toBack();
    setMovable (false);
}

ModulePanel::~ModulePanel()
{
    led.removeListener (this);
}

void ModulePanel::setMovable (bool shouldBeMovable)
{
    // No early return for an unchanged value: the constructor's call with false has to install the
    // first help text.
    movable = shouldBeMovable;
    if (movable)
        qev::setHelp (headerArea, "Move " + title,
                      "Drag the header sideways to move the " + title + " to a different place in the chain.");
    else
        qev::setHelp (headerArea, title + " (Fixed)",
                      "INPUT is always first in the chain and OUTPUT always last. Drag the stages between them to "
                      "change their order.");
    repaint();
}

void ModulePanel::setRaised (bool shouldBeRaised)
{
    if (raised == shouldBeRaised)
        return;

    raised = shouldBeRaised;
    if (raised)
    {
        // The shadow exists only while the panel is raised; destroying the shadower removes it.
        dropShadower = std::make_unique<juce::DropShadower> (
            juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0xb2), 22, { 0, 8 }));
        dropShadower->setOwner (this);
    }
    else
    {
        dropShadower.reset();
    }
    repaint();
}

void ModulePanel::setMargins (int side)
{
    // Every call asks for a top margin of 6, so both values are compared: an unchanged side margin
    // still needs a new layout while the top one differs. resized() is called directly because the
    // bounds stay the same.
    if (topMargin == 6 && sideMargin == side)
        return;

    topMargin = 6;
    sideMargin = side;
    resized();
    repaint();
}

void ModulePanel::setHighlighted (bool shouldBeHighlighted)
{
    if (highlighted == shouldBeHighlighted)
        return;

    highlighted = shouldBeHighlighted;
    repaint();
}

void ModulePanel::setRightReserve (int pixels)
{
    if (rightReserve == pixels)
        return;

    rightReserve = pixels;
    shadowCache = {}; // the shadow's shape depends on the reserve, not only on the size
    resized();
    repaint();
}

bool ModulePanel::isInDragZone (juce::Point<int> point) const
{
    return movable && point.y < topMargin + headerHeight && point.x < led.getX();
}

void ModulePanel::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (isInDragZone (e.getPosition()) ? juce::MouseCursor::DraggingHandCursor
                                                   : juce::MouseCursor::NormalCursor);
}

void ModulePanel::mouseDown (const juce::MouseEvent& e)
{
    // The zone is tested at the press only, so a drag goes on when the mouse leaves the header,
    // and a press elsewhere never turns into one.
    dragging = isInDragZone (e.getPosition());
    if (dragging && onDrag)
        onDrag (this, e, DragPhase::press);
}

void ModulePanel::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging && onDrag)
        onDrag (this, e, DragPhase::drag);
}

void ModulePanel::mouseUp (const juce::MouseEvent& e)
{
    // The flag is cleared before the callback, so the panel is no longer dragging when its owner
    // reacts to the release.
    const bool wasDragging = dragging;
    dragging = false;
    if (wasDragging && onDrag)
        onDrag (this, e, DragPhase::release);
}

void ModulePanel::resized()
{
    const int h = getHeight();
    const int cw = contentWidth();

    // With a content width of 200, a side margin of 4 and a top margin of 6, the LED spans x 162
    // to 194 and the content x 14 to 186 from y 58. At a height of 400 the content is 324 high,
    // leaving 18 below it.
    const int l = juce::jmin (cw, 38);
    led.setBounds (cw - l, topMargin, juce::jmax (0, l - sideMargin - 2),
                   juce::jmin (juce::jmax (0, h - topMargin), headerHeight));

    const int ledX = led.getX();
    // Depends on the LED's new position, and covers the same strip that isInDragZone accepts, so
    // the help text and the drag belong to one area.
    headerArea.setBounds (juce::jmin (0, ledX), 0, juce::jmax (0, ledX), juce::jmin (h, topMargin + headerHeight));

    layoutContent ({ sideMargin + 10, topMargin + 52, juce::jmax (0, cw - 2 * sideMargin - 20),
                     juce::jmax (0, juce::jmax (0, h - topMargin - 52) - topMargin - 12) });
}

void ModulePanel::paint (juce::Graphics& g) { layerCache.paint (g); }

juce::uint64 ModulePanel::getLayerKey()
{
    // Gathers the changeable state the frame is drawn from. A new flag that alters the picture
    // belongs here too, or both of its states would give the same key.
    kast::LayerCache::Key key;
    key.add (led.getToggleState()).add (highlighted).add (raised).add (movable);
    return key.add (topMargin).add (sideMargin).add (rightReserve).value;
}

void ModulePanel::paintLayer (juce::Graphics& g)
{
    paintFrame (g);
    paintContent (g);
}

void ModulePanel::paintFrame (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto cw = (float) contentWidth();
    const auto hf = (float) h;
    const bool on = led.getToggleState();
    const juce::Colour accentColour (accent);

    // Shadow, rendered again only when the size changes.
    const int imageWidth = juce::jmax (1, w), imageHeight = juce::jmax (1, h);
    // Blurring is costly, so the result is kept as an image of at least 1 x 1 pixel.
    // setRightReserve empties it to force a new one at the same size. The body covers most of it;
    // the shadow shows at the rounded corners and to the right of the content width.
    if (! shadowCache.isValid() || shadowCache.getWidth() != imageWidth || shadowCache.getHeight() != imageHeight)
    {
        shadowCache = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, true);
        juce::Graphics sg (shadowCache);
        juce::Path shape;
        shape.addRoundedRectangle (0.0f, 3.0f, cw, hf, cornerSize);
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x80), 16, {}).drawForPath (sg, shape);
    }
    g.drawImageAt (shadowCache, 0, 0);

    // Body.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff31333a), 0.0f, juce::Colour (0xff26282e), hf));
    g.fillRoundedRectangle (0.0f, 0.0f, cw, hf, cornerSize);

    // Top highlight.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
    g.fillRect (4.0f, 0.0f, juce::jmax (cw - 8.0f, 0.0f), 1.0f);

    // Header separator.
    const auto hb = (float) (topMargin + headerHeight);
    const auto separatorX = (float) (sideMargin + 1);
    const auto separatorWidth = juce::jmax (0.0f, cw - 2.0f * (float) sideMargin - 2.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.fillRect (separatorX, hb - 1.0f, separatorWidth, 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
    g.fillRect (separatorX, hb, separatorWidth, 1.0f);

    // Grip.
    if (movable)
    {
        const auto dark = juce::Colours::black.withAlpha (raised ? 0.7f : 0.55f);
        const auto light = juce::Colours::white.withAlpha (raised ? 0.35f : 0.13f);
        for (int i = 0; i < 4; ++i)
        {
            // Four pairs of a dark and a light line, 3 px apart, look like grooves. Their 10 px
            // height leaves 15 above and below in the 40 px header.
            const auto x = (float) (sideMargin + 13 + 3 * i);
            const auto y = (float) (topMargin + 15);
            g.setColour (dark);
            g.fillRect (x, y, 1.0f, 10.0f);
            g.setColour (light);
            g.fillRect (x + 1.0f, y, 1.0f, 10.0f);
        }
    }

    // Title.
    g.setColour (juce::Colour (kast::colours::warmWhite).withAlpha (on ? 0.92f : 0.40f));
    // Leaves 40 px inside both margins, which keeps the title centred and clear of the LED and the
    // grip.
    kast::drawFittedCaption (
        g, title.toUpperCase(),
        { sideMargin + 40, topMargin, juce::jmax (0, juce::jmax (0, contentWidth() - 2 * sideMargin - 72) - 8), headerHeight },
        juce::Justification::centred);

    // Outline.
    const juce::Rectangle<float> outline (0.5f, 0.5f, juce::jmax (cw - 1.0f, 0.0f), juce::jmax (hf - 1.0f, 0.0f));
    // Raised wins over highlighted, so a highlighted panel shows the stronger outline while it is
    // dragged up.
    if (raised)
    {
        g.setColour (accentColour.withAlpha (0.7f));
        g.drawRoundedRectangle (outline, cornerSize, 1.5f);
    }
    else if (highlighted)
    {
        g.setColour (accentColour.withAlpha (0.5f));
        g.drawRoundedRectangle (outline, cornerSize, 1.5f);
    }
    else
    {
        g.setColour (accentColour.withAlpha (on ? 0.1f : 0.045f)
                         .overlaidWith (juce::Colour (kast::colours::boxOutline).withAlpha ((juce::uint8) 0xe6)));
        g.drawRoundedRectangle (outline, cornerSize, 1.0f);
    }
}

void ModulePanel::paintOverChildren (juce::Graphics& g)
{
    if (led.getToggleState())
        return;

    const auto top = (float) (topMargin + headerHeight);
    const auto width = (float) contentWidth();
    const auto height = (float) getHeight() - top;
    if (width <= 0.0f || height <= 0.0f)
        return;

    // The radius shrinks with a tiny veil, and only the bottom corners are rounded, to follow the
    // body.
    const auto radius = juce::jmin (cornerSize, width * 0.5f, height * 0.5f);
    juce::Path veil;
    veil.addRoundedRectangle (0.0f, top, width, height, radius, radius, false, false, true, true);
    g.setColour (juce::Colour (kast::colours::window).withAlpha ((juce::uint8) 0x73));
    g.fillPath (veil);
}

void ModulePanel::buttonClicked (juce::Button*)
{
    // Also runs when the parameter changes from outside, as the attachment toggles the LED with a
    // notification. The title, outline and veil all depend on that state.
    repaint();
}
