/*
 * Turns actions on numbered dots into parameter changes wrapped in host gestures. A press opens
 * the gestures of the dot's parameters, drags write values while they are open, and a release,
 * another press on a dot or destruction closes them; the wheel and the double click each make one
 * complete gesture. Hit tests and axis values come from the Axes passed with each call, so no plot
 * is kept here.
 */
#include "panels/EqDotControl.h"

#include "engine/ParameterGesture.h"
#include "engine/ParameterIds.h"

#include <cmath>

namespace
{
constexpr float wheelStep = 0.15f;

juce::String textOf (const juce::RangedAudioParameter* p)
{
    return p != nullptr ? p->getCurrentValueAsText() : juce::String();
}
} // namespace

EqDotControl::EqDotControl (juce::AudioProcessorValueTreeState& s) : state (&s)
{
    using namespace k76::ids;
    // The order carries the index arithmetic used below: a band's frequency is at its dot number,
    // its bandwidth 3 further and its gain 6 further. The mid band has 1, 4 and 7.
    const char* ids[] = { eqLowFrequency, eqMidFrequency, eqHighFrequency, eqLowBandwidth, eqMidBandwidth,
                          eqHighBandwidth, eqLowGain, eqMidGain, eqHighGain, eqHighPassFrequency };
    for (size_t i = 0; i < parameters.size(); ++i)
        parameters[i] = state->getParameter (ids[i]);
}

EqDotControl::~EqDotControl()
{
    endDrag();
}

juce::Array<juce::RangedAudioParameter*> EqDotControl::parametersOf (int dot) const
{
    juce::Array<juce::RangedAudioParameter*> list;
    if (dot >= 0 && dot < highPassDot)
    {
        list.add (parameters[(size_t) dot]);
        list.add (parameters[(size_t) dot + 6]);
    }
    else if (dot == highPassDot)
    {
        list.add (parameters[9]);
    }
    // Dropping nulls lets the gesture loops call each entry unchecked.
    list.removeAllInstancesOf (nullptr);
    return list;
}

void EqDotControl::beginDrag (int dot)
{
    if (dot < 0 || dot >= numDots)
        return;
    endDrag(); // a new press never leaves an earlier gesture open

    activeDot = dot;
    for (auto* p : parametersOf (dot))
        p->beginChangeGesture();
}

void EqDotControl::dragTo (float frequency, float gainDb)
{
    if (activeDot == noDot)
        return;

    if (activeDot == highPassDot)
    {
        setParameterReal (parameters[9], frequency);
        return;
    }
    setParameterReal (parameters[(size_t) activeDot], frequency);
    setParameterReal (parameters[(size_t) activeDot + 6], gainDb);
}

void EqDotControl::endDrag()
{
    // The list is built again from the same dot, and the parameters stay fixed after construction,
    // so each gesture begun gets its end. The dot may only be cleared afterwards. Without a drag
    // this does nothing.
    if (activeDot != noDot)
        for (auto* p : parametersOf (activeDot))
            p->endChangeGesture();
    activeDot = noDot;
}

bool EqDotControl::pressAt (const Axes& axes, juce::Point<float> point)
{
    const int dot = axes.dotAt (point);
    if (dot < 0)
        return false;
    beginDrag (dot);
    // Keeps the dot from jumping to the pointer: a dot at (100, 50) pressed at (103, 48) gives
    // (-3, 2), so a drag to (110, 48) reads the values at (107, 50).
    dragOffset = axes.dotPosition (dot) - point;
    return true;
}

bool EqDotControl::dragAt (const Axes& axes, juce::Point<float> point)
{
    float frequency = 0.0f, gainDb = 0.0f;
    if (activeDot == noDot || ! axes.valuesAt (point + dragOffset, frequency, gainDb))
        return false;
    dragTo (frequency, gainDb);
    return true;
}

void EqDotControl::wheelAt (const Axes& axes, juce::Point<float> point, float wheelDelta)
{
    adjustBandwidth (axes.dotAt (point), wheelDelta);
}

void EqDotControl::resetGainAt (const Axes& axes, juce::Point<float> point)
{
    const int dot = axes.dotAt (point);
    if (dot < 0 || dot >= highPassDot)
        return;
    if (auto* gain = parameters[(size_t) dot + 6])
        k76::setAsCompleteGesture (*gain, gain->getDefaultValue());
}

void EqDotControl::adjustBandwidth (int dot, float wheelDelta)
{
    if (dot < 0 || dot >= highPassDot || ! std::isfinite (wheelDelta))
        return;
    auto* p = parameters[(size_t) dot + 3];
    if (p == nullptr)
        return;

    // Works on the normalised value: from 0.5 a delta of 1 gives 0.35 and a delta of -1 gives
    // 0.65, held within 0 to 1.
    k76::setAsCompleteGesture (*p, juce::jlimit (0.0f, 1.0f, p->getValue() - wheelStep * wheelDelta));
}

void EqDotControl::setParameterReal (juce::RangedAudioParameter* parameter, float value)
{
    // JUCE's clamp, snap and normalise all pass a NaN straight through to the
    // parameter, the DSP and the saved state.
    if (parameter == nullptr || ! std::isfinite (value))
        return;

    const auto& range = parameter->getNormalisableRange();
    const float clamped = juce::jlimit (range.start, range.end, value);
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (clamped)));
}

juce::String EqDotControl::dotLabel (int dot, bool withBandwidth) const
{
    if (dot == highPassDot)
        return "HPF  " + textOf (parameters[9]);
    if (dot < 0 || dot > highPassDot)
        return {};

    auto text = textOf (parameters[(size_t) dot]) + "  " + textOf (parameters[(size_t) dot + 6]);
    if (withBandwidth)
        text << "  " << textOf (parameters[(size_t) dot + 3]);
    return text;
}
