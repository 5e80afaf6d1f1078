/*
 * Supplies the types for metering, gain riding and ceiling limiting with very little behaviour
 * behind them. The two meters discard the samples they are given, the rider holds the gain it was
 * last reset to, and the limiter delays the signal without changing its level.
 */
#pragma once

// Pass-through stand-ins for the stage units that are not in this tree yet;
// each goes as soon as its unit is merged.
namespace k76::pending
{
struct LoudnessMeter
{
    void prepare (double) {}
    void reset() noexcept {}
    void clearIntegration() noexcept {}
    // Returns false for every frame, and the readings below stay constant whatever is pushed.
    bool push (float, float, int) noexcept { return false; }
    float getMomentary() const noexcept { return -100.0f; }
    float getShortTerm() const noexcept { return -100.0f; }
    float getIntegrated() const noexcept { return -100.0f; }
    int getCountedBlocks() const noexcept { return 0; }
};

struct TruePeakMeter
{
    void prepare (double) {}
    void reset() noexcept { maximum = 0.0f; }
    void process (float, float, int) noexcept {}
    float getMaximum() const noexcept { return maximum; }
    float maximum = 0.0f;
};

struct LoudnessRider
{
    // The only method that changes the gain; update leaves it as it is.
    void reset (float startGainDb) noexcept { gain = startGainDb; }
    void update (float, float, float, double, double) noexcept {}
    float getGainDb() const noexcept { return gain; }
    bool isActive() const noexcept { return false; }
    bool isAtLimit() const noexcept { return false; }
    bool hasLevel() const noexcept { return false; }
    double getMeanSquare() const noexcept { return 0.0; }
    float gain = 0.0f;
};

// The ceiling limiter's stand-in keeps its 32-sample look-ahead delay.
struct OutputLimiter
{
    static constexpr int lookAhead = 32;
    void prepare (double) {}
    void setCeiling (float) noexcept {}
    void reset() noexcept
    {
        // Without this, up to 32 frames from before the reset would still come out.
        for (auto& frame : delay)
            frame[0] = frame[1] = 0.0f;
        position = 0;
    }
    void clearReduction() noexcept {}
    void processSample (float& left, float& right, float) noexcept
    {
        // Reads the oldest frame before overwriting it, so a frame written at position 0 comes out
        // exactly 32 calls later.
        const float l = delay[position][0], r = delay[position][1];
        delay[position][0] = left;
        delay[position][1] = right;
        position = (position + 1) % lookAhead;
        left = l;
        right = r;
    }
    float delay[lookAhead][2] {};
    int position = 0;
};
} // namespace k76::pending
