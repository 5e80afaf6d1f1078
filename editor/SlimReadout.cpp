/*
 * Draws the loudness tile: a stereo peak meter, a power switch, and the short-term loudness and
 * true peak as text. The update method turns each set of readings into stored levels, strings and
 * flags and marks only the changed area for repainting; paint then draws from that stored state
 * alone. A click on the switch changes the parameter, not the picture, so the tile shows the new
 * state after the next update. Hit tests and repaint areas repeat the fixed coordinates used in
 * paint, so they have to move together.
 */
#include "editor/SlimReadout.h"

#include "editor/SlimColours.h"
#include "engine/ParameterIds.h"
#include "kit/kast/ThemeFonts.h"

namespace Slim
{
Readout::Readout (Tessara& p) : processor (p) {}

Readout::~Readout() = default;

bool Readout::isLoudnessOn() const
{
    auto* param = processor.getParameterState().getParameter (k76::ids::loudnessOn);
    return param != nullptr && param->getValue() > 0.5f;
}

void Readout::setHighlighted (bool shouldBeHighlighted)
{
    if (highlighted != shouldBeHighlighted)
    {
        highlighted = shouldBeHighlighted;
        repaint();
    }
}

// At a width of 53 or less this gives 43, left of the header's start at 57, so the header then
// takes no clicks.
int Readout::headerRight() const noexcept { return getWidth() - 53 > 0 ? getWidth() - 10 : 43; }

// A 20 x 20 target that leaves 6 pixels around the 8 x 8 lamp painted at (43, 12). It ends at x =
// 56, where the header begins at 57, so no click falls in both.
bool Readout::isInSwitch (juce::Point<int> p) const noexcept { return p.x >= 37 && p.x <= 56 && p.y >= 6 && p.y <= 25; }

bool Readout::isInHeader (juce::Point<int> p) const noexcept
{
    return p.x >= 57 && p.x < headerRight() && p.y >= 8 && p.y < 24;
}

void Readout::update (const Tessara::MeterReadings& r, float dt)
{
    const bool on = isLoudnessOn();
    const bool switched = on != isOn;
    isOn = on;

    // The meter repaints when a segment lights or goes out, not on every
    // step of its fall.
    bool meterChanged = false;
    for (int c = 0; c < 2; ++c)
    {
        const float level = slim::peakToDb (r.outputPeak[c]);
        // A rise shows at once, a fall is limited to 24 dB per unit of dt: from -10 dB with a new
        // level of -30 and dt = 0.1, the meter goes to -12.4.
        const float next = juce::jmax (peakDb[c] - 24.0f * dt, level);
        // Has to run before the stored peak is overwritten, as it compares the old count with the
        // new.
        meterChanged = meterChanged || litSegments (next) != litSegments (peakDb[c]);
        peakDb[c] = next;
    }

    bool textChanged = false;
    textCountdown -= dt;
    if (textCountdown <= 0.0f)
    {
        textCountdown = 0.25f;
        const auto shortTerm = r.shortTermLufs <= -99.0f ? juce::String ("--.-") : juce::String (r.shortTermLufs, 1);
        const auto truePeak = r.truePeakDbtp <= -99.0f ? juce::String ("-inf") : juce::String (r.truePeakDbtp, 1);
        // Compares the rounded strings, so a change too small to alter the shown digit costs no
        // repaint.
        if (shortTerm != shortTermText || truePeak != truePeakText)
        {
            shortTermText = shortTerm;
            truePeakText = truePeak;
            // The margin is half the last shown digit: with a ceiling of -1.0, a peak of -0.96 is
            // not over, -0.9 is.
            overCeiling = r.truePeakDbtp > r.ceilingDbtp + 0.05f;
            textChanged = true;
        }
    }

    // The switch and header lie outside both partial areas, so a change of state needs the whole
    // tile.
    if (switched)
        repaint();
    else
    {
        if (meterChanged)
            repaint (meterArea());
        if (textChanged)
            repaint (textArea());
    }
}

// Uses the same >= test as paint, so an equal count means an equal picture.
int Readout::litSegments (float levelDb) noexcept
{
    int lit = 0;
    for (auto threshold : peakThresholds)
        if (levelDb >= threshold)
            ++lit;
    return lit;
}

juce::Rectangle<int> Readout::meterArea() const noexcept { return juce::Rectangle<int> (9, 0, 22, getHeight()).getIntersection (getLocalBounds()); }

juce::Rectangle<int> Readout::textArea() const noexcept
{
    return juce::Rectangle<int> (42, 27, getWidth() - 51, getHeight() - 34).getIntersection (getLocalBounds());
}

void Readout::paint (juce::Graphics& g)
{
    using namespace slim::colours;
    const int w = getWidth(), h = getHeight();

    // Stereo peak meter, growing upwards.
    const float e = (float) juce::jmax (0, h - 16) / 16.0f;
    for (int c = 0; c < 2; ++c)
    {
        const float x = c == 0 ? 10.0f : 21.0f;
        for (int j = 0; j < 16; ++j)
        {
            // Segment 0 is the lowest. At a height of 176, e is 10: segment 0 starts at y = 159
            // and segment 15 at y = 9, each 8 high.
            const float y = (float) (h - 8) - (float) (j + 1) * e + 1.0f;
            const bool lit = peakDb[c] >= peakThresholds[j];
            const auto colour = ! lit ? unlit : (j <= 9 ? green : (j <= 14 ? amber : red));
            g.setColour (juce::Colour (colour));
            meterSegments[c][j].fill (g, { x, y, 8.0f, juce::jmax (2.0f, e - 2.0f) }, 0.6f);
        }
    }

    // Power switch.
    if (isOn)
    {
        g.setColour (juce::Colour (teal).withAlpha ((juce::uint8) 0x59));
        g.fillRoundedRectangle (41.0f, 10.0f, 12.0f, 12.0f, 1.6f);
    }
    g.setColour (juce::Colour (isOn ? teal : unlit));
    g.fillRoundedRectangle (43.0f, 12.0f, 8.0f, 8.0f, 1.0f);

    g.setColour (juce::Colour (isOn ? light : grey));
    g.setFont (kast::ThemeFonts::condensedFont (11.2f, 2).withExtraKerningFactor (0.02f));
    g.drawText ("LOUDNESS", juce::Rectangle<int> (57, 8, juce::jmax (0, w - 53) - 14, 16), juce::Justification::centredLeft, false);

    // The text column: rows from the top, each taking at most what is left.
    juce::Rectangle<int> column (43, 8, w - 53, juce::jmax (0, h - 16));
    column.removeFromTop (20);
    const auto value = column.removeFromTop (28);
    g.setColour (juce::Colour (isOn ? light : dim));
    g.setFont (kast::ThemeFonts::condensedFont (24.64f, 2).withExtraKerningFactor (0.02f));
    g.drawText (isOn ? shortTermText : juce::String ("OFF"), value, juce::Justification::centredLeft, false);

    const auto caption = column.removeFromTop (11);
    g.setColour (juce::Colour (dim));
    g.setFont (kast::ThemeFonts::condensedFont (9.12f, 1).withExtraKerningFactor (0.1f));
    g.drawText ("LUFS SHORT-TERM", caption, juce::Justification::topLeft, false);

    column.removeFromTop (9);
    const auto peakCaption = column.removeFromTop (12);
    g.setColour (juce::Colour (grey));
    g.setFont (kast::ThemeFonts::condensedFont (9.69f, 1).withExtraKerningFactor (0.1f));
    g.drawText ("PEAK", peakCaption, juce::Justification::topLeft, false);

    const auto peakValue = column.removeFromTop (22);
    g.setColour (juce::Colour (! isOn ? dim : (overCeiling ? red : light)));
    g.setFont (kast::ThemeFonts::condensedFont (16.8f, 2).withExtraKerningFactor (0.02f));
    g.drawText (isOn ? truePeakText : juce::String ("-"), peakValue, juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (dim));
    g.setFont (kast::ThemeFonts::condensedFont (9.12f, 1).withExtraKerningFactor (0.1f));
    g.drawText ("dBTP", peakValue, juce::Justification::centredRight, false);

    if (highlighted)
    {
        g.setColour (juce::Colour (teal));
        // Inset by half the 1.5 stroke, so the outline stays inside the bounds.
        g.drawRoundedRectangle (0.75f, 0.75f, juce::jmax (0.0f, (float) w - 1.5f), juce::jmax (0.0f, (float) h - 1.5f), 2.8f, 1.5f);
    }
}

void Readout::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (isInSwitch (p))
    {
        // Without a solo handler, an Alt-click falls through and toggles like a plain one.
        if (e.mods.isAltDown() && onSolo)
        {
            onSolo (k76::ids::loudnessOn);
            return;
        }
        slim::toggleSwitch (processor, k76::ids::loudnessOn);
        return;
    }
    if (isInHeader (p) && onOpen)
        onOpen();
}
} // namespace Slim
