/*
 * Draws segmented level and reduction meters, the framed boxes that hold them and rows of status
 * lights. Meter::setLevels applies decay and peak hold, then asks for a repaint when the lit
 * segment counts or the number would look different. Painting starts from a cached layer with the
 * caption, unlit segments and scale, and adds the number and lit segments live; when the layer is
 * not attached or the meter is too short, segments and scale are drawn directly. Layout comes from
 * getGeometry and forEachSegment in both cases, which keeps the cached and live pictures aligned.
 */
#include "kit/kast/Meters.h"

#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/Scales.h"
#include "kit/kast/ThemeFonts.h"

#include <cmath>

namespace kast
{
namespace
{
constexpr juce::uint32 unlit = 0xff2a2b31, green = 0xff4ade80, amber = 0xfff5a524, red = 0xffef5b5b;
constexpr juce::uint32 grey = 0xff8a8c94, dim = 0xff5c5e66;
// The caption row, the light's glow included.
constexpr int lightRowHeight = 28;

// The outline is placed from (0, 0) whatever the area's position, so the area has to start there,
// as a component's local bounds do.
void drawBoxFrame (juce::Graphics& g, juce::Rectangle<float> area)
{
    fillInsetBox (g, area, 2.8f);
    drawInsetRim (g, area, 2.8f);
    g.setColour (juce::Colour (0xff2e3036));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f), juce::jmax (area.getHeight() - 1.0f, 0.0f), 2.8f, 1.0f);
}
} // namespace

Meter::Meter (int meterKind, int numChannels, const juce::String& captionText)
    : kind (meterKind), channels (numChannels), caption (captionText)
{
}

Meter::~Meter() = default;

// Bars rise at once and fall at a fixed rate per unit of dt: 40 for reduction, 24 for levels. With
// dt = 0.05 a falling level bar drops by at most 1.2. Level inputs are converted by peakToDb,
// while reduction inputs are used as they come.
void Meter::setLevels (float left, float right, float dt)
{
    const float inputs[2] { left, right };

    for (int bar = 0; bar < 2; ++bar)
    {
        const auto old = levels[bar];
        // A reduction bar stops at 24, but the held number below has no such cap: an input of 30
        // fills the bar to 24 and still reads as 30.
        levels[bar] = kind == reduction ? juce::jmax (0.0f, juce::jmax (old - 40.0f * dt, juce::jmin (inputs[bar], 24.0f)))
                                        : juce::jmax (old - 24.0f * dt, peakToDb (inputs[bar]));
    }

    // A single-channel meter takes its number from the left input alone.
    auto p = juce::jmax (left, channels > 1 ? right : left);
    p = kind == reduction ? juce::jmax (0.0f, p) : peakToDb (p);

    holdTime -= dt;
    // A new or equal peak restarts the hold of 1.0. Once that runs out, the current value replaces
    // the peak even if it is lower.
    if (p >= holdValue || holdTime <= 0.0f)
    {
        holdValue = p;
        holdTime = 1.0f;
    }

    numberTime -= dt;
    // A rise of more than 0.05 shows immediately, while smaller rises and falls wait for the next
    // 0.25 step, so the digits stay readable.
    if (numberTime <= 0.0f || holdValue > shownValue + 0.05f)
    {
        numberTime = 0.25f;
        shownValue = holdValue;
    }

    repaintChanges();
}

void Meter::repaintChanges()
{
    // Only what is drawn counts: the lit segments of each bar, the number's
    // text and colour.
    const auto geometry = getGeometry();
    bool barsChanged = false;
    // The loop has no early exit, because drawnLit must be brought up to date for every drawn bar;
    // a stale count would cause a needless repaint next time or hide a needed one.
    for (int bar = 0; bar < channels && bar < 2; ++bar)
    {
        const auto lit = litSegments (bar, geometry.count);
        barsChanged = barsChanged || lit != drawnLit[bar];
        drawnLit[bar] = lit;
    }

    const auto text = getNumberText();
    const auto colour = getNumberColour();
    const bool numberChanged = text != drawnText || colour != drawnColour;
    drawnText = text;
    drawnColour = colour;

    // The whole meter, as on every other repaint: a smaller region would
    // draw the gradients behind it with seams of its own.
    if (barsChanged || numberChanged)
        repaint();
}

// Comparing counts is enough to notice a change as long as the thresholds rise with j. The test
// must match the one used for painting.
int Meter::litSegments (int bar, int count) const
{
    int lit = 0;
    for (int j = 0; j < count; ++j)
        if (levels[bar] >= segmentThreshold (j, count))
            ++lit;
    return lit;
}

// Takes rows off the bottom: 14 pixels of caption if there is one, 16 of number, then a gap of 4;
// t is what remains for the bars. A captioned meter 100 high has its number at y = 70 and t = 66.
Meter::Geometry Meter::getGeometry() const
{
    Geometry geometry;
    const auto w = getWidth(), h = getHeight();
    auto h1 = h;
    if (caption.isNotEmpty())
        h1 = h - juce::jmin (h, 14);

    const auto nh = juce::jmin (h1, 16);
    geometry.number = { 0, h1 - nh, w, nh };
    const auto h2 = h1 - nh;

    geometry.t = (float) (h2 - juce::jmin (h2, 4));
    // The total is 18 pixels, the bars, then 18 for the scale, so the bars themselves are centred.
    // Two channels give 57, leaving 21 for bars of 9 + 3 + 9; one channel gives 50, leaving a
    // single bar of 14.
    const auto total = channels * (channels == 2 ? 12 : 17) + 33;
    geometry.x0 = (w - total) / 2 + juce::jmin (total, 18);
    geometry.s = total < 18 ? 0 : juce::jmin (total - 18, 18);
    geometry.barsWidth = total - 18 - geometry.s;
    geometry.count = segmentCount (geometry.t);
    return geometry;
}

void Meter::setLimitLevel (float dB)
{
    if (dB == limitLevel)
        return;
    // The limit moves segment thresholds and the point where the number turns red, so it needs a
    // repaint even while the levels stand still.
    limitLevel = dB;
    repaint();
}

juce::String Meter::getNumberText() const
{
    // Reduction is stored as a positive amount and gets its minus sign here. The 0.05 boundary is
    // shared with getNumberColour, so "0.0 dB" stays grey.
    if (kind == reduction)
        return shownValue < 0.05f ? juce::String ("0.0 dB") : "-" + juce::String (shownValue, 1) + " dB";

    return shownValue <= -60.0f ? juce::String ("-inf") : juce::String (shownValue, 1);
}

juce::Colour Meter::getNumberColour() const
{
    if (kind == reduction && shownValue >= 0.05f)
        return juce::Colour (amber);
    if (kind == level && shownValue >= limitLevel)
        return juce::Colour (red);
    return juce::Colour (grey);
}

int Meter::segmentCount (float t)
{
    // About one segment per 6.6 pixels, but at least one for each of the 16 scale entries: t = 132
    // gives 20, while t = 66 would give 10 and is raised to 16.
    return juce::jmax (16, (int) std::nearbyint (t / 6.6f));
}

// Places the segment's centre on the 16-entry scale and interpolates between neighbours. With 16
// segments, pos equals j and the entries are used as they are. With 32, segment 1 falls at 0.25, a
// quarter of the way from entry 0 to entry 1, and segment 0 at -0.25 is held at entry 0.
float Meter::segmentThreshold (int j, int count) const
{
    const auto pos = ((float) j + 0.5f) * 16.0f / (float) count - 0.5f;
    const auto i = juce::jlimit (0, 15, (int) std::floor (pos));
    const auto i1 = juce::jmin (i + 1, 15);
    const auto f = juce::jlimit (0.0f, 1.0f, pos - (float) i);

    const auto thr = [this] (int k) {
        if (kind == reduction)
            return reductionScale[k];
        // The top entry is the limit itself, and lower entries stay at least 0.1 per step beneath
        // it, so a low limit cannot be overtaken by the segments under it. With a limit of -1,
        // entry 14 is at most -1.1.
        if (k == 15)
            return limitLevel;
        return juce::jmin (limitLevel - (float) (15 - k) * 0.1f, levelScale[k]);
    };

    return thr (i) + (thr (i1) - thr (i)) * f;
}

juce::Colour Meter::segmentColour (int j, int count) const
{
    if (kind == reduction)
        return juce::Colour (amber);

    // The same mapping as in segmentThreshold, rounded to the nearest entry. With 32 segments the
    // top two are red.
    const auto pos = ((float) j + 0.5f) * 16.0f / (float) count - 0.5f;
    const auto r = juce::jlimit (0, 15, (int) std::nearbyint (pos));
    return juce::Colour (r == 15 ? red : (r >= 10 ? amber : green));
}

void Meter::paint (juce::Graphics& g)
{
    // The second layer has to take over the attachment before its picture is asked for below.
    litLayer.follow (layer);
    const bool split = segmentsInLayer();
    const bool cached = layer.paint (g);

    g.setFont (ThemeFonts::monoFont (11.0f, false));
    g.setColour (getNumberColour());
    g.drawText (getNumberText(), getGeometry().number, juce::Justification::centredBottom, false);

    if (! split)
    {
        paintSegments (g, 0);
        paintScale (g);
        return;
    }

    // Only the lit segments, each copied from the all-lit layer where it can be.
    const auto count = segmentCount();
    forEachSegment ([&] (int bar, int j, float x, float slotTop, float bw, float segH) {
        // Unlit segments are already in the layer just painted.
        if (levels[bar] < segmentThreshold (j, count))
            return;
        // Widened to whole rows because paintArea takes integers. A segment from 5.125 to 7.25
        // copies rows 5 to 7.
        const auto top = (int) std::floor (slotTop + 1.0f), bottom = (int) std::ceil (slotTop + 1.0f + segH);
        if (! cached || ! litLayer.paintArea (g, { (int) x, top, (int) bw, bottom - top }))
        {
            g.setColour (segmentColour (j, count));
            g.fillRoundedRectangle (x, slotTop + 1.0f, bw, segH, 0.6f);
        }
    });
}

bool Meter::segmentsInLayer() const
{
    // From t = 64 the pitch is at least 64 / 16 = 4 pixels, which leaves a full 2 pixel gap
    // between segments, so the whole rows copied for one cannot reach into the next.
    const auto geometry = getGeometry();
    return layer.isAttached() && geometry.t >= 64.0f;
}

juce::uint64 Meter::getLayerKey()
{
    LayerCache::Key key;
    // The split flag belongs in the key because it decides whether the segments and scale are part
    // of the picture.
    return key.add (caption).add (segmentsInLayer()).add (limitLevel).value;
}

void Meter::paintLayer (juce::Graphics& g) { paintStatic (g, false); }

// Gives two pictures that differ in their segments alone, all unlit or all lit, so a lit segment
// can be copied over its unlit twin at the same place.
void Meter::paintStatic (juce::Graphics& g, bool lit)
{
    const auto w = getWidth(), h = getHeight();
    if (caption.isNotEmpty())
    {
        const auto ch = juce::jmin (h, 14);
        g.setColour (juce::Colour (dim));
        g.setFont (ThemeFonts::captionFont (9.5f));
        g.drawText (caption, juce::Rectangle<int> (0, h - ch, w, ch), juce::Justification::centred, false);
    }

    // The segments and the scale share no pixel with the number, which is
    // drawn live after them.
    if (segmentsInLayer())
    {
        paintSegments (g, lit ? 2 : 1);
        paintScale (g);
    }
}

int Meter::segmentCount() const { return getGeometry().count; }

template <typename Visit>
void Meter::forEachSegment (Visit&& visit) const
{
    const auto geometry = getGeometry();
    const auto t = geometry.t;
    const auto barW = channels == 2 ? 9 : 14;
    const auto count = geometry.count;
    const auto pitch = t / (float) count;
    const auto segH = juce::jmax (pitch - 2.0f, 2.0f);

    auto remaining = geometry.barsWidth;
    auto x = geometry.x0;

    for (int bar = 0; bar < channels; ++bar)
    {
        const auto bw = juce::jmin (remaining, barW);
        remaining -= bw;

        for (int j = 0; j < count; ++j)
            visit (bar, j, (float) x, kind == reduction ? (float) j * pitch : t - (float) (j + 1) * pitch, (float) bw, segH);

        const auto gap = juce::jmin (remaining, 3);
        remaining -= gap;
        x += bw + gap;
    }
}

// A litMode of 0 follows the current levels, 1 draws all segments unlit and 2 draws all of them
// lit.
void Meter::paintSegments (juce::Graphics& g, int litMode) const
{
    const auto count = segmentCount();
    forEachSegment ([&] (int bar, int j, float x, float slotTop, float bw, float segH) {
        const bool lit = litMode == 2 || (litMode == 0 && levels[bar] >= segmentThreshold (j, count));
        g.setColour (lit ? segmentColour (j, count) : juce::Colour (unlit));
        g.fillRoundedRectangle (x, slotTop + 1.0f, bw, segH, 0.6f);
    });
}

void Meter::paintScale (juce::Graphics& g) const
{
    const auto geometry = getGeometry();
    const auto t = geometry.t;
    g.setColour (juce::Colour (dim));
    g.setFont (ThemeFonts::monoFont (8.5f, false));
    const int levelMarks[] { 0, 4, 8, 12, 15 }, reductionMarks[] { 1, 5, 9, 12, 15 };

    for (int m = 0; m < 5; ++m)
    {
        const auto k = kind == reduction ? reductionMarks[m] : levelMarks[m];
        const auto value = kind == reduction ? reductionScale[k] : levelScale[k];
        // The middle of slot k when the bar is divided into 16, independent of the real segment
        // count. At t = 66, entry 8 lies at about 35.1, measured from the bottom for levels;
        // subtracting 5 centres the text's 10 pixel box on it.
        const auto c = ((float) k + 0.5f) * t / 16.0f;
        const auto y = kind == reduction ? c - 5.0f : t - c - 5.0f;
        g.drawText (juce::String (juce::roundToInt (value)),
                    juce::Rectangle<float> ((float) (geometry.x0 + geometry.barsWidth + 2), y, (float) geometry.s, 10.0f),
                    juce::Justification::centredLeft, false);
    }
}

// Adding the meters as children does not take ownership. The pointers are kept and used again in
// resized, so they must be non-null and stay valid while the box is in use.
MeterBox::MeterBox (const juce::String& captionText, std::vector<Meter*> meterList)
    : caption (captionText), meters (std::move (meterList))
{
    for (auto* m : meters)
        addAndMakeVisible (m);
}

MeterBox::~MeterBox() = default;

void MeterBox::setLabel (const juce::String& label)
{
    lightLabel = label;
    repaint();
}

void MeterBox::setLight (int state)
{
    if (state == lightState)
        return;
    lightState = state;
    // The caption row: the light, its glow and its label.
    repaint (0, 0, getWidth(), juce::jmin (getHeight(), lightRowHeight));
}

void MeterBox::resized()
{
    const auto n = (int) meters.size();
    if (n == 0)
        return;

    const auto inner = juce::jmax (0, getWidth() - 12);
    // Whole-pixel division can leave a remainder at the right: three meters in 100 pixels get 33
    // each and one pixel stays empty.
    const auto each = inner / juce::jmax (n, 1);
    auto remaining = inner;
    auto x = 6;

    for (auto* m : meters)
    {
        const auto mw = juce::jmin (remaining, each);
        m->setBounds (x, 26, mw, juce::jmax (0, getHeight() - 34));
        x += mw;
        remaining -= mw;
    }
}

// Everything the box paints itself is static, so nothing follows the layer.
void MeterBox::paint (juce::Graphics& g) { layer.paint (g); }

juce::uint64 MeterBox::getLayerKey()
{
    LayerCache::Key key;
    // Each value that paintLayer shows and a setter can change has to be in the key, or the cached
    // picture would stay as it was.
    return key.add (caption).add (lightLabel).add (lightState).value;
}

void MeterBox::paintLayer (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    drawBoxFrame (g, getLocalBounds().toFloat());

    const auto captionHeight = juce::jmin (juce::jmax (0, h - 16), 12);
    const auto f = juce::jmax (0, w - 20);
    g.setColour (juce::Colour (grey));
    g.setFont (ThemeFonts::captionFont (9.5f));
    g.drawText (caption, juce::Rectangle<int> (10, 8, f, captionHeight), juce::Justification::centredLeft, false);

    if (lightLabel.isEmpty())
        return;

    // State 1 is amber and 2 is red; any other value leaves the light off.
    const bool lit = lightState == 1 || lightState == 2;
    const auto v = juce::Colour (lightState == 2 ? red : amber);
    const juce::Rectangle<float> light ((float) (w - 19), (float) (captionHeight - 9) / 2.0f + 8.0f, 9.0f, 9.0f);

    if (lit)
    {
        juce::Path p;
        p.addRoundedRectangle (light, 0.8f);
        // The glow goes down before the light, which then covers its middle.
        juce::DropShadow (v.withAlpha ((juce::uint8) 0xcc), 8, {}).drawForPath (g, p);
        g.setColour (v);
    }
    else
    {
        g.setColour (juce::Colour (unlit));
    }
    g.fillRoundedRectangle (light, 0.8f);

    g.setColour (lit ? v : juce::Colour (dim));
    g.setFont (ThemeFonts::captionFont (9.0f));
    const auto a = juce::jmin (f, 9);
    // The label ends 5 pixels before the light. In a box 120 wide it is 86 wide and ends at 96,
    // and the light starts at 101.
    g.drawText (lightLabel, juce::Rectangle<int> (10, 8, f - a - juce::jmin (f - a, 5), captionHeight), juce::Justification::centredRight, false);
}

StatusLights::StatusLights (std::vector<std::pair<juce::String, juce::Colour>> lightItems)
    : items (std::move (lightItems))
{
}

StatusLights::~StatusLights() = default;

// An index that matches no item turns all lights off.
void StatusLights::setActive (int index)
{
    if (index == active)
        return;
    active = index;
    repaint();
}

void StatusLights::paint (juce::Graphics& g)
{
    // At least 1, so that an empty list does not divide by zero.
    const auto n = juce::jmax (1, (int) items.size());
    const auto cw = getWidth() / n;
    const auto r = juce::jmin (getHeight(), 18);

    for (int i = 0; i < (int) items.size(); ++i)
    {
        const auto x = i * cw;
        const juce::Rectangle<float> dot ((float) x + (float) (cw - 11) / 2.0f, (float) (r - 11) / 2.0f, 11.0f, 11.0f);
        const auto colour = items[(size_t) i].second;
        const bool lit = i == active;

        if (lit)
        {
            // Five overlapping rings build the halo from the faint widest one, alpha 0.008, to the
            // narrowest at 0.2. Each reaches from inner pixels inside the dot's edge to outer
            // pixels beyond it: the first has outer 3.5 and inner 2, so its line lies 0.75 outside
            // the edge with a width of 5.5.
            for (int hStep = 5; hStep >= 1; --hStep)
            {
                const auto m = 1.0f - (float) (hStep - 1) / 5.0f;
                const auto outer = (float) hStep / 5.0f * 3.5f;
                const auto inner = (float) hStep / 5.0f * 2.0f;
                const auto v = (outer - inner) / 2.0f;
                const auto side = juce::jmax (0.0f, 2.0f * v + 11.0f);
                g.setColour (colour.withAlpha (0.2f * m * m));
                g.drawRoundedRectangle (dot.withSizeKeepingCentre (side, side), v + 1.0f, outer + inner);
            }
        }

        g.setColour (lit ? colour : juce::Colour (0xff232429));
        // Filled after the halo to cover the part of the rings that lies inside the dot.
        g.fillRoundedRectangle (dot, 1.0f);
        if (! lit)
        {
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
            g.drawRoundedRectangle (dot.getX() + 0.5f, dot.getY() + 0.5f, 10.0f, 10.0f, 1.0f, 1.0f);
        }

        g.setColour (lit ? colour : juce::Colour (dim));
        g.setFont (ThemeFonts::captionFont (9.0f));
        g.drawText (items[(size_t) i].first, juce::Rectangle<int> (x, r, cw, getHeight() - r), juce::Justification::centredTop, false);
    }
}
} // namespace kast
