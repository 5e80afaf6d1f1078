#pragma once

#include "kit/kast/LookAndFeel.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <limits>

// What the Stage View's two painting files share: the theme's text colours,
// alphas given as bytes, pixel rounding, the typographic minus sign and the
// scale comparison of their cached layers.
namespace stageview
{
inline const juce::Colour white (0xffffffff);
inline const juce::Colour lightText (kast::colours::lightText);
inline const juce::Colour greyText (kast::colours::greyText);
inline const juce::Colour dimText (kast::colours::dimGrey);
inline const juce::String minusSign (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

inline juce::Colour alphaByte (juce::Colour c, int byte) { return c.withAlpha ((juce::uint8) byte); }
inline int nearest (float v) { return juce::roundToInt (v); }

// Equal within an absolute 1.17549435e-38 or a relative 1.1920929e-07.
inline bool sameScale (float a, float b)
{
    const float difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}
} // namespace stageview
