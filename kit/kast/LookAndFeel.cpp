/*
 * Paints the theme's buttons, popup menus and rotary knobs. A knob takes two passes that work out
 * the same Rotary geometry separately: the body pass lays down shadow, body, pointer and track,
 * then the top pass adds glow, ticks and value arc over them. A caller that keeps a RotaryTopPaths
 * hands it to the top pass, which rebuilds the paths when their key changes; drawRotarySlider
 * passes none, so its paths are made afresh at every paint. Buttons branch on their voiceStyle
 * property, while a knob's glow, bipolar flag and arc colour are looked up from the slider as it
 * is painted.
 */
#include "kit/kast/LookAndFeel.h"

#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/LayerCache.h"
#include "kit/kast/ThemeFonts.h"
#include "kit/qev/ComponentProperties.h"

#include <cmath>

namespace kast
{
namespace
{
// Angle 0 points straight up and angles grow clockwise, as in juce::Path::addCentredArc, so points
// and arcs given the same angle meet. An angle of pi / 2 gives (cx + radius, cy).
juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
{
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

juce::Path arcPath (float cx, float cy, float radius, float from, float to)
{
    juce::Path arc;
    // The final true starts a new sub-path at the arc's first point; without it the empty path
    // would begin with a line from (0, 0).
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    return arc;
}

juce::Path circle (juce::Point<float> centre, float diameter)
{
    juce::Path p;
    p.addEllipse (centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter);
    return p;
}

// The warmWhite constant has zero alpha, so it shows nothing until an alpha is set here.
juce::Colour warmWhite (float alpha)
{
    return juce::Colour (colours::warmWhite).withAlpha (alpha);
}
} // namespace

LookAndFeel::LookAndFeel()
    : shadowCache (ShadowCache::shared())
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (colours::window));
}

LookAndFeel::~LookAndFeel() = default;

// Packs the look into separate bit ranges: the arc's ARGB in bits 0 to 31, the wide glow's alpha
// in 32 to 39, the tight glow's alpha in 40 to 47, and bit 48 for a visible glow. At full glow the
// two alphas are 153 and 255. It must follow the colour formulas in drawRotaryTop, or a knob could
// skip a repaint it needs.
juce::uint64 LookAndFeel::glowLook (const juce::Slider& slider, double glowValue)
{
    // As drawRotarySlider reads it.
    if (! slider.isEnabled())
        return 0;
    const auto glow = juce::jlimit (0.0f, 1.0f, (float) glowValue);
    const auto arcColour = qev::arcColourOf (slider, juce::Colour (colours::accent));
    const juce::uint64 arc = arcColour.brighter (0.25f * glow).getARGB();
    // At 0.01 or less drawRotaryTop draws no glow, so the arc's colour is the whole difference.
    if (! (glow > 0.01f))
        return arc;
    // The casts come before the shifts because an alpha promoted to int is too narrow to shift by
    // 32 bits or more.
    return arc | (juce::uint64) arcColour.withAlpha (0.6f * glow).getAlpha() << 32 | (juce::uint64) arcColour.withAlpha (glow).getAlpha() << 40
           | (juce::uint64) 1 << 48;
}

namespace
{
// Where the parts of a knob sit, and the state they are drawn in.
struct Rotary
{
    // Works from the outside in, after a margin of 8 pixels on each side. An 80 by 80 knob has
    // size 64, aw 3.2, gap1 3.2 and gap2 1.92, which puts t at 25.28 and b at 22.18.
    Rotary (int x, int y, int width, int height, float position, float start, float end, juce::Slider& slider)
    {
        const auto wb = (float) juce::jmax (width - 16, 0);
        const auto hb = (float) juce::jmax (height - 16, 0);
        size = juce::jmin (wb, hb);
        cx = (float) x + 8.0f + wb / 2.0f;
        cy = (float) y + 8.0f + hb / 2.0f;
        // The three minimums take over below a size of 50, where 5 % is 2.5 pixels and 3 % is 1.5,
        // so thin parts stay visible on small knobs.
        aw = juce::jmax (0.05f * size, 2.5f);
        gap1 = juce::jmax (0.05f * size, 2.5f);
        gap2 = juce::jmax (0.03f * size, 1.5f);
        // t is the radius of the arc's centre line. Adding aw / 2, gap2 and gap1 leads back to
        // size / 2, so the ticks end exactly at the edge of the knob's square.
        t = size / 2.0f - gap1 - gap2 - aw / 2.0f;
        // The body stops 1.5 pixels short of the track's inner edge.
        b = t - aw / 2.0f - 1.5f;
        p = start + position * (end - start);
        enabled = slider.isEnabled();
        hot = slider.isMouseOverOrDragging();
    }

    float size, cx, cy, aw, gap1, gap2, t, b, p;
    bool enabled, hot;
};
} // namespace

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                    float start, float end, juce::Slider& slider)
{
    // The body goes first because the value arc has the track's radius and width and has to cover
    // it.
    drawRotaryBody (g, x, y, width, height, position, start, end, slider);
    drawRotaryTop (g, x, y, width, height, position, start, end, slider);
}

void LookAndFeel::drawRotaryBody (juce::Graphics& g, int x, int y, int width, int height, float position,
                                  float start, float end, juce::Slider& slider)
{
    const Rotary k (x, y, width, height, position, start, end, slider);
    const auto cx = k.cx, cy = k.cy, aw = k.aw, t = k.t, b = k.b, p = k.p;
    const bool enabled = k.enabled, hot = k.hot;

    // Body with its soft shadow.
    drawCachedShadow (g, juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x8c), juce::roundToInt (0.45f * b), {}),
                      circle ({ cx, cy + 0.1f * b }, 2.0f * b));
    // The body hides the middle of the shadow, which was drawn from a circle shifted down by a
    // tenth of the radius so that more of it shows below.
    g.setGradientFill (juce::ColourGradient (juce::Colour (colours::bodyTop), cx, cy - b,
                                             juce::Colour (colours::bodyBottom), cx, cy + b, false));
    g.fillPath (circle ({ cx, cy }, 2.0f * b));

    const auto e = hot ? 0.3f : 0.2f;
    // This gradient runs across the body, clear at both sides and strongest in the middle, so the
    // highlight fades out towards the ends of its arc. The arc reaches 54 degrees to either side
    // of the top.
    juce::ColourGradient highlight (juce::Colours::white.withAlpha (0.0f), cx - b, cy,
                                    juce::Colours::white.withAlpha (0.0f), cx + b, cy, false);
    highlight.addColour (0.3, juce::Colours::white.withAlpha (0.35f * e));
    highlight.addColour (0.5, juce::Colours::white.withAlpha (e));
    highlight.addColour (0.7, juce::Colours::white.withAlpha (0.35f * e));
    g.setGradientFill (highlight);
    g.strokePath (arcPath (cx, cy, b - 1.0f, -0.9424779f, 0.9424779f),
                  juce::PathStrokeType (juce::jmax (0.06f * b, 1.0f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.drawEllipse (cx - b, cy - b, 2.0f * b, 2.0f * b, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (hot ? 0.12f : 0.06f));
    // Two pixels less in diameter puts the light rim one pixel inside the dark outline; the limit
    // keeps the ellipse from getting a negative size.
    const auto inner = juce::jmax (2.0f * b - 2.0f, 0.0f);
    g.drawEllipse (cx - inner / 2.0f, cy - inner / 2.0f, inner, inner, 1.0f);

    g.setColour (enabled ? juce::Colour (colours::lightText).withAlpha ((juce::uint8) 0xeb) : juce::Colour (colours::disabled));
    // The pointer runs from 52 % to 86 % of the body's radius at the value's angle. For b = 22.18
    // that is from about 11.5 to 19.1 pixels from the centre.
    g.drawLine (juce::Line<float> (onCircle (cx, cy, 0.52f * b, p), onCircle (cx, cy, 0.86f * b, p)), juce::jmax (0.09f * b, 1.5f));

    // Track.
    const juce::PathStrokeType arcStroke (aw, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // The track covers the full range whatever the value; drawRotaryTop paints the lit part over
    // it.
    g.setColour (juce::Colour (colours::knobTrack));
    g.strokePath (arcPath (cx, cy, t, start, end), arcStroke);
}

float LookAndFeel::rotaryGlowOf (juce::Slider& slider)
{
    return slider.isEnabled() ? juce::jlimit (0.0f, 1.0f, (float) qev::props::getDouble (slider, qev::props::glow)) : 0.0f;
}

// With paths given, geometry comes from the kept paths and colours are still chosen at every call.
// Without them the same shapes are built on the spot, so a change to a shape has to be made in
// both branches.
void LookAndFeel::drawRotaryTop (juce::Graphics& g, int x, int y, int width, int height, float position,
                                 float start, float end, juce::Slider& slider, RotaryTopPaths* paths)
{
    const Rotary k (x, y, width, height, position, start, end, slider);
    const auto cx = k.cx, cy = k.cy, aw = k.aw, gap1 = k.gap1, gap2 = k.gap2, t = k.t, p = k.p, size = k.size;
    const bool enabled = k.enabled;
    const auto tickColour = juce::Colour (enabled ? colours::tick : colours::knobTrack);
    const auto arcColour = qev::arcColourOf (slider, juce::Colour (colours::accent));
    const juce::PathStrokeType arcStroke (aw, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // Glow, ticks and value arc.
    const auto minimum = slider.getMinimum(), maximum = slider.getMaximum();
    // The arc grows from the minimum, or for a bipolar knob from zero limited to the range. An
    // unskewed range of -12 to 12 starts it halfway; a range of 20 to 100 starts it at 20.
    auto originValue = minimum;
    if (qev::props::getBool (slider, qev::props::bipolar))
        originValue = juce::jlimit (minimum, maximum, 0.0);
    const auto o = start + (float) slider.valueToProportionOfLength (originValue) * (end - start);

    const auto glow = rotaryGlowOf (slider);
    // Sorting the two angles lets one arc call serve values on either side of the origin.
    const auto a0 = juce::jmin (p, o), a1 = juce::jmax (p, o);
    // With the value practically at the origin there is no arc to stroke, so a dot at the value's
    // angle takes its place, drawn when the knob glows.
    const bool hasArc = std::abs (p - o) > 0.001f;
    // Must not exceed 21, the length of the tick arrays in RotaryTopPaths.
    const int ticks = size >= 60.0f ? 21 : 15;
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The blur of the wider glow.
    const auto glowRadius = juce::roundToInt (4.0f * aw);

    // The same paths as drawn below, built again only when the geometry or
    // the value changed.
    if (paths != nullptr)
    {
        // The key holds geometry alone, so a colour or glow change rebuilds nothing. The size and
        // tick count need no entry because t, aw and the gaps follow from the size. The scale is
        // included since it sets how finely the arc's curve is stroked.
        LayerCache::Key key;
        key.add (cx).add (cy).add (aw).add (gap1).add (gap2).add (t).add (p).add (a0).add (a1).add (start).add (end).add (scale);
        // The valid flag covers the first call, when the key still has its initial 0.
        if (! paths->valid || paths->key != key.value)
        {
            paths->glowShape.clear();
            if (hasArc)
                juce::PathStrokeType (1.3f * aw, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                    .createStrokedPath (paths->glowShape, arcPath (cx, cy, t, a0, a1));
            else
                paths->glowShape = circle (onCircle (cx, cy, t, p), 2.0f * aw);
            // Hashed once per rebuild, so a repaint with unchanged geometry need not walk the path
            // again to look up its shadows.
            paths->glowShapeHash = ShadowCache::hashOf (paths->glowShape);
            paths->glowRadius = glowRadius;

            for (int i = 0; i < ticks; ++i)
            {
                // Dividing by ticks - 1 puts the first tick on start and the last on end. With 21
                // ticks, number 10 sits exactly in the middle.
                const auto angle = start + (float) i * (end - start) / (float) (ticks - 1);
                const auto from = t + aw / 2.0f + gap2;
                paths->ticks[i].clear();
                paths->ticks[i].addLineSegment (juce::Line<float> (onCircle (cx, cy, from, angle), onCircle (cx, cy, from + gap1, angle)), 1.2f);
            }

            paths->arc.clear();
            if (hasArc)
                arcStroke.createStrokedPath (paths->arc, arcPath (cx, cy, t, a0, a1), {}, scale);
            else
                paths->arc = circle (onCircle (cx, cy, t, p), aw);

            paths->key = key.value;
            paths->valid = true;
        }
    }

    if (glow > 0.01f)
    {
        juce::Path made;
        if (paths == nullptr)
        {
            if (hasArc)
                juce::PathStrokeType (1.3f * aw, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                    .createStrokedPath (made, arcPath (cx, cy, t, a0, a1));
            else
                made = circle (onCircle (cx, cy, t, p), 2.0f * aw);
        }
        // Both operands are lvalues, so the reference binds without copying a path; made is
        // declared in this scope to outlive it.
        const auto& shape = paths != nullptr ? paths->glowShape : made;
        const auto hash = paths != nullptr ? paths->glowShapeHash : ShadowCache::hashOf (made);

        auto cache = ShadowCache::shared();
        // A wide glow at 60 % strength lies under a tighter one at full strength. For aw = 3.2
        // their radii are 13 and 6 pixels.
        cache->draw (g, juce::DropShadow (arcColour.withAlpha (0.6f * glow), glowRadius, {}), shape, hash);
        cache->draw (g, juce::DropShadow (arcColour.withAlpha (glow), juce::roundToInt (2.0f * aw), {}), shape, hash);
    }

    for (int i = 0; i < ticks; ++i)
    {
        const auto angle = start + (float) i * (end - start) / (float) (ticks - 1);
        // The tolerance of 0.01 radians keeps rounding from dropping a tick at either end of the
        // arc. It also lights the middle tick of a bipolar knob resting at its centre.
        const bool lit = enabled && angle >= a0 - 0.01f && angle <= a1 + 0.01f;
        g.setColour (lit ? juce::Colours::white.withAlpha ((juce::uint8) 0xe6) : tickColour);
        if (paths != nullptr)
        {
            // Mixing in the index gives each tick its own key, and a rebuild of the paths changes
            // them all.
            paths->tickFills[i].fill (g, paths->ticks[i], LayerCache::Key().add (paths->key).add (i).value);
        }
        else
        {
            const auto from = t + aw / 2.0f + gap2;
            g.drawLine (juce::Line<float> (onCircle (cx, cy, from, angle), onCircle (cx, cy, from + gap1, angle)), 1.2f);
        }
    }

    if (hasArc)
    {
        g.setColour (enabled ? arcColour.brighter (0.25f * glow) : juce::Colour (colours::disabled));
        if (paths != nullptr)
            paths->arcFill.fill (g, paths->arc, paths->key);
        else
            g.strokePath (arcPath (cx, cy, t, a0, a1), arcStroke);
    }
    else if (glow > 0.01f)
    {
        g.setColour (arcColour.withAlpha (glow));
        if (paths != nullptr)
            paths->arcFill.fill (g, paths->arc, paths->key);
        else
            g.fillPath (circle (onCircle (cx, cy, t, p), aw));
    }
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    const auto style = qev::props::getString (button, qev::props::voiceStyle);
    const bool on = button.getToggleState();
    // The half-pixel inset lets a one-pixel outline fill whole pixels: a width of 20 gives 0.5 to
    // 19.5, and the stroke covers 0 to 20.
    const juce::Rectangle<float> rect (0.5f, 0.5f, (float) juce::jmax (button.getWidth() - 1, 0),
                                       (float) juce::jmax (button.getHeight() - 1, 0));

    if (style.isEmpty())
    {
        // An idle button that is off gets alpha 0, so just its outline shows.
        g.setColour (warmWhite (on ? (down ? 0.22f : (highlighted ? 0.16f : 0.1f))
                                   : (down ? 0.1f : (highlighted ? 0.05f : 0.0f))));
        g.fillEllipse (rect);

        if (on)
            g.setColour (warmWhite (0.0f).withAlpha ((juce::uint8) 0x8c));
        else
            g.setColour (highlighted ? juce::Colour (colours::dimText) : juce::Colour (colours::outlineBase).brighter (0.35f));
        g.drawEllipse (rect, 1.0f);
        return;
    }

    const auto arcColour = qev::arcColourOf (button, juce::Colour (colours::accent));

    if (style == "screen")
    {
        const auto lift = highlighted ? 0.08f : 0.0f;

        if (on)
        {
            g.setColour (arcColour.brighter (lift));
            g.fillRoundedRectangle (rect, 2.4f);
            return;
        }

        g.setColour (juce::Colour (colours::screenOff).brighter (lift));
        g.fillRoundedRectangle (rect, 2.4f);
        g.setColour (highlighted ? juce::Colour (colours::dimText) : juce::Colour (colours::outlineBase).brighter (0.25f));
        g.drawRoundedRectangle (rect, 2.4f, 1.0f);
        return;
    }

    // Any other non-empty style lands here, and hovering and pressing look the same.
    drawSegmentFill (g, button.getLocalBounds().toFloat(), 3.0f, arcColour, on, highlighted || down);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    // Buttons without the property keep the kit's text.
    if (! qev::props::has (button, qev::props::voiceStyle))
    {
        qev::LookAndFeel::drawButtonText (g, button, highlighted, down);
        return;
    }

    const auto style = qev::props::getString (button, qev::props::voiceStyle);
    g.setFont (ThemeFonts::condensedFont (11.76f, 2).withExtraKerningFactor (0.06f));

    if (button.getToggleState())
        g.setColour (juce::Colour (style == "screen" ? colours::darkText : 0xffffffff));
    else
        g.setColour (juce::Colour (highlighted ? colours::lightText : colours::dimText));

    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colour (colours::menuBackground));
    g.setColour (juce::Colour (colours::outlineBase).brighter (0.35f));
    g.drawRect (juce::Rectangle<int> (0, 0, width, height), 1);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                     bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                     const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                     const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // Calls the JUCE base directly, passing over the kit look's own version if it has one.
        juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                                 text, shortcutKeyText, icon, textColour);
        return;
    }

    const auto ax = (float) area.getX(), ay = (float) area.getY();
    const auto aw = (float) area.getWidth(), ah = (float) area.getHeight();
    const bool lit = isHighlighted && isActive;

    if (lit)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
        g.fillRoundedRectangle (juce::Rectangle<float> (ax + 4.0f, ay + 1.0f, juce::jmax (aw - 8.0f, 0.0f), juce::jmax (ah - 2.0f, 0.0f)), 1.6f);
    }

    const auto colour = juce::Colour (lit ? 0xffffffff : (isActive ? colours::lightText : colours::disabled));
    // Leaves 12 pixels at each side and a tick column of up to 16, reserved even for items without
    // a tick so that all texts line up. In a 200 pixel wide item the text starts at 32 and is 156
    // wide.
    const auto c = juce::jmax (area.getWidth() - 24, 0);
    const auto tw = juce::jmin (c, 16);

    if (isTicked)
    {
        const auto mx = ax + 12.0f + (float) tw / 2.0f;
        const auto my = ay + (float) juce::jmax (area.getHeight(), 0) / 2.0f;
        juce::Path tick;
        tick.startNewSubPath (mx - 4.0f, my);
        tick.lineTo (mx - 1.0f, my + 3.0f);
        tick.lineTo (mx + 4.5f, my - 3.5f);
        g.setColour (colour);
        g.strokePath (tick, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (colour);
    g.setFont (getPopupMenuFont());
    g.drawText (text, juce::Rectangle<int> (area.getX() + tw + 16, area.getY(), juce::jmax (c - tw - 4, 0), juce::jmax (area.getHeight(), 0)),
                juce::Justification::centredLeft, true);

    if (hasSubMenu)
    {
        // The chevron is stroked in the colour set for the text above.
        const auto e = ax + aw - 14.0f;
        const auto my = ay + ah / 2.0f;
        juce::Path chevron;
        chevron.startNewSubPath (e - 2.0f, my - 4.0f);
        chevron.lineTo (e + 2.0f, my);
        chevron.lineTo (e - 2.0f, my + 4.0f);
        g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}
} // namespace kast
