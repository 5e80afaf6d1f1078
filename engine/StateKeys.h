#pragma once

// Property names on the parameter state's root that are not parameters.
namespace k76::stateKeys
{
// The name of the loaded user preset, empty when none.
inline constexpr const char* userPreset = "userPreset";
// The stage order as text: five stage ids joined by commas.
inline constexpr const char* stageOrder = "stageOrder";
// The captured loudness base (Tessara::captureLoudnessBase), when one is held.
inline constexpr const char* loudnessBase = "loudnessBase";
} // namespace k76::stateKeys
