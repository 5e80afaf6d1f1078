/*
 * Draws the EQ's summed response over a live spectrum and passes mouse events on as dot edits.
 * Each update() feeds the spectrum, copies the parameters into cached members and repaints only if
 * one of the two changed; paint() then draws the curve and places the dots from those members.
 * Edits run the other way: the mouse handlers pass the pointer to EqDotControl, which calls back
 * for hit tests and axis values and writes the parameters. The fixed background sits in a cached
 * layer, and the response paths are kept until their key changes.
 */
#include "panels/EqCurve.h"

#include "engine/ParameterIds.h"
#include "engine/dsp/EqBands.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/Scales.h"
#include "kit/kast/ThemeFonts.h"

#include <cmath>

namespace ids = k76::ids;

namespace
{
// getPlotArea() writes the two insets as a literal 16, so a change here needs one there too.
constexpr float inset = 8.0f;
constexpr float labelStrip = 14.0f;
constexpr float gainSpan = 18.0f;
constexpr float spectrumFloorDb = -84.0f;
constexpr float spectrumSpanDb = 72.0f; // -84 dB at the bottom, -12 dB at the top
constexpr juce::uint32 backgroundColour = kast::colours::valueBox;
constexpr juce::uint32 gridLabelColour = kast::colours::dimGrey;

const char* const bandIds[3][3] = {
    { ids::eqLowFrequency, ids::eqLowBandwidth, ids::eqLowGain },
    { ids::eqMidFrequency, ids::eqMidBandwidth, ids::eqMidGain },
    { ids::eqHighFrequency, ids::eqHighBandwidth, ids::eqHighGain },
};

bool differs (float a, float b) noexcept
{
    return ! (a == b); // a NaN always counts as a change
}
} // namespace

EqCurve::EqCurve (juce::AudioProcessorValueTreeState& s, k76::AudioTapFifo& t)
    : state (s), tap (t), drawnSpectrum (spectrumFloorDb), dots (s)
{
    // Slots 0 to 8 run band by band, so the mid gain is 1 * 3 + 2 = 5, the same sum
    // readParameters() uses. EqDotControl groups its own array by kind instead, so indices can't
    // be shared between the two.
    for (size_t b = 0; b < 3; ++b)
        for (size_t k = 0; k < 3; ++k)
            values[b * 3 + k] = state.getRawParameterValue (bandIds[b][k]);
    values[9] = state.getRawParameterValue (ids::eqHighPass);
    values[10] = state.getRawParameterValue (ids::eqHighPassFrequency);
    values[11] = state.getRawParameterValue (ids::eqOn);
    // Fills the cached members now, so a paint or hit test before the first update() already works
    // with the current values.
    readParameters();
}

EqCurve::~EqCurve() = default;

float EqCurve::raw (const char* id) const noexcept
{
    if (auto* v = state.getRawParameterValue (id))
        return v->load();
    return 0.0f;
}

bool EqCurve::readParameters()
{
    bool changed = false;
    for (size_t b = 0; b < bands.size(); ++b)
    {
        const float f = load (values[b * 3]), w = load (values[b * 3 + 1]), g = load (values[b * 3 + 2]);
        auto& band = bands[b];
        // The result only gathers up here and the band is stored either way, so a change in the
        // first band does not keep the later ones from being refreshed.
        changed = changed || differs (f, band.frequency) || differs (w, band.bandwidth) || differs (g, band.gain);
        band = { f, w, g };
    }

    // Switches arrive as floats too; above 0.5 counts as on.
    const bool hp = load (values[9]) > 0.5f;
    const float hpf = load (values[10]);
    const bool on = load (values[11]) > 0.5f;
    changed = changed || hp != highPassOn || differs (hpf, highPassFrequency) || on != eqOn;
    highPassOn = hp;
    highPassFrequency = hpf;
    eqOn = on;
    return changed;
}

float EqCurve::responseDb (float f) const noexcept
{
    return k76::EqBands::responseDb (f, bands, highPassOn, highPassFrequency);
}

juce::Rectangle<float> EqCurve::getPlotArea() const noexcept
{
    // Both sizes stop at zero. A 300 by 140 component gives a plot of 284 by 110; at a height of
    // 25 the label strip uses up the remaining 9 pixels and the plot is empty.
    const float pw = (float) juce::jmax (getWidth() - 16, 0);
    const float ph = juce::jmax ((float) juce::jmax (getHeight() - 16, 0) - labelStrip, 0.0f);
    return { inset, inset, pw, ph };
}

float EqCurve::xOfFrequency (float frequency, juce::Rectangle<float> plot) noexcept
{
    return plot.getX() + kast::frequencyAxis::positionOf (frequency, plot.getWidth());
}

float EqCurve::frequencyAtX (float x, juce::Rectangle<float> plot) noexcept
{
    // Written as a negated test so that a NaN width is caught along with zero, before the division
    // below. The answer is then the low end of the axis.
    if (! (plot.getWidth() > 0.0f))
        return 20.0f;
    return kast::frequencyAxis::frequencyAt ((x - plot.getX()) / plot.getWidth());
}

float EqCurve::yOfGain (float gainDb, juce::Rectangle<float> plot) noexcept
{
    const float c0 = plot.getY() + plot.getHeight() / 2.0f;
    // 0 dB lies in the middle and a higher gain means a smaller y. With the plot from 8 and 110
    // high, the middle is 63: +9 dB lands at 35.5, and +24 dB is held at the top edge, 8.
    return c0 - plot.getHeight() / 2.0f * juce::jlimit (-1.0f, 1.0f, gainDb / gainSpan);
}

juce::Point<float> EqCurve::dotPosition (int dot, juce::Rectangle<float> plot) const noexcept
{
    // The clamp keeps the array index valid for other dot numbers: -1 reads band 0.
    const float f = dot == EqDotControl::highPassDot ? highPassFrequency : bands[(size_t) juce::jlimit (0, 2, dot)].frequency;
    return { xOfFrequency (f, plot), yOfGain (responseDb (f), plot) };
}

int EqCurve::dotAt (juce::Point<float> p) const noexcept
{
    const auto plot = getPlotArea();
    // The switch is read straight from the state here, while the dot positions below use the
    // cached bands and frequency.
    const int count = raw (ids::eqHighPass) > 0.5f ? 4 : 3;
    float best = hitRadius;
    int result = -1;
    for (int i = 0; i < count; ++i)
    {
        const float d = p.getDistanceFrom (dotPosition (i, plot));
        // The strict comparison means a point exactly 12 pixels away misses, and at equal
        // distances the dot found first stays.
        if (d < best)
        {
            best = d;
            result = i;
        }
    }
    return result;
}

bool EqCurve::update()
{
    // Until the panel has installed the callback, the rate passed on is 0.
    feedUnlessAtRest (spectrum, tap, sampleRate != nullptr ? sampleRate() : 0.0);

    bool visible = false;
    for (int k = 0; k < BandSpectrum::numBands; ++k)
        visible = visible || spectrum.getBandLevel (k) > spectrumFloorDb;

    // Both calls store their result before the two are combined. Written directly into one ||
    // expression, a true first result would skip the second call and leave its cached values old.
    const bool changed = readParameters();
    const bool moved = drawnSpectrum.take (spectrum, spectrumSpanDb, getPlotArea().getHeight());
    const bool shouldRepaint = moved || changed;
    if (shouldRepaint)
        repaint();
    spectrumVisible = visible;
    return shouldRepaint;
}

void EqCurve::setHoverDot (int dot)
{
    if (dot != hoverDot)
    {
        hoverDot = dot;
        repaint();
    }
}

void EqCurve::mouseMove (const juce::MouseEvent& e)
{
    setHoverDot (dotAt (e.position));
}

void EqCurve::mouseExit (const juce::MouseEvent&)
{
    setHoverDot (-1);
}

bool EqCurve::valuesAt (juce::Point<float> q, float& frequency, float& gainDb) const
{
    const auto plot = getPlotArea();
    // Without a plot there is no axis to turn the pointer into values.
    if (plot.isEmpty())
        return false;
    const float c0 = plot.getY() + plot.getHeight() / 2.0f;
    frequency = kast::frequencyAxis::frequencyAt ((q.x - plot.getX()) / plot.getWidth());
    // The inverse of yOfGain(), but without its limit: with the middle at 63 and a height of 110,
    // y = 35.5 gives +9 dB and y = 0 gives about +20.6 dB. The parameter's own range cuts that
    // down in EqDotControl::setParameterReal().
    gainDb = (c0 - q.y) / (plot.getHeight() / 2.0f) * gainSpan;
    return true;
}

void EqCurve::mouseDown (const juce::MouseEvent& e)
{
    if (dots.pressAt (*this, e.position))
        repaint();
}

void EqCurve::mouseDrag (const juce::MouseEvent& e)
{
    if (! dots.dragAt (*this, e.position))
        return;
    // Takes in the values just written, so the repaint shows the dot at its new place without
    // waiting for the next update().
    readParameters();
    repaint();
}

void EqCurve::mouseUp (const juce::MouseEvent& e)
{
    dots.endDrag();
    // While a button is held JUCE sends drags and not moves, so the hover is worked out afresh
    // here. It is set directly because the repaint is due anyway: the dot in hand has been let go.
    hoverDot = dotAt (e.position);
    repaint();
}

void EqCurve::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Nothing is repainted here or in the wheel handler; the next update() finds the changed
    // parameter and does it.
    dots.resetGainAt (*this, e.position);
}

void EqCurve::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    dots.wheelAt (*this, e.position, wheel.deltaY);
}

void EqCurve::paintLayer (juce::Graphics& g)
{
    const auto plot = getPlotArea();
    const float top = plot.getY();
    const float ph = plot.getHeight();

    g.setColour (juce::Colour (backgroundColour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.2f);

    // Decade grid and its labels.
    g.setFont (kast::ThemeFonts::labelFont (10.0f));
    const std::pair<float, const char*> grid[] = { { 100.0f, "100" }, { 1000.0f, "1k" }, { 10000.0f, "10k" } };
    for (const auto& [f, text] : grid)
    {
        const float x = xOfFrequency (f, plot);
        if (ph > 0.0f)
        {
            g.setColour (juce::Colours::white.withAlpha (0.05f));
            // Rounding x puts the one-pixel line on a whole coordinate, so it is not smeared over
            // two columns at a scale of 1.
            g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (x), top, 1.0f, ph));
        }
        g.setColour (juce::Colour (gridLabelColour));
        // The plot ends at ph + 8, so the labels start 2 pixels below it.
        g.drawText (text, juce::Rectangle<float> (x - 20.0f, ph + 10.0f, 40.0f, 14.0f), juce::Justification::centred, false);
    }
}

void EqCurve::paint (juce::Graphics& g)
{
    layer.paint (g);

    const float width = (float) getWidth();
    const auto plot = getPlotArea();
    const float left = plot.getX(), right = plot.getRight(), top = plot.getY(), bottom = plot.getBottom();
    const float ph = plot.getHeight();
    const float c0 = top + ph / 2.0f;

    // A switched-off EQ only dims the colour; the curve keeps its shape. withAlpha() replaces the
    // alpha, so the float fills below multiply by a to stay in step: 0.2 becomes 0.08 when off.
    const auto cc = juce::Colour (accent).withAlpha (eqOn ? 1.0f : 0.4f);
    const float a = cc.getFloatAlpha();
    const bool hasArea = ! plot.isEmpty();

    if (hasArea)
    {
        juce::Path shape;
        shape.startNewSubPath (left, bottom);
        for (float x = left; x <= right; x += 2.0f)
        {
            const float level = drawnSpectrum.levelAt (frequencyAtX (x, plot));
            // Maps the level onto the plot height: -48 dB gives (-48 + 84) / 72 = 0.5, half way
            // up. Levels outside the span are held at the edges.
            shape.lineTo (x, bottom - ph * juce::jlimit (0.0f, 1.0f, (level - spectrumFloorDb) / spectrumSpanDb));
        }
        shape.lineTo (right, bottom);
        shape.closeSubPath();
        g.setGradientFill (juce::ColourGradient (cc.withAlpha (a * 0.2f), 0.0f, top, cc.withAlpha (a * 0.03f), 0.0f, bottom, false));
        g.fillPath (shape);
        g.setColour (cc.withAlpha (a * 0.3f));
        g.strokePath (shape, juce::PathStrokeType (1.0f));
    }

    // The 0 dB line.
    {
        const float dashes[] = { 3.0f, 4.0f };
        // The cast selects the overload that takes 0 to 255, so 0x1f is 31 of 255, about 12
        // percent.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
        zeroLine.draw (g, juce::Line<float> (left, c0, right, c0), dashes, 2);
    }

    if (hasArea)
    {
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        kast::LayerCache::Key key;
        // The key must hold everything that shapes the two paths. The colour is left out because
        // it is applied when filling, so switching the EQ on or off does not rebuild them. The
        // scale belongs in it because the stroke is created for that scale.
        for (const auto& band : bands)
            key.add (band.frequency).add (band.bandwidth).add (band.gain);
        key.add (highPassOn).add (highPassFrequency).add (left).add (top).add (right).add (bottom).add (scale);
        // The flag forces the first build whatever the key's value is, since the stored key starts
        // as an ordinary number.
        if (! responseMade || key.value != responseKey)
        {
            juce::Path response;
            response.startNewSubPath (left, yOfGain (responseDb (frequencyAtX (left, plot)), plot));
            for (float x = left + 1.5f; x <= right; x += 1.5f)
                response.lineTo (x, yOfGain (responseDb (frequencyAtX (x, plot)), plot));

            // Only this copy is closed along the 0 dB line. The stroke is made from the open path,
            // or it would also run down the sides and along the middle.
            responseArea = response;
            responseArea.lineTo (right, c0);
            responseArea.lineTo (left, c0);
            responseArea.closeSubPath();

            // What strokePath would fill.
            responseStroke.clear();
            juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (responseStroke, response, {}, scale);
            responseKey = key.value;
            responseMade = true;
        }

        g.setColour (cc.withAlpha (a * 0.1f));
        responseAreaFill.fill (g, responseArea, responseKey);

        g.setColour (cc);
        responseStrokeFill.fill (g, responseStroke, responseKey);
    }

    // The dots, the high-pass one only while the high-pass is on.
    const int active = dots.getActiveDot();
    const int dotCount = highPassOn ? 4 : 3;
    for (int i = 0; i < dotCount; ++i)
    {
        const auto p = dotPosition (i, plot);
        const bool lit = i == hoverDot || i == active;
        const float size = lit ? 13.0f : 11.0f;
        const auto circle = juce::Rectangle<float> (size, size).withCentre (p);
        if (lit)
        {
            juce::Path disc;
            disc.addEllipse (circle);
            juce::DropShadow (cc.withAlpha ((juce::uint8) 0xb2), 8, {}).drawForPath (g, disc);
            g.setColour (cc);
            g.fillEllipse (circle);
        }
        else
        {
            g.setColour (juce::Colour (backgroundColour));
            g.fillEllipse (circle);
        }
        g.setColour (cc);
        g.drawEllipse (circle.reduced (1.0f), 1.5f);

        if (i == EqDotControl::highPassDot)
        {
            juce::Path slope;
            slope.startNewSubPath (p.x - 3.0f, p.y + 2.5f);
            slope.lineTo (p.x + 0.5f, p.y - 2.0f);
            slope.lineTo (p.x + 3.0f, p.y - 2.0f);
            g.setColour (lit ? juce::Colour (backgroundColour) : cc);
            g.strokePath (slope, juce::PathStrokeType (1.2f));
        }
    }

    // The value of the dot in hand, else of the one under the mouse.
    int labelled = active >= 0 ? active : hoverDot;
    // The hover only changes with the mouse, so it can still name the high-pass dot after the
    // filter was switched off elsewhere.
    if (labelled == EqDotControl::highPassDot && ! highPassOn)
        labelled = -1;
    if (labelled >= 0)
    {
        const auto p = dotPosition (labelled, plot);
        const auto text = dots.dotLabel (labelled, false);
        const auto font = kast::ThemeFonts::monoFont (10.5f, true);
        const float bw = font.getStringWidthFloat (text) + 12.0f;
        float x = p.x - bw / 2.0f;
        // Keeps the label 4 pixels inside the sides: with a width of 300, a label 100 wide and a
        // dot at 290, x goes from 240 to 196.
        x = x < 4.0f ? 4.0f : juce::jmin (x, width - bw - 4.0f);
        // The label normally starts 27 pixels above the dot's centre. Near the top it flips below:
        // a dot at y = 20 would give -7, so the label goes to 30.
        const float y = p.y - 27.0f < 4.0f ? p.y + 10.0f : p.y - 27.0f;

        g.setColour (juce::Colour (0xee141518));
        g.fillRoundedRectangle (x, y, bw, 18.0f, 1.6f);
        g.setColour (cc.withAlpha ((juce::uint8) 0x99));
        g.drawRoundedRectangle (x + 0.5f, y + 0.5f, bw - 1.0f, 17.0f, 1.6f, 1.0f);
        g.setColour (juce::Colour (kast::colours::lightText));
        g.setFont (font);
        g.drawText (text, juce::Rectangle<float> (x, y, bw, 18.0f), juce::Justification::centred, false);
    }
}
