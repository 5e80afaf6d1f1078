// What a glowing knob repeats every frame, the renderer's way (way 0) and
// through kit/kast/SoftwareFill (way 1), which gives the same pixels: the
// two glow masks filled with the arc's colour, and the 21 ticks and the arc.
#include "kit/kast/ShadowCache.h"
#include "kit/kast/SoftwareFill.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// A knob's value arc, as its glow shape, at a window place.
juce::Path glowShape()
{
    juce::Path centre, shape;
    // Angles are radians clockwise from twelve o'clock, so the arc runs from lower left past the
    // top to the right; the fractional centre leaves its edges partly covering pixels.
    centre.addCentredArc (160.4f, 90.7f, 17.0f, 17.0f, 0.0f, -2.35f, 0.9f, true);
    juce::PathStrokeType (4.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (shape, centre);
    return shape;
}

// Returns the blurred shape as an alpha mask and writes to at the window position where its top
// left corner belongs.
juce::Image blurredMask (const juce::Path& shape, int radius, juce::Point<int>& at)
{
    // The margin gives the blur room to spread before the mask's edge cuts it off: 15 pixels a
    // side for radius 14, 8 for radius 7.
    const auto area = shape.getBounds().getSmallestIntegerContainer().expanded (radius + 1);
    at = area.getPosition();
    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        // Moves the shape from window to mask coordinates; drawing the mask at the returned
        // position undoes the shift.
        g.fillPath (shape, juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
    }
    kast::ShadowCache::blurSingleChannel (mask, radius);
    return mask;
}

// The window's clip while a knob's glow area repaints: the area, less an
// opaque neighbour's corner.
void clipLikeARepaint (juce::Graphics& g)
{
    // Leaves x 118 to 204 and y 46 to 134 without the top right 8 by 30 corner, so the clip is no
    // plain rectangle.
    g.reduceClipRegion (118, 46, 86, 88);
    g.excludeClipRegion ({ 196, 46, 8, 30 });
}

void GlowMaskFill (benchmark::State& state)
{
    const bool kept = state.range (0) == 1;
    const auto shape = glowShape();
    juce::Point<int> wideAt, narrowAt;
    // Both masks are blurred before the loop, so the timing covers the fills, the graphics context
    // and its clip, but no blurring.
    const auto wide = blurredMask (shape, 14, wideAt), narrow = blurredMask (shape, 7, narrowAt);
    juce::Image window (juce::Image::ARGB, 320, 180, true, juce::SoftwareImageType());
    const auto colour = juce::Colour (0xffe8a040);

    for (auto _ : state)
    {
        juce::Graphics g (window);
        clipLikeARepaint (g);
        g.setColour (colour.withAlpha (0.35f));
        // Either way tints the mask with the colour just set; the final true makes drawImageAt use
        // the image's alpha as a stencil for it.
        if (kept)
            kast::fillAlphaMask (g, wide, wideAt.x, wideAt.y);
        else
            g.drawImageAt (wide, wideAt.x, wideAt.y, true);
        g.setColour (colour.withAlpha (0.6f));
        if (kept)
            kast::fillAlphaMask (g, narrow, narrowAt.x, narrowAt.y);
        else
            g.drawImageAt (narrow, narrowAt.x, narrowAt.y, true);
        benchmark::DoNotOptimize (window.getPixelAt (160, 90));
    }
}
BENCHMARK (GlowMaskFill)->ArgName ("kept")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

void KnobTopFill (benchmark::State& state)
{
    const bool kept = state.range (0) == 1;
    juce::Path ticks[21];
    for (int i = 0; i < 21; ++i)
    {
        // 21 ticks span 20 gaps of 0.235: tick 0 lies at -2.35, tick 10 at 0 and tick 20 at 2.35.
        const auto angle = -2.35f + (float) i * 4.7f / 20.0f;
        const juce::Point<float> c (160.4f, 90.7f);
        ticks[i].addLineSegment ({ c.getPointOnCircumference (21.3f, angle), c.getPointOnCircumference (25.1f, angle) }, 1.2f);
    }
    const auto arc = glowShape();
    // One per path and declared outside the loop, so each object lasts from pass to pass and meets
    // the same path every time.
    kast::CachedPathFill tickFills[21], arcFill;
    juce::Image window (juce::Image::ARGB, 320, 180, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (window);
        clipLikeARepaint (g);
        for (int i = 0; i < 21; ++i)
        {
            g.setColour (i < 9 ? juce::Colours::white.withAlpha ((juce::uint8) 0xe6) : juce::Colour (0xff5a5650));
            if (kept)
                tickFills[i].fill (g, ticks[i], 1);
            else
                g.fillPath (ticks[i]);
        }
        g.setColour (juce::Colour (0xffe8a040));
        if (kept)
            arcFill.fill (g, arc, 1);
        else
            g.fillPath (arc);
        benchmark::DoNotOptimize (window.getPixelAt (160, 90));
    }
}
BENCHMARK (KnobTopFill)->ArgName ("kept")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
