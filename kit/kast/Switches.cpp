/*
 * Two parameter-style controls that paint themselves. ChoiceButtons runs a loop through its
 * attachment: a click sends a value to the parameter, and the attachment's callback then lights
 * the matching button, so the display follows the parameter and not the click. LedSwitch keeps its
 * state in juce::Button's own toggle and filters mouse events, so that a press taken by onAltClick
 * does not reach the base class. Its glow goes through the shared shadow cache.
 */
#include "kit/kast/Switches.h"

#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/ShadowCache.h"
#include "kit/qev/ComponentProperties.h"

#include <cmath>

namespace kast
{
ChoiceButtons::ChoiceButtons (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                              const juce::StringArray& labels, juce::uint32 colour, std::vector<int> valueList)
    : values (std::move (valueList))
{
    for (int i = 0; i < labels.size(); ++i)
    {
        // Missing values are filled with the button's index, so the list covers the buttons
        // whatever was passed in: four labels with { 0, 2 } give { 0, 2, 2, 3 }.
        if ((int) values.size() < i + 1)
            values.push_back (i);

        auto* b = buttons.add (new juce::TextButton (labels[i]));
        b->getProperties().set (juce::Identifier (qev::props::voiceStyle), "segment");
        setArcColour (*b, colour);
        // The attachment does not exist yet at this point; the lambda looks it up through this
        // when the click comes.
        b->onClick = [this, i] { attachment->setValueAsCompleteGesture ((float) values[(size_t) i]); };
        addAndMakeVisible (b);
    }

    auto* parameter = state.getParameter (parameterId);
    jassert (parameter != nullptr);
    // A value that matches no button leaves them all off. Without dontSendNotification a parameter
    // change would fire onClick and be written back to the parameter.
    attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float value) {
        const auto r = (int) std::nearbyint (value); // ties to even
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setToggleState (values[(size_t) i] == r, juce::dontSendNotification);
    });
    // Runs the callback for the current value, so it has to come after the buttons are made;
    // otherwise none would be lit until the parameter next changed.
    attachment->sendInitialUpdate();
}

ChoiceButtons::~ChoiceButtons() = default;

void ChoiceButtons::setVertical (bool shouldBeVertical)
{
    vertical = shouldBeVertical;
    // The bounds have not changed, so JUCE would not call this by itself.
    resized();
}

void ChoiceButtons::resized()
{
    const auto n = buttons.size();
    if (n == 0)
        return;

    auto area = getLocalBounds();
    const auto each = (vertical ? getHeight() : getWidth()) / n;

    for (int i = 0; i < n; ++i)
    {
        // The last button takes what the integer division leaves: three buttons across 100 pixels
        // get 33, 33 and 34.
        if (i == n - 1)
            buttons[i]->setBounds (area);
        else
            buttons[i]->setBounds (vertical ? area.removeFromTop (each) : area.removeFromLeft (each));
    }
}

void ChoiceButtons::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    fillInsetBox (g, area, 2.8f);
    drawInsetRim (g, area, 2.8f);
    g.setColour (juce::Colour (0xff2e3036));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f), juce::jmax (area.getHeight() - 1.0f, 0.0f), 2.8f, 1.0f);
}

LedSwitch::LedSwitch (juce::uint32 colour)
    : juce::Button ("In"), ledColour (colour)
{
    setClickingTogglesState (true);
}

LedSwitch::~LedSwitch() = default;

void LedSwitch::mouseDown (const juce::MouseEvent& e)
{
    // Returning before the base class sees the press means no down state and no toggle. With no
    // onAltClick set, an Alt-click is an ordinary click.
    if (e.mods.isAltDown() && onAltClick)
    {
        altPressed = true;
        onAltClick();
        return;
    }

    altPressed = false;
    juce::Button::mouseDown (e);
}

void LedSwitch::mouseDrag (const juce::MouseEvent& e)
{
    // Button's own drag handling could put the switch into its down state, and the release would
    // then count as a click.
    if (! altPressed)
        juce::Button::mouseDrag (e);
}

void LedSwitch::mouseUp (const juce::MouseEvent& e)
{
    if (! altPressed)
        juce::Button::mouseUp (e);
    altPressed = false;
}

void LedSwitch::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const juce::Rectangle<float> led ((float) (getWidth() - 15) / 2.0f, (float) (getHeight() - 15) / 2.0f, 15.0f, 15.0f);
    const juce::Colour colour (ledColour);
    juce::Path square;
    square.addRoundedRectangle (led, 1.8f);

    juce::Colour glyph;

    if (getToggleState())
    {
        // A wide faint glow and then a tight strong one, both drawn before the square so that its
        // fill covers their middle.
        drawCachedShadow (g, juce::DropShadow (colour.withAlpha ((juce::uint8) 0x8c), 16, {}), square);
        drawCachedShadow (g, juce::DropShadow (colour.withAlpha (highlighted ? 1.0f : 0.85f), 7, {}), square);
        auto fill = colour;
        if (highlighted)
            fill = fill.brighter (0.15f);
        if (down)
            fill = fill.darker (0.15f);
        g.setColour (fill);
        g.fillPath (square);
        glyph = juce::Colour (0xcc15161a);
    }
    else
    {
        g.setColour (colour.withAlpha (highlighted ? 0.28f : 0.16f).overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x59)));
        g.fillPath (square);
        glyph = colour.withAlpha (highlighted ? 0.75f : 0.45f);
    }

    const auto cx = led.getCentreX(), cy = led.getCentreY();
    juce::Path power;
    // Angles run clockwise from the top, so the arc leaves a gap of 0.44 pi, about 79 degrees,
    // centred there for the upright stroke.
    power.addCentredArc (cx, cy, 3.9f, 3.9f, 0.0f, 0.22f * juce::MathConstants<float>::pi, 1.78f * juce::MathConstants<float>::pi, true);
    power.startNewSubPath (cx, cy - 5.07f);
    power.lineTo (cx, cy - 0.39f);
    g.setColour (glyph);
    g.strokePath (power, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (! getToggleState())
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
        g.drawRoundedRectangle (led.getX() + 0.5f, led.getY() + 0.5f, 14.0f, 14.0f, 1.8f, 1.0f);
    }
}
} // namespace kast
