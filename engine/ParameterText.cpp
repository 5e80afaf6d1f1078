/*
 * Turns parameter values into display text and typed text back into values. The writers choose
 * unit and decimals by size, with limits set where rounding would otherwise spill into the next
 * form. The readers all take the leading number through numberFromText and then look at the unit,
 * so text without one is read as ms, Hz or dB.
 */
#include "engine/ParameterText.h"

#include <cmath>
#include <limits>

namespace k76
{
namespace
{
// Rounded to the nearest tenth, halves away from zero, in single precision;
// a result of zero is plain zero, never minus zero.
float roundToTenth (float value)
{
    const float r = std::round (value * 10.0f) / 10.0f;
    return r == 0.0f ? 0.0f : r;
}
} // namespace

int roundHalfEven (float value)
{
    // Follows the current floating-point rounding mode, which by default sends 2.5 to 2 and 3.5 to
    // 4.
    return static_cast<int> (std::nearbyint (value));
}

juce::String dbText (float value)
{
    return juce::String (roundToTenth (value), 1) + " dB";
}

juce::String signedDbText (float value)
{
    const float r = roundToTenth (value);
    // Tests the rounded value, so 0.04 shows as "0.0 dB" without a plus.
    return (r > 0.0f ? "+" : "") + juce::String (r, 1) + " dB";
}

juce::String percentText (float value)
{
    return juce::String (roundHalfEven (value)) + "%";
}

juce::String octaveText (float value)
{
    return juce::String (value, 1) + " oct";
}

juce::String ratioText (float value)
{
    // From 9.95 one decimal would round up to "10.0:1", so whole numbers take over and 9.96 shows
    // as "10:1".
    if (value < 9.95f)
        return juce::String (value, 1) + ":1";
    return juce::String (roundHalfEven (value)) + ":1";
}

juce::String timeText (float ms)
{
    if (ms < 9.95f)
        return juce::String (ms, 1) + " ms";
    // From 999.5 the text would read "1000 ms"; it becomes "1.00 s" instead.
    if (ms < 999.5f)
        return juce::String (roundHalfEven (ms)) + " ms";
    return juce::String (ms / 1000.0f, 2) + " s";
}

juce::String frequencyText (float hz)
{
    if (hz < 999.5f)
        return juce::String (roundHalfEven (hz)) + " Hz";
    if (hz < 9950.0f)
        return juce::String (hz / 1000.0f, 1) + " kHz";
    return juce::String (roundHalfEven (hz / 1000.0f)) + " kHz";
}

juce::String lufsText (float value)
{
    return juce::String (value, 1) + " LUFS";
}

juce::String expanderRangeText (float value)
{
    if (value >= 59.95f)
        return "FULL";
    return dbText (value);
}

float numberFromText (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    // The longest leading run of the form [sign] digits [. digits].
    const auto start = p;
    if (*p == '-' || *p == '+')
        ++p;

    bool anyDigit = false;
    while (p.isDigit())
    {
        anyDigit = true;
        ++p;
    }

    if (*p == '.')
    {
        auto afterPoint = p + 1;
        while (afterPoint.isDigit())
        {
            anyDigit = true;
            ++afterPoint;
        }
        // Digits are optional on either side of the point: "5." and ".5" both count, while a lone
        // "." has no digit and reads 0.
        p = afterPoint;
    }

    if (! anyDigit)
        return 0.0f;

    // A run of digits too long for a float gives no number either.
    const double number = juce::String (start, p).getDoubleValue();
    if (! std::isfinite (number) || std::abs (number) > (double) std::numeric_limits<float>::max())
        return 0.0f;
    return static_cast<float> (number);
}

float timeFromText (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    const float number = numberFromText (t);
    // "1.5 s" gives 1500, but "20 ms" also ends in s and must stay 20.
    if (t.endsWithChar ('s') && ! t.endsWith ("ms"))
        return number * 1000.0f;
    return number;
}

float frequencyFromText (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    const float number = numberFromText (t);
    // "2.5k" and "2.5 kHz" both give 2500.
    return t.containsChar ('k') ? number * 1000.0f : number;
}

float expanderRangeFromText (const juce::String& text)
{
    const auto t = text.trim();
    if (t.startsWithIgnoreCase ("f"))
        return 60.0f;
    return numberFromText (t);
}
} // namespace k76
