#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// The Stage View graph's live curves, drawn straight into the graph's frame
// (an opaque image, RGB or ARGB: only the colour of its pixels is touched).
// Every curve the graph draws per frame (the spectra, the stage curves, their
// areas and the tone total) is a function of x, so a pixel column's coverage
// follows from the curve's height at four points across the column, exact in
// y: nothing is flattened, stroked or turned into an edge table per frame. A stroke covers, at each of those points, the rows within half its
// width of the curve (a round pen); a dash is on or off by the length along
// the curve. Pixels blend as JUCE's software renderer blends a solid colour
// into an opaque pixel, so a fully covered pixel comes out as JUCE would draw it.
namespace stageraster
{
// Points across one pixel column.
inline constexpr int perColumn = 4;
inline constexpr float step = 1.0f / (float) perColumn;

inline void blendPixel (juce::PixelRGB& p, juce::PixelARGB colour, float coverage) noexcept
{
    const int a = (int) (coverage * 255.0f + 0.5f);
    if (a >= 255)
        p.blend (colour);
    else if (a > 0)
        p.blend (colour, (juce::uint32) a);
}

// The rows [top, bottom) and columns [left, right) of an opaque image that are
// drawn into, each pixel seen as its colour (an ARGB pixel's first three bytes).
struct Target
{
    const juce::Image::BitmapData& pixels;
    int left, top, right, bottom;

    juce::PixelRGB& at (int x, int y) const noexcept
    {
        return *reinterpret_cast<juce::PixelRGB*> (pixels.getPixelPointer (x, y));
    }
    int columns() const noexcept { return std::max (right - left, 0); }
};

// A curve's height at the points of the target's columns, perColumn a column,
// with room on both sides for a pen's reach: point j (from -margin) lies at
// x = left + (j + 0.5) * step. Points outside the curve's extent are absent.
class Samples
{
public:
    static constexpr int margin = 16;

    template <typename HeightAt>
    void take (const Target& target, float fromX, float toX, HeightAt&& heightAt)
    {
        count = target.columns() * perColumn;
        left = target.left;
        heights.resize ((size_t) (count + 2 * margin));
        first = count + margin;
        last = -margin - 1;
        for (int j = -margin; j < count + margin; ++j)
        {
            const float x = xOf (j);
            const bool there = x >= fromX && x <= toX;
            heights[(size_t) (j + margin)] = there ? heightAt (x) : absent;
            if (there)
            {
                first = std::min (first, j);
                last = std::max (last, j);
            }
        }
    }

    float xOf (int j) const noexcept { return (float) left + ((float) j + 0.5f) * step; }
    float operator[] (int j) const noexcept { return heights[(size_t) (j + margin)]; }
    static bool isAbsent (float y) noexcept { return std::isnan (y); }
    int size() const noexcept { return count; }

    // The points that the curve is at: first to last.
    int firstPoint() const noexcept { return first; }
    int lastPoint() const noexcept { return last; }
    const float* data() const noexcept { return heights.data() + margin; }

    // Which points lie on a dash of a pattern (on, off) that starts at the curve's
    // first point, by the length along the curve.
    void dashes (float on, float off, std::vector<char>& covered) const
    {
        covered.assign ((size_t) count, 0);
        float phase = 0.0f;
        const float period = on + off;
        for (int j = first; j <= last; ++j)
        {
            if (j > first)
                phase += std::sqrt (step * step + ((*this)[j] - (*this)[j - 1]) * ((*this)[j] - (*this)[j - 1]));
            if (phase >= period)
                phase -= period * std::floor (phase / period);
            if (j >= 0 && j < count)
                covered[(size_t) j] = phase < on ? 1 : 0;
        }
    }

private:
    static constexpr float absent = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> heights;
    int count = 0, left = 0, first = 0, last = -1;
};

// One column's coverage, row by row, gathered from its points.
class Column
{
public:
    void reset (const Target& target)
    {
        top = target.top;
        cover.assign ((size_t) std::max (target.bottom - target.top, 0), 0.0f);
        lo = (int) cover.size();
        hi = 0;
    }

    // Adds weight times the overlap of [y0, y1) with each row.
    void add (float y0, float y1, float weight) noexcept
    {
        y0 -= (float) top;
        y1 -= (float) top;
        const int rows = (int) cover.size();
        const int first = std::max (0, (int) std::floor (y0));
        const int last = std::min (rows, (int) std::ceil (y1));
        for (int r = first; r < last; ++r)
            cover[(size_t) r] += weight * (std::min (y1, (float) r + 1.0f) - std::max (y0, (float) r));
        lo = std::min (lo, first);
        hi = std::max (hi, last);
    }

    void blendInto (const Target& target, int x, juce::PixelARGB colour) noexcept
    {
        for (int r = lo; r < hi; ++r)
        {
            blendPixel (target.at (x, top + r), colour, std::min (cover[(size_t) r], 1.0f));
            cover[(size_t) r] = 0.0f;
        }
        lo = (int) cover.size();
        hi = 0;
    }

    float at (int row) const noexcept
    {
        const int r = row - top;
        return r >= 0 && r < (int) cover.size() ? std::min (cover[(size_t) r], 1.0f) : 0.0f;
    }

    int top = 0, lo = 0, hi = 0;
    std::vector<float> cover;
    std::vector<int> whole, blockWhole, blockTop; // scratch of fillBelowOverStroke
};

// The rows a round pen covers at each point of a curve: from the curve's
// heights within half the pen's width on either side, the pen's reach at
// that distance above the highest and below the lowest.
class Pen
{
public:
    void trace (const Samples& s, float width)
    {
        const float r = width * 0.5f;
        const int m = std::min ((int) std::floor (r / step), Samples::margin);
        const int n = s.size(), padded = n + 2 * Samples::margin;
        const float* y = s.data() - Samples::margin;
        constexpr float infinity = std::numeric_limits<float>::infinity();
        highest.resize ((size_t) padded);
        lowest.resize ((size_t) padded);
        for (int i = 0; i < padded; ++i)
        {
            const bool absent = Samples::isAbsent (y[i]);
            highest[(size_t) i] = absent ? infinity : y[i];
            lowest[(size_t) i] = absent ? -infinity : y[i];
        }
        tops.assign ((size_t) n, infinity);
        bottoms.assign ((size_t) n, -infinity);
        float* t = tops.data();
        float* b = bottoms.data();
        for (int k = -m; k <= m; ++k)
        {
            const float d = (float) k * step;
            const float e = std::sqrt (std::max (r * r - d * d, 0.0f));
            const float* up = highest.data() + Samples::margin + k;
            const float* down = lowest.data() + Samples::margin + k;
            for (int j = 0; j < n; ++j)
            {
                const float a = up[j] - e, c = down[j] + e;
                t[j] = a < t[j] ? a : t[j];
                b[j] = c > b[j] ? c : b[j];
            }
        }
        first = s.firstPoint();
        last = s.lastPoint();
    }

    // The rows [y0, y1) the pen covers at point j; false when the curve is not there.
    bool span (int j, float& y0, float& y1) const noexcept
    {
        if (j < first || j > last)
            return false;
        y0 = tops[(size_t) j];
        y1 = bottoms[(size_t) j];
        return true;
    }

private:
    std::vector<float> highest, lowest, tops, bottoms;
    int first = 0, last = -1;
};

// The points on a dash (Samples::dashes); none for a solid stroke.
struct Dash
{
    const std::vector<char>* covered = nullptr;

    bool covers (int j) const noexcept { return covered == nullptr || (*covered)[(size_t) j] != 0; }
};

// The curve stroked with a round pen of the given width.
inline void stroke (const Target& target, Column& column, Pen& pen, const Samples& s, float width, juce::PixelARGB colour,
                    const Dash& dash = {})
{
    pen.trace (s, width);
    column.reset (target);
    for (int c = 0; c < target.columns(); ++c)
    {
        for (int k = 0; k < perColumn; ++k)
        {
            const int j = c * perColumn + k;
            float y0, y1;
            if (dash.covers (j) && pen.span (j, y0, y1))
                column.add (y0, y1, step);
        }
        column.blendInto (target, target.left + c, colour);
    }
}

// The area between the curve and the height base.
inline void fillToHeight (const Target& target, Column& column, const Samples& s, float base, juce::PixelARGB colour)
{
    column.reset (target);
    for (int c = 0; c < target.columns(); ++c)
    {
        for (int k = 0; k < perColumn; ++k)
        {
            const float y = s[c * perColumn + k];
            if (! Samples::isAbsent (y))
                column.add (std::min (y, base), std::max (y, base), step);
        }
        column.blendInto (target, target.left + c, colour);
    }
}

// The area below the curve down to the target's bottom, with a stroke (of a
// second curve) beneath it, drawn over the ground, which the target still
// holds. Rows the area covers whole in a column are copied from `filled`, the
// ground with the area's colour blended over it, a line at a time.
inline void fillBelowOverStroke (const Target& target, Column& area, Column& under, Pen& pen, const Samples& fillCurve,
                                 const juce::Image::BitmapData& ground, const juce::Image::BitmapData& filled,
                                 juce::PixelARGB fillColour, const Samples& strokeCurve, float width,
                                 juce::PixelARGB strokeColour, const Dash& dash)
{
    pen.trace (strokeCurve, width);
    area.reset (target);
    under.reset (target);
    const int top = target.top, rows = target.bottom - target.top, columns = target.columns();

    // The first row of each column that every point of the column covers.
    auto& whole = area.whole;
    whole.assign ((size_t) columns, rows);
    for (int c = 0; c < columns; ++c)
    {
        float deepest = -std::numeric_limits<float>::max();
        for (int k = 0; k < perColumn; ++k)
            if (const float y = fillCurve[c * perColumn + k]; ! Samples::isAbsent (y))
                deepest = std::max (deepest, y);
        if (deepest > -std::numeric_limits<float>::max())
            whole[(size_t) c] = std::clamp ((int) std::ceil (deepest) - top, 0, rows);
    }
    // Copied a row at a time, in runs; blocks of columns that a row lies below whole are taken at once.
    constexpr int block = 16;
    auto& shallowest = area.blockWhole;
    auto& deepest = area.blockTop;
    shallowest.assign ((size_t) ((columns + block - 1) / block), 0);
    deepest.assign (shallowest.size(), rows);
    for (int c = 0; c < columns; ++c)
    {
        shallowest[(size_t) (c / block)] = std::max (shallowest[(size_t) (c / block)], whole[(size_t) c]);
        deepest[(size_t) (c / block)] = std::min (deepest[(size_t) (c / block)], whole[(size_t) c]);
    }
    const int pixelBytes = target.pixels.pixelStride;
    for (int r = 0; r < rows; ++r)
    {
        int from = -1;
        const auto flush = [&] (int to) {
            if (from >= 0 && to > from)
                std::memcpy (target.pixels.getPixelPointer (target.left + from, top + r),
                             filled.getPixelPointer (target.left + from, top + r), (size_t) ((to - from) * pixelBytes));
            from = -1;
        };
        for (int b = 0; b < (int) shallowest.size(); ++b)
        {
            const int c0 = b * block, c1 = std::min (columns, c0 + block);
            if (shallowest[(size_t) b] <= r)
            {
                if (from < 0)
                    from = c0;
                continue;
            }
            if (deepest[(size_t) b] > r)
            {
                flush (c0);
                continue;
            }
            for (int c = c0; c < c1; ++c)
            {
                if (whole[(size_t) c] <= r)
                {
                    if (from < 0)
                        from = c;
                }
                else
                    flush (c);
            }
        }
        flush (columns);
    }

    for (int c = 0; c < columns; ++c)
    {
        const int x = target.left + c;
        for (int k = 0; k < perColumn; ++k)
        {
            const int j = c * perColumn + k;
            float y0, y1;
            if (dash.covers (j) && pen.span (j, y0, y1))
                under.add (y0, y1, step);
            if (const float y = fillCurve[j]; ! Samples::isAbsent (y))
                area.add (y, (float) (top + whole[(size_t) c]), step);
        }
        const int w = whole[(size_t) c];
        for (int r = std::min (under.lo, area.lo); r < std::max (under.hi, area.hi); ++r)
        {
            const float u = std::min (under.cover[(size_t) r], 1.0f);
            auto& p = target.at (x, top + r);
            if (r >= w)
            {
                // Beneath the whole fill only the stroke needs the ground again.
                if (u > 0.0f)
                {
                    p = *reinterpret_cast<const juce::PixelRGB*> (ground.getPixelPointer (x, top + r));
                    blendPixel (p, strokeColour, u);
                    blendPixel (p, fillColour, 1.0f);
                }
            }
            else
            {
                blendPixel (p, strokeColour, u);
                blendPixel (p, fillColour, std::min (area.cover[(size_t) r], 1.0f));
            }
            under.cover[(size_t) r] = area.cover[(size_t) r] = 0.0f;
        }
        under.lo = area.lo = rows;
        under.hi = area.hi = 0;
    }
}
} // namespace stageraster
