#pragma once

#include <juce_core/juce_core.h>

// Value-to-text and text-to-value functions of the parameters. Every
// function takes or returns the value in real units (dB, Hz, ms, ...).
namespace k76
{
juce::String dbText (float value);
juce::String signedDbText (float value);
juce::String percentText (float value);
juce::String octaveText (float value);
juce::String ratioText (float value);
juce::String timeText (float milliseconds);
juce::String frequencyText (float hertz);
juce::String lufsText (float value);
juce::String expanderRangeText (float value);

// The text's leading number ([sign] digits [. digits] after white space);
// text that gives no finite number (none at all, "nan", "inf", a run of
// digits too long for a float) reads 0.
float numberFromText (const juce::String& text);
float timeFromText (const juce::String& text);
float frequencyFromText (const juce::String& text);
float expanderRangeFromText (const juce::String& text);

// Rounds to the nearest integer, ties to even (the integer texts).
int roundHalfEven (float value);
} // namespace k76
