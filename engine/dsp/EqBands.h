#pragma once

#include "engine/dsp/Primitives.h"

#include <array>

namespace k76
{
// A switchable Butterworth high-pass followed by three bell bands. Each bell
// models a boost/cut pot and a bandwidth pot in a resistor network: the
// requested gain and bandwidth become pot positions, and the positions give
// the two coefficients of the bell. All parameter changes glide.
class EqBands
{
public:
    struct BandSetting
    {
        float frequency = 1000.0f; // Hz
        float bandwidth = 1.0f; // octaves
        float gain = 0.0f; // dB
    };

    // The bell's two network gains: the filter uses k = g2 and mixes its
    // band-pass output in by g1 - g2, so the centre gain is g1 / g2.
    struct Gains
    {
        float g1;
        float g2;
    };

    // The bell law shared by the DSP and every drawing of the curve.
    static Gains bandGains (float gainDb, float bandwidthOctaves) noexcept;

    // The EQ's summed response in dB at a frequency: the three bells (Low,
    // Mid, High) and, while it is on, the high-pass, for these settings.
    static float responseDb (float frequency, const std::array<BandSetting, 3>& bands, bool highPassOn,
                             float highPassFrequency) noexcept;

    // Bandwidth in octaves of the bandwidth pot at position 0..1.
    static double bandwidthFromPosition (double position) noexcept;

    // The narrowest and widest bandwidths the pot reaches.
    static double minimumBandwidth() noexcept;
    static double maximumBandwidth() noexcept;

    static constexpr float highPassDamping = 1.4142135f;

    EqBands();

    void prepare (double sampleRate);
    void reset() noexcept;

    // Once per chunk: bands in the order Low, Mid, High.
    void setParameters (const BandSetting& low, const BandSetting& mid, const BandSetting& high,
                        bool highPassOn, float highPassFrequency) noexcept;

    void setHighPassFrequency (float frequency) noexcept;

    void processSample (float& left, float& right) noexcept;

    // One channel, exactly as two equal channels would come out.
    void processSampleMono (float& x) noexcept;

    // The EQ never reduces the level on its own: its meter slot reads 0.
    float getReduction() const noexcept { return 0.0f; }

public:
    // Value ramp over a fixed number of samples: equal steps (linear) or
    // equal ratios per sample (multiplicative, for frequencies). A new target
    // restarts the ramp from the current value; the last step lands exactly
    // on it. Targets within float rounding of the current one are no change.
    template <bool multiplicative>
    class Ramp
    {
    public:
        void reset (int lengthInSamples) noexcept { length = lengthInSamples > 0 ? lengthInSamples : 0; }
        void setCurrentAndTarget (float v) noexcept
        {
            current = target = v;
            countdown = 0;
        }
        void setTarget (float v) noexcept;
        float next() noexcept
        {
            if (countdown <= 0)
                return target;
            if (--countdown == 0)
                current = target;
            else if constexpr (multiplicative)
                current *= step;
            else
                current += step;
            return current;
        }
        float getCurrent() const noexcept { return current; }
        float getTarget() const noexcept { return target; }
        bool isMoving() const noexcept { return countdown > 0; }

    private:
        float current = 0.0f, target = 0.0f, step = multiplicative ? 1.0f : 0.0f;
        int length = 0, countdown = 0;
    };
    using LinearRamp = Ramp<false>;
    using MultiplicativeRamp = Ramp<true>;

private:
    // Both channels' filter states side by side (left in lane 0, right in
    // lane 1); one section holds the coefficients both channels share.
    typedef float Lanes __attribute__ ((vector_size (16)));
    struct ChannelStates
    {
        Lanes ic1eq {}, ic2eq {};
    };

    struct Band
    {
        LinearRamp log2Frequency, bandwidth, gain;
        float mix = 0.0f;
        SvfSection section;
        ChannelStates states;
    };

    template <int numChannels>
    void processFrame (float* x) noexcept;
    void setupBand (Band& band, float log2Frequency, float bandwidthOctaves, float gainDb) noexcept;
    void clearStates() noexcept;

    double fs = 44100.0;
    SvfSection highPass;
    ChannelStates highPassStates;
    MultiplicativeRamp highPassFrequencyRamp;
    LinearRamp highPassAmount;
    std::array<Band, 3> bands;
    bool parametersSet = false;
};
} // namespace k76
