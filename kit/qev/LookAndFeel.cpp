/*
 * Draws the kit's controls from fixed colours and from options read out of each component's
 * properties, so one control can look different without a subclass. The constructor sets the
 * default colours and typeface; JUCE then calls the draw methods on each repaint, and nothing is
 * kept between calls. The knob turns its position and origin into two angles, strokes the arc
 * between them over a track, then lays the thumb and the texts on top.
 */
#include "kit/qev/LookAndFeel.h"

#include "kit/qev/ComponentProperties.h"
#include "kit/qev/UiFonts.h"

#include <cmath>

namespace qev
{
namespace
{
// Angles follow JUCE's arc convention: 0 is at the top and they grow clockwise, since y runs
// downwards. An angle of pi / 2 gives (cx + radius, cy).
juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
{
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float width,
                juce::PathStrokeType::EndCapStyle caps = juce::PathStrokeType::rounded)
{
    juce::Path arc;
    // The last argument starts a new sub-path at the arc's first point, so no line is drawn
    // leading into it.
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, caps));
}

bool isHot (const juce::Slider& s)
{
    return s.isMouseOverOrDragging();
}
} // namespace

LookAndFeel::LookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (colours::window));
    setColour (juce::Label::textColourId, juce::Colour (colours::lightText));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (colours::panel));
    setColour (juce::PopupMenu::textColourId, juce::Colour (colours::lightText));
    // The cast picks the 8-bit overload of withAlpha, where 0x40 is 64 of 255, about a quarter; a
    // plain int would be ambiguous with the float overload.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (colours::accent).withAlpha ((juce::uint8) 0x40));
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (colours::panel));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (colours::lightText));
    setDefaultSansSerifTypeface (UiFonts::typeface (0));
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                    float start, float end, juce::Slider& slider)
{
    const auto wb = (float) juce::jmax (width - 4, 0);
    const auto hb = (float) juce::jmax (height - 4, 0);
    const auto size = juce::jmin (wb, hb);
    const auto box = juce::Rectangle<float> ((float) x + 2.0f, (float) y + 2.0f, wb, hb).withSizeKeepingCentre (size, size);
    const auto cx = box.getCentreX(), cy = box.getCentreY();

    // The stroke scales with the knob but is at least 2 px. The radius leaves 1.2 strokes free
    // inside the box, more than the thumb's own radius of 1.1 strokes, so the thumb stays inside.
    // A 64 px knob gives size 60, s 2.1 and r 30 - 2.52 = 27.48.
    const auto s = juce::jmax (size * 0.035f, 2.0f);
    const auto r = size / 2.0f - 1.2f * s;
    const auto v = start + position * (end - start);

    const auto minimum = slider.getMinimum(), maximum = slider.getMaximum();
    // The arc grows from the origin: an explicit origin property wins, then zero for a bipolar
    // knob, else the minimum. The clamp below matters when the chosen value lies outside the
    // range: bipolar on 20 to 200 falls back to 20.
    double originValue = minimum;
    if (props::has (slider, props::origin))
        originValue = props::getDouble (slider, props::origin);
    else if (props::getBool (slider, props::bipolar))
        originValue = 0.0;
    originValue = juce::jlimit (minimum, maximum, originValue);
    // The slider's own conversion is used so that a skewed range puts the origin where the thumb
    // would stand for that value. On an unskewed -12 to 12 with origin 0 the proportion is 0.5,
    // the middle of the sweep.
    const auto o = start + (float) slider.valueToProportionOfLength (originValue) * (end - start);

    const bool enabled = slider.isEnabled();
    const auto e = enabled ? 1.0f : 0.35f;
    const auto glow = juce::jlimit (0.0f, 1.0f, (float) props::getDouble (slider, props::glow));
    const bool glowing = glow > 0.02f && enabled;
    const auto swell = glowing ? 0.3f * glow : 0.0f;
    const auto glowColour = props::getColour (slider, props::glowColour, juce::Colour (colours::accent));

    auto track = juce::Colour (colours::knobTrack);
    if (isHot (slider))
        track = track.brighter (0.2f);
    g.setColour (track.withMultipliedAlpha (e));
    strokeArc (g, cx, cy, r, start, end, s);

    // At the origin there is no arc to draw; rounded caps would still leave a dot of colour there.
    if (std::abs (v - o) > 0.001f)
    {
        const auto a0 = juce::jmin (v, o), a1 = juce::jmax (v, o);

        if (glowing)
        {
            // The halo goes under the value arc, with the wider and fainter stroke first.
            g.setColour (glowColour.withAlpha (0.1f * glow));
            strokeArc (g, cx, cy, r, a0, a1, 3.4f * s);
            g.setColour (glowColour.withAlpha (0.18f * glow));
            strokeArc (g, cx, cy, r, a0, a1, 2.0f * s);
        }

        if (enabled && props::getBool (slider, props::heat))
        {
            // The lower limit avoids dividing by zero when the origin sits at one end of the
            // sweep. Each side has its own span, so both ends reach t = 1 even with an off-centre
            // origin.
            const auto spanBelow = juce::jmax (o - start, 0.001f);
            const auto spanAbove = juce::jmax (end - o, 0.001f);
            const auto heatAt = [&] (float angle) {
                const auto t = angle >= o ? (angle - o) / spanAbove : (o - angle) / spanBelow;
                return heatRamp (juce::jlimit (0.0f, 1.0f, t)).brighter (swell);
            };
            // A stroke has one colour here, so the gradient is made of short pieces of about 0.03
            // radians, at least 4. An arc of 1 radian gives 33 pieces.
            const int n = juce::jmax (4, (int) std::floor ((a1 - a0) / 0.03f));
            const auto step = (a1 - a0) / (float) n;

            for (int i = 0; i < n; ++i)
            {
                // Each piece takes the colour at its middle. It runs 0.004 radians into the next
                // to hide the seam, and butt caps keep it from covering more; the dots drawn
                // afterwards round off the two outer ends.
                const auto from = a0 + (float) i * step;
                g.setColour (heatAt (from + step / 2.0f));
                strokeArc (g, cx, cy, r, from, from + step + 0.004f, s, juce::PathStrokeType::butt);
            }

            for (auto a : { a0, a1 })
            {
                g.setColour (heatAt (a));
                const auto p = onCircle (cx, cy, r, a);
                g.fillEllipse (p.x - s / 2.0f, p.y - s / 2.0f, s, s);
            }
        }
        else
        {
            const auto arc = enabled ? arcColourOf (slider, juce::Colour (colours::accent)).brighter (swell)
                                     : juce::Colour (colours::greyText);
            g.setColour (arc.withMultipliedAlpha (e));
            strokeArc (g, cx, cy, r, a0, a1, s);
        }
    }

    const auto thumb = onCircle (cx, cy, r, v);
    const auto d = 2.2f * s;
    g.setColour (juce::Colour (colours::lightText).withMultipliedAlpha (e));
    g.fillEllipse (thumb.x - d / 2.0f, thumb.y - d / 2.0f, d, d);

    const auto valueText = slider.getTextFromValue (slider.getValue());
    const auto subText = props::getString (slider, props::subText);
    // The texts get a centred square of 68 % of the size, since 0.16 + 0.68 + 0.16 = 1.
    const auto left = juce::roundToInt (box.getX() + 0.16f * size);
    const auto top = juce::roundToInt (box.getY() + 0.16f * size);
    const auto side = juce::roundToInt (juce::jmax (0.68f * size, 0.0f));

    g.setColour (juce::Colour (enabled ? colours::lightText : colours::greyText).withMultipliedAlpha (e));
    g.setFont (UiFonts::font (juce::jlimit (12.0f, 28.0f, 0.17f * size), 0));

    if (subText.isEmpty())
    {
        g.drawText (valueText, juce::Rectangle<int> (left, top, side, side), juce::Justification::centred, true);
        return;
    }

    // The value takes the upper 58 % and the sub-text the rest, aligned towards each other. A side
    // of 41 splits into 24 and 17.
    const auto h1 = juce::roundToInt (0.58f * (float) side);
    g.drawText (valueText, juce::Rectangle<int> (left, top, side, h1), juce::Justification::centredBottom, true);
    g.setColour (juce::Colour (colours::greyText).withMultipliedAlpha (e));
    g.setFont (UiFonts::font (juce::jlimit (10.0f, 16.0f, 0.11f * size), 0));
    g.drawText (subText,
                juce::Rectangle<int> (left, juce::roundToInt ((float) top + 0.58f * (float) side), side,
                                      juce::roundToInt ((float) side - 0.58f * (float) side)),
                juce::Justification::centredTop, true);
}

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                    juce::Slider& slider)
{
    if (style != juce::Slider::LinearBar && style != juce::Slider::LinearBarVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const juce::Rectangle<float> rect ((float) x + 0.5f, (float) y + 0.5f, (float) juce::jmax (width - 1, 0),
                                       (float) juce::jmax (height - 1, 0));
    // Half the height makes the ends semicircles. The value does not enter the drawing: the bar
    // shows just its outline and a hover tint.
    const auto corner = (float) (height - 1) / 2.0f;
    const bool hovered = slider.isEnabled() && slider.isMouseOverOrDragging();

    g.setColour (juce::Colour (colours::lightText).withAlpha (hovered ? 0.06f : 0.0f));
    g.fillRoundedRectangle (rect, corner);
    g.setColour (juce::Colour (hovered ? colours::greyText : colours::outline));
    g.drawRoundedRectangle (rect, corner, 1.0f);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    const bool warning = props::getBool (button, props::warning);
    juce::Colour fill, outline;

    if (warning || button.getToggleState())
    {
        const auto base = juce::Colour (warning ? colours::warning : colours::accent);
        fill = base.withAlpha (down ? 0.32f : (highlighted ? 0.24f : 0.18f));
        outline = base;
    }
    else
    {
        fill = juce::Colour (colours::lightText).withAlpha (down ? 0.1f : (highlighted ? 0.05f : 0.0f));
        outline = juce::Colour (highlighted ? colours::greyText : colours::outline);
    }

    const juce::Rectangle<float> rect (0.5f, 0.5f, (float) juce::jmax (button.getWidth() - 1, 0),
                                       (float) juce::jmax (button.getHeight() - 1, 0));
    const auto corner = (float) (button.getHeight() - 1) / 2.0f;
    g.setColour (fill);
    g.fillRoundedRectangle (rect, corner);
    g.setColour (outline);
    g.drawRoundedRectangle (rect, corner, 1.0f);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The text grows with the button up to 12 px: a height of 20 gives 8.4, and from 29 on the cap
    // applies.
    g.setFont (UiFonts::headingFont (juce::jmin (0.42f * (float) button.getHeight(), 12.0f)));

    if (props::getBool (button, props::warning))
        g.setColour (juce::Colour (colours::warning).brighter (0.3f));
    else if (button.getToggleState())
        g.setColour (juce::Colour (colours::accent).brighter (0.3f));
    else
        g.setColour (juce::Colour (colours::lightText).withAlpha ((juce::uint8) 0xb2));

    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (juce::Font (UiFonts::typeface (0)).withHeight (13.0f));

    if (label->getJustificationType() != juce::Justification::centred)
        label->setJustificationType (juce::Justification::centred);

    // Set on the label itself, these colours win over the ones the base class has taken from the
    // slider.
    label->setColour (juce::Label::textColourId, juce::Colour (colours::lightText));
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (colours::panel));
    label->setColour (juce::TextEditor::textColourId, juce::Colour (colours::lightText));
    label->setColour (juce::TextEditor::highlightColourId, juce::Colour (colours::accent).withAlpha ((juce::uint8) 0x59));
    label->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (colours::accent));
    return label;
}

namespace hostwindows
{
KeepClickable::~KeepClickable() = default;

void KeepClickable::timerCallback()
{
    juce::ignoreUnused (owner, count);
    juce::Time::getMillisecondCounter();
}
} // namespace hostwindows
} // namespace qev
