/*
 * Checks the column-by-column drawing of stageraster against JUCE's own path renderer, pixel by
 * pixel. Two pictures start from the same ground: the reference is drawn by juce::Graphics under a
 * scale transform, the other by stageraster straight into the bitmap, in physical pixels. compare
 * sums up how far they differ, and expectClose sets the limits, since antialiasing need not agree
 * exactly. The dash test draws nothing and instead counts the sampled points that lie on dashes.
 */
#include "editor/StageGraphRaster.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
const juce::Colour ground (0xff1a1b1f);
// Ink and fill are translucent while the ground is opaque, so the pictures also depend on correct
// blending, not only on coverage.
const juce::Colour ink (0xe6e8e8ec);
const juce::Colour fillColour (0xbf2a2c33);

struct Curve
{
    const char* name;
    std::function<float (float)> height; // y of x, in the picture's logical pixels
};

// All four stay inside the 120-pixel height, even when shifted up by 12 as in the fill test. The
// flanks are the hardest case: at x = 100 their slope is 45 * 0.4 = 18 pixels down for each pixel
// across.
const Curve curves[] {
    { "level", [] (float) { return 60.3f; } },
    { "gentle slope", [] (float x) { return 30.0f + 0.35f * x; } },
    { "steep flanks", [] (float x) { return 60.0f + 45.0f * std::tanh ((x - 100.0f) * 0.4f); } },
    { "ripples", [] (float x) { return 60.0f + 35.0f * std::sin (x * 0.09f) * std::cos (x * 0.021f); } },
};

constexpr int width = 200, height = 120;

juce::Image groundImage (float scale)
{
    // The pixels start uninitialised because the clear below sets them all. The fill test casts
    // pixel pointers to PixelRGB, so the format must stay RGB.
    juce::Image image (juce::Image::RGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), false,
                       juce::SoftwareImageType());
    image.clear (image.getBounds(), ground);
    return image;
}

// The curve as a path through points a quarter pixel apart, for JUCE's renderer.
juce::Path pathOf (const Curve& curve)
{
    juce::Path path;
    path.startNewSubPath (0.0f, curve.height (0.0f));
    // A quarter is exact in binary, so x reaches the width without rounding and the path ends on
    // the right edge after 800 segments.
    for (float x = 0.25f; x <= (float) width; x += 0.25f)
        path.lineTo (x, curve.height (x));
    return path;
}

struct Difference
{
    int changed = 0, far = 0;
    double inkAmount = 0.0, error = 0.0;
};

// How far the raster's picture is from JUCE's: pixels either changed from the ground,
// pixels more than 48 levels apart, and the summed difference against the summed ink.
Difference compare (const juce::Image& raster, const juce::Image& reference)
{
    Difference d;
    for (int y = 0; y < raster.getHeight(); ++y)
        for (int x = 0; x < raster.getWidth(); ++x)
        {
            const auto a = raster.getPixelAt (x, y), b = reference.getPixelAt (x, y);
            const int apart = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                          std::abs (a.getBlue() - b.getBlue()) });
            // The reference alone gives the ink, measured on green, so the allowed error doesn't
            // grow with what the raster draws wrongly.
            const int inked = std::abs (b.getGreen() - ground.getGreen());
            d.changed += (a != ground || b != ground) ? 1 : 0;
            d.far += apart > 48 ? 1 : 0;
            d.inkAmount += inked;
            d.error += apart;
        }
    return d;
}

stageraster::Target targetOf (const juce::Image::BitmapData& pixels)
{
    return { pixels, 0, 0, pixels.width, pixels.height };
}

void expectClose (const Difference& d)
{
    // The assertion ends only this helper, not the test calling it. The limits grow with the
    // drawing: 1000 changed pixels allow 1000 / 100 + 2 = 12 far ones, and the 2 leaves room for
    // very small drawings.
    ASSERT_GT (d.changed, 0);
    EXPECT_LE (d.far, d.changed / 100 + 2);
    EXPECT_LT (d.error, 0.08 * d.inkAmount);
}
} // namespace

// A stroke drawn column by column covers what JUCE's round-jointed stroke of the same path covers.
TEST (StageGraphRaster, StrokeMatchesTheRenderersStroke)
{
    for (const float scale : { 1.0f, 2.0f })
        for (const float penWidth : { 1.0f, 1.5f, 2.5f })
            for (const auto& curve : curves)
            {
                // The checks fail inside expectClose, whose own message can't tell which of the 24
                // combinations was being drawn.
                SCOPED_TRACE (juce::String (curve.name) + ", width " + juce::String (penWidth) + ", scale "
                              + juce::String (scale));
                auto reference = groundImage (scale);
                {
                    juce::Graphics g (reference);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.setColour (ink);
                    g.strokePath (pathOf (curve), juce::PathStrokeType (penWidth, juce::PathStrokeType::curved,
                                                                        juce::PathStrokeType::butt));
                }
                auto raster = groundImage (scale);
                {
                    const juce::Image::BitmapData pixels (raster, juce::Image::BitmapData::readWrite);
                    const auto target = targetOf (pixels);
                    stageraster::Samples samples;
                    // JUCE scales the path by its transform, but the samples are taken in physical
                    // pixels, so x is divided by the scale and the height multiplied. On the
                    // gentle slope at scale 2, x = 100 gives 2 * (30 + 0.35 * 50) = 95.
                    samples.take (target, 0.0f, (float) width * scale,
                                  [&] (float x) { return scale * curve.height (x / scale); });
                    stageraster::Column column;
                    stageraster::Pen pen;
                    stageraster::stroke (target, column, pen, samples, penWidth * scale, ink.getPixelARGB());
                }
                expectClose (compare (raster, reference));
            }
}

// The area down to the bottom with a stroke beneath it: the fill's whole rows come from the
// filled ground, the rest is blended, and the picture is JUCE's stroke then fill.
TEST (StageGraphRaster, FillOverAStrokeMatchesTheRenderer)
{
    for (const float scale : { 1.0f, 2.0f })
        for (const auto& curve : curves)
        {
            SCOPED_TRACE (juce::String (curve.name) + ", scale " + juce::String (scale));
            // The stroke runs 12 pixels higher than the fill's edge. On the steepest flank that is
            // only about 12 / 18 = 0.67 pixel sideways, so one pixel can hold both and the order
            // of blending shows.
            const Curve beneath { "beneath", [&] (float x) { return curve.height (x) - 12.0f; } };
            auto reference = groundImage (scale);
            {
                juce::Graphics g (reference);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.setColour (ink);
                g.strokePath (pathOf (beneath), juce::PathStrokeType (1.0f, juce::PathStrokeType::curved));
                auto area = pathOf (curve);
                // Closes the curve into an area by way of the picture's two bottom corners.
                area.lineTo ((float) width, (float) height);
                area.lineTo (0.0f, (float) height);
                area.closeSubPath();
                g.setColour (fillColour);
                g.fillPath (area);
            }
            auto raster = groundImage (scale);
            auto filled = groundImage (scale);
            {
                const juce::Image::BitmapData filledPixels (filled, juce::Image::BitmapData::readWrite);
                // Blends the fill once over every ground pixel, which gives the ready-made rows
                // that the raster can take for wholly covered parts.
                for (int y = 0; y < filledPixels.height; ++y)
                    for (int x = 0; x < filledPixels.width; ++x)
                        reinterpret_cast<juce::PixelRGB*> (filledPixels.getPixelPointer (x, y))->blend (fillColour.getPixelARGB());
                // A real copy is needed: the raster is drawn in place, and the ground passed along
                // with it must keep its untouched pixels.
                const auto groundCopy = raster.createCopy();
                const juce::Image::BitmapData groundPixels (groundCopy, juce::Image::BitmapData::readOnly);
                const juce::Image::BitmapData pixels (raster, juce::Image::BitmapData::readWrite);
                const auto target = targetOf (pixels);
                stageraster::Samples top, below;
                top.take (target, 0.0f, (float) width * scale, [&] (float x) { return scale * curve.height (x / scale); });
                below.take (target, 0.0f, (float) width * scale, [&] (float x) { return scale * beneath.height (x / scale); });
                stageraster::Column area, under;
                stageraster::Pen pen;
                stageraster::fillBelowOverStroke (target, area, under, pen, top, groundPixels, filledPixels,
                                                  fillColour.getPixelARGB(), below, scale, ink.getPixelARGB(), {});
            }
            expectClose (compare (raster, reference));
        }
}

// A dash pattern is laid along the curve's length, not its width: on a slope the dashes
// keep their length, and the points on them are the pattern's share of all points.
TEST (StageGraphRaster, DashesFollowTheLengthAlongTheCurve)
{
    struct Case
    {
        float slope, on, off;
    };
    for (const auto& c : { Case { 0.0f, 4.0f, 3.0f }, Case { 1.0f, 4.0f, 3.0f }, Case { 3.0f, 2.0f, 2.5f } })
    {
        SCOPED_TRACE ("slope " + juce::String (c.slope));
        // The image only gives the target its size. The sloped curves leave its 40 rows early, yet
        // the pattern is expected to run over the full 400 columns.
        const juce::Image image (juce::Image::RGB, 400, 40, true, juce::SoftwareImageType());
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        const stageraster::Target target { pixels, 0, 0, 400, 40 };
        stageraster::Samples samples;
        samples.take (target, 0.0f, 400.0f, [&] (float x) { return c.slope * x; });
        std::vector<char> covered;
        samples.dashes (c.on, c.off, covered);
        int on = 0, dashes = 0;
        for (size_t j = 0; j < covered.size(); ++j)
        {
            // Summing works as a count only because an entry is 1 on a dash and 0 off it.
            on += covered[j];
            dashes += (covered[j] != 0 && (j == 0 || covered[j - 1] == 0)) ? 1 : 0;
        }
        EXPECT_NEAR ((double) on / (double) covered.size(), c.on / (c.on + c.off), 0.02);
        // For slope 1 the length is 565.7, so a 7-pixel period gives about 81 dashes. Laid along
        // the width it would give only 57, far outside the tolerance of 1.5.
        const double length = 400.0 * std::sqrt (1.0 + c.slope * c.slope);
        EXPECT_NEAR (dashes, length / (c.on + c.off), 1.5);
    }
}
