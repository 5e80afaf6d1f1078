#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <unordered_map>

namespace kast
{
// Blurred shadow masks kept for reuse: knobs and LED switches repaint often
// with the same soft shadows, and blurring a mask each time would dominate a
// frame. One cache per process, alive while some look-and-feel holds it.
class ShadowCache
{
public:
    ShadowCache();

    // The process-wide cache: the live one if any holder keeps it, else a
    // new empty one.
    static std::shared_ptr<ShadowCache> shared();

    void draw (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path);
    // The same with the path's hashOf worked out beforehand, for a path
    // drawn again and again.
    void draw (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path, juce::uint64 pathHash);

    // What identifies a path's shape in the cache.
    static juce::uint64 hashOf (const juce::Path& path);

    // While one lives, shadows take their extent from the given area (in
    // the coordinates of the context they are drawn on) instead of from its
    // clip: a part of a shadow drawn through a narrow clip then comes out as
    // in a paint through the wider one.
    struct ScopedExtent
    {
        explicit ScopedExtent (juce::Rectangle<int> area);
        ~ScopedExtent();
        juce::Rectangle<int> area;
        const ScopedExtent* outer;
    };

    size_t size() const noexcept { return entries.size(); }
    juce::uint32 getTick() const noexcept { return tick; }

    // Box blur of a single-channel mask: 2 x radius passes of a three-tap box
    // over the rows, then over the columns.
    static void blurSingleChannel (juce::Image& image, int radius);

private:
    struct Entry
    {
        juce::Image mask;
        juce::uint32 lastUse = 0;
    };

    std::unordered_map<juce::uint64, Entry> entries;
    juce::uint32 tick = 0;

    JUCE_DECLARE_NON_COPYABLE (ShadowCache)
};

// shared() then draw(), dropping the reference right after drawing.
void drawCachedShadow (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path);
} // namespace kast
