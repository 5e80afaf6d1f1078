#pragma once

#include "kit/kast/LookAndFeel.h"

#include <juce_graphics/juce_graphics.h>

// What the Stage View's two painting files share: the theme's text colours,
// alphas given as bytes, pixel rounding and the typographic minus sign.
namespace stageview
{
inline const juce::Colour white (0xffffffff);
inline const juce::Colour lightText (kast::colours::lightText);
inline const juce::Colour greyText (kast::colours::greyText);
inline const juce::Colour dimText (kast::colours::dimGrey);
inline const juce::String minusSign (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

inline juce::Colour alphaByte (juce::Colour c, int byte) { return c.withAlpha ((juce::uint8) byte); }
inline int nearest (float v) { return juce::roundToInt (v); }
} // namespace stageview
