#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace kast
{
// Two drawings that a knob repeats every frame while it glows, done with
// the software renderer's own pixel arithmetic but without the work it
// spends each time to get there. Each gives the same pixels as the plain
// call it stands for, bit for bit, and falls back to that call wherever it
// cannot be sure of it (another renderer, a scaled or rotated context, a clip
// that is not a list of rectangles).

// The same as g.drawImageAt (mask, x, y, true) with the current colour: a
// single-channel mask filled with the colour. The renderer turns the clip and
// the mask into an edge table and walks it; this blends straight from the
// mask, in the runs that walk would make.
void fillAlphaMask (juce::Graphics& g, const juce::Image& mask, int x, int y);

// The same as g.fillPath (path) for a path filled again and again at the
// same place: the path's edge table (its coverage of each pixel) is kept,
// and filled through the current clip as the renderer fills a fresh one.
class CachedPathFill
{
public:
    // pathKey identifies the path's shape: a new key builds the table again.
    void fill (juce::Graphics& g, const juce::Path& path, juce::uint64 pathKey);
    void reset() { table.reset(); }

    // True when the last fill used the kept table, for tests.
    bool lastFillWasCached() const noexcept { return cachedLast; }

private:
    std::optional<juce::EdgeTable> table;
    juce::uint64 key = 0;
    juce::AffineTransform transform;
    bool cachedLast = false;
};

// The same as g.fillRoundedRectangle (r, cornerSize) for a rectangle filled
// again and again at the same place, as a meter's segment is.
class CachedRoundedRectangle
{
public:
    void fill (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize);

private:
    juce::Path path;
    juce::Rectangle<float> rectangle;
    float corner = -1.0f;
    juce::uint64 generation = 0;
    CachedPathFill pathFill;
};
} // namespace kast
