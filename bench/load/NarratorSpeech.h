#pragma once

// The speech the load programs play: a narrator reading, at a natural level
// (peaks about -4 dBFS), spoken by espeak-ng. Empty when espeak-ng is missing.
#include "tests/support/Signals.h"

#include <vector>

namespace k76bench
{
inline constexpr float narratorPeak = 0.63f;
inline constexpr const char* narratorText =
    "Chapter one. The house stood at the end of a long road, and nobody had lived there for years. "
    "She opened the door slowly, listening to the wind in the trees, and stepped inside.";

inline std::vector<float> narratorSpeech (double sampleRate) { return k76test::speech (sampleRate, narratorPeak, narratorText); }
} // namespace k76bench
