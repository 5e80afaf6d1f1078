/*
 * Paints boxes, rims, fills and captions straight into the given graphics context, with no state
 * kept between calls. The box helpers layer translucent strips and outlines over a base, so their
 * drawing order matters. Apart from drawInsetRim, which restores the context, the painting helpers
 * leave their last colour, gradient or font set. Captions are measured first, then drawn on one
 * line or split over two.
 */
#include "kit/kast/DrawingHelpers.h"

#include "kit/kast/ThemeFonts.h"
#include "kit/qev/ComponentProperties.h"

#include <cmath>

namespace kast
{
namespace
{
constexpr juce::uint32 boxColour = 0xff1a1b1f;

// Fitting and drawing both take their font from here, so the measured width is that of the drawn
// text, extra letter spacing included.
juce::Font captionFontAt (float s)
{
    return ThemeFonts::condensedFont (s * 1.16f, 2).withExtraKerningFactor (0.1f);
}
} // namespace

void setArcColour (juce::Component& component, juce::uint32 argb)
{
    // The top byte is the alpha: a value without it would be fully transparent.
    qev::props::setColour (component, qev::props::arcColour, juce::Colour (argb));
}

void fillInsetBox (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    const juce::Colour box (boxColour);
    // Dark at the top edge, reaching the plain colour at 55% of the height and keeping it from
    // there down. A box 100 high at y = 10 fades between 10 and 65.
    g.setGradientFill (juce::ColourGradient (box.darker (0.55f), 0.0f, area.getY(),
                                             box, 0.0f, area.getY() + 0.55f * area.getHeight(), false));
    g.fillRoundedRectangle (area, cornerSize);
}

void drawInsetRim (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    // Puts the caller's clip region back on return.
    juce::Graphics::ScopedSaveState saved (g);

    juce::Path clip;
    clip.addRoundedRectangle (area, cornerSize);
    // The strips below are square; the clip keeps them from showing outside the rounded corners.
    g.reduceClipRegion (clip);

    // The top shadow is 11 deep at most and never passes the middle: a box 10 high gets 5.
    const auto shade = juce::jmin (area.getHeight() / 2.0f, 11.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0x9e), 0.0f, area.getY(),
                                             juce::Colours::transparentBlack, 0.0f, area.getY() + shade, false));
    g.fillRect (juce::Rectangle<float> (area.getX(), area.getY(), area.getWidth(), juce::jmax (shade, 0.0f)));

    const auto side = juce::jmin (area.getWidth() * 0.4f, 7.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0x4c), area.getX(), 0.0f,
                                             juce::Colours::transparentBlack, area.getX() + side, 0.0f, false));
    g.fillRect (juce::Rectangle<float> (area.getX(), area.getY(), juce::jmax (side, 0.0f), area.getHeight()));

    // Faint light lines on the bottom and right edges, opposite the two shadows, make the box look
    // sunken.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x13));
    g.fillRect (juce::Rectangle<float> (area.getX(), area.getBottom() - 1.0f, area.getWidth(), 1.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x09));
    g.fillRect (juce::Rectangle<float> (area.getRight() - 1.0f, area.getY(), 1.0f, area.getHeight()));

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    // A stroke is centred on its path, so half a pixel inwards puts the one-pixel line wholly
    // inside the area. It comes last, over the ends of the strips.
    g.drawRoundedRectangle (juce::Rectangle<float> (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f),
                                                    juce::jmax (area.getHeight() - 1.0f, 0.0f)),
                            cornerSize, 1.0f);
}

void drawSegmentFill (juce::Graphics& g, juce::Rectangle<float> area, float inset, juce::Colour colour, bool on, bool hovered)
{
    const auto w = juce::jmax (area.getWidth() - 2.0f * inset, 0.0f);
    if (w <= 0.0f)
        return;
    const auto h = juce::jmax (area.getHeight() - 2.0f * inset, 0.0f);
    if (h <= 0.0f)
        return;

    // With an area 40 wide and an inset of 2, w is 36 and the fill is 35 wide, starting 2.5 from
    // the left.
    const juce::Rectangle<float> rect (area.getX() + inset + 0.5f, area.getY() + inset + 0.5f,
                                       juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));
    // A segment that is off and not hovered gets alpha 0, so what lies beneath stays visible.
    g.setColour (on ? colour.withAlpha (hovered ? 0.28f : 0.22f) : juce::Colours::white.withAlpha (hovered ? 0.06f : 0.0f));
    g.fillRoundedRectangle (rect, 1.6f);
}

void drawScreenWell (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (0xff0b0c0e));
    g.fillRoundedRectangle (area, 2.4f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    // Starts and ends one corner radius in, so the highlight covers only the straight part of the
    // top edge.
    g.fillRect (juce::Rectangle<float> (area.getX() + 2.4f, area.getY(), juce::jmax (area.getWidth() - 4.8f, 0.0f), 1.0f));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (juce::Rectangle<float> (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f),
                                                    juce::jmax (area.getHeight() - 1.0f, 0.0f)),
                            2.4f, 1.0f);
}

void drawFittedCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification justification)
{
    const auto width = (float) area.getWidth();

    // The largest size that fits on one line wins; wrapping is tried only when 10.5 is still too
    // wide.
    for (auto s : { 12.0f, 11.5f, 11.0f, 10.5f })
    {
        const auto font = captionFontAt (s);
        if (font.getStringWidthFloat (text) <= width)
        {
            g.setFont (font);
            g.drawText (text, area.toFloat(), justification, false);
            return;
        }
    }

    // Splits at the first space only: "Low Cut Filter" becomes "Low" and "Cut Filter". With no
    // space, or one at the very start, the text stays on a single line.
    const auto space = text.indexOfChar (' ');
    juce::String line1 = text, line2;
    if (space > 0)
    {
        line1 = text.substring (0, space);
        line2 = text.substring (space + 1);
    }

    auto s = 11.0f;
    // Both lines share one size. The loop can end at 8.0 without that size having been measured;
    // drawFittedText then squeezes the text to 85% at most before shortening it.
    while (s > 8.0f)
    {
        const auto font = captionFontAt (s);
        if (font.getStringWidthFloat (line1) <= width && font.getStringWidthFloat (line2) <= width)
            break;
        s -= 0.5f;
    }

    g.setFont (captionFontAt (s));
    const auto lh = juce::roundToInt (s * 1.45f);
    const auto total = line2.isNotEmpty() ? 2 * lh : lh;
    // At s = 11 a line is 16 high, so two lines in a height of 40 start 4 down. If the area is too
    // low, y goes above its top and the text stays centred.
    const auto y = area.getY() + (area.getHeight() - total) / 2;

    g.drawFittedText (line1, area.getX(), y, area.getWidth(), lh, justification, 1, 0.85f);
    if (line2.isNotEmpty())
        g.drawFittedText (line2, area.getX(), y + lh, area.getWidth(), lh, justification, 1, 0.85f);
}
} // namespace kast
