#pragma once

#include "engine/dsp/Expander.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The compressor, modelled as a circuit: the power detector feeds an
// op-amp side chain with a diode-resistor feedback network; its output
// charges a pair of timing capacitors through a diode attack network and
// discharges them through a slower diode release network; the capacitor
// voltage becomes gain reduction through the expander's diode law.
namespace k76
{
// Side-chain output for level voltage u and threshold control beta.
double compressorSidechainNode (double u, double beta);

// The capacitor-pair voltage at which the charging current through the
// attack network balances the release network and the leak, for a
// side-chain voltage x.
double compressorRestVoltage (double x);

// Static reduction in dB at a steady detector level for control beta and slope scale sigma.
double compressorStaticReduction (float levelDb, double beta, double sigma);

// The detector level (dB) at which the static reduction is 0.5 dB with beta = 0.
double compressorOnset (double sigma);

// The model's reduction per dB above the onset at slope scale 1 (about 0.8837710); computed once.
double compressorSlopeConstant();

class CompressorModel
{
public:
    CompressorModel();

    void prepare (double sampleRate);
    void reset() noexcept;

    // Once per chunk, in real units: dB, ratio, ms, ms, dB.
    void setParameters (float thresholdDb, float ratio, float attackMs, float releaseMs, float makeupDb);

    // Applies reduction and make-up to the pair; the reduction is read after it.
    void processSample (float& left, float& right) noexcept;

    // One channel, exactly as two equal channels would come out.
    void processSampleMono (float& x) noexcept;

    float getReduction() const noexcept { return reduction; }

    // The compressor's transfer curve as the interface draws it, in dB: the
    // output level for an input level under these settings, and the input
    // level at which it reduces by a given amount.
    static float transferDb (float inputDb, float thresholdDb, float ratio) noexcept;
    static float levelAtReduction (float reductionDb, float thresholdDb, float ratio) noexcept;

    // Running state, for inspection: the two timing capacitors' voltages.
    std::array<double, 2> capacitorState() const noexcept { return { fastCap, slowCap }; }
    const PowerDetector& getDetector() const noexcept { return detector; }

private:
    // The gain for the detector level of this sample.
    float gainFor (float level) noexcept;

    double sampleRate = 44100.0;
    double quarterStep = 1.0 / (4.0 * 44100.0);

    PowerDetector detector;

    double fastCap = 0.0; // 1 uF with a 100 kohm leak
    double slowCap = 0.0; // 10 uF with a 1 Mohm leak

    double beta = 0.0;
    double slopeScale = 1.0;
    double onsetDb = 0.0;
    double releaseFactor = 1.0;
    float lastRatio = -1.0f;

    float reduction = 0.0f;

    // Where the table searches found their segments last time.
    int attackHint = 1, releaseHint = 1, lawHint = 1;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> makeup;
    bool makeupSet = false;
};
} // namespace k76
