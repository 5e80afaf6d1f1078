#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace kast
{
// Drawings the interface repeats every frame (a knob's glows, ticks and arc,
// meter segments, the lines over a spectrum), done with the software
// renderer's own pixel arithmetic but without the work it spends each time
// to get there. Each gives the same pixels as the plain call it stands for,
// bit for bit, and falls back to that call wherever it cannot be sure of it
// (another renderer, a scaled or rotated context, a clip that is not a list
// of rectangles).

// The same as g.drawImageAt (mask, x, y, true) with the current colour: a
// single-channel mask filled with the colour. The renderer turns the clip and
// the mask into an edge table and walks it; this blends straight from the
// mask, in the runs that walk would make.
void fillAlphaMask (juce::Graphics& g, const juce::Image& mask, int x, int y);

// The same as g.fillPath (path) for a path filled again and again at the
// same place: the path's edge table (its coverage of each pixel) is kept,
// and filled through the current clip as the renderer fills a fresh one. A
// path that the clip's bounds hold whole keeps its table through any clip;
// one that crosses them keeps it while they stay.
class CachedPathFill
{
public:
    // pathKey identifies the path's shape: a new key builds the table again.
    void fill (juce::Graphics& g, const juce::Path& path, juce::uint64 pathKey);

    // True when the last fill used the kept table, for tests.
    bool lastFillWasCached() const noexcept { return cachedLast; }

private:
    std::optional<juce::EdgeTable> table;
    juce::uint64 key = 0;
    juce::AffineTransform transform;
    bool cachedLast = false;
};

// The same as g.drawDashedLine (line, dashLengths, numDashLengths) (one
// pixel thick, from the first dash) for a line drawn again and again at the
// same place: each dash is the renderer's one-pixel line, filled from a
// kept table.
class CachedDashedLine
{
public:
    void draw (juce::Graphics& g, juce::Line<float> line, const float* dashLengths, int numDashLengths);

private:
    juce::Line<float> drawn;
    std::vector<float> lengths;
    juce::uint64 generation = 0;
    std::vector<juce::Path> dashes;
    std::vector<CachedPathFill> fills;
};

// An image whose pixel (x, y) is the target's pixel (x - at.x, y - at.y),
// width x height in size, drawn on by the software renderer. A renderer on
// it draws as on an image of that size: gradients, glyphs and edges are
// worked out from positions in it, so a part of a larger picture drawn there
// at its own place comes out as in the whole picture. Nothing may draw
// beyond the target (give the renderer a clip where the target is smaller),
// and the target must outlive it.
juce::Image placedImage (juce::Image& target, juce::Point<int> at, int width, int height);

// Where drawing an opaque ARGB image of the given area (in the context's
// coordinates) into the context would set every pixel of the area: the
// context's own target pixels there, as an image of the area's size (its
// pixel (0, 0) at the area's top left), so that the image can be drawn
// there directly instead. That is so for the software renderer, unscaled,
// onto an ARGB target, with an opaque colour and one rectangle of its clip
// holding the whole area. Else an invalid image.
juce::Image pixelsUnder (juce::Graphics& g, juce::Rectangle<int> area);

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
