/*
 * Pins down the text shown for control values, the values read back from typed text, and the
 * curves that map a control's position from 0 to 1 onto a threshold in dB or a ratio slope. Most
 * tests walk a table of inputs and expected results, and print the failing input. The text and
 * taper functions are called directly, while one test builds the whole processor and goes through
 * its parameters. The inverse tapers and the ratio parser are also run back through their forward
 * functions, so a change to one side has to be matched on the other.
 */
#include "engine/ParameterText.h"
#include "engine/Tapers.h"
#include "engine/Tessara.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace k76;

namespace
{
// One row of the table below. The plain function pointer lets formatters for different units share
// a loop, so each must take a single float and return a juce::String.
struct TextCase
{
    juce::String (*function) (float);
    float value;
    const char* expected;
};

// The bytes are UTF-8 for the infinity sign, so they go through CharPointer_UTF8; juce::String's
// plain char constructor expects ASCII.
const juce::String infinity = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e:1"));
} // namespace

TEST (ParameterText, ValueTexts)
{
    // Neighbouring rows sit on either side of a change in format: 9.94 keeps its decimal as
    // "9.9:1" while 9.95 gives "10:1", and 59.9 is still a number while 59.95 already reads
    // "FULL".
    const TextCase cases[] = {
        { dbText, -40.0f, "-40.0 dB" },
        { dbText, -0.04f, "0.0 dB" }, // never minus zero
        { dbText, -0.05f, "-0.1 dB" }, // halves away from zero
        { signedDbText, -0.04f, "0.0 dB" },
        { signedDbText, 0.05f, "+0.1 dB" },
        { signedDbText, 0.0f, "0.0 dB" },
        { signedDbText, 6.0f, "+6.0 dB" },
        { signedDbText, -12.34f, "-12.3 dB" },
        { percentText, 30.0f, "30%" },
        { percentText, 2.5f, "2%" }, // ties to even
        { percentText, 3.5f, "4%" },
        { octaveText, 1.0f, "1.0 oct" },
        { octaveText, 0.34f, "0.3 oct" },
        { ratioText, 2.5f, "2.5:1" },
        { ratioText, 9.94f, "9.9:1" },
        { ratioText, 9.95f, "10:1" },
        { ratioText, 20.0f, "20:1" },
        { timeText, 5.0f, "5.0 ms" },
        { timeText, 9.94f, "9.9 ms" },
        { timeText, 16.293333f, "16 ms" },
        { timeText, 999.4f, "999 ms" },
        { timeText, 1500.0f, "1.50 s" },
        { frequencyText, 999.0f, "999 Hz" },
        { frequencyText, 1000.0f, "1.0 kHz" },
        { frequencyText, 9940.0f, "9.9 kHz" },
        { frequencyText, 12000.0f, "12 kHz" },
        { lufsText, -18.0f, "-18.0 LUFS" },
        { expanderRangeText, 60.0f, "FULL" },
        { expanderRangeText, 59.95f, "FULL" },
        { expanderRangeText, 59.9f, "59.9 dB" },
        { expanderRangeText, 20.0f, "20.0 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.function (c.value), c.expected) << "value " << c.value;
}

TEST (ParameterText, TextParsers)
{
    struct ParseCase
    {
        float (*function) (const juce::String&);
        const char* text;
        float expected;
    };
    // Times come back in milliseconds and frequencies in hertz, so "1.5 s" gives 1500 and a bare
    // "150" stays 150. Units match in either case and with or without a space.
    const ParseCase cases[] = {
        { numberFromText, "  -12.5 dB", -12.5f },
        { numberFromText, "4:1", 4.0f },
        { numberFromText, "abc", 0.0f },
        { numberFromText, "", 0.0f },
        { numberFromText, "+3", 3.0f },
        { numberFromText, ".5", 0.5f },
        { timeFromText, "1.5 s", 1500.0f },
        { timeFromText, "150ms", 150.0f },
        { timeFromText, "150", 150.0f },
        { timeFromText, " 2S ", 2000.0f },
        { frequencyFromText, "2.5k", 2500.0f },
        { frequencyFromText, "2.5 kHz", 2500.0f },
        { frequencyFromText, "800 Hz", 800.0f },
        { expanderRangeFromText, "full", 60.0f },
        { expanderRangeFromText, "Full", 60.0f },
        { expanderRangeFromText, "   f", 60.0f },
        { expanderRangeFromText, "12 dB", 12.0f },
        // Text that gives no finite number reads as no number.
        { numberFromText, "nan", 0.0f },
        { numberFromText, "-NaN dB", 0.0f },
        { numberFromText, "inf", 0.0f },
        { numberFromText, "-infinity", 0.0f },
        { numberFromText, "1e999", 1.0f }, // the exponent is not part of the number
        { timeFromText, "inf s", 0.0f },
        { frequencyFromText, "nan kHz", 0.0f },
        { expanderRangeFromText, "nan", 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (c.function (c.text), c.expected) << "text \"" << c.text << "\"";
}

TEST (ParameterText, DigitRunsBeyondAFloatReadAsNoNumber)
{
    // A 1 with 400 zeros overflows even a double, whose largest value is about 1.8e308.
    const auto huge = "1" + juce::String::repeatedString ("0", 400);
    EXPECT_EQ (numberFromText (huge), 0.0f);
    EXPECT_EQ (numberFromText ("-" + huge + " dB"), 0.0f);
    // This one is finite as a double and overflows only when narrowed to float, so a check made
    // before the narrowing would miss it. The 3e38 below still fits under the float limit of about
    // 3.4e38.
    EXPECT_EQ (numberFromText ("4" + juce::String::repeatedString ("0", 39)), 0.0f); // 4e39 is past a float's range
    EXPECT_FLOAT_EQ (numberFromText ("3" + juce::String::repeatedString ("0", 38)), 3.0e38f);
}

// Every parameter's own text-to-value function, as a host's or a value box's
// text entry uses it: nothing typed gives a value that is no number.
TEST (ParameterText, EveryParameterReadsTypedTextAsAFiniteValue)
{
    Tessara processor;
    const juce::String texts[] = { "nan", "NaN", "inf", "-inf", "infinity dB", "1" + juce::String::repeatedString ("9", 400), "", "abc" };
    for (auto* parameter : processor.getParameters())
    {
        // The ID printed on failure needs the derived type. A parameter of another kind stops the
        // test here instead of being dereferenced as null.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        for (const auto& text : texts)
        {
            const float normalised = ranged->getValueForText (text);
            // The range check matters as well as finiteness, since a normalised value must lie in
            // 0 to 1. The message cuts the text to 12 characters because one entry has 401 digits.
            EXPECT_TRUE (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f)
                << ranged->getParameterID() << " \"" << text.substring (0, 12) << "\" gave " << normalised;
        }
    }
}

TEST (Tapers, ThresholdLaw)
{
    // The law is not linear: a straight line would give -59 dB at 0.05, not -56.445. Positions
    // outside 0 to 1 are held at the end values.
    const std::pair<float, float> cases[] = {
        { 0.0f, -62.0f },
        { 0.5f, -32.0f },
        { 1.0f, -2.0f },
        { 0.05f, -56.445f },
        { 0.2f, -45.314f },
        { 0.75f, -21.381f },
        { 0.9f, -11.967f },
        { -0.5f, -62.0f },
        { 1.5f, -2.0f },
    };
    for (auto [position, db] : cases)
        EXPECT_NEAR (thresholdTaper (position), db, 0.001) << "position " << position;

    EXPECT_NEAR (thresholdTaperInverse (-3.0f), 0.99189f, 1e-5);
    EXPECT_NEAR (thresholdTaperInverse (-12.0f), 0.89958f, 1e-5);
    // Steps of 1.5 are exact in a float, so the loop reaches both -62 and -2 without drift.
    for (float db = -62.0f; db <= -2.0f; db += 1.5f)
        EXPECT_NEAR (thresholdTaper (thresholdTaperInverse (db)), db, 1e-3) << db;

    // Snapping rounds to 0.1 dB and keeps the result inside the given range.
    EXPECT_FLOAT_EQ (snapLimiterThreshold (-62.0f, -2.0f, -62.04f), -62.0f);
    EXPECT_FLOAT_EQ (snapLimiterThreshold (-62.0f, -2.0f, -1.9f), -2.0f);
    EXPECT_FLOAT_EQ (snapLimiterThreshold (-62.0f, -2.0f, -12.34f), -12.3f);
}

TEST (Tapers, RatioLaw)
{
    struct Case
    {
        float position, slope;
        const char* text;
    };
    // The text follows from the slope as 1 / (1 - slope): 0.7566 gives 1 / 0.2434, about 4.1:1.
    // Past a slope of 1 the ratio turns negative, so 1.2511 gives about -4.0:1.
    const Case cases[] = {
        { 0.05f, 0.2856f, "1.4:1" },
        { 0.1f, 0.4233f, "1.7:1" },
        { 0.2f, 0.5638f, "2.3:1" },
        { 0.5f, 0.7566f, "4.1:1" },
        { 0.7f, 0.8948f, "9.5:1" },
        { 0.75f, 0.9472f, "19:1" },
        { 0.9f, 1.2511f, "-4.0:1" },
        { 0.95f, 1.4918f, "-2.0:1" },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (ratioTaper (c.position), c.slope, 5e-4) << c.position;
        EXPECT_EQ (limiterRatioText (c.position), c.text) << c.position;
    }

    EXPECT_EQ (ratioTaper (0.0f), 0.0f);
    EXPECT_EQ (ratioTaper (1.0f), 2.0f);
    EXPECT_EQ (limiterRatioText (0.0f), "1.0:1");
    EXPECT_EQ (limiterRatioText (1.0f), "-1.0:1");
    EXPECT_EQ (limiterRatioText (0.79f), infinity);

    // Slopes 1, 0.5 and 0.75 are the ratios infinity, 2:1 and 4:1.
    EXPECT_NEAR (ratioTaperInverse (1.0f), 0.7900050f, 1e-6);
    EXPECT_NEAR (ratioTaperInverse (0.5f), 0.1453219f, 1e-6);
    EXPECT_NEAR (ratioTaperInverse (0.75f), 0.4880992f, 1e-6);
}

TEST (Tapers, InfiniteRatioOnBothSides)
{
    const float infinite = ratioTaperInverse (1.0f);
    // Slopes within 0.004 of 1 read as infinite, above and below the point.
    const float below = ratioTaperInverse (0.997f);
    const float above = ratioTaperInverse (1.003f);
    EXPECT_LT (below, infinite);
    EXPECT_GT (above, infinite);
    EXPECT_EQ (limiterRatioText (below), infinity);
    EXPECT_EQ (limiterRatioText (above), infinity);
    // A slope of 0.99 is 100:1, outside the band, so it must still show a number.
    EXPECT_NE (limiterRatioText (ratioTaperInverse (0.99f)), infinity);
}

TEST (Tapers, RatioFromText)
{
    // Parsing runs the other way, slope = 1 - 1 / ratio: "4" gives 0.75 and "-2" gives 1.5. "0.5"
    // would need a slope of -1 and "-0.5" a slope of 3, so they land on the ends, 0 and 1.
    const std::pair<const char*, float> cases[] = {
        { "4", 0.4880992f },
        { "4:1", 0.4880992f },
        { "inf", 0.7900050f },
        { "Infinite", 0.7900050f },
        { "\xe2\x88\x9e:1", 0.7900050f },
        { "-2", 0.9512427f },
        { "-1", 1.0f },
        { "0.5", 0.0f },
        { "-0.5", 1.0f },
        { "1", 0.0f },
        { "", 0.0f },
    };
    for (auto [text, position] : cases)
        EXPECT_NEAR (ratioFromText (juce::String (juce::CharPointer_UTF8 (text))), position, 2e-6) << text;
}

TEST (Tapers, RatioTextRoundTrip)
{
    // Steps of 7 stop at 994, so position 1 is not visited here.
    for (int i = 0; i <= 1000; i += 7)
    {
        const float position = (float) i / 1000.0f;
        const auto text = limiterRatioText (position);
        // At position 0.7 the slope 0.8948 prints "9.5:1", which reads back as about 0.8947. The
        // position therefore shifts slightly and cannot be compared directly.
        const float back = ratioFromText (text);
        // Back to within the rounding of the text: the texts agree.
        EXPECT_EQ (limiterRatioText (back), text) << "position " << position;
    }
}
