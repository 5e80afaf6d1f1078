#pragma once

#include "engine/dsp/Primitives.h"

#include <array>

namespace k76
{
// A levelling limiter with a circuit-modelled detector, followed by a fast
// -0.3 dBFS peak stage. The detector follows the stereo power through a
// diode and capacitor network; the overshoot above the threshold is shaped
// by a hard knee or by a diode knee that starts well below the threshold,
// scaled by the ratio slope, smoothed and applied. Two soft clippers and the
// peak stage catch whatever gets past.
class LimiterModel
{
public:
    LimiterModel();

    void prepare (double sampleRate);
    void reset() noexcept;

    // Once per chunk: release in ms, the ratio pot position 0..1, the knee
    // choice (0 hard, 1 soft) and the threshold in dB.
    void setParameters (float releaseMs, float ratioPosition, int kneeChoice, float thresholdDb) noexcept;

    void processSample (float& left, float& right) noexcept;

    // One channel, exactly as two equal channels would come out.
    void processSampleMono (float& x) noexcept;

    // dB of level reduction plus dB of peak-stage reduction.
    float getReduction() const noexcept { return reduction + peakReduction; }
    float getLevelReduction() const noexcept { return reduction; }
    float getPeakReduction() const noexcept { return peakReduction; }

    // The detector level relative to the threshold in dB; -100 until measured.
    float getLevelAboveThreshold() const noexcept { return levelAboveThreshold; }

    // The stereo detector: the smoothed power in dB.
    double detect (float left, float right) noexcept;
    double detectMono (float x) noexcept;

    // The limiter's transfer curve as the interface draws it, in dB, for a
    // ratio slope (ratioTaper of the ratio position): the output level for
    // an input level, and the input level at which it reduces by a given amount.
    static float transferDb (float inputDb, float thresholdDb, float slope) noexcept;
    static float levelAtReduction (float reductionDb, float thresholdDb, float slope) noexcept;

    // Forward voltage of the diode stack where the soft knee starts to act.
    static double kneeOnsetVoltage();

    // Soft-knee overshoot in dB at a level relative to the threshold.
    static float softKnee (float levelAboveThresholdDb) noexcept;
    static int softKneeTableSize();

    static constexpr float peakCeiling = 0.966050879f; // -0.3 dBFS

private:
    template <int numChannels>
    double detectChannels (const float* input) noexcept;
    template <int numChannels>
    void processFrame (float* x) noexcept;

    void setReleaseFactor (double releaseMs) noexcept;
    void clearState() noexcept;

    // Detector (double precision).
    double period = 1.0 / 44100.0;
    double releaseFactor = 1.0, releaseRate = 7.5e-6;
    double powerCoefficient = 0.0, highPassCoefficient = 0.0, step = 0.0;
    double power = 1.0e-14, capacitor = 0.0;
    std::array<double, 2> previousInput {}, previousOutput {};

    // Peak stage.
    float peakRelease = 0.0f;
    int holdLength = 0, holdCounter = 0;
    float peakReduction = 0.0f;

    SoftClipper inputClipper, outputClipper;

    // Smoothed settings.
    float settingCoefficient = 0.0f;
    float thresholdTarget = -12.0f, threshold = -12.0f;
    float kneeTarget = 0.0f, knee = 0.0f;
    float slopeTarget = 1.0f, slope = 1.0f;

    float reductionCoefficient = 0.0f;
    float reduction = 0.0f;
    float levelAboveThreshold = -100.0f;
    float releaseSeen = 90.0f;

    const float* kneeTable = nullptr;
    int kneeTableSize = 0;
};
} // namespace k76
