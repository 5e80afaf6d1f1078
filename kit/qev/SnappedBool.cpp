/*
 * Keeps one atomic bool as the current state of a host parameter, so that threads can read and
 * write it without a lock. Incoming values are compared with 0.5 and go out as exactly 0 or 1. The
 * text methods convert what is passed to them and leave the stored value alone.
 */
#include "kit/qev/SnappedBool.h"

namespace qev
{
SnappedBool::SnappedBool (const juce::ParameterID& parameterId, const juce::String& parameterName, bool defaultOn)
    : juce::RangedAudioParameter (parameterId, parameterName, juce::AudioProcessorParameterWithIDAttributes()),
      value (defaultOn),
      defaultValue (defaultOn)
{
}

SnappedBool::~SnappedBool() = default;

float SnappedBool::getValue() const { return value.load() ? 1.0f : 0.0f; }

// 0.5 itself counts as on; getText uses the same threshold, so text and state agree.
void SnappedBool::setValue (float newValue) { value.store (newValue >= 0.5f); }

float SnappedBool::getDefaultValue() const { return defaultValue ? 1.0f : 0.0f; }

int SnappedBool::getNumSteps() const { return 2; }

bool SnappedBool::isDiscrete() const { return true; }

bool SnappedBool::isBoolean() const { return true; }

juce::String SnappedBool::getText (float normalisedValue, int maximumLength) const
{
    const bool on = normalisedValue >= 0.5f;
    if (textFunction)
        return textFunction (on, maximumLength);
    return on ? "On" : "Off";
}

namespace
{
// The text's leading integer (white space and a sign allowed before the
// digits); false when the text does not start with a number.
bool leadingInteger (const juce::String& text, long long& result)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    if (! p.isDigit())
        return false;

    long long v = 0;
    while (p.isDigit())
    {
        // After 15 significant digits the rest are read but not added, so a long number cannot
        // overflow. Whether it is zero, which is what the caller asks, is unaffected.
        if (v < 100000000000000LL)
            v = v * 10 + (*p - '0');
        ++p;
    }

    result = negative ? -v : v;
    return true;
}
} // namespace

float SnappedBool::getValueForText (const juce::String& text) const
{
    if (parser)
        return parser (text) ? 1.0f : 0.0f;

    // Numbers come before words: "2 x" and "-1" are on, "0.7" is off because reading stops at the
    // point.
    long long number = 0;
    if (leadingInteger (text, number))
        return number != 0 ? 1.0f : 0.0f;

    const auto word = text.trim();
    if (word.equalsIgnoreCase ("on") || word.equalsIgnoreCase ("true") || word.equalsIgnoreCase ("yes"))
        return 1.0f;

    return 0.0f;
}

const juce::NormalisableRange<float>& SnappedBool::getNormalisableRange() const { return range; }
} // namespace qev
