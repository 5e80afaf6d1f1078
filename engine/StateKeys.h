#pragma once

// Property names on the parameter state's root that are not parameters.
namespace k76::stateKeys
{
// The name of the loaded user preset, empty when none.
inline constexpr const char* userPreset = "userPreset";
} // namespace k76::stateKeys
