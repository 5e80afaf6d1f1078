#pragma once

#include "engine/dsp/Primitives.h"

#include <array>
#include <vector>

namespace k76
{
// The INPUT stage's resonance reducer. Four low-mid bands (170, 250, 370 and
// 550 Hz) are compared by energy density with the 1 to 4 kHz presence
// region; a band that stands out by more than its offset is cut with a bell
// of up to 9 dB, scaled by the amount. A pitch tracker keeps bands that sit
// on or just above the voice's fundamental from being cut.
class ClarifyProcessor
{
public:
    static constexpr int numBands = 4;

    ClarifyProcessor();

    // Sets every coefficient and size for the sample rate (the only place
    // that allocates) and clears every state, value and count.
    void prepare (double sampleRate);

    // Clears the filters and the pitch history; energies, targets,
    // reductions, counts and the pitch stay as they are.
    void reset() noexcept;

    // Clears the pitch pre-filter and the decimated history.
    void resetTracker() noexcept;

    // Per chunk: the amount 0..1 (a non-finite value counts as 0).
    void setAmount (float newAmount) noexcept;
    float getAmount() const noexcept { return amount; }

    // One stereo sample in place.
    void processSample (float& left, float& right) noexcept;

    // One mono sample in place: exactly what passing the same sample as
    // both channels gives (only the first channel's filters run).
    void processSampleMono (float& x) noexcept;

    // The smoothed cut of band i in dB (0..9).
    float getBandReduction (int band) const noexcept;

    // Idle once a quarter of a second has passed without active sound.
    bool isIdle() const noexcept { return samplesSinceActive >= holdLength; }

    // The largest band reduction in dB, 0 while idle.
    float getReduction() const noexcept;

    // The tracked pitch in Hz, 0 while none is known.
    double getPitchHz() const noexcept;

    // The sizes of the pitch tracker (for inspection).
    struct TrackerSizes
    {
        int decimation, window, minLag, maxLag, hop, ringLength;
        double rate;
    };
    TrackerSizes getTrackerSizes() const noexcept { return { decimation, window, minLag, maxLag, hop, ringLength, decimatedRate }; }

    static constexpr std::array<double, numBands> bandFrequencies { 170.0, 250.0, 370.0, 550.0 };
    // Each cut's bell: a band-pass of this peak gain, scaled to the cut.
    static constexpr double bandPeakGain = 1.6;

    // The response in dB at a frequency of the four cuts, each band's cut in dB.
    static float responseDb (float frequency, const std::array<float, numBands>& bandCutsDb) noexcept;

private:
    template <int numChannels>
    void processFrame (float* io) noexcept;
    void setSizes (double sampleRate);
    void clearValues() noexcept;
    void updateTargets() noexcept;
    void estimatePitch() noexcept;

    double sampleRate = 48000.0;
    float amount = 0.0f;

    // The four bands' analysis filters of one channel side by side, one band
    // per lane: each lane does what an SvfSection's tick does.
    typedef float Lanes __attribute__ ((vector_size (16)));
    struct AnalysisBank
    {
        Lanes a1 {}, a2 {}, a3 {}, ic1eq {}, ic2eq {};

        void setup (double damping, double sampleRate) noexcept;
        Lanes bandPass (Lanes x) noexcept;
        void reset() noexcept { ic1eq = ic2eq = Lanes {}; }
    };

    struct Channel
    {
        AnalysisBank analysisA, analysisB;
    };
    std::array<Channel, 2> channels;

    // The presence filters and the cuts run both channels side by side:
    // one section holds the coefficients, the states keep the left channel
    // in lane 0 and the right one in lane 1.
    struct ChannelStates
    {
        Lanes ic1eq {}, ic2eq {};
    };
    std::array<SvfSection, numBands> reduction;
    std::array<ChannelStates, numBands> reductionStates;
    SvfSection presenceHigh1, presenceHigh2, presenceLow;
    ChannelStates presenceHigh1States, presenceHigh2States, presenceLowStates;
    SvfSection pitchLow1, pitchLow2;

    float cBand = 0.0f, cTarget = 0.0f, cFast = 0.0f, cPeak = 0.0f;

    std::array<float, numBands> bandEnergy {}, targets {}, reductions {};
    std::array<float, numBands> densityScale {};
    float presenceEnergy = 0.0f, broadband = 0.0f, peakHold = 0.0f, activeCount = 0.0f;

    int countdown = 0;
    int holdLength = 12000;
    int samplesSinceActive = 12000;

    // Pitch tracker on the decimated mono sum.
    int decimation = 8;
    double decimatedRate = 6000.0;
    int window = 180, maxLag = 86, minLag = 15, hop = 60, ringLength = 267;
    std::vector<float> ring, ordered, difference;
    int writeIndex = 0, fillCount = 0, hopCounter = 0, decimationCounter = 0;
    double pitchLog = 0.0;
    bool pitchKnown = false;
};
} // namespace k76
