// The Stage View's stage boxes and LEVEL block: each box shows its stage's
// name, on/off state, a small live drawing and a value; the LEVEL block the
// input and output peak meters and the three dynamics thresholds.
#include "editor/StageViewContent.h"
#include "editor/StageViewDrawing.h"

#include "engine/ParameterIds.h"
#include "engine/Tapers.h"
#include "engine/Tessara.h"
#include "engine/dsp/Compressor.h"
#include "engine/dsp/Expander.h"
#include "engine/dsp/Limiter.h"
#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/ThemeFonts.h"

#include <cmath>

namespace ids = k76::ids;

namespace
{
using juce::Colour;
using namespace stageview;
using k76::StageKey;

const Colour black (0xff000000);
// Built from the absolute value and the theme's minusSign, because juce::String (-12) would carry
// an ASCII hyphen; -12 becomes "−12", in step with valueText.
juce::String signedInteger (int v) { return v < 0 ? minusSign + juce::String (-v) : juce::String (v); }

// A stage box's parts: the header, the well with the drawing and the value row.
struct BoxGeometry
{
    float x, y, w, h;
    // nh and ty are the header row's height and top, iw is the width inside the 8 pixel side
    // margins, and dw is the column kept for the header's dash.
    float nh, ty, iw, dw;
    // vh and valueY place the value row; wellY and wh place the well between the header and that
    // row.
    float vh, valueY, wellY, wh;

    // Shares out the height inside two 6 pixel margins in order of priority: header first, then
    // value row, then the gaps and the well. With h 100 the header is 14, the value row starts at
    // y + 80, and the well runs from y + 25 to y + 76. With h 30 only 4 pixels are left after the
    // header; the value row takes them and the well gets 0. Every subtraction is bounded, so no
    // height turns negative.
    explicit BoxGeometry (juce::Rectangle<int> bounds)
        : x ((float) bounds.getX()), y ((float) bounds.getY()), w ((float) bounds.getWidth()), h ((float) bounds.getHeight())
    {
        nh = std::min (std::max (h - 12.0f, 0.0f), 14.0f);
        ty = y + 6.0f;
        iw = std::max (w - 16.0f, 0.0f);
        dw = std::min (iw, 12.0f);
        const float rest = std::max (h - 12.0f, 0.0f) - nh;
        vh = std::min (rest, 14.0f);
        valueY = ty + nh + rest - vh;
        const float g1 = std::min (rest - vh, 5.0f);
        wellY = ty + nh + g1;
        wh = (rest - vh - g1) - std::min (rest - vh - g1, 4.0f);
    }
};

// The LEVEL block's meter scale: its left edge u and the meters' top mt, height mh and bottom mb.
struct LevelGeometry
{
    float x, y, w, h, ih, iy, ix, iw, u, mt, mh, mb;

    // Reserves 24 pixels at the left for the scale's numbers, 14 plus 10 above the meters for the
    // title, and 18 below them for the held output value. With h 200 the meters run from mt = y +
    // 30 to mb = y + 176.
    explicit LevelGeometry (juce::Rectangle<int> bounds)
        : x ((float) bounds.getX()), y ((float) bounds.getY()), w ((float) bounds.getWidth()), h ((float) bounds.getHeight())
    {
        ih = std::max (h - 12.0f, 0.0f);
        iy = y + 6.0f;
        ix = x + 8.0f;
        iw = std::max (w - 16.0f, 0.0f);
        u = ix + std::min (iw, 24.0f);
        mt = iy + std::min (ih, 14.0f) + 10.0f;
        mh = std::max (std::max (ih - std::min (ih, 14.0f) - 10.0f, 0.0f) - 18.0f, 0.0f);
        mb = mt + mh;
    }
    // 0 dB lies at mt and -80 dB at mb, linear between them: with mh 160, -20 dB is 40 pixels
    // below mt. Values outside the range are held at the ends, so a level of -100 gives an empty
    // bar and not one that runs below the meter.
    float yOf (float v) const { return mt - juce::jlimit (-80.0f, 0.0f, v) * mh / 80.0f; }
};
} // namespace

juce::String StageViewContent::valueText (float v)
{
    // One decimal is kept, so the sign is decided at -0.05, where the magnitude starts to round to
    // 0.1. -0.04 reads "0.0 dB" without a minus, and -3.27 reads "−3.3 dB".
    const juce::String magnitude (std::abs ((double) v), 1);
    return (v <= -0.05f ? minusSign + magnitude : magnitude) + " dB";
}

// Stages with a curve go by the graph's onAmount and switch at its halfway point; a box without
// one has curveStage -1, which must not index the array, and reads the output's parameter instead.
bool StageViewContent::boxIsOn (int code) const
{
    const int s = chainEntry (code).curveStage;
    return s >= 0 ? graph.onAmount[(size_t) s] > 0.5f : processor.getRawValue (ids::outputOn) > 0.5f;
}

juce::String StageViewContent::boxValue (int code) const
{
    // The on test comes first, so a stage that is off shows no number even if its reduction has
    // not yet reached 0.
    if (! boxIsOn (code))
        return "OFF";
    const auto entry = chainEntry (code);
    switch (entry.stage)
    {
        case StageKey::input:
            // INPUT can be on while its clarify amount is 0; that also reads "OFF", since there is
            // no cut to report.
            return processor.getRawValue (ids::inputClarify) <= 0.0f ? juce::String ("OFF") : valueText (-graph.clarifyMaxCut());
        case StageKey::deEsser:
        case StageKey::expander:
        case StageKey::compressor:
        case StageKey::limiter:
            // Reductions are held as positive dB, so they are negated for display: 4.2 reads "−4.2
            // dB". At 0 the negation gives -0.0, which valueText still shows without a minus.
            return valueText (-graph.reduction[(size_t) entry.curveStage]);
        case StageKey::eq:
        {
            int n = 0;
            for (const char* id : { ids::eqLowGain, ids::eqMidGain, ids::eqHighGain })
                n += std::abs (processor.getRawValue (id)) >= 0.1f ? 1 : 0;
            return n == 0 ? juce::String ("FLAT") : juce::String (n) + (n == 1 ? " band" : " bands");
        }
        case StageKey::output:
        case StageKey::loudness:
            break;
    }
    // Reached through the break above, for the output box only; the floor test keeps a silent
    // output from being shown as a number.
    return graph.outputLevel <= -99.0f ? minusSign + "inf" : valueText (graph.outputLevel);
}

// Callers pass only the codes of the three dynamics stages; any code that is neither the expander
// nor the compressor is treated as the limiter. The parameters are read once per call, so the
// curve, the threshold and the operating point agree with each other.
StageViewContent::TransferCurve StageViewContent::transferCurve (int code, float r) const
{
    TransferCurve c;
    // At 0.05 dB of reduction or less the point is placed from the input level instead of being
    // worked back from r.
    const bool active = r > 0.05f;
    const float input = graph.inputLevel;
    const auto stage = chainEntry (code).stage;
    if (stage == StageKey::expander)
    {
        const float t = processor.getRawValue (ids::expanderThreshold), ratio = processor.getRawValue (ids::expanderRatio),
                    range = processor.getRawValue (ids::expanderRange);
        c.threshold = t;
        // Captured by value: the function is returned inside the struct and runs after t, ratio
        // and range have gone out of scope.
        c.out = [=] (float in) { return k76::ExpanderModel::transferDb (in, t, ratio, range); };
        // While the expander reduces, the point sits at the level that gives r, so it moves with
        // the shown reduction and not with the input meter. Otherwise it stays at or above the
        // threshold, where nothing is expanded: with t -40 and input -50 it rests at -40. A ratio
        // of 1 reduces nothing, so no level could be found for r.
        c.operating = (active && ratio > 1.0f) ? k76::ExpanderModel::levelAtReduction (r, t, ratio) : std::max (t, input);
    }
    else if (stage == StageKey::compressor)
    {
        const float t = processor.getRawValue (ids::compressorThreshold), ratio = processor.getRawValue (ids::compressorRatio);
        c.threshold = t;
        c.out = [=] (float in) { return k76::CompressorModel::transferDb (in, t, ratio); };
        // The mirror of the expander: a compressor acts above its threshold, so the idle point
        // stays at or below it. With t -20, an input of -12 rests at -20 and an input of -30 stays
        // at -30.
        c.operating = (active && ratio > 1.0f) ? k76::CompressorModel::levelAtReduction (r, t, ratio) : std::min (t, input);
    }
    else
    {
        const float t = processor.getRawValue (ids::limiterThreshold);
        // The limiter's ratio parameter is not used directly: the taper turns it into the slope
        // that both the curve and the operating point need.
        const float slope = k76::ratioTaper (processor.getRawValue (ids::limiterRatio));
        c.threshold = t;
        c.out = [=] (float in) { return k76::LimiterModel::transferDb (in, t, slope); };
        c.operating = (active && slope > 0.01f) ? k76::LimiterModel::levelAtReduction (r, t, slope) : std::min (t, input);
    }
    return c;
}

// Draws the part of a box that depends on no level or reduction, only on its place, stage, focus
// and on state; paintStageBoxReadings goes on top. Anything that moves with the audio belongs
// there and not here, as the static layer is kept between frames.
void StageViewContent::paintStageBoxFrame (juce::Graphics& g, juce::Rectangle<int> bounds, int code, bool first)
{
    const auto entry = chainEntry (code);
    const int s = entry.curveStage;
    const Colour colour (entry.colour);
    // The test for 0 or more is needed because the output box has curveStage -1, which would
    // otherwise match a soloStage of -1 and look pinned while nothing is.
    const bool soloed = graph.soloStage >= 0 && s == graph.soloStage;
    const bool hovered = s >= 0 && s == graph.hoverStage;
    const bool on = boxIsOn (code);
    const BoxGeometry b (bounds);
    const float x = b.x, y = b.y, w = b.w, h = b.h;

    // A dark line beside a light one forms the groove between neighbours. The dark one lies one
    // pixel outside these bounds, over the box to the left, so the first box has none.
    if (! first)
    {
        g.setColour (alphaByte (black, 0x73));
        g.fillRect (juce::Rectangle<float> (x - 1.0f, y + 8.0f, 1.0f, h - 16.0f));
        g.setColour (alphaByte (white, 0x0d));
        g.fillRect (juce::Rectangle<float> (x, y + 8.0f, 1.0f, h - 16.0f));
    }

    // A pinned box under the mouse shows only the pinned look; the two tints are never added
    // together.
    if (soloed)
    {
        g.setColour (alphaByte (colour, 0x14));
        g.fillRect (juce::Rectangle<float> (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f));
        g.setColour (alphaByte (colour, 0xe6));
        g.fillRect (juce::Rectangle<float> (x + 10.0f, y + h - std::min (h, 3.0f) - 1.0f, std::max (w - 20.0f, 0.0f),
                                            std::min (h, 3.0f)));
    }
    else if (hovered)
    {
        g.setColour (alphaByte (white, 0x08));
        g.fillRect (juce::Rectangle<float> (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f));
    }

    // Header: the stage's dash and name.
    g.setColour (colour.withAlpha (on ? 1.0f : 0.4f));
    // The dash keeps its 12 pixel width; in a box too narrow for it, it is centred on the column
    // that is left.
    g.fillRect (juce::Rectangle<float> (x + 8.0f + (b.dw - 12.0f) / 2.0f, b.ty + (b.nh - 2.0f) / 2.0f, 12.0f, 2.0f));
    const float nameGap = std::min (b.iw - b.dw, 6.0f);
    g.setColour (lightText.withAlpha (on ? 1.0f : 0.5f));
    g.setFont (kast::ThemeFonts::condensedFont (11.4f, 1).withExtraKerningFactor (0.1f));
    // Narrow boxes (the smallest window) squeeze a long name rather than cut it.
    g.drawFittedText (
        entry.name,
        juce::Rectangle<float> (x + 8.0f + b.dw + nameGap, b.ty, b.iw - b.dw - nameGap, b.nh).getSmallestIntegerContainer(),
        juce::Justification::centredLeft, 1, 0.7f);

    // Body: the well that holds the drawing.
    const juce::Rectangle<float> well (x + 8.0f, b.wellY, b.iw, b.wh);
    kast::fillInsetBox (g, well, 1.6f);
    kast::drawInsetRim (g, well, 1.6f);
}

void StageViewContent::paintStageBoxReadings (juce::Graphics& g, juce::Rectangle<int> bounds, int code)
{
    const auto entry = chainEntry (code);
    const int s = entry.curveStage;
    const Colour colour (entry.colour);
    const bool on = boxIsOn (code);

    const int focus = graph.focusStage();
    // With a focus set, the drawings of the other stages fade to 0.45, and the output box, whose
    // stage is -1, always fades with them. An unfocused stage that is off ends at 0.4 * 0.45 =
    // 0.18. The helpers take this alpha from m.
    const float dim = (focus < 0 || s == focus) ? 1.0f : 0.45f;
    const auto m = colour.withAlpha ((on ? 1.0f : 0.4f) * dim);
    const BoxGeometry b (bounds);
    const float x = b.x, iw = b.iw, wellY = b.wellY, wh = b.wh;

    // The drawing keeps 4 pixels from the well's sides and 5 from its top and bottom; a well too
    // small for that gives an empty area, not a negative one.
    const juce::Rectangle<float> d (x + 12.0f, wellY + 5.0f, std::max (iw - 8.0f, 0.0f), std::max (wh - 10.0f, 0.0f));
    const char* caption = "GR";
    switch (entry.stage)
    {
        case StageKey::input:
            caption = "CLARIFY";
            paintMiniCurve (
                g, d, m, 100.0f, 1000.0f, -8.0f, 1.0f, [this] (float f) { return graph.clarifyCurve (f); }, 0.0f);
            break;
        case StageKey::deEsser:
            paintMiniCurve (
                g, d, m, 500.0f, 20000.0f, -10.0f, 1.0f, [this] (float f) { return graph.deEsserCurve (f); },
                graph.deEsserFrequency);
            break;
        case StageKey::expander:
        case StageKey::compressor:
        case StageKey::limiter:
            paintTransferCurve (g, d, m, code, graph.reduction[(size_t) entry.curveStage]);
            break;
        case StageKey::eq:
            caption = "CURVE";
            paintMiniCurve (
                g, d, m, 20.0f, 20000.0f, -12.0f, 12.0f,
                [this] (float f) { return graph.eqCurve (f) * graph.onAmount[StageGraph::eqStage]; }, 0.0f);
            break;
        case StageKey::output:
        case StageKey::loudness:
            caption = "LEVEL";
            paintOutputMeter (g, d, m);
            break;
    }
    const auto value = boxValue (code);

    const auto font = kast::ThemeFonts::labelFont (10.0f);
    g.setFont (font);
    const juce::Rectangle<float> valueRow (x + 8.0f, b.valueY, iw, b.vh);
    // The caption gives way first: it is drawn only if it and the value fit with 8 pixels between
    // them. Text widths of 20 and 35 need 63 pixels, so at 60 the value stands alone.
    if (iw >= font.getStringWidthFloat (value) + font.getStringWidthFloat (caption) + 8.0f)
    {
        g.setColour (greyText.withAlpha (on ? 1.0f : 0.6f));
        g.drawText (caption, valueRow, juce::Justification::centredLeft, false);
    }
    g.setColour (lightText.withAlpha (on ? 1.0f : 0.5f));
    g.drawText (value, valueRow, juce::Justification::centredRight, false);
}

void StageViewContent::paintMiniCurve (juce::Graphics& g, juce::Rectangle<float> area, Colour m, float fLo, float fHi,
                                       float dbMin, float dbMax, const std::function<float (float)>& curve, float marker)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // dbMax is at the top and dbMin at the bottom, with values beyond them held at the edge. For
    // -12 to 12 over 48 pixels, 6 dB lies 12 below the top and 0 dB at 24.
    const auto yOf = [=] (float v) { return y + (dbMax - juce::jlimit (dbMin, dbMax, v)) * h / (dbMax - dbMin); };
    const float y0 = yOf (0.0f);

    g.setColour (alphaByte (white, 0x14));
    g.fillRect (juce::Rectangle<float> (x, y0, w, 1.0f));

    // A marker of 0 means none, and has no logarithm to place it by.
    if (marker > 0.0f)
    {
        g.setColour (m.withMultipliedAlpha (0.25f));
        // Placed on the same logarithmic axis as the curve: 2000 Hz between 500 and 20000 is log 4
        // / log 40, about 0.38 of the width.
        g.fillRect (juce::Rectangle<float> (x + std::log (marker / fLo) * w / std::log (fHi / fLo), y, 1.0f, h));
    }

    // With no width the loop would still run once and divide 0 by 0 for its frequency.
    if (w <= 0.0f)
        return;
    juce::Path path;
    for (float px = x; px <= x + w; px += 1.5f)
    {
        // Equal pixel steps are equal frequency ratios: halfway between 100 and 1000 Hz is about
        // 316 Hz.
        const float f = fLo * std::pow (fHi / fLo, (px - x) / w);
        const juce::Point<float> p (px, yOf (curve (f)));
        // The exact float comparison holds because px starts as a copy of x, so the first pass
        // alone opens the path.
        if (px == x)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    // The fill closes a copy along the 0 dB line, which shades boosts above it and cuts below it;
    // the original stays open, so the stroke does not trace that baseline.
    auto area0 = path;
    area0.lineTo (x + w, y0);
    area0.lineTo (x, y0);
    area0.closeSubPath();
    g.setColour (m.withMultipliedAlpha (0.15f));
    g.fillPath (area0);
    g.setColour (m);
    g.strokePath (path, juce::PathStrokeType (1.5f));
}

void StageViewContent::paintTransferCurve (juce::Graphics& g, juce::Rectangle<float> area, Colour m, int code, float r)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // Both axes cover -80 to 0 dB, input to the right and output upwards, so -20 dB lies at three
    // quarters of either.
    const auto xOf = [=] (float v) { return x + (juce::jlimit (-80.0f, 0.0f, v) + 80.0f) * w / 80.0f; };
    const auto yOf = [=] (float v) { return y + h - (juce::jlimit (-80.0f, 0.0f, v) + 80.0f) * h / 80.0f; };
    const auto curve = transferCurve (code, r);
    const float threshold = curve.threshold, operating = curve.operating;
    const auto& out = curve.out;

    g.setColour (alphaByte (white, 0x12));
    // The diagonal is output equal to input; the curve's distance below it is the reduction at
    // that level.
    g.drawLine (x, y + h, x + w, y, 1.0f);

    g.setColour (m.withMultipliedAlpha (0.25f));
    g.fillRect (juce::Rectangle<float> (xOf (threshold), y, 1.0f, h));

    juce::Path path;
    // One point per whole dB, 81 in all, whatever the width of the box.
    for (int in = -80; in <= 0; ++in)
    {
        const juce::Point<float> p (xOf ((float) in), yOf (out ((float) in)));
        if (in == -80)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    g.setColour (m);
    g.strokePath (path, juce::PathStrokeType (1.5f));

    // Close to the bottom of the range the point would only sit in the corner, so it is left out.
    if (operating > -79.0f)
    {
        // Goes through the same function as the curve, so the point lies on the drawn line
        // whichever way its level was chosen.
        const juce::Point<float> p (xOf (operating), yOf (out (operating)));
        g.setColour (white.withAlpha (m.getFloatAlpha()));
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (p));
        g.setColour (m);
        g.drawEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (p), 1.0f);
    }
}

void StageViewContent::paintOutputMeter (juce::Graphics& g, juce::Rectangle<float> area, Colour m)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto bar = [&] (float bx, Colour c, float level) {
        g.setColour (alphaByte (white, 0x0a));
        g.fillRect (juce::Rectangle<float> (bx, y, 10.0f, h));
        // -80 dB and below give an empty bar and 0 dB and above a full one; -20 dB fills 0.75 of
        // the height.
        const float top = y + h - juce::jlimit (0.0f, 1.0f, (level + 80.0f) / 80.0f) * h;
        g.setColour (c.withMultipliedAlpha (0.85f));
        g.fillRect (juce::Rectangle<float> (bx, top, 10.0f, y + h - top));
    };
    // The bars lie 3 pixels either side of the centre, input left and output right. The input's
    // grey borrows m's alpha so that both dim together.
    bar (x + w / 2.0f - 13.0f, greyText.withAlpha (m.getFloatAlpha()), graph.inputLevel);
    bar (x + w / 2.0f + 3.0f, m, graph.outputLevel);
}

void StageViewContent::paintLevelScale (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    kast::fillInsetBox (g, bounds.toFloat(), 2.8f);
    kast::drawInsetRim (g, bounds.toFloat(), 2.8f);

    const LevelGeometry l (bounds);
    const float u = l.u;
    g.setColour (greyText);
    g.setFont (kast::ThemeFonts::captionFont (10.0f));
    g.drawText ("LEVEL", juce::Rectangle<float> (l.ix, l.iy, l.iw, std::min (l.ih, 14.0f)), juce::Justification::centredLeft,
                false);

    g.setFont (kast::ThemeFonts::labelFont (9.0f));
    for (int v = 0; v >= -78; v -= 6)
    {
        // Rounded to a whole pixel so that the one pixel line is not smeared over two rows.
        const auto ty = (float) nearest (l.yOf ((float) v));
        // Ticks come every 6 dB; those on multiples of 12, from 0 to -72, are longer, brighter and
        // numbered.
        const bool major = v % 12 == 0;
        const float k = major ? 5.0f : 3.0f;
        g.setColour (white.withAlpha (major ? 0.1f : 0.05f));
        // Starts k pixels left of the bars and passes behind both, which end at u + 24.
        g.fillRect (juce::Rectangle<float> (u - k, ty, 26.0f + k, 1.0f));
        if (major)
        {
            g.setColour (dimText);
            g.drawText (signedInteger (v), juce::Rectangle<float> (u - 30.0f, ty - 6.0f, 23.0f, 12.0f),
                        juce::Justification::centredRight, false);
        }
    }
}

void StageViewContent::paintLevelReadings (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    const LevelGeometry l (bounds);
    const float x = l.x, w = l.w, u = l.u, mt = l.mt, mh = l.mh, mb = l.mb;
    const auto yOf = [&l] (float v) { return l.yOf (v); };

    const auto bar = [&] (float bx, Colour c, float level, float hold) {
        g.setColour (alphaByte (white, 0x0a));
        g.fillRect (juce::Rectangle<float> (bx, mt, 10.0f, mh));
        const float top = yOf (level);
        g.setColour (alphaByte (c, 0xd9));
        g.fillRect (juce::Rectangle<float> (bx, top, 10.0f, mb - top));
        // yOf holds lower values at the bottom, so without this test a silent meter would keep a
        // marker lying on its floor.
        if (hold > -80.0f)
        {
            g.setColour (c);
            g.fillRect (juce::Rectangle<float> (bx, (float) nearest (yOf (hold)) - 1.0f, 10.0f, 2.0f));
        }
    };
    bar (u, greyText, graph.inputLevel, graph.inputHold);
    bar (u + 14.0f, lightText, graph.outputLevel, graph.outputHold);

    g.setColour (lightText);
    g.setFont (kast::ThemeFonts::labelFont (9.5f));
    // Shows the held output peak, not the moving level, and cuts the text at its space, so "−3.3
    // dB" fits the narrow row as "−3.3".
    g.drawText (graph.outputHold <= -99.0f ? minusSign + "inf" : valueText (graph.outputHold).upToFirstOccurrenceOf (" ", false, false),
                juce::Rectangle<float> (u - 4.0f, mb + 4.0f, 34.0f, 12.0f), juce::Justification::centred, false);

    struct Threshold
    {
        const char* name;
        float value;
        int stage;
        float y;
    };
    const auto threshold = [this] (int curve, const char* id) {
        return Threshold { StageGraph::curveStages[(size_t) curve].name, processor.getRawValue (id), curve, 0.0f };
    };
    std::array<Threshold, 3> thresholds { {
        threshold (StageGraph::limStage, ids::limiterThreshold),
        threshold (StageGraph::compStage, ids::compressorThreshold),
        threshold (StageGraph::expStage, ids::expanderThreshold),
    } };
    for (auto& t : thresholds)
        t.y = yOf (t.value);
    // Top to bottom order is what the label spacing below relies on. The sort is stable so that
    // equal heights keep the order limiter, compressor, expander and the labels do not swap
    // places.
    std::stable_sort (thresholds.begin(), thresholds.end(), [] (const Threshold& a, const Threshold& c) { return a.y < c.y; });

    const int focus = graph.focusStage();
    g.setFont (kast::ThemeFonts::labelFont (10.0f));
    // Far enough above the meters that the first label is never pushed down by it.
    float p = mt - 100.0f;
    for (const auto& t : thresholds)
    {
        // Faint when the stage is off, 0.65 when on but idle, and full once it reduces by more
        // than 0.3 dB; a focus on another stage then scales this by 0.35.
        float o = graph.onAmount[(size_t) t.stage] > 0.5f ? (graph.reduction[(size_t) t.stage] > 0.3f ? 1.0f : 0.65f) : 0.25f;
        float thickness = 1.5f;
        if (focus >= 0)
        {
            if (focus == t.stage)
                thickness = 2.5f;
            else
                o *= 0.35f;
        }
        const auto colour = Colour (StageGraph::curveStages[(size_t) t.stage].colour()).withAlpha (o);
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (u - 2.0f, t.y - thickness / 2.0f, 32.0f, thickness));

        // The label is two rows of 11 pixels centred on its line, unless the one before it reaches
        // that far. Lines at 40 and 45 with mt 30 put the labels at 29 and 53.
        float ly = std::max (p, t.y - 11.0f);
        // A threshold at 0 dB would put its label at mt - 11; it is held at mt - 6, clear of the
        // title.
        if (mt - 6.0f > ly)
            ly = mt - 6.0f;
        else
            ly = std::min (mb - 22.0f, ly);
        // 22 pixels of text and a gap of 2 before the next label may start.
        p = ly + 24.0f;

        // Works out so that the label, which starts at u + 34, ends 4 pixels inside the block's
        // right edge.
        const float labelWidth = (x + w) - (u + 26.0f) - 12.0f;
        g.drawText (t.name, juce::Rectangle<float> (u + 34.0f, ly, labelWidth, 11.0f), juce::Justification::centredLeft, false);
        g.drawText (signedInteger (juce::roundToInt (t.value)), juce::Rectangle<float> (u + 34.0f, ly + 11.0f, labelWidth, 11.0f),
                    juce::Justification::centredLeft, false);
    }
}
