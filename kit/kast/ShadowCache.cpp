/*
 * Draws soft shadows from blurred masks kept between draws. Each draw limits the shadow to the
 * area that can show, makes a key from that area, the shadow's geometry and the path's hash, and
 * on a miss rasterises and blurs a new mask. Hit or miss, the mask is then filled with the
 * shadow's colour. The process-wide slot holds the cache only weakly, so its users keep it alive.
 */
#include "kit/kast/ShadowCache.h"

#include "kit/kast/SoftwareFill.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kast
{
namespace
{
constexpr juce::uint64 fnvBasis = 0xcbf29ce484222325ull;
constexpr juce::uint64 fnvPrime = 0x100000001b3ull;
constexpr juce::uint64 mixPrime = 0x9ffaac085635bc91ull;

void fold (juce::uint64& k, juce::uint32 v)
{
    for (int i = 0; i < 4; ++i)
    {
        k = (k ^ ((v >> (8 * i)) & 0xffu)) * fnvPrime;
    }
}

void fold (juce::uint64& k, int v)
{
    fold (k, static_cast<juce::uint32> (v));
}

juce::uint32 bitsOf (float f)
{
    juce::uint32 u;
    std::memcpy (&u, &f, sizeof (u));
    return u;
}

// Elements with fewer points leave earlier coordinates in words, and these are hashed again; the
// result is still repeatable, as words starts zeroed. The winding rule goes in because it can
// change how the same outline fills.
juce::uint64 pathHashOf (const juce::Path& path)
{
    auto k = fnvBasis;
    k = (k ^ (path.isUsingNonZeroWinding() ? 1u : 0u)) * mixPrime;

    juce::uint32 words[6] {};
    juce::Path::Iterator it (path);

    while (it.next())
    {
        juce::uint64 type = 0;
        int carried = 0;

        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                type = 0;
                carried = 2;
                break;
            case juce::Path::Iterator::lineTo:
                type = 1;
                carried = 2;
                break;
            case juce::Path::Iterator::quadraticTo:
                type = 2;
                carried = 4;
                break;
            case juce::Path::Iterator::cubicTo:
                type = 3;
                carried = 6;
                break;
            case juce::Path::Iterator::closePath:
                type = 4;
                carried = 0;
                break;
            default:
                break;
        }

        const float values[6] { it.x1, it.y1, it.x2, it.y2, it.x3, it.y3 };
        for (int i = 0; i < carried; ++i)
            words[i] = bitsOf (values[i]);

        k = (k ^ type) * mixPrime;
        for (auto w : words)
            fold (k, w);
    }

    return k;
}

// The colour is left out because a mask holds coverage only, so shadows that differ just in colour
// share one.
juce::uint64 keyFor (juce::Rectangle<int> area, const juce::DropShadow& shadow, juce::uint64 pathHash)
{
    auto k = fnvBasis;
    for (auto v : { area.getX(), area.getY(), area.getWidth(), area.getHeight(), shadow.radius, shadow.offset.x, shadow.offset.y })
        fold (k, v);

    fold (k, juce::NativeImageType().getTypeID());
    fold (k, (juce::uint32) (pathHash & 0xffffffffu));
    fold (k, (juce::uint32) (pathHash >> 32));
    return k;
}

// One pass of a three-tap box over `num` samples `delta` apart.
void blurTriplets (juce::uint8* d, int num, int delta)
{
    // The blur works in place, so last carries the previous sample's value from before it was
    // overwritten. Beyond the ends counts as zero: 0, 255, 0 becomes 85, 85, 85. The loop body
    // runs at least once, so num must be 3 or more.
    juce::uint32 last = d[0];
    d[0] = (juce::uint8) ((d[0] + d[delta] + 1) / 3);
    d += delta;

    num -= 2;

    do
    {
        const juce::uint32 newLast = d[0];
        d[0] = (juce::uint8) ((last + d[0] + d[delta] + 1) / 3);
        d += delta;
        last = newLast;
    } while (--num > 0);

    d[0] = (juce::uint8) ((last + d[0] + 1) / 3);
}

struct SharedSlot
{
    juce::SpinLock lock;
    std::weak_ptr<ShadowCache> cache;
};

SharedSlot& slot()
{
    static SharedSlot s;
    return s;
}

const ShadowCache::ScopedExtent* currentExtent = nullptr;
} // namespace

// Scopes nest like a stack: outer keeps the previous extent, so they must end in reverse order to
// restore it.
ShadowCache::ScopedExtent::ScopedExtent (juce::Rectangle<int> a) : area (a), outer (currentExtent) { currentExtent = this; }

ShadowCache::ScopedExtent::~ScopedExtent() { currentExtent = outer; }

ShadowCache::ShadowCache()
{
    entries.rehash (8);
    entries.max_load_factor (1.0f);
}

std::shared_ptr<ShadowCache> ShadowCache::shared()
{
    auto& s = slot();
    // Held over both the check and the creation, so two callers at once can't each make a cache.
    const juce::SpinLock::ScopedLockType lock (s.lock);

    if (auto live = s.cache.lock())
        return live;

    auto fresh = std::make_shared<ShadowCache>();
    s.cache = fresh;
    return fresh;
}

void ShadowCache::blurSingleChannel (juce::Image& image, int radius)
{
    const auto w = image.getWidth(), h = image.getHeight();
    // Keeps blurTriplets to its minimum of three samples; a radius of zero leaves the mask's edge
    // unblurred.
    if (w < 3 || h < 3 || radius <= 0)
        return;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    // 2r passes of the three-tap box: the same soft edge as the framework's
    // drop shadow, so a cached shadow looks exactly like an uncached one.
    const auto passes = 2 * radius;

    for (int y = 0; y < h; ++y)
        for (int i = passes; --i >= 0;)
            blurTriplets (data.getLinePointer (y), w, data.pixelStride);

    for (int x = 0; x < w; ++x)
        for (int i = passes; --i >= 0;)
            blurTriplets (data.getPixelPointer (x, 0), h, data.lineStride);
}

juce::uint64 ShadowCache::hashOf (const juce::Path& path) { return pathHashOf (path); }

void ShadowCache::draw (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path)
{
    draw (g, shadow, path, pathHashOf (path));
}

// The hash must belong to this path: a hit is decided by the key alone, without comparing shapes.
void ShadowCache::draw (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path, juce::uint64 pathHash)
{
    // The clip grows by r + 1 too, since parts of the shape just outside it blur into it. With
    // radius 4, offset (0, 2), a 20 x 20 path and a 100 x 10 clip, both at the origin, the area
    // starts at (-5, -3) and measures 30 x 18.
    const auto r = shadow.radius;
    const auto area = (path.getBounds().getSmallestIntegerContainer() + shadow.offset)
                          .expanded (r + 1)
                          .getIntersection ((currentExtent != nullptr ? currentExtent->area : g.getClipBounds()).expanded (r + 1));

    if (area.getWidth() < 3 || area.getHeight() < 3)
        return;

    const auto key = keyFor (area, shadow, pathHash);
    ++tick;

    auto found = entries.find (key);

    if (found == entries.end())
    {
        juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true, juce::NativeImageType());

        if (! path.isEmpty())
        {
            juce::Graphics g2 (mask);
            if (! g2.isClipEmpty())
            {
                g2.setColour (juce::Colours::white);
                g2.fillPath (path, juce::AffineTransform::translation ((float) (shadow.offset.x - area.getX()),
                                                                       (float) (shadow.offset.y - area.getY())));
            }
        }

        blurSingleChannel (mask, r);

        // Room is made before inserting, as the new entry's lastUse of 0 would mark it as oldest.
        // With 256 entries of differing ticks, the 128 below the median go and 128 stay.
        if (entries.size() > 255)
        {
            std::vector<juce::uint32> ticks;
            ticks.reserve (entries.size());
            for (const auto& e : entries)
                ticks.push_back (e.second.lastUse);

            auto middle = ticks.begin() + (std::ptrdiff_t) (ticks.size() / 2);
            std::nth_element (ticks.begin(), middle, ticks.end());
            const auto median = *middle;

            for (auto it = entries.begin(); it != entries.end();)
                it = it->second.lastUse < median ? entries.erase (it) : std::next (it);
        }

        found = entries.emplace (key, Entry { std::move (mask), 0 }).first;
    }

    found->second.lastUse = tick;

    g.setColour (shadow.colour);
    if (found->second.mask.isValid() && ! g.isClipEmpty())
        fillAlphaMask (g, found->second.mask, area.getX(), area.getY());
}

// If nobody else holds the cache, it dies on return with its masks, and the next call blurs
// afresh.
void drawCachedShadow (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path)
{
    auto cache = ShadowCache::shared();
    cache->draw (g, shadow, path);
}
} // namespace kast
