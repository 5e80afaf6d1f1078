#pragma once

#include "engine/Stages.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/ThemeFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the loudness section's tick and its painting share: its colours, its
// fonts, its one-decimal numbers and the period of the measuring pulse.
namespace loudnessstrip
{
inline constexpr juce::uint32 teal = k76::stages::accent (k76::StageKey::loudness);
inline constexpr juce::uint32 grey = kast::colours::greyText;
inline constexpr juce::uint32 light = kast::colours::lightText;
inline constexpr juce::uint32 dim = kast::colours::dimGrey;
inline constexpr juce::uint32 amber = kast::colours::amber;
inline constexpr juce::uint32 green = kast::colours::green;
inline constexpr juce::uint32 red = kast::colours::red;

inline constexpr float pulsePeriod = 1.2f;

inline juce::Font font (float height, int weight, float kerning)
{
    return kast::ThemeFonts::condensedFont (height, weight).withExtraKerningFactor (kerning);
}

inline juce::String oneDecimal (float v)
{
    return juce::String (v, 1);
}
} // namespace loudnessstrip
