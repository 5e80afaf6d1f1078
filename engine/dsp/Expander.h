#pragma once

#include <array>
#include <cstddef>

// The downward expander for room noise and breaths, modelled as a circuit:
// a power detector drives a resistor-diode side-chain node, a timing
// capacitor with instant charge and a slow release, and a control voltage
// that becomes gain reduction through a diode law.
namespace k76
{
// Stereo power detector in dB with separate attack and release, shared by
// the expander and the compressor. Each channel is high-passed first (an
// RC of 4.7 ms) so that DC and rumble do not count as level.
class PowerDetector
{
public:
    // Sets the rate and the high-pass coefficient and clears the state.
    void prepare (double sampleRate) noexcept;

    // Attack and release times in milliseconds (0.001 ms at least).
    void setTimes (float attackMs, float releaseMs) noexcept;

    // Level of the louder channel in dB (floored at -150 dB).
    float process (float left, float right) noexcept;

    // One channel: the level two equal channels would give, bit for bit
    // (only the first channel's state runs).
    float processMono (float x) noexcept;

    void reset() noexcept;

    struct Channel
    {
        float power = 0.0f;
        float previousInput = 0.0f;
        float previousOutput = 0.0f;
    };

    const Channel& channel (int index) const noexcept { return channels[(std::size_t) index]; }

private:
    template <int numChannels>
    float processChannels (const float* inputs) noexcept;

    double sampleRate = 44100.0;
    float highPassCoefficient = 0.99f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    std::array<Channel, 2> channels {};
};

class ExpanderModel
{
public:
    ExpanderModel();

    void prepare (double sampleRate);
    void reset() noexcept;

    // Once per chunk, in real units: dB, ratio, ms, ms, dB (59.95 and above: no limit).
    void setParameters (float thresholdDb, float ratio, float attackMs, float releaseMs, float rangeDb);

    // Applies the gain reduction to the pair and returns it in dB.
    float processSample (float& left, float& right) noexcept;

    // One channel, exactly as two equal channels would come out.
    float processSampleMono (float& x) noexcept;

    float getReduction() const noexcept { return reduction; }

    // The expander's transfer curve as the interface draws it, in dB: the
    // output level for an input level under these settings, and the input
    // level at which it reduces by a given amount.
    static float transferDb (float inputDb, float thresholdDb, float ratio, float rangeDb) noexcept;
    static float levelAtReduction (float reductionDb, float thresholdDb, float ratio) noexcept;

    // Running state, for inspection: coupling, node, timing and second capacitor voltages.
    std::array<double, 4> sideChainState() const noexcept { return { coupling, node, timing, second }; }
    const PowerDetector& getDetector() const noexcept { return detector; }

private:
    template <int numChannels>
    float processFrame (float* x) noexcept;

    double sampleRate = 44100.0;
    double timeStep = 1.0 / 44100.0;
    double nodeCoefficient = 0.0;

    PowerDetector detector;

    double coupling = 0.0, node = 0.0, timing = 0.0, second = 0.0;

    double slopeScale = 1.0;
    double onsetDb = 0.0;
    double thresholdTerm = 0.0;
    double releaseFactor = 1.0;
    float lastRatio = -1.0f;
    float range = 60.0f;

    int lawHint = 1; // where the law's table search found its segment last time
    float reduction = 0.0f;
};
} // namespace k76
