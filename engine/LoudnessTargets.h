#pragma once

#include <array>

// The loudness targets of "loudnessTarget", by choice index: the four fixed
// ones with their loudness, then CUSTOM (the "loudnessCustom" value).
namespace k76::targets
{
inline constexpr int podcast = 0;
inline constexpr int streaming = 1;
inline constexpr int broadcast = 2;
inline constexpr int audiobook = 3; // also asks for the -3 dBTP ceiling
inline constexpr int custom = 4;
inline constexpr int count = 5;

// The choice texts, in index order.
inline constexpr std::array<const char*, count> names { "Podcast", "Streaming", "Broadcast", "Audiobook", "Custom" };

// The fixed targets' loudness in LUFS, in index order.
inline constexpr float fixedLufs[custom] { -16.0f, -14.0f, -23.0f, -19.0f };
} // namespace k76::targets
