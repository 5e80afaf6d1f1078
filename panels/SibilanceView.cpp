/*
 * Draws the live spectrum, the split frequency and the current cut on a logarithmic frequency
 * axis. update() runs once per tick: it feeds the analyser, compares the result with what was last
 * drawn and asks for a repaint only on a visible change. paint() then works from those stored
 * values and builds the picture from back to front over a cached box. xOfFrequency(),
 * frequencyAtX() and heightOfLevel() are the shared mapping between signal and pixels, so the
 * shapes and labels line up.
 */
#include "panels/SibilanceView.h"

#include "engine/ParameterIds.h"
#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/ThemeFonts.h"

#include <cmath>

namespace
{
constexpr float corner = 2.4f;
// Must equal highestFrequency / lowestFrequency from the header. If either end changes without
// this number, the axis no longer ends at the plot's right edge.
constexpr float axisRatio = 18.888889f; // 17 kHz / 900 Hz
constexpr float floorDb = -80.0f;
constexpr float spanDb = 46.0f; // -80 dB at the bottom, -34 dB at the top
constexpr juce::uint32 boxColour = kast::colours::valueBox;
constexpr juce::uint32 labelColour = kast::colours::greyText;
} // namespace

SibilanceView::SibilanceView (Tessara& p)
    : processor (p), drawnSpectrum (floorDb), drawnFrequency (p.getRawValue (k76::ids::deEsserFrequency))
{
}

SibilanceView::~SibilanceView() = default;

bool SibilanceView::update (float reductionDb)
{
    feedUnlessAtRest (spectrum, processor.getDeEsserTap(), processor.getSampleRate());

    // A reduction that is infinite or not a number counts as no cut, so it cannot reach the stored
    // value or the path coordinates.
    const float cut = std::isfinite (reductionDb) ? reductionDb : 0.0f;
    const float frequency = processor.getRawValue (k76::ids::deEsserFrequency);
    const float plotHeight = getPlotArea().getHeight();
    const bool spectrumMoved = drawnSpectrum.take (spectrum, spanDb, plotHeight);
    // The cut draws as a band a tenth of a pixel deeper, or as one that
    // appears or goes.
    const bool cutMoved = ! (std::abs (cut - reduction) < spanDb * 0.1f / juce::jmax (plotHeight, 1.0f))
                          || (cut > cutBandThreshold) != (reduction > cutBandThreshold);
    if (! spectrumMoved && ! cutMoved && frequency == drawnFrequency)
        return false;

    // Stored only when a repaint follows. Small steps are therefore measured against the drawn cut
    // and add up until they show. In a plot 92 pixels high the limit is 46 * 0.1 / 92 = 0.05 dB.
    reduction = cut;
    drawnFrequency = frequency;
    repaint();
    return true;
}

juce::Rectangle<float> SibilanceView::getPlotArea() const noexcept
{
    // Leaves 5 pixels at each side and 4 above and below. A view 10 pixels wide or narrower gets
    // width 0, never a negative one.
    const float pw = (float) juce::jmax (getWidth() - 10, 0);
    const float ph = (float) juce::jmax (getHeight() - 8, 0);
    return { 5.0f, 4.0f, pw, ph };
}

float SibilanceView::xOfFrequency (float frequency, juce::Rectangle<float> plot) noexcept
{
    const float f = juce::jlimit (lowestFrequency, highestFrequency, frequency);
    // Equal frequency ratios take equal widths. About 3912 Hz, the geometric mean of 900 and
    // 17000, lands in the middle: x = 105 for a plot that starts at 5 and is 200 wide.
    return plot.getX() + plot.getWidth() * std::log (f / lowestFrequency) / std::log (axisRatio);
}

float SibilanceView::frequencyAtX (float x, juce::Rectangle<float> plot) noexcept
{
    // A plot without width has no axis: everything sits at its lowest frequency.
    if (! (plot.getWidth() > 0.0f))
        return lowestFrequency;
    return lowestFrequency * std::pow (axisRatio, (x - plot.getX()) / plot.getWidth());
}

bool SibilanceView::showsCutBand() const noexcept
{
    return reduction > cutBandThreshold && ! getPlotArea().isEmpty();
}

float SibilanceView::heightOfLevel (float levelDb, juce::Rectangle<float> plot) const noexcept
{
    // Levels outside the span stick to the bottom or top edge. For example, -57 dB gives (-57 +
    // 80) / 46 = 0.5, half the plot's height.
    return plot.getBottom() - plot.getHeight() * juce::jlimit (0.0f, 1.0f, (levelDb - floorDb) / spanDb);
}

void SibilanceView::paintLayer (juce::Graphics& g) { kast::fillInsetBox (g, getLocalBounds().toFloat(), corner); }

void SibilanceView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto plot = getPlotArea();
    const float left = plot.getX(), right = plot.getRight(), top = plot.getY(), base = plot.getBottom();
    const juce::Colour accentColour (accent);

    layer.paint (g);

    // The spectrum, the cut band and the labels need an axis: a view a few
    // pixels small has none (and its inverse axis would be infinite).
    const bool hasArea = ! plot.isEmpty();
    // Goes from pixel to frequency to level to height, so the outline and the cut band follow
    // exactly the same curve.
    const auto spectrumHeightAt = [&] (float x) { return heightOfLevel (drawnSpectrum.levelAt (frequencyAtX (x, plot)), plot); };

    if (hasArea)
    {
        juce::Path shape;
        // Starts and ends on the base line so that the closed shape fills down to the bottom. The
        // curve is sampled every 2 pixels.
        shape.startNewSubPath (left, base);
        for (float x = left; x <= right; x += 2.0f)
            shape.lineTo (x, spectrumHeightAt (x));
        shape.lineTo (right, base);
        shape.closeSubPath();
        g.setGradientFill (juce::ColourGradient (accentColour.withAlpha ((juce::uint8) 0x73), 0.0f, top,
                                                 accentColour.withAlpha ((juce::uint8) 0x0f), 0.0f, base, false));
        g.fillPath (shape);
    }

    // The frequency line and everything above it, stronger as the cut grows.
    const float m = xOfFrequency (processor.getRawValue (k76::ids::deEsserFrequency), plot);
    const float work = juce::jlimit (0.0f, 1.0f, reduction / 6.0f);
    g.setColour (accentColour.withAlpha (0.08f + 0.22f * work));
    g.fillRect (juce::Rectangle<float> (m, top, juce::jmax (right - m, 0.0f), plot.getHeight()));
    g.setColour (accentColour.withAlpha (0.45f + 0.55f * work));
    g.fillRect (juce::Rectangle<float> (m - 0.5f, top, 1.0f, plot.getHeight()));

    if (showsCutBand())
    {
        const auto loweredHeightAt = [&] (float x) {
            return heightOfLevel (drawnSpectrum.levelAt (frequencyAtX (x, plot)) - reduction, plot);
        };
        // Along the spectrum to the right end, then back along it lowered by the cut.
        const int steps = (int) std::ceil ((right - m) / 2.0f);
        juce::Path band;
        band.startNewSubPath (m, spectrumHeightAt (m));
        for (int i = 1; i < steps; ++i)
            band.lineTo (m + 2.0f * (float) i, spectrumHeightAt (m + 2.0f * (float) i));
        band.lineTo (right, spectrumHeightAt (right));
        band.lineTo (right, loweredHeightAt (right));
        // Runs backwards so that the outline goes round the band without crossing itself. Where
        // the lowered curve reaches the floor, the band is cut off at the base line.
        for (int i = steps - 1; i >= 1; --i)
            band.lineTo (m + 2.0f * (float) i, loweredHeightAt (m + 2.0f * (float) i));
        band.lineTo (m, loweredHeightAt (m));
        band.closeSubPath();

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
        g.fillPath (band);
        g.setColour (accentColour.brighter (0.4f).withAlpha ((juce::uint8) 0x8c));
        g.strokePath (band, juce::PathStrokeType (0.8f));
    }

    if (hasArea)
    {
        g.setColour (juce::Colour (labelColour).withAlpha ((juce::uint8) 0xd9));
        g.setFont (kast::ThemeFonts::monoFont (8.5f, false));
        for (float f : { 2000.0f, 5000.0f, 10000.0f })
        {
            // Each label is centred on its frequency in a box 24 pixels wide, resting on the
            // plot's base.
            const float x = xOfFrequency (f, plot);
            g.drawText (juce::String (juce::roundToInt (f / 1000.0f)) + "k",
                        juce::Rectangle<float> (x - 12.0f, base - 9.0f, 24.0f, 9.0f), juce::Justification::centred, false);
        }
    }

    // Soft edges: the plot fades into the box at both ends.
    {
        // The rounded clip keeps the square fade rectangles out of the box's corners. It ends with
        // this block, so the rim below is drawn unclipped.
        juce::Graphics::ScopedSaveState clip (g);
        juce::Path outline;
        outline.addRoundedRectangle (bounds, corner);
        g.reduceClipRegion (outline);
        const float w = bounds.getWidth(), h = bounds.getHeight();
        // Each fade takes 18 percent of the width, at most 26 pixels: a view 100 wide fades over
        // 18, and the cap takes over from about 145.
        const float e = juce::jmin (w * 0.18f, 26.0f);
        const juce::Colour edge (boxColour);
        g.setGradientFill (juce::ColourGradient (edge, 0.0f, 0.0f, edge.withAlpha ((juce::uint8) 0), e, 0.0f, false));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, e, h));
        g.setGradientFill (juce::ColourGradient (edge, w, 0.0f, edge.withAlpha ((juce::uint8) 0), w - e, 0.0f, false));
        g.fillRect (juce::Rectangle<float> (w - e, 0.0f, e, h));
    }

    // Drawn last so that the fades do not cover the rim.
    kast::drawInsetRim (g, bounds, corner);
}
