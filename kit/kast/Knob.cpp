/*
 * Draws a parameter's rotary control as a cached layer with a live glow above it. Knob binds the
 * slider to the parameter, paints caption and value text in a layer of its own, and publishes a
 * glow level as a property of the slider. The slider chooses by that glow what its layer holds:
 * the whole knob at zero, otherwise the body, with the rest drawn at each paint. No timer runs
 * here, so the glow moves only when updateGlow is called.
 */
#include "kit/kast/Knob.h"

#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/ThemeFonts.h"
#include "kit/qev/ComponentProperties.h"

#include <cmath>

namespace kast
{
RotarySlider::RotarySlider() = default;

RotarySlider::RotarySlider (SliderStyle style, TextEntryBoxPosition textBoxPosition) : juce::Slider (style, textBoxPosition) {}

// The exact comparison with zero can succeed because updateGlow publishes a true 0 once a glow has
// faded out.
bool RotarySlider::drawsWhole() const { return LookAndFeel::rotaryGlowOf (const_cast<RotarySlider&> (*this)) == 0.0f; }

// Whatever changes the layer's picture must go into this key, or an old image stays on screen. The
// glow level is left out on purpose: a glowing knob then reuses its body at each step and redraws
// only the top.
juce::uint64 RotarySlider::getLayerKey()
{
    LayerCache::Key key;
    const auto rotary = getRotaryParameters();
    key.add (getLookAndFeel().getSliderLayout (*this).sliderBounds).add ((float) valueToProportionOfLength (getValue()));
    key.add (rotary.startAngleRadians).add (rotary.endAngleRadians).add (isEnabled()).add (isMouseOverOrDragging());
    key.add ((juce::uint64) qev::arcColourOf (*this, juce::Colour (colours::accent)).getARGB());
    key.add (qev::props::getBool (*this, qev::props::bipolar)).add (getMinimum()).add (getMaximum());
    // The same value and colours give two different pictures, whole or body only, so the choice
    // between them is part of the key.
    key.add ((juce::uint64) reinterpret_cast<std::uintptr_t> (&getLookAndFeel())).add (drawsWhole());
    return key.value;
}

void RotarySlider::paintLayer (juce::Graphics& g)
{
    auto* look = dynamic_cast<LookAndFeel*> (&getLookAndFeel());
    if (look == nullptr || ! isRotary() || getTextBoxPosition() != NoTextBox)
    {
        // The base class is named explicitly, since a plain paint call would go through the layer
        // and come back here without end.
        juce::Slider::paint (g);
        return;
    }

    const auto r = look->getSliderLayout (*this).sliderBounds;
    const auto position = (float) valueToProportionOfLength (getValue());
    const auto rotary = getRotaryParameters();
    if (drawsWhole())
        look->drawRotarySlider (g, r.getX(), r.getY(), r.getWidth(), r.getHeight(), position, rotary.startAngleRadians,
                                rotary.endAngleRadians, *this);
    else
        look->drawRotaryBody (g, r.getX(), r.getY(), r.getWidth(), r.getHeight(), position, rotary.startAngleRadians,
                              rotary.endAngleRadians, *this);
}

// The order is the stacking: a subclass's paintOverLayer lands above the cached body but below the
// glow and the arc.
void RotarySlider::paint (juce::Graphics& g)
{
    layer.paint (g);
    paintOverLayer (g);
    paintLiveTop (g);
}

// The shape is known only after paintLiveTop has filled topPaths, so until then, or under another
// look, the whole slider counts as changed.
juce::Rectangle<int> RotarySlider::glowArea()
{
    if (dynamic_cast<LookAndFeel*> (&getLookAndFeel()) == nullptr || ! topPaths.valid || topPaths.glowShape.isEmpty())
        return getLocalBounds();
    // The wider of the two glows, as the shadow cache lays out its mask,
    // with a margin where the edges of the clip touch no changed pixel.
    return topPaths.glowShape.getBounds().getSmallestIntegerContainer().expanded (topPaths.glowRadius + 3).getIntersection (getLocalBounds());
}

void RotarySlider::paintLiveTop (juce::Graphics& g)
{
    // When the layer holds the whole knob, its ticks and arc are already in it, and drawing them
    // again would double their soft edges.
    auto* look = dynamic_cast<LookAndFeel*> (&getLookAndFeel());
    if (look == nullptr || ! isRotary() || getTextBoxPosition() != NoTextBox || drawsWhole())
        return;

    // The glow, the ticks and the arc above the body.
    const auto r = look->getSliderLayout (*this).sliderBounds;
    const auto rotary = getRotaryParameters();
    look->drawRotaryTop (g, r.getX(), r.getY(), r.getWidth(), r.getHeight(), (float) valueToProportionOfLength (getValue()),
                         rotary.startAngleRadians, rotary.endAngleRadians, *this, &topPaths);
}

Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& labelText,
            juce::uint32 arcColour, bool bipolar)
    : slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      label (labelText)
{
    // Angles in radians, clockwise from the top: 225 to 495 degrees, a sweep of 270 that starts at
    // the lower left, passes the top at half way and ends at the lower right.
    slider.setRotaryParameters (3.926991f, 8.63938f, true);
    slider.getProperties().set (juce::Identifier (qev::props::bipolar), bipolar);
    setArcColour (slider, arcColour);

    addAndMakeVisible (slider);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);

    if (auto* parameter = state.getParameter (parameterId))
    {
        slider.setTitle (parameter->getName (64));
        const auto& range = parameter->getNormalisableRange();
        // The parameter gives its default as a proportion from 0 to 1, while the slider works in
        // real units, so it is converted and snapped to a legal step.
        const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
        slider.setDoubleClickReturnValue (true, (double) range.snapToLegalValue (range.convertFrom0to1 (normalised)));
    }

    slider.onDragStart = [this] { dragging = true; };
    slider.onDragEnd = [this] { dragging = false; };
    // Assigned after the attachment is made, so the value loaded during construction starts no
    // pulse. Later changes do, whether they come from the mouse or from the host.
    slider.onValueChange = [this] {
        repaint();
        glowPulse = 1.0f;
    };
}

// Members go in reverse order of declaration, so the attachment lets go of the slider while the
// slider still exists.
Knob::~Knob() = default;

// Fits a square dial between the caption and value strips, then gives the slider 8 pixels more on
// each side. At 80 by 100 with a caption, top is 16, bottom 22 and size 62, so the slider is 78
// square at (1, 8) and overlaps both strips by 8. In a tiny knob the size can turn negative, hence
// the floor of 0 for the side.
void Knob::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto top = juce::jmin (label.isNotEmpty() ? 16 : 8, h);
    const auto rest = h - top;
    const auto bottom = juce::jmin (rest, 22);
    const auto avail = rest - bottom;
    const auto size = juce::jmin (avail, w - 16);
    const auto side = juce::jmax (0, size + 16);
    slider.setBounds ((w - size) / 2 - 8, top + (avail - size) / 2 - 8, side, side);
}

void Knob::paint (juce::Graphics& g) { layer.paint (g); }

juce::uint64 Knob::getLayerKey()
{
    LayerCache::Key key;
    return key.add (label).add (slider.isEnabled()).add (slider.getValue()).value;
}

void Knob::paintLayer (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const bool enabled = slider.isEnabled();

    if (label.isNotEmpty())
    {
        g.setColour (juce::Colour (enabled ? 0xffb4b6bd : 0xff5c5e66));
        g.setFont (ThemeFonts::captionFont (11.0f));
        g.drawText (label.toUpperCase(), juce::Rectangle<int> (0, 0, w, juce::jmin (h, 16)), juce::Justification::centredTop, false);
    }

    const auto c = label.isNotEmpty() ? juce::jmin (h, 16) : 0;
    // The same 22 pixels that resized reserves below the dial; the two must change together.
    const auto e = juce::jmin (h - c, 22);
    const auto f = juce::jmin (e, 18);
    const auto bw = juce::jmin (w - 2, 68);
    g.setFont (ThemeFonts::monoFont (13.0f, false));
    g.setColour (enabled ? juce::Colour (0xffe8e8ec).withAlpha ((juce::uint8) 0xdb) : juce::Colour (0xff5c5e66));
    g.drawText (slider.getTextFromValue (slider.getValue()),
                juce::Rectangle<float> ((float) (w - bw) / 2.0f, (float) (h - e) + (float) (e - f) / 2.0f, (float) bw, (float) f),
                juce::Justification::centred, true);
}

void Knob::updateGlow (float activity, float dt)
{
    // A change of value sets the pulse to 1, and it runs down to 0 in a straight line over 0.35
    // seconds.
    glowPulse = juce::jmax (0.0f, glowPulse - dt / 0.35f);

    float target = 0.0f;
    // Activity alone reaches at most 0.85, so a touched knob shines brighter than a working one. A
    // disabled knob keeps the target 0 and fades out instead of going dark at once.
    if (slider.isEnabled())
        target = juce::jmax (glowPulse, juce::jlimit (0.0f, 1.0f, activity) * 0.85f, dragging ? 1.0f : 0.0f);

    // Rises fast and falls slowly: at 60 steps a second a step covers about 42% of the gap upwards
    // but under 6% downwards. The limit of 1 keeps a long pause between steps from overshooting
    // the target.
    const auto rate = target > glowLevel ? dt / 0.04f : dt / 0.3f;
    glowLevel += (target - glowLevel) * juce::jmin (rate, 1.0f);

    // The approach by fractions would never quite arrive at 0, and the slider returns to its fully
    // cached picture only at 0.
    if (glowLevel < 0.005f)
        glowLevel = 0.0f;

    // Compared with the last published level, so that a slow drift is
    // drawn once it adds up, not only when a single step is large.
    if (std::abs (glowLevel - publishedGlow) > 0.004f || (glowLevel == 0.0f && publishedGlow > 0.0f))
    {
        // Repainted only when the new level draws otherwise.
        const bool looksOther = LookAndFeel::glowLook (slider, glowLevel) != LookAndFeel::glowLook (slider, publishedGlow);
        // Overwritten only after the comparison above, which needs the old level.
        publishedGlow = glowLevel;
        slider.getProperties().set (juce::Identifier (qev::props::glow), (double) glowLevel);
        if (looksOther)
            slider.repaint();
    }
}

void decayGlows (const juce::Array<Knob*>& knobs, float dt)
{
    // Passing no activity does not darken a knob at once: a running pulse or a drag still keeps it
    // lit.
    for (auto* k : knobs)
        k->updateGlow (0.0f, dt);
}
} // namespace kast
