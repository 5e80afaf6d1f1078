#include "kit/kast/SoftwareFill.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kast
{
namespace
{
using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;
using Regions = juce::RenderingHelpers::ClipRegions<SavedState>;

// The renderer's current state (its target image, clip, transform and fill),
// which it keeps to itself: reached through a pointer to the member its
// subclasses may use.
struct RendererState : juce::LowLevelGraphicsSoftwareRenderer
{
    static SavedState* of (juce::Graphics& g)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
        if (renderer == nullptr)
            return nullptr;
        constexpr auto member = &RendererState::stack;
        return (renderer->*member).operator->();
    }
};

// The renderer's clip as a list of rectangles, when it is one (the clip of a
// component's paint), and whether one of them holds a whole area.
const Regions::RectangleListRegion* rectangleClip (const SavedState* state)
{
    return state != nullptr && state->clip != nullptr ? dynamic_cast<const Regions::RectangleListRegion*> (state->clip.get())
                                                      : nullptr;
}

bool oneRectangleHolds (const Regions::RectangleListRegion& rectangles, juce::Rectangle<int> area)
{
    return std::any_of (rectangles.clip.begin(), rectangles.clip.end(), [&] (const auto& r) { return r.contains (area); });
}

// A target the renderer fills a solid colour into pixel by pixel.
bool isColourTarget (const juce::Image& image)
{
    return image.getFormat() == juce::Image::ARGB || image.getFormat() == juce::Image::RGB;
}

// What the renderer's walk over an edge table does to one pixel of a run
// of equal coverage: the run's first pixel is blended with the colour at the
// run's level, the others with the colour multiplied by that level (which
// rounds a little differently; where that comes out opaque the renderer
// sets it, which is what blending an opaque colour does). Both colours are
// worked out once for each level.
struct LevelColours
{
    explicit LevelColours (juce::PixelARGB colour) noexcept
    {
        for (int level = 1; level < 256; ++level)
        {
            // blend (colour, level) is blend with each component scaled by level / 256.
            first[level] = level >= 255 ? colour
                                        : juce::PixelARGB ((juce::uint8) ((level * colour.getAlpha()) >> 8),
                                                           (juce::uint8) ((level * colour.getRed()) >> 8),
                                                           (juce::uint8) ((level * colour.getGreen()) >> 8),
                                                           (juce::uint8) ((level * colour.getBlue()) >> 8));
            run[level] = colour;
            run[level].multiplyAlpha (level);
        }
    }

    juce::PixelARGB first[256], run[256];
};

// PixelARGB::blend over a row, four pixels at a time where SSE2 is there:
// each component becomes min (255, source + (dest * (256 - source alpha)) >> 8).
void blendRow (juce::PixelARGB* dest, const juce::PixelARGB* source, int width) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const auto zero = _mm_setzero_si128();
    const auto full = _mm_set1_epi16 (256);
    for (; i + 4 <= width; i += 4)
    {
        const auto d = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (dest + i));
        const auto s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + i));
        auto part = [&] (__m128i d16, __m128i s16) {
            // Each pixel's alpha (its fourth component) across its four lanes.
            const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (s16, 0xff), 0xff);
            return _mm_add_epi16 (s16, _mm_srli_epi16 (_mm_mullo_epi16 (d16, _mm_sub_epi16 (full, alpha)), 8));
        };
        const auto low = part (_mm_unpacklo_epi8 (d, zero), _mm_unpacklo_epi8 (s, zero));
        const auto high = part (_mm_unpackhi_epi8 (d, zero), _mm_unpackhi_epi8 (s, zero));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest + i), _mm_packus_epi16 (low, high));
    }
#endif
    for (; i < width; ++i)
        dest[i].blend (source[i]);
}

template <class Pixel>
void blendMask (const juce::Image::BitmapData& dest, const juce::Image::BitmapData& mask, juce::Point<int> at,
                const juce::RectangleList<int>& clip, juce::PixelARGB colour)
{
    const juce::Rectangle<int> area (at.x, at.y, mask.width, mask.height);
    const auto bounds = clip.getBounds().getIntersection (area);
    if (bounds.isEmpty())
        return;

    const LevelColours colours (colour);

    // A row goes in pieces of at most `piece` pixels, with buffers on the
    // stack: which of its pixels lie in the clip (whose rectangles may sit
    // side by side; a run of equal level goes on across their borders), and
    // the colour each is blended with: none outside the clip and the mask,
    // else its run's. Blending an opaque colour sets it, and blending nothing
    // leaves the pixel, so one blend serves every case.
    constexpr int piece = 256;
    juce::uint8 inside[piece];
    juce::PixelARGB sources[piece];

    for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
    {
        const auto* levels = mask.getLinePointer (y - at.y) + (bounds.getX() - at.x) * mask.pixelStride;
        auto* p = dest.getPixelPointer (bounds.getX(), y);
        int runLevel = 0;

        for (int start = bounds.getX(); start < bounds.getRight(); start += piece)
        {
            const int width = juce::jmin (piece, bounds.getRight() - start);
            std::memset (inside, 0, (size_t) width);
            bool any = false;
            for (const auto& r : clip)
            {
                if (y < r.getY() || y >= r.getBottom())
                    continue;
                const auto x0 = juce::jmax (r.getX(), start), x1 = juce::jmin (r.getRight(), start + width);
                if (x1 > x0)
                {
                    std::memset (inside + (x0 - start), 1, (size_t) (x1 - x0));
                    any = true;
                }
            }

            for (int i = 0; i < width; ++i, levels += mask.pixelStride)
            {
                const int level = inside[i] != 0 ? *levels : 0;
                sources[i] = level == 0 ? juce::PixelARGB() : (level != runLevel ? colours.first[level] : colours.run[level]);
                runLevel = level;
            }

            if (any)
            {
                if (std::is_same_v<Pixel, juce::PixelARGB> && dest.pixelStride == 4)
                    blendRow (reinterpret_cast<juce::PixelARGB*> (p), sources, width);
                else
                    for (int i = 0; i < width; ++i)
                        reinterpret_cast<Pixel*> (p + i * dest.pixelStride)->blend (sources[i]);
            }
            p += width * dest.pixelStride;
        }
    }
}

class PlacedPixels : public juce::ImagePixelData
{
public:
    PlacedPixels (juce::Image& target, juce::Point<int> at, int w, int h)
        : juce::ImagePixelData (target.getFormat(), w, h),
          pixels (target, juce::Image::BitmapData::readWrite),
          origin (at)
    {
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (this));
    }

    juce::ImagePixelData::Ptr clone() override { return {}; }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode) override
    {
        bitmap.data = pixels.data + (std::ptrdiff_t) (y - origin.y) * pixels.lineStride + (std::ptrdiff_t) (x - origin.x) * pixels.pixelStride;
        bitmap.size = pixels.size;
        bitmap.pixelFormat = pixels.pixelFormat;
        bitmap.lineStride = pixels.lineStride;
        bitmap.pixelStride = pixels.pixelStride;
    }

private:
    juce::Image::BitmapData pixels;
    juce::Point<int> origin;
};
} // namespace

void fillAlphaMask (juce::Graphics& g, const juce::Image& mask, int x, int y)
{
    auto* state = RendererState::of (g);
    const auto* rectangles = rectangleClip (state);
    if (rectangles == nullptr || ! state->transform.isOnlyTranslated || ! state->fillType.isColour()
        || mask.getFormat() != juce::Image::SingleChannel || ! isColourTarget (state->image))
    {
        g.drawImageAt (mask, x, y, true);
        return;
    }

    const juce::Image::BitmapData source (mask, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dest (state->image, juce::Image::BitmapData::readWrite);
    const auto at = juce::Point<int> (x, y) + state->transform.offset;
    const auto colour = state->fillType.colour.getPixelARGB();

    if (state->image.getFormat() == juce::Image::ARGB)
        blendMask<juce::PixelARGB> (dest, source, at, rectangles->clip, colour);
    else
        blendMask<juce::PixelRGB> (dest, source, at, rectangles->clip, colour);
}

void CachedPathFill::fill (juce::Graphics& g, const juce::Path& path, juce::uint64 pathKey)
{
    cachedLast = false;
    auto* state = RendererState::of (g);
    if (state == nullptr || path.isEmpty())
    {
        g.fillPath (path);
        return;
    }
    if (state->clip == nullptr)
        return;

    // The renderer builds the table over the clip's bounds and clamps edges
    // that leave them. A table over the path's own area, a pixel wider so
    // that nothing is clamped, holds the same coverage as long as that area
    // lies within the clip's bounds, and serves whatever the clip is then.
    // Else the table takes the clip's columns, clamped as the renderer clamps
    // them, and of its rows those the path reaches, with the same clamping
    // at the top and the bottom where the path leaves them; the renderer's
    // other rows hold nothing.
    const auto trans = state->transform.getTransformWith ({});
    const auto clipBounds = state->clip->getClipBounds();
    const auto covered = path.getBoundsTransformed (trans).getSmallestIntegerContainer();
    if (! covered.intersects (clipBounds))
        return;
    auto area = covered.expanded (1);
    if (! clipBounds.contains (area))
    {
        const auto top = juce::jmax (clipBounds.getY(), area.getY()), bottom = juce::jmin (clipBounds.getBottom(), area.getBottom());
        area = { clipBounds.getX(), top, clipBounds.getWidth(), bottom - top };
    }

    if (! table.has_value() || key != pathKey || transform != trans || table->getMaximumBounds() != area)
    {
        table.emplace (area, path, trans);
        key = pathKey;
        transform = trans;
    }
    else
    {
        cachedLast = true;
    }

    // Where one rectangle of the clip holds the whole table, clipping it
    // would change nothing: the renderer's solid fill walks it as it is.
    const auto* rectangles = rectangleClip (state);
    if (rectangles != nullptr && state->fillType.isColour() && isColourTarget (state->image) && oneRectangleHolds (*rectangles, area))
    {
        const juce::Image::BitmapData dest (state->image, juce::Image::BitmapData::readWrite);
        const auto colour = state->fillType.colour.getPixelARGB();
        using namespace juce::RenderingHelpers::EdgeTableFillers;
        if (state->image.getFormat() == juce::Image::ARGB)
        {
            SolidColour<juce::PixelARGB, false> filler (dest, colour);
            table->iterate (filler);
        }
        else
        {
            SolidColour<juce::PixelRGB, false> filler (dest, colour);
            table->iterate (filler);
        }
        return;
    }

    state->fillShape (*new SavedState::EdgeTableRegionType (*table), false);
}

void CachedRoundedRectangle::fill (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize)
{
    if (r != rectangle || cornerSize != corner)
    {
        path.clear();
        path.addRoundedRectangle (r, cornerSize);
        rectangle = r;
        corner = cornerSize;
        ++generation;
    }
    pathFill.fill (g, path, generation);
}

void CachedDashedLine::draw (juce::Graphics& g, juce::Line<float> line, const float* dashLengths, int numDashLengths)
{
    if (line != drawn || lengths.size() != (size_t) numDashLengths || ! std::equal (lengths.begin(), lengths.end(), dashLengths))
    {
        // The dashes as the framework lays them along the line.
        drawn = line;
        lengths.assign (dashLengths, dashLengths + numDashLengths);
        ++generation;
        dashes.clear();
        const juce::Point<double> delta ((line.getEnd() - line.getStart()).toDouble());
        const double totalLength = delta.getDistanceFromOrigin();
        if (totalLength >= 0.1)
        {
            const double onePixelAlpha = 1.0 / totalLength;
            int n = 0;
            for (double alpha = 0.0; alpha < 1.0;)
            {
                const double lastAlpha = alpha;
                alpha += dashLengths[n] * onePixelAlpha;
                n = (n + 1) % numDashLengths;
                if ((n & 1) != 0)
                {
                    const juce::Line<float> segment (line.getStart() + (delta * lastAlpha).toFloat(),
                                                     line.getStart() + (delta * juce::jmin (1.0, alpha)).toFloat());
                    dashes.emplace_back().addLineSegment (segment, 1.0f);
                }
            }
        }
        fills.resize (dashes.size());
    }
    for (size_t i = 0; i < dashes.size(); ++i)
        fills[i].fill (g, dashes[i], generation);
}

juce::Image placedImage (juce::Image& target, juce::Point<int> at, int width, int height)
{
    return juce::Image (new PlacedPixels (target, at, width, height));
}

juce::Image pixelsUnder (juce::Graphics& g, juce::Rectangle<int> area)
{
    auto* state = RendererState::of (g);
    const auto* rectangles = rectangleClip (state);
    if (rectangles == nullptr || ! state->transform.isOnlyTranslated || state->fillType.colour.getAlpha() != 0xff
        || state->image.getFormat() != juce::Image::ARGB || area.isEmpty())
        return {};
    const auto placed = area + state->transform.offset;
    if (! state->image.getBounds().contains (placed) || ! oneRectangleHolds (*rectangles, placed))
        return {};
    return placedImage (state->image, -placed.getPosition(), area.getWidth(), area.getHeight());
}
} // namespace kast
