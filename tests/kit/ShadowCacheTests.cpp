#include "kit/kast/LookAndFeel.h"
#include "kit/kast/ShadowCache.h"
#include "tests/kit/KitTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
juce::Path square (float x, float y, float side = 10.0f)
{
    juce::Path p;
    p.addRectangle (x, y, side, side);
    return p;
}

const juce::DropShadow blackShadow (juce::Colours::black, 4, { 0, 0 });
} // namespace

TEST (ShadowCache, SharedWhileHeldAndRecreatedAfterLastHolder)
{
    auto a = kast::ShadowCache::shared();
    auto b = kast::ShadowCache::shared();
    EXPECT_EQ (a.get(), b.get());

    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    a->draw (g, blackShadow, square (20, 20));
    EXPECT_EQ (b->size(), 1u);

    a.reset();
    b.reset();
    EXPECT_EQ (kast::ShadowCache::shared()->size(), 0u); // a fresh, empty cache

    {
        kast::LookAndFeel look; // a look keeps the cache alive
        kast::drawCachedShadow (g, blackShadow, square (20, 20));
        kast::drawCachedShadow (g, blackShadow, square (40, 40));
        EXPECT_EQ (kast::ShadowCache::shared()->size(), 2u);
    }

    // Without a holder each call works on a throwaway cache.
    kast::drawCachedShadow (g, blackShadow, square (20, 20));
    EXPECT_EQ (kast::ShadowCache::shared()->size(), 0u);
}

TEST (ShadowCache, KeyIgnoresColourButNotClip)
{
    kast::ShadowCache cache;
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);

    cache.draw (g, blackShadow, square (20, 20));
    cache.draw (g, juce::DropShadow (juce::Colours::red, 4, { 0, 0 }), square (20, 20));
    EXPECT_EQ (cache.size(), 1u);

    {
        juce::Graphics::ScopedSaveState s (g);
        g.reduceClipRegion (0, 0, 25, 100); // cuts the area differently
        cache.draw (g, blackShadow, square (20, 20));
    }
    EXPECT_EQ (cache.size(), 2u);

    cache.draw (g, juce::DropShadow (juce::Colours::black, 4, { 2, 0 }), square (20, 20));
    cache.draw (g, juce::DropShadow (juce::Colours::black, 5, { 0, 0 }), square (20, 20));
    EXPECT_EQ (cache.size(), 4u);
    EXPECT_EQ (cache.getTick(), 5u); // one tick per draw, hits included
}

TEST (ShadowCache, TinyVisibleAreaDrawsNothing)
{
    kast::ShadowCache cache;
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    // A radius of 0, set on the fields: JUCE's constructor asserts on it.
    juce::DropShadow unblurred;
    unblurred.colour = juce::Colours::black;
    unblurred.radius = 0;
    unblurred.offset = { 0, 0 };
    cache.draw (g, unblurred, square (-50, -50));
    cache.draw (g, unblurred, square (-11, 10)); // 1 pixel wide inside the expanded clip
    EXPECT_EQ (cache.size(), 0u);
    EXPECT_EQ (cache.getTick(), 0u);
}

TEST (ShadowCache, MaskMatchesTheFrameworkDropShadow)
{
    struct Case
    {
        int radius;
        juce::Point<int> offset;
        juce::Colour colour;
    };
    const Case cases[] { { 3, { 0, 0 }, juce::Colours::black }, { 8, { 2, 3 }, juce::Colour (0x8c000000) }, { 1, { -1, 0 }, juce::Colour (0xff9b7fe8) } };
    for (const auto& c : cases)
    {
        juce::Path p;
        p.addEllipse (30.0f, 25.0f, 37.5f, 21.0f);
        const juce::DropShadow shadow (c.colour, c.radius, c.offset);

        juce::Image ours (juce::Image::ARGB, 100, 80, true), theirs (juce::Image::ARGB, 100, 80, true);
        {
            juce::Graphics g (ours);
            kast::ShadowCache cache;
            cache.draw (g, shadow, p);
            cache.draw (g, shadow, p); // second draw from the cached mask, same result over itself
        }
        {
            juce::Graphics g (theirs);
            shadow.drawForPath (g, p);
            shadow.drawForPath (g, p);
        }
        EXPECT_TRUE (kittest::sameImages (ours, theirs)) << c.radius;
    }
}

// The algorithm evicts when the map already holds more than 255 entries, so
// the 257th distinct shape is the first to evict (the 256th does not).
TEST (ShadowCache, EvictsEntriesOlderThanTheMedianUse)
{
    kast::ShadowCache cache;
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (image);
    const auto shape = [] (int i) { return square ((float) (i % 16) * 2.0f, (float) (i / 16) * 2.0f, 4.0f + (float) (i % 7)); };

    for (int i = 0; i < 256; ++i)
        cache.draw (g, blackShadow, shape (i));
    EXPECT_EQ (cache.size(), 256u);

    cache.draw (g, blackShadow, shape (3)); // used again now: survives
    EXPECT_EQ (cache.size(), 256u);

    // ticks 1..256 minus 4 plus 257: the median is 130, so 128 entries go.
    cache.draw (g, blackShadow, shape (256));
    EXPECT_EQ (cache.size(), 129u);

    const auto before = cache.size();
    cache.draw (g, blackShadow, shape (3));
    EXPECT_EQ (cache.size(), before); // still cached
    cache.draw (g, blackShadow, shape (255));
    EXPECT_EQ (cache.size(), before); // recent: still cached
    cache.draw (g, blackShadow, shape (0));
    EXPECT_EQ (cache.size(), before + 1); // old: was evicted, made again
}

TEST (ShadowCache, TwoThreadsAskingAtOnceShareOneCache)
{
    for (int round = 0; round < 200; ++round)
    {
        std::shared_ptr<kast::ShadowCache> first, second;
        std::atomic<int> ready { 0 };
        const auto ask = [&] (std::shared_ptr<kast::ShadowCache>& into) {
            ++ready;
            while (ready.load() < 2)
            {
            }
            into = kast::ShadowCache::shared();
        };
        std::thread a (ask, std::ref (first)), b (ask, std::ref (second));
        a.join();
        b.join();
        ASSERT_NE (first, nullptr);
        ASSERT_EQ (first.get(), second.get()) << round;
    }
}
