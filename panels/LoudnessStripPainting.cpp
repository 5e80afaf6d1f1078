/*
 * Turns the values held by the strip into pixels and changes none of them. paint shifts the origin
 * down by topInset and draws the box, the header and the rows; once the child controls have
 * painted, paintOverChildren dims them while the section is off. The rows' texts and colours come
 * from readouts() alone, so a caller of it sees what is drawn.
 */
#include "panels/LoudnessStrip.h"

#include "kit/kast/DrawingHelpers.h"
#include "panels/LoudnessStripLook.h"

#include <cmath>

// The loudness section's painting: its box and header, the CEILING caption,
// the readout rows, the status line with its pulse, and the veil while off.

using namespace loudnessstrip;

juce::Array<LoudnessStrip::Readout> LoudnessStrip::readouts() const
{
    juce::Array<Readout> rows;
    if (! audiobookLayout)
    {
        // Anything that would round to zero is shown without a sign: a gain of -0.04 reads "0.0
        // dB", while 2.34 reads "+2.3 dB" and -3.21 brings its own minus.
        const bool zero = std::abs (gain) < 0.05f;
        const auto gainText = (zero ? juce::String ("0.0") : (gain > 0.05f ? "+" : "") + oneDecimal (gain)) + " dB";
        rows.add ({ "GAIN", gainText, juce::Colour (peaksAtCeiling ? amber : light) });
        // A peak equal to the ceiling stays light; with a ceiling of -1.0, a peak of -0.4 turns
        // red.
        rows.add ({ "PEAK", peak <= -99.0f ? juce::String ("-inf") : oneDecimal (peak) + " dBTP", juce::Colour (peak > ceiling ? red : light) });
        return rows;
    }

    // The ACX check against the audiobook rules.
    const auto acxRow = [&rows] (const char* label, float v, const char* none, const juce::String& unit, bool meets) {
        // A value of -99 or below is dimmed before its rule counts: a peak of -100 meets "<= -3"
        // and would otherwise turn green.
        if (v <= -99.0f)
            rows.add ({ label, none, juce::Colour (dim) });
        else
            rows.add ({ label, oneDecimal (v) + unit, juce::Colour (meets ? green : amber) });
    };
    // Both ends of the range pass: -23 and -18 are green, -17 is amber. The peak rule below is a
    // fixed -3, whatever ceiling is chosen.
    acxRow ("RMS", acxRms, "--", " dB", acxRms >= -23.0f && acxRms <= -18.0f);
    acxRow ("PEAK", peak, "-inf", " dBTP", peak <= -3.0f);
    acxRow ("NOISE", acxNoise, "--", " dB", acxNoise <= -60.0f);
    return rows;
}

void LoudnessStrip::drawReadout (juce::Graphics& g, const Readout& readout, juce::Rectangle<float> row) const
{
    g.setColour (juce::Colour (grey));
    g.setFont (font (10.83f, 1, 0.1f));
    g.drawText (readout.label, row, juce::Justification::centredLeft, false);
    g.setColour (readout.colour);
    g.setFont (font (13.44f, 2, 0.02f));
    g.drawText (readout.value, row, juce::Justification::centredRight, false);
}

void LoudnessStrip::drawStatusLine (juce::Graphics& g) const
{
    auto box = statusLineBox;
    if (box.isEmpty())
        return;

    if (pulsing)
    {
        const int dotSlot = juce::jmin (box.getWidth(), 10);
        const auto slot = box.removeFromLeft (dotSlot).toFloat();
        const auto dot = juce::Rectangle<float> (7.0f, 7.0f).withCentre (slot.getCentre());
        // c swings from 1 to 0 and back once per period: 1 at phase 0, 0 at 0.6, 1 again at 1.2.
        // The dot's alpha falls from 1.0 to 0.35, so it stays visible while its glow fades out
        // fully.
        const float c = 0.5f + 0.5f * std::cos (juce::MathConstants<float>::twoPi * pulsePhase / pulsePeriod);
        juce::Path circle;
        circle.addEllipse (dot);
        juce::DropShadow (juce::Colour (teal).withAlpha (0.7f * c), 6, {}).drawForPath (g, circle);
        g.setColour (juce::Colour (teal).withAlpha (0.35f + 0.65f * c));
        g.fillPath (circle);
        box.removeFromLeft (juce::jmin (box.getWidth(), 2));
    }

    g.setColour (statusColour);
    g.setFont (font (9.69f, 1, 0.1f));
    g.drawFittedText (statusText, box, pulsing ? juce::Justification::centredLeft : juce::Justification::centred, 2, 0.8f);
}

void LoudnessStrip::paint (juce::Graphics& g)
{
    // Everything below is measured from the section's top, including ceilingRowBox, statusBox and
    // statusLineBox, so those must be stored without topInset or they would be shifted twice.
    g.setOrigin (0, topInset);
    const float w = (float) getWidth(), h = (float) juce::jmax (0, getHeight() - topInset);
    const bool on = isOn();

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff25262b), 0.0f, 0.0f, juce::Colour (0xff1f2024), 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    const auto outline = juce::Colour (teal).withAlpha (0.22f * (on ? 1.0f : 0.45f)).overlaidWith (juce::Colour (kast::colours::boxOutline).withAlpha ((juce::uint8) 0xd9));
    g.setColour (outline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 4.0f, 1.0f);
    if (highlighted)
    {
        g.setColour (juce::Colour (teal).withAlpha (0.5f));
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 4.0f, 1.5f);
    }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.fillRect (1.0f, 39.0f, juce::jmax (w - 2.0f, 0.0f), 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
    g.fillRect (1.0f, 40.0f, juce::jmax (w - 2.0f, 0.0f), 1.0f);

    g.setColour (juce::Colour (kast::colours::warmWhite).withAlpha (on ? 0.92f : 0.4f));
    kast::drawFittedCaption (g, "LOUDNESS", { 40, 0, juce::jmax (getWidth() - 80, 0), 40 }, juce::Justification::centred);

    g.setColour (juce::Colour (grey));
    g.setFont (font (10.83f, 1, 0.1f));
    g.drawText ("CEILING", ceilingRowBox.toFloat(), juce::Justification::centredLeft, false);

    // Three rows of 15 px take 45, two of 16 take 32. The height of statusBox does not limit them.
    const float rowHeight = audiobookLayout ? 15.0f : 16.0f;
    auto row = juce::Rectangle<float> ((float) statusBox.getX(), (float) statusBox.getY(), (float) statusBox.getWidth(), rowHeight);
    for (const auto& readout : readouts())
    {
        drawReadout (g, readout, row);
        row.translate (0.0f, rowHeight);
    }

    drawStatusLine (g);
}

void LoudnessStrip::paintOverChildren (juce::Graphics& g)
{
    if (isOn())
        return;

    // Under a veil while off; the header with its LED stays clear.
    g.setOrigin (0, topInset);
    const float w = (float) getWidth(), h = (float) juce::jmax (0, getHeight() - topInset);
    const float veilHeight = juce::jmax (h - 40.0f, 0.0f);
    juce::Path veil;
    // The radii shrink with a very small veil. Only the bottom corners are round, as the top edge
    // meets the straight header line.
    veil.addRoundedRectangle (0.0f, 40.0f, w, veilHeight, juce::jmin (4.0f, w / 2.0f), juce::jmin (4.0f, veilHeight / 2.0f),
                              false, false, true, true);
    g.setColour (juce::Colour (kast::colours::window).withAlpha ((juce::uint8) 0x73));
    g.fillPath (veil);
}
