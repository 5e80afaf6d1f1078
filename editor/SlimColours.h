#pragma once

#include "engine/ParameterGesture.h"
#include "engine/Stages.h"
#include "engine/Tessara.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/Scales.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the slim strip's pieces share: their colours, the level law of their
// meters and the one-gesture switch toggle.
namespace slim
{
namespace colours
{
inline constexpr juce::uint32 light = kast::colours::lightText;
inline constexpr juce::uint32 grey = kast::colours::greyText;
inline constexpr juce::uint32 dim = kast::colours::dimGrey;
inline constexpr juce::uint32 teal = k76::stages::accent (k76::StageKey::output);
inline constexpr juce::uint32 unlit = kast::colours::unlitSegment;
inline constexpr juce::uint32 green = kast::colours::green;
inline constexpr juce::uint32 amber = kast::colours::amber;
inline constexpr juce::uint32 red = kast::colours::red;
inline constexpr juce::uint32 tileBody = kast::colours::menuBackground;
inline constexpr juce::uint32 tileOutline = kast::colours::boxOutline;
inline constexpr juce::uint32 stripBackground = kast::colours::window;
inline constexpr juce::uint32 tileArea = kast::colours::chainArea;
inline constexpr juce::uint32 tileAreaOutline = kast::colours::chainAreaOutline;
} // namespace colours

// A peak as dB, as every meter reads it.
using kast::peakToDb;

// Flips an on/off parameter as one complete host gesture.
inline void toggleSwitch (Tessara& processor, const char* switchId)
{
    if (auto* param = processor.getParameterState().getParameter (switchId))
        k76::setAsCompleteGesture (*param, param->getValue() > 0.5f ? 0.0f : 1.0f);
}
} // namespace slim
