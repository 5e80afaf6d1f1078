#pragma once

// The Auto loudness gain: once per 100 ms block it compares the output's
// loudness with the target and moves the gain by a small share of the
// error. It holds through pauses and quiet passages and backs off when the
// ceiling limiter has to remove too much energy.
namespace k76
{
class LoudnessRider
{
public:
    static constexpr float maxGainDb = 18.0f;

    // Clears the running values and flags and starts from the given gain
    // (clamped to +-18 dB).
    void reset (float startGainDb = 0.0f) noexcept;

    // One completed block: its momentary loudness (LUFS), the loudness gain
    // applied meanwhile (dB), the target (LUFS) and the block's energies
    // (sums of L^2 + R^2) before and after the ceiling limiter.
    void update (float momentaryLufs, float appliedGainDb, float targetLufs,
                 double energyBeforeCeiling, double energyAfterCeiling) noexcept;

    float gainDb() const noexcept { return gain; }
    bool isActive() const noexcept { return active; }
    bool isAtLimit() const noexcept { return atLimit; }

    // Loudness of the smoothed output mean square, -100 while there is none.
    float level() const noexcept;

private:
    float gain = 0.0f;
    float runningLevel = -30.0f;
    bool levelKnown = false;

    double outputMeanSquare = 0.0;
    double energyBefore = 0.0;
    double energyAfter = 0.0;
    bool meansKnown = false;

    bool active = false;
    bool atLimit = false;
};
} // namespace k76
