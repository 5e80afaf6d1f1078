#pragma once

#include <array>

// True-peak estimation: an 8-phase windowed-sinc interpolator that finds
// the peaks between samples, shared by the output meter and the ceiling
// limiter.
namespace k76
{
// 8 phases of 48 taps: a Blackman-Harris windowed sinc at 8 times the
// sample rate. The phases sit at 1/16, 3/16, ..., 15/16 of a sample between
// input samples, and every phase is normalised to unit gain at DC.
struct TruePeakTable
{
    static constexpr int numPhases = 8;
    static constexpr int numTaps = 48;

    TruePeakTable();

    alignas (32) float h[numPhases][numTaps];

    // The same taps with the phase as the inner index, so the 8 phases are
    // accumulated side by side (in the order of the taps, newest first).
    alignas (32) float byTap[numTaps][numPhases];
};

// A channel's history: 48 samples stored twice so the newest 48 are always
// contiguous in memory.
constexpr int truePeakHistoryLength = 2 * TruePeakTable::numTaps;

void fillHistory (float* history, float value) noexcept;

// Largest |interpolated value| over the 8 phases, the newest sample at
// history[newest] and the older ones below it.
float largestInterpolated (const TruePeakTable& table, const float* history, int newest) noexcept;

// One channel of the interpolator with its own table and history.
class TruePeakInterpolator
{
public:
    TruePeakInterpolator();

    // Stores the sample; when measure is true returns the largest
    // |interpolated value| of the 8 phases, else 0 (storing only).
    float push (float sample, bool measure) noexcept;

    void reset() noexcept;

private:
    TruePeakTable table;
    std::array<float, truePeakHistoryLength> history {};
    int index = 0;
};

// The output's true-peak meter: running maximum over both channels.
class TruePeakMeter
{
public:
    TruePeakMeter();

    void process (float left, float right, int numChannels) noexcept;

    // Clears the histories and the maximum.
    void reset() noexcept;

    // Clears only the maximum (a new measurement).
    void resetMaximum() noexcept { peak = 0.0f; }

    // Linear maximum since the last reset.
    float maximum() const noexcept { return peak; }

    // The maximum in dB, -100 while it is 0.
    float maximumDb() const noexcept;

private:
    TruePeakTable table;
    std::array<std::array<float, truePeakHistoryLength>, 2> histories {};
    int index = 0;
    float peak = 0.0f;
};
} // namespace k76
