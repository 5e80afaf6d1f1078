// The Stage View graph's painting: the cached background of grid, scales and
// legends, then per frame the Clarify zone, the spectra, the stage curves and
// their labels, the frequency readout, the EQ dots and the FINE/SMOOTH switch.
#include "editor/StageGraph.h"
#include "editor/StageViewDrawing.h"

#include "engine/ParameterIds.h"
#include "engine/Tessara.h"
#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/Scales.h"
#include "kit/kast/SoftwareFill.h"
#include "kit/kast/ThemeFonts.h"

#include <cmath>
#include <cstring>

namespace
{
using juce::Colour;
using namespace stageview;

// Used by the frequency readout and the highlighted dot's bubble, at nearly full opacity so the
// curves behind do not disturb the text.
const Colour panel (kast::colours::menuBackground);
const Colour labelGround (kast::colours::valueBox);
const Colour outline (kast::colours::boxOutline);
const Colour backgroundColour (kast::colours::window);
const Colour swatchGrey (0xffc8cad2);
// Used in prepareGround for the pre-filled ground and in paintSpectra for the live fill. Both take
// it at 0.75 alpha and have to agree.
const Colour voiceOutFill (0xff2a2c33);

// The value is negated before printing so that the sign comes from minusSign and not from
// juce::String: -20 gives minusSign followed by "20".
juce::String signedInteger (int v) { return v < 0 ? minusSign + juce::String (-v) : juce::String (v); }

// The swatch draws in the graph's logical coordinates at a fixed height of its own; drawLegend
// passes only the left edge.
struct LegendEntry
{
    const char* text;
    std::function<void (juce::Graphics&, float)> swatch; // draws the 14 px swatch at x
};

// An entry whose text would not fit the room left is not drawn, nor any after it.
void drawLegend (juce::Graphics& g, float x, float room, std::initializer_list<LegendEntry> entries)
{
    const auto font = kast::ThemeFonts::labelFont (11.0f);
    g.setFont (font);
    for (const auto& entry : entries)
    {
        // The swatch slot and the gap shrink to the room that is left, so the remainder never goes
        // negative. With 320 px of room they are 14 and 6, leaving 300 for the text.
        const float s = std::min (room, 14.0f);
        const float gap = std::min (room - s, 6.0f);
        if (font.getStringWidthFloat (entry.text) > room - s - gap)
            return;
        // Centres the 14 px swatch on its slot; with a full slot the offset is zero.
        entry.swatch (g, x + (s - 14.0f) / 2.0f);
        room -= s;
        x += s + gap;
        room -= gap;
        g.setColour (greyText);
        g.drawText (entry.text, juce::Rectangle<float> (x, 8.0f, room, 14.0f), juce::Justification::centredLeft, false);
        // The next entry starts 16 px after this text. Capping the advance at the room makes the
        // remainder 0 at worst, and the width test then ends the legend.
        const float advance = std::min (room, font.getStringWidthFloat (entry.text) + 16.0f);
        x += advance;
        room -= advance;
    }
}

// A label waiting to be drawn once all the curves are down. The anchor is the point on the curve
// or line it belongs to: tone labels are centred on it and go above or below, while dynamics
// labels start at its x and leave below unused.
struct Label
{
    juce::String text;
    Colour colour;
    juce::Point<float> anchor;
    bool below = false;
};
} // namespace

//==============================================================================
void StageGraph::paint (juce::Graphics& g)
{
    // Everything cached is kept in physical pixels, so moving to a display with another scale has
    // to redraw it.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! background.isValid() || ! sameScale (scale, backgroundScale))
    {
        // At least one pixel each way, so that a component of no size still gets a valid image.
        // The software type keeps the pixels in plain memory, where the raster code and the row
        // copies work on them.
        background = juce::Image (juce::Image::RGB, std::max (1, nearest ((float) getWidth() * scale)),
                                  std::max (1, nearest ((float) getHeight() * scale)), true, juce::SoftwareImageType());
        backgroundScale = scale;
        juce::Graphics bg (background);
        bg.addTransform (juce::AffineTransform::scale (scale));
        drawBackground (bg);
        // prepareGround does not compare scales, so dropping the ground here is what makes it
        // rebuild the ground, the filled ground and the frame from the new background.
        ground = {};
    }
    // Switching this on or off rebuilds the ground images; a change of the Clarify amount above
    // zero does not.
    const bool zone = clarifyAmount > 0.0f && isLit (clarifyStage);
    prepareGround (backgroundScale, zone);

    // The whole graph is drawn on a copy of the ground: straight into the
    // window's pixels where that gives what drawing the frame there would,
    // else into the frame, which is then drawn once.
    auto canvas = sameScale (backgroundScale, 1.0f) ? kast::pixelsUnder (g, getLocalBounds()) : juce::Image();
    // An invalid canvas, from a scale other than 1 or from pixelsUnder, selects the frame.
    const bool direct = canvas.isValid();
    if (! direct)
        canvas = frame;
    {
        // The row copy needs the canvas to have the ground's pixel format and to be no larger than
        // it. The frame is created from the ground's format and size; for drawing direct,
        // prepareGround makes the ground ARGB at scale 1. The inner block closes both accesses
        // before the canvas is opened again for drawing.
        const juce::Image::BitmapData from (ground, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (canvas, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < canvas.getHeight(); ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (canvas.getWidth() * to.pixelStride));
    }
    {
        const juce::Image::BitmapData pixels (canvas, juce::Image::BitmapData::readWrite);
        // Rounded outwards to whole logical pixels. The same rectangle becomes the target's bounds
        // and the clip of the Graphics, so curves and labels end at the same edges.
        const auto plot = juce::Rectangle<float> (0.0f, 6.0f, (float) getWidth(), plotHeight()).getSmallestIntegerContainer();
        // The plot in physical pixels, held inside the canvas because the raster code writes to
        // memory directly. At a scale of 1.5 the top edge at 6 becomes row 9.
        const stageraster::Target target { pixels, std::max (0, nearest ((float) plot.getX() * backgroundScale)),
                                           std::max (0, nearest ((float) plot.getY() * backgroundScale)),
                                           std::min (canvas.getWidth(), nearest ((float) plot.getRight() * backgroundScale)),
                                           std::min (canvas.getHeight(), nearest ((float) plot.getBottom() * backgroundScale)) };

        // This Graphics and the target write to the same canvas, one in logical and the other in
        // physical pixels. What is called later lies on top.
        juce::Graphics f (canvas);
        f.addTransform (juce::AffineTransform::scale (backgroundScale));
        if (zone)
            paintClarifyLabel (f);
        {
            // The clip holds for the lines and labels drawn through the Graphics; the raster calls
            // are bounded by the target instead. It is lifted again before the readout, dots and
            // switch, whose text may leave the plot.
            juce::Graphics::ScopedSaveState saved (f);
            f.reduceClipRegion (plot);
            paintSpectra (target);
            paintStageCurves (f, target);
        }
        // These three come after the curves so that no curve crosses their text, with the switch
        // on top of all.
        paintReadout (f);
        paintDots (f);
        paintSwitch (f);
    }
    if (! direct)
        g.drawImageTransformed (frame, juce::AffineTransform::scale (1.0f / backgroundScale));
}

void StageGraph::prepareGround (float scale, bool zone)
{
    // Only the zone is compared here. A new background is noticed because paint has cleared the
    // ground.
    if (ground.isValid() && groundHasZone == zone)
        return;
    // Unscaled, ARGB (opaque throughout) as the window the frame is drawn
    // straight into; scaled, RGB, for the frame that is drawn scaled.
    ground = sameScale (scale, 1.0f) ? background.convertedToFormat (juce::Image::ARGB) : background.createCopy();
    // Has to be stored with every rebuild, as the test above trusts it to describe the current
    // ground.
    groundHasZone = zone;
    if (zone)
    {
        // The ground has pixels of its own by now: copies of a juce::Image share theirs, and
        // painting the zone on a shared one would leave it in the cached background.
        juce::Graphics gg (ground);
        gg.addTransform (juce::AffineTransform::scale (scale));
        paintClarifyZone (gg);
    }
    // Copied after the zone is painted, so the VOICE OUT fill lies over the zone as well.
    filledGround = ground.createCopy();
    // Must stay the same colour and alpha as the fill in paintSpectra, which is handed this image
    // as the already filled ground. A change in one place alone would make the two fills differ.
    const auto fill = voiceOutFill.withAlpha (0.75f).getPixelARGB();
    // Each pixel is reached through the image's own stride, so the loop serves the three-byte RGB
    // ground and the four-byte ARGB one alike.
    const juce::Image::BitmapData pixels (filledGround, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            reinterpret_cast<juce::PixelRGB*> (pixels.getPixelPointer (x, y))->blend (fill); // the colour; alpha stays opaque
    // Left uncleared, because paint overwrites each row with the ground before it draws.
    frame = juce::Image (ground.getFormat(), ground.getWidth(), ground.getHeight(), false, juce::SoftwareImageType());
}

void StageGraph::drawBackground (juce::Graphics& g)
{
    // Nothing here may depend on levels, focus or parameters: the result is kept until the
    // background is made anew.
    const float w = (float) getWidth(), h = (float) getHeight(), ph = plotHeight();
    g.fillAll (backgroundColour);
    kast::fillInsetBox (g, { 0.0f, 0.0f, w, h }, 2.8f);
    kast::drawInsetRim (g, { 0.0f, 0.0f, w, h }, 2.8f);

    // Faint lines at the multiples without a label. The multiples 1, 2 and 5 are left to the
    // brighter labelled lines below, and the limits drop what falls off the axis, such as 30000
    // Hz.
    g.setColour (alphaByte (white, 0x06));
    for (float decade : { 10.0f, 100.0f, 1000.0f, 10000.0f })
        for (float m : { 3.0f, 4.0f, 6.0f, 7.0f, 8.0f, 9.0f })
            if (const float f = m * decade; f > 20.0f && f < 20000.0f)
                g.fillRect (juce::Rectangle<float> ((float) nearest (xOfFrequency (f)), 6.0f, 1.0f, ph));

    g.setFont (kast::ThemeFonts::labelFont (9.5f));
    // The spectrum's level scale at the left edge. It uses spectrumY, while the gain scale at the
    // right edge uses curveY, so a line of one says nothing about the other.
    for (int db = -20; db >= -80; db -= 10)
    {
        const int y = nearest (spectrumY ((float) db));
        g.setColour (alphaByte (white, 0x0a));
        g.fillRect (juce::Rectangle<float> (0.0f, (float) y, w, 1.0f));
        g.setColour (dimText);
        g.drawText (signedInteger (db), juce::Rectangle<float> (6.0f, (float) y - 12.0f, 40.0f, 11.0f),
                    juce::Justification::centredLeft, false);
    }

    const auto scaleColour = alphaByte (greyText, 0x99);
    // The gain scale of the stage curves: short ticks at the right edge with the figures to their
    // left, ending 3 px before the tick.
    for (int db : { 12, 6, 0, -6, -12, -18 })
    {
        const int y = nearest (curveY ((float) db));
        g.setColour (scaleColour);
        g.fillRect (juce::Rectangle<float> (w - 6.0f, (float) y, 6.0f, 1.0f));
        // Positive gains get an explicit plus; zero stays bare.
        g.drawText (db > 0 ? "+" + juce::String (db) : signedInteger (db),
                    juce::Rectangle<float> (w - 40.0f, (float) y - 6.0f, 31.0f, 12.0f), juce::Justification::centredRight,
                    false);
    }

    // The 0 dB line stops 42 px short of the right edge, just before the column of gain figures
    // that starts at 40 px.
    g.setColour (alphaByte (white, 0x24));
    g.fillRect (juce::Rectangle<float> (0.0f, (float) nearest (curveY (0.0f)), w - 42.0f, 1.0f));

    // The second legend ends before the FINE/SMOOTH switch, which narrow graphs bring close.
    drawLegend (g, 206.0f, juce::jlimit (0.0f, 320.0f, w - 132.0f - 8.0f - 206.0f),
                { { "PEAK",
                    [] (juce::Graphics& gg, float x) {
                        gg.setColour (lightText.withAlpha (0.4f));
                        gg.fillRect (juce::Rectangle<float> (x, 14.25f, 14.0f, 1.0f));
                    } },
                  { "TONE, ALL STAGES", [] (juce::Graphics& gg, float x) {
                       gg.setColour (lightText.withAlpha (0.85f));
                       // Four dashes of 2 px at 0, 4, 8 and 12, which end exactly at the swatch's
                       // 14 px.
                       for (float dx = 0.0f; dx < 14.0f; dx += 4.0f)
                           gg.fillRect (juce::Rectangle<float> (x + dx, 14.25f, 2.0f, 1.5f));
                   } } });

    g.setFont (kast::ThemeFonts::labelFont (11.0f));
    for (float f : { 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f })
    {
        // Rounding and then adding a half puts the 1 px line's centre in the middle of a pixel
        // column, so at scale 1 it fills that column and is not smeared over two.
        const float x = (float) nearest (xOfFrequency (f)) + 0.5f;
        g.setColour (alphaByte (white, 0x12));
        g.drawLine (x, 2.0f, x, h - 2.0f, 1.0f);
        g.setColour (alphaByte (greyText, 0xb2));
        // Whole numbers suffice for the frequencies listed: 500 gives "500" and 2000 gives "2k".
        const auto text = f < 1000.0f ? juce::String ((int) f) : juce::String ((int) (f / 1000.0f)) + "k";
        g.drawText (text, juce::Rectangle<float> (x + 3.0f, h - 18.0f, 40.0f, 14.0f), juce::Justification::centredLeft,
                    false);
    }

    drawLegend (g, 12.0f, 240.0f,
                { { "VOICE IN",
                    [] (juce::Graphics& gg, float x) {
                        gg.setColour (swatchGrey.withAlpha (0.5f));
                        for (float dx = 0.0f; dx < 14.0f; dx += 5.0f)
                            gg.fillRect (juce::Rectangle<float> (x + dx, 14.25f, 3.0f, 1.5f));
                    } },
                  { "VOICE OUT", [] (juce::Graphics& gg, float x) {
                       gg.setColour (swatchGrey.withAlpha (0.9f));
                       gg.fillRect (juce::Rectangle<float> (x, 14.25f, 14.0f, 1.5f));
                   } } });
}

void StageGraph::paintClarifyZone (juce::Graphics& g)
{
    // The zone is cached in the ground, so it uses only the stage's colour and the graph's size.
    // The figure that changes with the cut is drawn by paintClarifyLabel in each frame.
    const Colour colour (curveStages[clarifyStage].colour());
    const float h = (float) getHeight();
    const float x1 = xOfFrequency (150.0f), x2 = xOfFrequency (600.0f);
    // The gradient fades from the top of the rectangle to its bottom at h - 20, just above the
    // frequency figures that start at h - 18.
    g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.08f), 0.0f, 2.0f, colour.withAlpha (0.01f), 0.0f, h - 20.0f,
                                             false));
    g.fillRect (juce::Rectangle<float> (x1, 2.0f, x2 - x1, h - 22.0f));
}

void StageGraph::paintClarifyLabel (juce::Graphics& g)
{
    const Colour colour (curveStages[clarifyStage].colour());
    const float x1 = xOfFrequency (150.0f), x2 = xOfFrequency (600.0f);
    // A positive number of decibels, taken over a wider range than the marked zone, so the deepest
    // cut may lie outside the zone's edges.
    const float cut = clarifyMaxCut();
    g.setColour (colour.withAlpha (0.85f));
    g.setFont (kast::ThemeFonts::labelFont (10.0f));
    // The cut is shown as a negative gain: 2.34 reads as 2.3 with a minus sign. Below 0.05 it
    // would round to zero, so the sign is left off.
    g.drawText ("CLARIFY " + (cut < 0.05f ? juce::String ("0.0") : minusSign + juce::String (cut, 1)) + " dB",
                juce::Rectangle<float> (x1, 26.0f, x2 - x1, 16.0f), juce::Justification::centred, false);
}

float StageGraph::spectrumPathAt (float x) const noexcept
{
    // The path starts at the left edge at the first band's height and runs through the
    // midpoints between the bands, each reached by a quadratic segment with the band's
    // point as its control: in band units the first 239 segments are straight in x.
    const auto& v = spectrumHeights;
    // The position in band widths: band i covers i to i + 1 with its point at i + 0.5. Positions
    // left of the graph are held at 0.
    const float u = std::max (0.0f, x / (float) getWidth() * (float) numBands);
    const auto quadratic = [] (float y0, float yc, float y1, float t) {
        return (1.0f - t) * (1.0f - t) * y0 + 2.0f * t * (1.0f - t) * yc + t * t * y1;
    };
    const int last = numBands - 1;
    if (u < (float) last)
    {
        // Because x runs evenly along these segments, the fraction within the band is the curve
        // parameter itself. With heights 10, 20 and 40 in the first three bands, the path is at 15
        // at u = 1, at 21.25 at u = 1.5 and at 30 at u = 2.
        const int i = (int) u;
        const float y0 = i == 0 ? v[0] : 0.5f * (v[(size_t) i - 1] + v[(size_t) i]);
        return quadratic (y0, v[(size_t) i], 0.5f * (v[(size_t) i] + v[(size_t) i + 1]), u - (float) i);
    }
    // The last segment ends halfway between the last band and the right edge, where
    // the path goes on level: there x = last + t - t^2 / 4.
    const float d = u - (float) last;
    // The last segment is complete at 0.75, where t reaches 1. Returning here also keeps the
    // square root below away from negative numbers.
    if (d >= 0.75f)
        return v[(size_t) last];
    // The relation d = t - t^2 / 4 solved for t: d = 0 gives 0, d = 0.4375 gives 0.5 and d = 0.75
    // gives 1, so the curve meets the level part without a step.
    const float t = 2.0f * (1.0f - std::sqrt (1.0f - d));
    return quadratic (0.5f * (v[(size_t) last - 1] + v[(size_t) last]), v[(size_t) last], v[(size_t) last], t);
}

void StageGraph::sampleSpectrum (const stageraster::Target& target, const std::array<float, numBands>& v,
                                 stageraster::Samples& samples)
{
    for (int i = 0; i < numBands; ++i)
    {
        float value = v[(size_t) i];
        // SMOOTH mixes each band with its neighbours in dB; at either end the band stands in for
        // the missing neighbour. A band at -20 between two at -40 is drawn at -30, while the
        // stored spectrum stays as it was.
        if (! fine)
            value = 0.5f * v[(size_t) i] + 0.25f * v[(size_t) std::max (i - 1, 0)]
                    + 0.25f * v[(size_t) std::min (i + 1, numBands - 1)];
        // One spectrum's heights at a time: the next call overwrites them, so the samples have to
        // be taken before that.
        spectrumHeights[(size_t) i] = spectrumY (value);
    }
    const float s = backgroundScale;
    // The raster code asks in physical pixels and the path is worked out in logical ones, so x is
    // divided by the scale and the height multiplied by it.
    samples.take (target, 0.0f, (float) getWidth() * s, [this, s] (float x) { return s * spectrumPathAt (x / s); });
}

void StageGraph::paintSpectra (const stageraster::Target& target)
{
    const float s = backgroundScale;
    // Both grounds are read from their cached images, because the canvas is being drawn on while
    // the fill needs the untouched pixels.
    const juce::Image::BitmapData groundPixels (ground, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData filled (filledGround, juce::Image::BitmapData::readOnly);

    // VOICE IN, dashed, lies beneath the VOICE OUT fill.
    sampleSpectrum (target, inputSpectrum, strokeSamples);
    // The lengths are scaled so the dashes look alike on every display. The dash buffer is shared
    // with the tone total in paintStageCurves, so it has to be used before that is drawn.
    strokeSamples.dashes (4.0f * s, 3.0f * s, dashes);
    // These samples serve twice, for the fill and for the VOICE OUT line at the end, so nothing in
    // between may refill them.
    sampleSpectrum (target, outputSpectrum, curveSamples);
    stageraster::fillBelowOverStroke (target, column, columnBeneath, pen, curveSamples, groundPixels, filled,
                                      voiceOutFill.withAlpha (0.75f).getPixelARGB(), strokeSamples, s,
                                      swatchGrey.withAlpha (0.3f).getPixelARGB(), { &dashes });

    // The VOICE IN stroke is done with by now, so its samples can be reused for the peak trace.
    sampleSpectrum (target, peakSpectrum, strokeSamples);
    stageraster::stroke (target, column, pen, strokeSamples, s, lightText.withAlpha (0.35f).getPixelARGB());

    // Drawn last, so the VOICE OUT line stays on top where the peak trace coincides with it.
    stageraster::stroke (target, column, pen, curveSamples, 1.5f * s, lightText.withAlpha (0.9f).getPixelARGB());
}

void StageGraph::paintStageCurves (juce::Graphics& g, const stageraster::Target& target)
{
    const float w = (float) getWidth(), ph = plotHeight(), top = 6.0f;
    if (sampledWidth != getWidth())
    {
        sampledWidth = getWidth();
        sampleX.clear();
        sampleFrequency.clear();
        // Samples lie 1.5 px apart from the left edge up to at most one pixel past the right. A
        // width of 300 gives 201 of them, the last at 300. sampleCurve finds its samples by
        // dividing by this same spacing, so both must change together.
        for (float px = 0.0f; px <= w + 1.0f; px += 1.5f)
        {
            sampleX.push_back (px);
            // A graph without width still gets samples, at a fixed 20 Hz, and avoids the division
            // by zero.
            sampleFrequency.push_back (w > 0.0f ? (float) kast::frequencyAxis::frequencyAt ((double) px / w) : 20.0f);
        }
        toneTotal.resize (sampleX.size());
    }
    if (sampleX.empty())
        return;

    const int focus = focusStage();
    // The key gathers what the EQ's samples depend on, including the width, which moves the sample
    // frequencies. Any further input to the EQ's gain has to be added here, or the old curve would
    // stay on screen after a change.
    shapeKey.clear();
    for (const auto& band : bandSettings)
        shapeKey.insert (shapeKey.end(), { band.frequency, band.bandwidth, band.gain });
    shapeKey.insert (shapeKey.end(), { highPassOn ? 1.0f : 0.0f, highPassFrequency, onAmount[eqStage], w });
    const bool eqSamplesHold = shapeKey == eqSamplesKey;
    eqSamplesKey = shapeKey;
    // Only the tone stages vary with frequency and need samples; the arrays of the dynamics stages
    // stay empty. Clarify and the de-esser have no key and are worked out in every paint.
    for (const int i : { clarifyStage, eqStage, deEssStage })
    {
        auto& samples = stageSamples[(size_t) i];
        // The size is compared as well, so samples that do not match the current positions are
        // never reused.
        if (i == eqStage && eqSamplesHold && samples.size() == sampleX.size())
            continue;
        samples.resize (sampleX.size());
        for (size_t k = 0; k < sampleX.size(); ++k)
            samples[k] = stageGain (i, sampleFrequency[k]);
    }

    bool toneVisible = false;
    for (size_t k = 0; k < sampleX.size(); ++k)
    {
        // Gains in series multiply, so their decibel values add: +3 and -1 give +2.
        toneTotal[k] = stageSamples[clarifyStage][k] + stageSamples[eqStage][k] + stageSamples[deEssStage][k];
        // The total counts as visible as soon as one sample would read as something other than
        // 0.0.
        toneVisible = toneVisible || std::abs (toneTotal[k]) > 0.05f;
    }

    // A curve is a line through its samples; its area goes on from the last sample to
    // the 0 dB line one pixel past the right edge.
    const float s = backgroundScale, zeroY = curveY (0.0f), lastX = sampleX.back();
    const auto sampleCurve = [&] (const std::vector<float>& gains, stageraster::Samples& samples, bool area) {
        const size_t n = sampleX.size();
        // The heights are scratch shared by all curves, in physical pixels, and are valid for one
        // call.
        curveHeights.resize (n);
        for (size_t k = 0; k < n; ++k)
            curveHeights[k] = s * curveY (gains[k]);
        const float x1 = lastX * s, end = (w + 1.0f) * s, zero = zeroY * s, spacing = 1.5f * s;
        const auto heightAt = [&] (float x) {
            // Past the last sample the area's edge runs straight to the 0 dB line, which closes
            // the shape beyond the visible edge. With a single sample its height holds throughout.
            if (x > x1 || n < 2)
                return x > x1 ? curveHeights[n - 1] + (zero - curveHeights[n - 1]) * (x - x1) / (end - x1) : curveHeights[0];
            // The index stops at the last but one sample so that k + 1 exists; exactly at the last
            // sample t is then 1. At scale 1, x = 2 lies a third of the way from sample 1 to
            // sample 2.
            const size_t k = std::min ((size_t) (x / spacing), n - 2);
            const float t = x / spacing - (float) k;
            return (1.0f - t) * curveHeights[k] + t * curveHeights[k + 1];
        };
        samples.take (target, 0.0f, area ? end : x1, heightAt);
    };

    std::vector<Label> toneLabels, dynamicsLabels;
    for (int i = 0; i < numCurveStages; ++i)
    {
        const auto& stage = curveStages[(size_t) i];
        const Colour colour (stage.colour());
        // With a focus the other stages fade to 15 percent but are still drawn, so the focused one
        // keeps its context.
        const float v = isLit (i) ? 1.0f : 0.15f;
        const bool isFocus = focus == i;
        const bool labelled = focus < 0 || isFocus;

        if (stage.dynamics)
        {
            // The reduction is a positive number of decibels; negated it becomes a gain on the
            // curve scale.
            const float e = -reduction[(size_t) i];
            const bool active = e <= -0.05f;
            // An idle dynamics stage draws nothing unless it is focused, when a line at 0 dB and a
            // label show its state.
            if (! active && ! isFocus)
                continue;

            const float lineDb = active ? e : 0.0f;
            const float thickness = isFocus ? 2.0f : 1.0f;
            g.setColour (isFocus ? colour : colour.withAlpha (0.3f * v));
            // A dynamics stage is drawn as one level line across the whole width, its gain being
            // the same at every frequency.
            g.fillRect (juce::Rectangle<float> (0.0f, curveY (lineDb) - thickness / 2.0f, w, thickness));

            if (labelled)
            {
                // A reduction of 3.2 on the compressor reads "COMP" and the gain text of -3.2. An
                // idle focused stage reads "OFF" when its on amount is at most a half, else "0.0".
                const juce::String text = juce::String (stage.name)
                                          + (active ? " " + gainText (e) : (onAmount[(size_t) i] <= 0.5f ? " OFF" : " 0.0"));
                dynamicsLabels.push_back ({ text, colour.withAlpha (isFocus ? 1.0f : 0.6f), { 44.0f, curveY (e) } });
            }
            continue;
        }

        const auto& sampleGain = stageSamples[(size_t) i];
        float e = 0.0f, ex = 0.0f;
        for (size_t k = 0; k < sampleX.size(); ++k)
        {
            // Finds the largest deviation of either sign and keeps the sign in e. The strict
            // comparison lets the leftmost of equal peaks hold the label.
            if (std::abs (sampleGain[k]) > std::abs (e))
            {
                e = sampleGain[k];
                ex = sampleX[k];
            }
        }

        // A curve this flat would only retrace the 0 dB line, so it is left out unless its stage
        // is focused.
        if (std::abs (e) < 0.05f)
        {
            if (isFocus)
            {
                g.setColour (colour);
                g.fillRect (juce::Rectangle<float> (0.0f, curveY (0.0f) - 1.0f, w, 2.0f));
                // Clarify also counts as off with its amount at zero, even if its stage is
                // switched on.
                const bool off = onAmount[(size_t) i] <= 0.5f || (i == clarifyStage && clarifyAmount <= 0.0f);
                toneLabels.push_back (
                    { juce::String (stage.name) + (off ? " OFF" : " 0.0"), colour, { w / 2.0f, curveY (0.0f) }, false });
            }
            continue;
        }

        const float thickness = isFocus ? 2.5f : 1.5f;
        // The area goes down first and the line over it, so the line keeps its full colour along
        // the edge.
        sampleCurve (sampleGain, areaSamples, true);
        stageraster::fillToHeight (target, column, areaSamples, zeroY * s,
                                   colour.withAlpha ((isFocus ? 0.18f : 0.1f) * v).getPixelARGB());
        sampleCurve (sampleGain, curveSamples, false);
        stageraster::stroke (target, column, pen, curveSamples, thickness * s, colour.withAlpha (v).getPixelARGB());

        if (labelled)
        {
            // The de-esser's label shows the measured reduction and not the curve's peak; its
            // place still comes from the peak.
            const float shown = i == deEssStage ? -reduction[deEssStage] : e;
            toneLabels.push_back ({ juce::String (stage.name) + " " + gainText (shown), colour, { ex, curveY (e) }, e < 0.0f });
        }
    }

    // The dashed total is drawn after the stages, so it lies over them, and is left out with a
    // focus, when one stage is to stand out.
    if (toneVisible && focus < 0)
    {
        sampleCurve (toneTotal, curveSamples, false);
        curveSamples.dashes (2.0f * s, 2.5f * s, dashes);
        stageraster::stroke (target, column, pen, curveSamples, 1.5f * s, white.withAlpha (0.85f).getPixelARGB(), { &dashes });
    }

    const auto font = kast::ThemeFonts::labelFont (10.0f);
    g.setFont (font);
    const auto drawLabel = [&g] (const Label& label, juce::Rectangle<float> box, juce::Rectangle<float> text) {
        g.setColour (alphaByte (labelGround, 0xd9));
        g.fillRect (box);
        g.setColour (label.colour);
        g.drawText (label.text, text, juce::Justification::centred, false);
    };

    // The width and height that labels may use, 4 px in from each side, held at zero or above for
    // a very small graph.
    const float u = std::max (w - 8.0f, 0.0f);
    const float lh = std::min (std::max (ph - 8.0f, 0.0f), 12.0f);
    for (const auto& label : toneLabels)
    {
        const float lw = font.getStringWidthFloat (label.text) + 2.0f;
        // Centred on the peak, then held inside the margins. In a graph 300 px wide, a 60 px label
        // can start between 4 and 236 and so ends at 296 at the latest.
        float lx = label.anchor.x - lw / 2.0f;
        if (lx < 4.0f)
            lx = 4.0f;
        else if (lx > 4.0f + std::max (u - lw, 0.0f))
            lx = 4.0f + std::max (u - lw, 0.0f);
        // The 12 px text keeps 5 px clear of the curve: a boost's label spans 17 to 5 px above the
        // peak and a cut's 5 to 17 px below it.
        float ly = label.anchor.y - 6.0f + (label.below ? 11.0f : -11.0f);
        if (ly < top + 4.0f)
            ly = top + 4.0f;
        else if (ly > top + 4.0f + std::max (ph - 8.0f - 12.0f, 0.0f))
            ly = top + 4.0f + std::max (ph - 8.0f - 12.0f, 0.0f);
        const float tw = std::min (u, lw);
        drawLabel (label, { lx - 3.0f, ly - 1.0f, tw + 6.0f, lh + 2.0f }, { lx, ly, tw, lh });
    }

    // Stacking from the top down needs the labels in order of height. The stable sort keeps stages
    // with equal gain in their drawing order, so their labels do not swap places.
    std::stable_sort (dynamicsLabels.begin(), dynamicsLabels.end(),
                      [] (const Label& a, const Label& b) { return a.anchor.y < b.anchor.y; });
    float runningY = top;
    for (const auto& label : dynamicsLabels)
    {
        const float lw = font.getStringWidthFloat (label.text) + 2.0f;
        // Each label sits 3 px below its line, or lower if the one before needs the room. Lines at
        // 50, 52 and 90 give labels at 53, 68 and 93.
        runningY = std::max (runningY, label.anchor.y + 3.0f);
        drawLabel (label, { label.anchor.x - 3.0f, runningY - 1.0f, lw + 6.0f, 14.0f },
                   { label.anchor.x, runningY, lw, 12.0f });
        runningY += 15.0f;
    }
}

void StageGraph::paintReadout (juce::Graphics& g)
{
    // Zero stands for no frequency under the pointer.
    if (hoverFrequency <= 0.0f)
        return;

    const float w = (float) getWidth(), top = 6.0f, ph = plotHeight();
    const float f = hoverFrequency;
    const float lx = (float) nearest (xOfFrequency (f)) + 0.5f;
    g.setColour (alphaByte (white, 0x59));
    g.fillRect (juce::Rectangle<float> (lx - 0.5f, top, 1.0f, ph));

    // Band centres lie at half positions, hence the half taken off; 239 is the last band. A
    // position of 10.75 gives 10.25, so the level is three quarters of band 10 and one quarter of
    // band 11.
    const float b = juce::jlimit (0.0f, 239.0f, (float) kast::frequencyAxis::positionOf ((double) f, (double) numBands) - 0.5f);
    // Stops one short of the last band so that k + 1 exists; at the right end the whole weight
    // then falls on the last band.
    const int k = std::min ((int) b, numBands - 2);
    const float level = (1.0f - (b - (float) k)) * outputSpectrum[(size_t) k] + (b - (float) k) * outputSpectrum[(size_t) k + 1];
    g.setColour (lightText);
    // The marker is held between -90 and -10 dB, while the row of text shows the level itself.
    // Both use the measured band values, even when SMOOTH is drawn.
    g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ lx, spectrumY (juce::jlimit (-90.0f, -10.0f, level)) }));

    struct Row
    {
        juce::String left, right;
        Colour colour;
    };
    std::vector<Row> rows;
    // Two decimals below 10 kHz and one from there on: 440 reads "440 Hz", 1234 "1.23 kHz" and
    // 12345 "12.3 kHz".
    rows.push_back ({ f >= 1000.0f ? juce::String (f / 1000.0f, f >= 10000.0f ? 1 : 2) + " kHz"
                                   : juce::String (juce::roundToInt (f)) + " Hz",
                      {},
                      lightText });
    rows.push_back ({ "VOICE", gainText (level) + " dB", alphaByte (lightText, 0xcc) });
    for (int i = 0; i < numCurveStages; ++i)
    {
        // Asked for the exact frequency, not read from the curve samples, and so available for the
        // dynamics stages too.
        const float gain = stageGain (i, f);
        if (std::abs (gain) >= 0.05f && isLit (i))
            rows.push_back ({ curveStages[(size_t) i].name, gainText (gain) + " dB", Colour (curveStages[(size_t) i].colour()) });
    }
    if (focusStage() < 0)
        rows.push_back (
            { "TONE", gainText (stageGain (clarifyStage, f) + stageGain (eqStage, f) + stageGain (deEssStage, f)) + " dB",
              lightText });

    // The height follows the number of rows: five rows take 78 px, including 4 px above and below.
    const float boxW = 128.0f, boxH = (float) rows.size() * 14.0f + 8.0f;
    float bx = lx + 10.0f;
    // The box changes to the left of the line when it would reach the right edge. With a width of
    // 300 and the line at 170 it would end at 308, so it starts at 32 instead.
    if (w <= lx + 10.0f + boxW)
        bx = lx - 10.0f - boxW;
    const float by = top + 30.0f;
    g.setColour (alphaByte (panel, 0xf2));
    g.fillRect (juce::Rectangle<float> (bx, by, boxW, boxH));
    g.setColour (outline);
    g.drawRect (juce::Rectangle<float> (bx, by, boxW, boxH), 1.0f);

    g.setFont (kast::ThemeFonts::labelFont (10.0f));
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const juce::Rectangle<float> area (bx + 8.0f, by + 4.0f + 14.0f * (float) r, 112.0f, 14.0f);
        g.setColour (rows[r].colour);
        g.drawText (rows[r].left, area, juce::Justification::centredLeft, false);
        g.drawText (rows[r].right, area, juce::Justification::centredRight, false);
    }
}

void StageGraph::paintDots (juce::Graphics& g)
{
    const Colour eqColour (curveStages[eqStage].colour());
    const int focus = focusStage();
    const float weight = focus == eqStage ? 1.0f : (focus < 0 ? 0.45f : 0.25f);
    // The dots fade with the focus and again when the EQ is off: with no focus and the EQ off, the
    // outline's alpha is 0.6 times 0.45, or 0.27.
    const auto c = eqColour.withAlpha ((onAmount[eqStage] > 0.5f ? 1.0f : 0.6f) * weight);
    // A dragged dot stays highlighted even while the pointer is over another one.
    const int highlighted = draggedDot() >= 0 ? draggedDot() : hoverDot;

    for (int i = 0; i < 4; ++i)
    {
        if (! dotExists (i))
            continue;
        const auto p = dotPosition (i);
        const bool lit = i == highlighted;
        const float d = lit ? 11.0f : (focus == eqStage ? 9.0f : 7.5f);
        // The plain dots are filled with the label ground, so the curve they sit on does not show
        // through.
        g.setColour (lit ? eqColour : labelGround);
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (p));
        g.setColour (lit ? eqColour : c);
        // The outline is centred on its path, so the ellipse is 1.5 px smaller than the fill and
        // the stroke stays within the dot's size.
        g.drawEllipse (juce::Rectangle<float> (d - 1.5f, d - 1.5f).withCentre (p), (lit || focus == eqStage) ? 1.5f : 1.2f);
        if (i == 3)
        {
            // The high-pass dot carries a small slope that rises to a level line. On a highlighted
            // dot it changes to the ground colour to stay visible on the solid fill.
            juce::Path glyph;
            glyph.startNewSubPath (p.x - 2.5f, p.y + 2.0f);
            glyph.lineTo (p.x + 0.5f, p.y - 1.5f);
            glyph.lineTo (p.x + 2.5f, p.y - 1.5f);
            g.setColour (lit ? labelGround : c);
            g.strokePath (glyph, juce::PathStrokeType (1.1f));
        }
    }

    // The high-pass dot can disappear while it is still the highlighted one, so its existence is
    // checked again before its position is used.
    if (highlighted < 0 || ! dotExists (highlighted))
        return;

    const auto p = dotPosition (highlighted);
    const auto text = dots.dotLabel (highlighted, true);
    const auto font = kast::ThemeFonts::labelFont (10.0f);
    const float w = (float) getWidth();
    const float bw = font.getStringWidthFloat (text) + 14.0f, bh = 18.0f;
    // The bubble is centred on the dot and kept 4 px from either side of the graph.
    float bx = p.x - bw / 2.0f;
    if (bx < 4.0f)
        bx = 4.0f;
    else if (bx > w - bw - 4.0f)
        bx = w - bw - 4.0f;
    // Above the dot by preference, with 9 px between the bubble and the dot's centre. A dot at a
    // height of 30 would put it at 3, too near the top, so it goes below at 40.
    const float by = p.y - 27.0f < 4.0f ? p.y + 10.0f : p.y - 27.0f;
    g.setColour (alphaByte (panel, 0xf2));
    g.fillRect (juce::Rectangle<float> (bx, by, bw, bh));
    g.setColour (alphaByte (eqColour, 0xb2));
    g.drawRect (juce::Rectangle<float> (bx, by, bw, bh), 1.0f);
    g.setColour (lightText);
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (bx, by, bw, bh), juce::Justification::centred, false);
}

void StageGraph::paintSwitch (juce::Graphics& g)
{
    const float w = (float) getWidth();
    g.setFont (kast::ThemeFonts::labelFont (10.0f));
    for (const bool isFine : { false, true })
    {
        // The two segments adjoin at w - 72, with SMOOTH on the left from w - 132. The second
        // legend's room in drawBackground is measured from that same left edge, so moving the
        // switch means changing it there too.
        const juce::Rectangle<float> segment (isFine ? w - 72.0f : w - 132.0f, 7.0f, 60.0f, 16.0f);
        const bool selected = fine == isFine;
        if (selected)
        {
            g.setColour (alphaByte (lightText, 0x1a));
            g.fillRoundedRectangle (segment, 1.2f);
        }
        g.setColour (selected ? lightText : dimText);
        g.drawText (isFine ? "FINE" : "SMOOTH", segment, juce::Justification::centred, false);
    }
}
