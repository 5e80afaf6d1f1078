/*
 * Checks a boolean parameter that holds only 0 or 1, whatever normalised value it is given. The
 * tests cover the snapping, what is reported to a host, and the conversion to and from text,
 * including the two function members that replace the built-in conversions.
 */
#include "kit/qev/SnappedBool.h"

#include <gtest/gtest.h>

namespace
{
qev::SnappedBool makeSwitch (bool defaultOn = false)
{
    return qev::SnappedBool (juce::ParameterID { "testOn", 1 }, "Test On", defaultOn);
}
} // namespace

TEST (SnappedBool, SnapsAtOneHalf)
{
    auto p = makeSwitch();
    // One half itself counts as on; 0.4999 just below it does not.
    const std::pair<float, float> cases[] = { { 0.5f, 1.0f }, { 0.4999f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 0.0f }, { 0.75f, 1.0f }, { 0.25f, 0.0f } };
    for (auto [in, expected] : cases)
    {
        p.setValue (in);
        EXPECT_EQ (p.getValue(), expected) << "setValue(" << in << ")";
    }
}

TEST (SnappedBool, ReportsATwoStepBoolean)
{
    auto on = makeSwitch (true);
    auto off = makeSwitch (false);
    EXPECT_EQ (on.getDefaultValue(), 1.0f);
    EXPECT_EQ (off.getDefaultValue(), 0.0f);
    EXPECT_EQ (on.getValue(), 1.0f);
    EXPECT_EQ (on.getNumSteps(), 2);
    EXPECT_TRUE (on.isDiscrete());
    EXPECT_TRUE (on.isBoolean());
    EXPECT_EQ (on.getNormalisableRange().interval, 1.0f);
}

TEST (SnappedBool, Texts)
{
    auto p = makeSwitch();
    EXPECT_EQ (p.getText (0.5f, 100), "On");
    EXPECT_EQ (p.getText (0.25f, 100), "Off");
    EXPECT_EQ (p.getText (1.0f, 1), "On"); // the length limit does not cut "On"/"Off"

    p.textFunction = [] (bool on, int) { return juce::String (on ? "Yes" : "No"); };
    EXPECT_EQ (p.getText (1.0f, 10), "Yes");
}

TEST (SnappedBool, ParsesTexts)
{
    auto p = makeSwitch();
    // A leading whole number other than zero means on, so "-1" and "7abc" do too. Words are
    // matched without regard to case or outer spaces, and unknown or empty text means off.
    const std::pair<const char*, float> cases[] = {
        { "2", 1.0f },
        { "-1", 1.0f },
        { "7abc", 1.0f },
        { "ON", 1.0f },
        { "  yes  ", 1.0f },
        { "True", 1.0f },
        { "0", 0.0f },
        { "off", 0.0f },
        { "no", 0.0f },
        { "", 0.0f },
        { "maybe", 0.0f },
        { " +3", 1.0f },
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ (p.getValueForText (text), expected) << "text \"" << text << "\"";

    // A custom parser replaces the built-in rules entirely, so "1" is now off.
    p.parser = [] (const juce::String& t) { return t == "da"; };
    EXPECT_EQ (p.getValueForText ("da"), 1.0f);
    EXPECT_EQ (p.getValueForText ("1"), 0.0f);
}
