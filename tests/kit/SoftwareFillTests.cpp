#include "kit/kast/SoftwareFill.h"

#include <gtest/gtest.h>

#include <functional>

// The two shortcuts must give the renderer's own pixels, bit for bit, over
// every clip and place a knob meets: each case draws a picture both ways on
// the same noisy background and compares every byte.
namespace
{
// A premultiplied background of noise (and opaque for RGB), the same for
// the same seed.
juce::Image noise (juce::Image::PixelFormat format, int w, int h, juce::int64 seed)
{
    juce::Image image (format, w, h, false, juce::SoftwareImageType());
    juce::Random random (seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto alpha = format == juce::Image::ARGB ? (juce::uint8) random.nextInt (256) : (juce::uint8) 255;
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256), alpha));
        }
    return image;
}

// A blurred-looking mask: runs of equal values (0 and 255 among them), as a
// soft shadow has in its middle and at its rim.
juce::Image runsMask (int w, int h, juce::int64 seed)
{
    juce::Image mask (juce::Image::SingleChannel, w, h, true, juce::SoftwareImageType());
    const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readWrite);
    juce::Random random (seed);
    for (int y = 0; y < h; ++y)
    {
        int x = 0;
        while (x < w)
        {
            const int pick = random.nextInt (6);
            const auto value = pick == 0 ? 0 : (pick == 1 ? 255 : random.nextInt (256));
            const int length = 1 + random.nextInt (pick < 2 ? 12 : 4);
            for (int i = 0; i < length && x < w; ++i, ++x)
                data.getLinePointer (y)[x * data.pixelStride] = (juce::uint8) value;
        }
    }
    return mask;
}

bool sameBytes (const juce::Image& a, const juce::Image& b, juce::String& where)
{
    if (a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
        {
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                {
                    where << x << "," << y << ": " << a.getPixelAt (x, y).toString() << " vs " << b.getPixelAt (x, y).toString();
                    return false;
                }
        }
    return true;
}

// How the context is set up before drawing: clip, origin, transform.
struct Setting
{
    const char* name;
    std::function<void (juce::Graphics&)> apply;
};

const Setting settings[] = {
    { "whole image", [] (juce::Graphics&) {} },
    { "one rectangle", [] (juce::Graphics& g) { g.reduceClipRegion (13, 9, 41, 30); } },
    { "rectangles side by side and holes",
      [] (juce::Graphics& g) {
          // What a paint leaves when opaque neighbours are cut out of it.
          g.excludeClipRegion ({ 20, 0, 7, 80 });
          g.excludeClipRegion ({ 35, 22, 11, 9 });
          g.excludeClipRegion ({ 0, 40, 90, 1 });
          g.excludeClipRegion ({ 50, 5, 3, 3 });
          g.excludeClipRegion ({ 300, 0, 1, 80 });
      } },
    { "moved origin and a clip",
      [] (juce::Graphics& g) {
          g.setOrigin ({ 7, -3 });
          g.reduceClipRegion (2, 4, 60, 50);
          g.excludeClipRegion ({ 30, 10, 5, 20 });
      } },
    { "a clip through the shapes",
      [] (juce::Graphics& g) {
          // Its edges cut every shape, on both axes.
          g.reduceClipRegion (33, 14, 20, 29);
          g.excludeClipRegion ({ 40, 20, 3, 40 });
      } },
    { "nothing left to draw", [] (juce::Graphics& g) { g.reduceClipRegion (0, 0, 0, 0); } },
    { "a clip to a path (the renderer's own way)",
      [] (juce::Graphics& g) {
          juce::Path p;
          p.addEllipse (10.3f, 6.7f, 50.0f, 40.0f);
          g.reduceClipRegion (p);
      } },
    { "scaled (the renderer's own way)", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (1.5f)); } },
};

const juce::Colour colours[] = {
    juce::Colour (0xffe0402a), // opaque
    juce::Colour (0x99f0a030), // a glow
    juce::Colour (0x66808080), // equal components (the renderer's memset)
    juce::Colour (0x08ffffff), // faint
    juce::Colour (0xffffffff),
};

const juce::Image::PixelFormat formats[] = { juce::Image::ARGB, juce::Image::RGB };
} // namespace

TEST (SoftwareFill, AMaskFilledWithTheColourGivesTheRenderersPixels)
{
    struct Place
    {
        int x, y, w, h;
    };
    // Inside, across the left and top edges, across the right and bottom,
    // outside, and wider than the pieces a row is blended in.
    const Place places[] = {
        { 8, 5, 50, 40 },
        { -6, -4, 30, 25 },
        { 580, 50, 40, 30 },
        { 700, 100, 10, 10 },
        { -10, 20, 620, 30 },
    };

    juce::int64 seed = 1;
    for (auto format : formats)
        for (const auto& setting : settings)
            for (auto colour : colours)
                for (const auto& place : places)
                {
                    const auto mask = runsMask (place.w, place.h, ++seed);
                    auto expected = noise (format, 600, 70, seed);
                    auto actual = expected.createCopy();
                    {
                        juce::Graphics g (expected);
                        setting.apply (g);
                        g.setColour (colour);
                        g.drawImageAt (mask, place.x, place.y, true);
                    }
                    {
                        juce::Graphics g (actual);
                        setting.apply (g);
                        g.setColour (colour);
                        kast::fillAlphaMask (g, mask, place.x, place.y);
                    }
                    juce::String where;
                    EXPECT_TRUE (sameBytes (expected, actual, where))
                        << setting.name << ", " << (format == juce::Image::ARGB ? "ARGB" : "RGB") << ", "
                        << colour.toString() << ", mask at " << place.x << "," << place.y << ": " << where;
                }
}

TEST (SoftwareFill, APathFilledFromItsKeptCoverageGivesTheRenderersPixels)
{
    // A knob's tick, its value arc and its dot, at fractional places.
    juce::Path tick, arc, dot;
    tick.addLineSegment ({ 31.37f, 12.21f, 35.83f, 17.64f }, 1.2f);
    juce::Path centre;
    centre.addCentredArc (40.3f, 36.6f, 17.2f, 17.2f, 0.0f, -2.2f, 1.1f, true);
    juce::PathStrokeType (3.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (arc, centre);
    dot.addEllipse (22.45f, 40.1f, 6.9f, 6.9f);
    const juce::Path* paths[] = { &tick, &arc, &dot };

    juce::int64 seed = 100;
    for (auto format : formats)
        for (const auto& setting : settings)
            for (auto colour : colours)
                for (size_t k = 0; k < std::size (paths); ++k)
                {
                    kast::CachedPathFill fill;
                    auto expected = noise (format, 80, 70, ++seed);
                    auto actual = expected.createCopy();
                    {
                        juce::Graphics g (expected);
                        setting.apply (g);
                        g.setColour (colour);
                        g.fillPath (*paths[k]);
                        g.fillPath (*paths[k]); // twice: the second pass blends over the first
                    }
                    {
                        juce::Graphics g (actual);
                        setting.apply (g);
                        g.setColour (colour);
                        fill.fill (g, *paths[k], 7);
                        fill.fill (g, *paths[k], 7);
                    }
                    juce::String where;
                    EXPECT_TRUE (sameBytes (expected, actual, where))
                        << setting.name << ", " << (format == juce::Image::ARGB ? "ARGB" : "RGB") << ", "
                        << colour.toString() << ", path " << (int) k << ": " << where;
                }
}

TEST (SoftwareFill, TheKeptCoverageFollowsTheKeyThePlaceAndTheClip)
{
    juce::Path tick;
    tick.addLineSegment ({ 31.37f, 12.21f, 35.83f, 17.64f }, 1.2f);
    juce::Path other;
    other.addLineSegment ({ 21.5f, 30.25f, 27.0f, 33.75f }, 1.2f);

    kast::CachedPathFill fill;
    auto image = noise (juce::Image::ARGB, 80, 70, 9);
    auto reference = image.createCopy();
    juce::Graphics g (image), r (reference);
    g.setColour (juce::Colours::white);
    r.setColour (juce::Colours::white);

    const auto both = [&] (const juce::Path& p, juce::uint64 key) {
        fill.fill (g, p, key);
        r.fillPath (p);
    };

    both (tick, 1);
    EXPECT_FALSE (fill.lastFillWasCached());
    both (tick, 1);
    EXPECT_TRUE (fill.lastFillWasCached());
    both (other, 2); // a new shape
    EXPECT_FALSE (fill.lastFillWasCached());

    {
        // Another place in the image: built again for it.
        const juce::Graphics::ScopedSaveState sg (g), sr (r);
        g.setOrigin ({ 5, 2 });
        r.setOrigin ({ 5, 2 });
        both (other, 2);
        EXPECT_FALSE (fill.lastFillWasCached());
    }
    both (other, 2);
    EXPECT_FALSE (fill.lastFillWasCached());

    {
        // A clip that cuts through the path: its table is the clip's own,
        // kept while the clip stays.
        const juce::Graphics::ScopedSaveState sg (g), sr (r);
        g.reduceClipRegion (0, 0, 24, 70);
        r.reduceClipRegion (0, 0, 24, 70);
        both (other, 2);
        EXPECT_FALSE (fill.lastFillWasCached());
        both (other, 2);
        EXPECT_TRUE (fill.lastFillWasCached());
        g.reduceClipRegion (0, 31, 24, 70);
        r.reduceClipRegion (0, 31, 24, 70);
        both (other, 2);
        EXPECT_FALSE (fill.lastFillWasCached());
    }

    juce::String where;
    EXPECT_TRUE (sameBytes (reference, image, where)) << where;
}

TEST (SoftwareFill, ShapesDrawnAgainAndAgainGiveTheRenderersPixels)
{
    kast::CachedRoundedRectangle segment;
    kast::CachedDashedLine line;
    const float dashes[] = { 3.0f, 4.0f }, others[] = { 2.0f, 2.5f };
    const juce::Rectangle<float> lower (10.0f, 25.4f, 7.0f, 3.6f), moved (21.0f, 40.75f, 8.0f, 2.0f);
    const juce::Line<float> zero (12.5f, 20.3f, 187.25f, 20.3f), resized (12.5f, 57.8f, 150.0f, 57.8f);

    // Each step drawn by the kept shape and the framework's own call, on
    // one picture each: a meter segment lit, unlit, lit again, then moved
    // and resized as on a new layout; a dashed line twice, at another place,
    // then with other dashes.
    struct Step
    {
        juce::Colour colour;
        std::function<void (juce::Graphics&)> kept, plain;
    };
    const Step steps[] = {
        { juce::Colour (0xff3fd17a), [&] (auto& g) { segment.fill (g, lower, 0.6f); }, [&] (auto& g) { g.fillRoundedRectangle (lower, 0.6f); } },
        { juce::Colour (0xff2a2d31), [&] (auto& g) { segment.fill (g, lower, 0.6f); }, [&] (auto& g) { g.fillRoundedRectangle (lower, 0.6f); } },
        { juce::Colour (0xffe8a040), [&] (auto& g) { segment.fill (g, lower, 0.6f); }, [&] (auto& g) { g.fillRoundedRectangle (lower, 0.6f); } },
        { juce::Colour (0xffd64a3a), [&] (auto& g) { segment.fill (g, moved, 0.6f); }, [&] (auto& g) { g.fillRoundedRectangle (moved, 0.6f); } },
        { juce::Colour (0x1fffffff), [&] (auto& g) { line.draw (g, zero, dashes, 2); }, [&] (auto& g) { g.drawDashedLine (zero, dashes, 2, 1.0f); } },
        { juce::Colour (0x1fffffff), [&] (auto& g) { line.draw (g, zero, dashes, 2); }, [&] (auto& g) { g.drawDashedLine (zero, dashes, 2, 1.0f); } },
        { juce::Colour (0x1fffffff), [&] (auto& g) { line.draw (g, resized, dashes, 2); }, [&] (auto& g) { g.drawDashedLine (resized, dashes, 2, 1.0f); } },
        { juce::Colour (0x1fffffff), [&] (auto& g) { line.draw (g, resized, others, 2); }, [&] (auto& g) { g.drawDashedLine (resized, others, 2, 1.0f); } },
    };

    auto image = noise (juce::Image::ARGB, 200, 70, 11);
    auto reference = image.createCopy();
    juce::Graphics g (image), r (reference);
    for (const auto& step : steps)
    {
        g.setColour (step.colour);
        r.setColour (step.colour);
        step.kept (g);
        step.plain (r);
    }
    juce::String where;
    EXPECT_TRUE (sameBytes (reference, image, where)) << where;
}
