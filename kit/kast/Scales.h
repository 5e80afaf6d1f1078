#pragma once

#include <algorithm>
#include <cmath>

// The scales the displays share: the log-frequency axis of the curves and
// spectra, and a peak level in dB.
namespace kast
{
// The log-frequency axis, 20 Hz to 20 kHz: each decade a third of its length.
namespace frequencyAxis
{
inline constexpr double lowestHz = 20.0;
inline constexpr double highestHz = 20000.0;
// The highest frequency over the lowest.
inline constexpr double span = highestHz / lowestHz;

// The frequency at a fraction of the axis (0 at 20 Hz, 1 at 20 kHz).
template <typename T>
T frequencyAt (T fraction) noexcept
{
    return T (lowestHz) * std::pow (T (span), fraction);
}

// Where a frequency lies along an axis of the given length (a fraction of
// it with the default length of one).
template <typename T>
T positionOf (T frequency, T length = T (1)) noexcept
{
    return length * std::log (frequency / T (lowestHz)) / std::log (T (span));
}
} // namespace frequencyAxis

// A peak as dB: -100 for silence, never below -100.
inline float peakToDb (float peak) noexcept
{
    return peak > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (peak)) : -100.0f;
}
} // namespace kast
