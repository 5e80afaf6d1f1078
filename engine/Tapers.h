#pragma once

#include <juce_core/juce_core.h>

// The limiter's threshold and ratio controls follow the laws of a
// potentiometer in a resistor network. The limiter DSP, the ratio texts,
// the presets and the transfer-curve display all go through these.
namespace k76
{
// Position 0..1 to threshold in dB (-62 at 0, -32 at 0.5, -2 at 1).
float thresholdTaper (float position);
float thresholdTaperInverse (float thresholdDb);
float snapLimiterThreshold (float rangeStart, float rangeEnd, float value);

// Position 0..1 to gain-reduction slope s = 1 - 1/ratio (0 at 0, 1 at the
// infinite point, 2 at the end of travel).
float ratioTaper (float position);
float ratioTaperInverse (float slope);

juce::String limiterRatioText (float position);
float ratioFromText (const juce::String& text);
} // namespace k76
