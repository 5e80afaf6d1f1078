/*
 * Turns the stages' settings and current gain reductions into response curves in dB, maps
 * frequencies and levels to pixels, and lets the EQ dots be moved with the mouse. The curves are
 * computed from a snapshot taken by readParameters, so handlers that change a parameter take it
 * again before repainting. Dot gestures are delegated to dots, and the other handlers track the
 * hover state and the fine switch. While the view exists it keeps the processor's graph feed
 * turned on.
 */
#include "editor/StageGraph.h"

#include "engine/ParameterIds.h"
#include "engine/Tessara.h"
#include "engine/dsp/Clarify.h"
#include "engine/dsp/DeEsser.h"
#include "engine/dsp/EqBands.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/Scales.h"
#include "kit/qev/WindowSettings.h"

#include <cmath>

namespace ids = k76::ids;

namespace
{
const juce::String minusSign (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
constexpr const char* fineSetting = "stageViewFine";
} // namespace

StageGraph::StageGraph (Tessara& p) : processor (p), dots (p.getParameterState())
{
    // -90 dB is the bottom of the scale in spectrumY, so the spectra start out flat on the floor.
    inputSpectrum.fill (-90.0f);
    outputSpectrum.fill (-90.0f);
    peakSpectrum.fill (-90.0f);
    fine = qev::WindowSettings::getFlag (processor.getBuildSettings().pluginName, fineSetting, true);
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
    // Paired with the call in the destructor, which turns the feed off again.
    processor.setGraphFeed (true);
}

StageGraph::~StageGraph()
{
    // A dot held while the view closes must not leave the host's gestures open.
    dots.endDrag();
    processor.setGraphFeed (false);
}

void StageGraph::resized() { background = {}; }

//==============================================================================
void StageGraph::readParameters()
{
    const char* bandIds[3][3] { { ids::eqLowFrequency, ids::eqLowBandwidth, ids::eqLowGain },
                                { ids::eqMidFrequency, ids::eqMidBandwidth, ids::eqMidGain },
                                { ids::eqHighFrequency, ids::eqHighBandwidth, ids::eqHighGain } };
    for (int b = 0; b < 3; ++b)
    {
        bandSettings[(size_t) b].frequency = processor.getRawValue (bandIds[b][0]);
        bandSettings[(size_t) b].bandwidth = processor.getRawValue (bandIds[b][1]);
        bandSettings[(size_t) b].gain = processor.getRawValue (bandIds[b][2]);
    }
    highPassOn = processor.getRawValue (ids::eqHighPass) > 0.5f;
    highPassFrequency = processor.getRawValue (ids::eqHighPassFrequency);
    deEsserFrequency = processor.getRawValue (ids::deEsserFrequency);
    // With the input stage off, clarify counts as zero whatever its knob says.
    clarifyAmount = processor.getRawValue (ids::inputOn) > 0.5f ? processor.getRawValue (ids::inputClarify) : 0.0f;
}

float StageGraph::eqCurve (float f) const
{
    return k76::EqBands::responseDb (f, bandSettings, highPassOn, highPassFrequency);
}

float StageGraph::deEsserCurve (float f) const
{
    return k76::DeEsser::responseDb (f, deEsserFrequency, reduction[deEssStage]);
}

float StageGraph::clarifyCurve (float f) const { return k76::ClarifyProcessor::responseDb (f, clarifyBands); }

// Samples the curve from 120 to 800 Hz in steps of 3 percent, 65 points in all, and returns the
// deepest cut as a positive number. Starting from 0 makes a curve without any cut return 0.
float StageGraph::clarifyMaxCut() const
{
    float deepest = 0.0f;
    for (double f = 120.0; f < 800.0; f *= 1.03)
        deepest = std::min (deepest, clarifyCurve ((float) f));
    return std::max (-deepest, 0.0f);
}

float StageGraph::stageGain (int s, float f) const
{
    switch (s)
    {
        case expStage:
        case compStage:
        case limStage:
            // These stages turn down all frequencies alike, so f plays no part and the reduction
            // only changes sign.
            return -reduction[(size_t) s];
        case clarifyStage:
            return clarifyCurve (f);
        case eqStage:
            // Scaled by the stage's on amount, so at 0 the curve lies flat.
            return eqCurve (f) * onAmount[eqStage];
        case deEssStage:
            return deEsserCurve (f);
        default:
            return 0.0f;
    }
}

juce::String StageGraph::gainText (float v)
{
    // The sign is added by hand to get a true minus sign. Values that would round to zero carry
    // none: 0.04 gives "0.0", while -3.21 gives a minus sign and "3.2".
    const juce::String magnitude (std::abs ((double) v), 1);
    if (v <= -0.05f)
        return minusSign + magnitude;
    if (v >= 0.05f)
        return "+" + magnitude;
    return "0.0";
}

//==============================================================================
float StageGraph::plotHeight() const noexcept { return (float) std::max (std::max (getHeight() - 6, 0) - 20, 0); }

float StageGraph::xOfFrequency (float f) const noexcept
{
    return (float) kast::frequencyAxis::positionOf ((double) f, (double) getWidth());
}

float StageGraph::spectrumY (float db) const noexcept
{
    // -10 dB lies at the top and -90 dB at the bottom. With a plot 160 high, 1 dB is 2 pixels and
    // -50 dB lands at 6 + 40 * 2 = 86.
    return 6.0f + (juce::jlimit (10.0f, 90.0f, -db) - 10.0f) * plotHeight() / 80.0f;
}

float StageGraph::curveY (float db) const noexcept
{
    // Covers +18 to -24 dB. With a plot 210 high, 1 dB is 5 pixels and 0 dB lands at 6 + 18 * 5 =
    // 96. valuesAt inverts this and must change with it.
    return 6.0f + (18.0f - juce::jlimit (-24.0f, 18.0f, db)) * plotHeight() / 42.0f;
}

bool StageGraph::dotExists (int dot) const
{
    // The three band dots are always there, the high-pass dot only while that filter is on.
    return (dot >= 0 && dot < 3) || (dot == 3 && processor.getRawValue (ids::eqHighPass) > 0.5f);
}

juce::Point<float> StageGraph::dotPosition (int dot) const
{
    static constexpr const char* frequencyIds[4] { ids::eqLowFrequency, ids::eqMidFrequency, ids::eqHighFrequency,
                                                   ids::eqHighPassFrequency };
    // The frequency is read live but the height comes from the snapshot, so a dot sits on the
    // combined curve of all bands and not at its own gain.
    const float f = processor.getRawValue (frequencyIds[juce::jlimit (0, 3, dot)]);
    return { xOfFrequency (f), curveY (eqCurve (f)) };
}

int StageGraph::dotAt (juce::Point<float> position) const
{
    int best = -1;
    // Doubles as the reach of a dot: at 12 pixels or more nothing is hit. On a tie the lower index
    // wins.
    float bestDistance = 12.0f;
    for (int i = 0; i < 4; ++i)
    {
        if (! dotExists (i))
            continue;
        const float d = dotPosition (i).getDistanceFrom (position);
        if (d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

int StageGraph::draggedDot() const noexcept { return dots.getActiveDot(); }

bool StageGraph::overSwitch (juce::Point<float> p) const noexcept
{
    const float w = (float) getWidth();
    return p.x >= w - 132.0f && p.x < w - 12.0f && p.y >= 7.0f && p.y < 23.0f;
}

//==============================================================================
void StageGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    int dot = -1;
    if (overSwitch (p))
    {
        hoverDot = -1;
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }
    else
    {
        dot = hoverDot = dotAt (p);
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    // 0 stands for no frequency to show. The width check also guards the division.
    hoverFrequency = (! overSwitch (p) && dot < 0 && getWidth() > 0)
                         ? (float) kast::frequencyAxis::frequencyAt ((double) p.x / getWidth())
                         : 0.0f;
    repaint();
}

void StageGraph::mouseExit (const juce::MouseEvent&)
{
    // A dot being dragged stays marked when the pointer leaves the view.
    if (draggedDot() < 0)
        hoverDot = -1;
    hoverFrequency = 0.0f;
    repaint();
}

bool StageGraph::valuesAt (juce::Point<float> point, float& frequency, float& gainDb) const
{
    const float ph = plotHeight();
    if (getWidth() <= 0 || ph <= 0.0f)
        return false;
    frequency = (float) kast::frequencyAxis::frequencyAt ((double) point.x / getWidth());
    // Not clamped: a point above the plot gives more than 18 dB. In a plot 210 high, y = 96 gives
    // 18 - 90 / 210 * 42 = 0 dB.
    gainDb = 18.0f - (point.y - 6.0f) / ph * 42.0f;
    return true;
}

void StageGraph::mouseDown (const juce::MouseEvent& e)
{
    if (dots.pressAt (*this, e.position))
        repaint();
}

void StageGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedDot() < 0)
    {
        // Without a held dot a drag counts as plain movement, so the hover display keeps following
        // the pointer.
        mouseMove (e);
        return;
    }
    if (! dots.dragAt (*this, e.position))
        return;
    readParameters();
    repaint();
}

void StageGraph::mouseUp (const juce::MouseEvent& e)
{
    if (draggedDot() >= 0)
    {
        // The gesture is ended first, then the hover state is worked out for the place of release.
        dots.endDrag();
        mouseMove (e);
        repaint();
        return;
    }
    // A drag that merely ends over the switch must not flip it.
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    if (overSwitch (e.position))
    {
        // The switch is 120 wide and splits in the middle: its right half selects fine, its left
        // half clears it. The choice is stored for the next time the view opens.
        fine = e.position.x >= (float) getWidth() - 72.0f;
        qev::WindowSettings::setFlag (processor.getBuildSettings().pluginName, fineSetting, fine);
        repaint();
    }
}

void StageGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    dots.resetGainAt (*this, e.position);
    // Taken again at once, so that the repaint shows the curve with the new gain.
    readParameters();
    repaint();
}

void StageGraph::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    dots.wheelAt (*this, e.position, wheel.deltaY);
    readParameters();
    repaint();
}
