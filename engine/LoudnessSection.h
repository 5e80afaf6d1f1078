#pragma once

#include "engine/ParameterSource.h"
#include "engine/dsp/AcxCheck.h"
#include "engine/dsp/LoudnessMeter.h"
#include "engine/dsp/LoudnessRider.h"
#include "engine/dsp/OutputLimiter.h"
#include "engine/dsp/TruePeak.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>
#include <vector>

struct TessaraTestAccess;

namespace k76
{
// The end of OUTPUT: the loudness gain (Auto rider or the Measure offset),
// the true-peak ceiling limiter, the loudness and true-peak meters and the
// ACX check, with the Measure/APPLY and Audiobook rules around them.
//
// The audio thread runs updateSettings and process once per chunk; the
// message thread makes its requests (measure, capture, ACX check) through
// atomics that the audio thread takes with an exchange.
class LoudnessSection
{
public:
    static constexpr int lookAhead = OutputLimiter::lookAhead;

    explicit LoudnessSection (const ParameterSource& parameters);

    // Meters, ACX check, ceiling limiter and gain smoothing for the rate;
    // the run buffers for chunks of up to maxBlock frames.
    void prepare (double sampleRate, int maxBlock);
    // Both ramps to their targets (audio starts without a fade).
    void snapRamps() noexcept;
    // The loudness gain at its target without smoothing.
    void settleGain() noexcept { loudnessGain = loudnessGainTarget; }
    // The host's reset: only the ceiling limiter's running state.
    void resetCeilingLimiter() noexcept { ceilingLimiter.reset(); }

    //==============================================================================
    // Audio thread, once per chunk.
    void setOnTarget (float on) noexcept { loudnessOnRamp.setTargetValue (on); }
    void setTransport (bool hostRecording, bool hostRunning) noexcept
    {
        recording = hostRecording;
        transportRunning = hostRunning;
    }
    void updateSettings (bool nonRealtime) noexcept;

    // The output gain (OUTPUT's level share, the loudness gain and the order
    // fade in one multiply), the ceiling limiter and the meters over a chunk.
    // right == left is one channel standing for numChannels equal ones.
    void process (float* left, float* right, int numChannels, int numSamples, const float* outputShare,
                  const float* fade) noexcept;
    void publish() noexcept;

    //==============================================================================
    float targetLufs() const noexcept;
    float ceilingDb() const noexcept;
    float loudnessOffset() const noexcept;

    void startMeasurement() noexcept;
    // The new base when a measurement runs and has an integrated value.
    std::optional<float> captureBase() noexcept;
    bool isMeasuring() const noexcept { return measuring.load(); }
    void cancelMeasurement() noexcept { measuring.store (false); }
    bool hasBase() const noexcept { return baseKnown.load(); }
    float getBase() const noexcept { return loudnessBaseLufs.load(); }
    // A restored state's base (or none); a restore ends any measurement.
    void restoreBase (bool known, float base) noexcept;

    bool isAcxCheckRunning() const noexcept { return acxRunning.load(); }
    void startAcxCheck() noexcept;
    void stopAcxCheck() noexcept { acxRunning.exchange (false); }

    // The Audiobook ceiling rule. The last target index seen, without the rule.
    void rememberTargetIndex (int index) noexcept { lastTargetIndex.store (index); }
    // A new "loudnessTarget" index; true when the message thread must now
    // apply the rule (quiet: a state restore or a preset sets the target).
    bool noteTargetChange (int index, bool quiet) noexcept;
    // Message thread: moves the ceiling to -3 dBTP as one host gesture.
    void applyAudiobookCeiling (juce::AudioProcessorValueTreeState& state);

    // The latest published values.
    struct Readings
    {
        float shortTermLufs = -100.0f, integratedLufs = -100.0f, riderLufs = -100.0f;
        float loudnessGainDb = 0.0f, truePeakDbtp = -100.0f;
        bool riderHolding = false, ceilingLimited = false, recordingHold = false;
        float measuredSeconds = 0.0f;
        bool acxRunning = false;
        float acxRmsDb = -100.0f, acxNoiseFloorDb = -100.0f, acxProgress = 0.0f;
    };
    Readings read() const noexcept;

private:
    friend struct ::TessaraTestAccess;

    void restartRider (float gainDb) noexcept { rider.reset (gainDb); }
    void clearIntegration() noexcept;
    void clearTruePeakMaximum() noexcept { truePeak.resetMaximum(); }
    void setCeilingThreshold (float thresholdDb) noexcept;

    int applyGain (float* left, float* right, const float* outputShare, const float* fade, int from, int to) noexcept;
    void meter (const float* left, const float* right, int numChannels, int from, int to) noexcept;

    const ParameterSource& parameters;

    LoudnessMeter loudnessMeter;
    TruePeakMeter truePeak;
    AcxCheck acx;
    LoudnessRider rider;
    OutputLimiter ceilingLimiter;

    // Ceiling limiter thresholds: the ceiling less 0.1 dB, and its two linear values.
    float ceilingThresholdDb = -1.1f;
    float ceilingThresholdLinear = 0.0f;
    float ceilingReleaseThresholdLinear = 0.0f;

    juce::SmoothedValue<float> loudnessOnRamp { 0.0f };
    juce::SmoothedValue<float> ceilingEnableRamp { 0.0f };
    float loudnessGainTarget = 0.0f;
    float loudnessGain = 0.0f;
    float loudnessGainCoeff = 0.99f;
    float appliedGainDb = 0.0f;
    float appliedGain = 1.0f;
    int lastMode = -1;
    double energyAfterGain = 0.0, energyAfterCeiling = 0.0;
    float lastTarget = 0.0f;
    float lastCeiling = 0.0f;
    bool metersRunning = false;
    std::atomic<bool> measuring { false };
    std::atomic<bool> baseKnown { false };
    std::atomic<bool> measureResetRequest { false };
    std::atomic<bool> acxRunning { false };
    std::atomic<bool> acxResetRequest { false };
    std::atomic<float> loudnessBaseLufs { 0.0f };
    std::atomic<bool> learnKnown { false };
    float learnOffset = 0.0f;
    float learnMeasured = 0.0f;
    std::atomic<float> shortTermLufsOut { -100.0f }, integratedLufsOut { -100.0f }, riderLufsOut { -100.0f };
    std::atomic<float> loudnessGainOut { 0.0f }, truePeakOut { -100.0f };
    std::atomic<float> acxRmsOut { -100.0f }, acxNoiseFloorOut { -100.0f }, acxProgressOut { 0.0f };
    std::atomic<bool> riderHoldingOut { false }, ceilingLimitedOut { false }, recordingHoldOut { false };
    bool recording = false;
    bool holdActive = false;
    bool transportRunning = true;
    bool wasNonRealtime = false;
    std::atomic<int> lastTargetIndex { -1 };
    std::atomic<bool> audiobookCeilingPending { false };
    std::atomic<float> measuredSecondsOut { 0.0f };

    // Per-frame values the gain hands to the limiter and the meters.
    std::vector<float> onAmounts, ceilingAmounts;
};
} // namespace k76
