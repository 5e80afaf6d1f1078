#pragma once

#include "engine/Tessara.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the slim strip's pieces share: their colours, the level law of their
// meters and the one-gesture switch toggle.
namespace slim
{
namespace colours
{
inline constexpr juce::uint32 light = 0xffe8e8ec;
inline constexpr juce::uint32 grey = 0xff8a8c94;
inline constexpr juce::uint32 dim = 0xff5c5e66;
inline constexpr juce::uint32 teal = 0xff54b0a4;
inline constexpr juce::uint32 unlit = 0xff2a2b31;
inline constexpr juce::uint32 green = 0xff4ade80;
inline constexpr juce::uint32 amber = 0xfff5a524;
inline constexpr juce::uint32 red = 0xffef5b5b;
inline constexpr juce::uint32 tileBody = 0xff222328;
inline constexpr juce::uint32 tileOutline = 0xff2e3036;
inline constexpr juce::uint32 stripBackground = 0xff0f1012;
inline constexpr juce::uint32 tileArea = 0xff1e1f24;
inline constexpr juce::uint32 tileAreaOutline = 0xff2c2e34;
} // namespace colours

// A peak as dB: -100 for silence, never below -100.
inline float peakToDb (float peak) noexcept
{
    return peak > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (peak)) : -100.0f;
}

// Flips an on/off parameter as one complete host gesture.
inline void toggleSwitch (Tessara& processor, const char* switchId)
{
    if (auto* param = processor.getParameterState().getParameter (switchId))
    {
        param->beginChangeGesture();
        param->setValueNotifyingHost (param->getValue() > 0.5f ? 0.0f : 1.0f);
        param->endChangeGesture();
    }
}
} // namespace slim
