#pragma once

#include <array>
#include <cstdint>

// Programme loudness of the output: K-weighting, 100 ms blocks, momentary
// (400 ms) and short-term (3 s) loudness and the gated integrated loudness
// (absolute gate -70 LUFS, relative gate -10 LU). The integrated value comes
// from a histogram of momentary values in 0.05 LU bins, so its cost does not
// grow with the programme's length.
namespace k76
{
class LoudnessMeter
{
public:
    static constexpr int numRingBlocks = 30;
    static constexpr int numBins = 1600;
    static constexpr float none = -100.0f;

    LoudnessMeter();

    // Designs the K-weighting for the rate and sets the block length, then resets.
    void prepare (double sampleRate);

    // Clears every running value; the three loudness values become -100.
    void reset() noexcept;

    // Clears the integration only: histogram, counted blocks and integrated value.
    void resetIntegration() noexcept;

    // Feeds one sample pair (only L when numChannels is 1). Returns true when
    // this sample completed a 100 ms block and the values were updated.
    bool push (float left, float right, int numChannels) noexcept;

    // The same sample on both channels, as push (x, x, 2) gives it bit for
    // bit, with one channel's filters run.
    bool pushDualMono (float x) noexcept;

    // K-weighted sample of a channel (0 or 1); advances that channel's filters.
    double filterSample (int channel, double x) noexcept;

    // Mean power of the newest n blocks in the ring (n at most the fill count).
    double meanOfLastBlocks (int n) const noexcept;

    // Gated integrated loudness from the histogram, LUFS (-100 when none).
    float integrated() const noexcept;

    float momentary() const noexcept { return momentaryLufs; }
    float shortTerm() const noexcept { return shortTermLufs; }
    float integratedLoudness() const noexcept { return integratedLufs; }
    uint64_t countedBlocks() const noexcept { return counted; }
    double secondsMeasured() const noexcept { return 0.1 * (double) counted; }
    int blockLength() const noexcept { return blockSize; }
    // Pushes until the one that completes the current block (1 at most blockLength()).
    int samplesToBlockEnd() const noexcept { return blockSize - samplesInBlock; }

    // 10 log10 (p) - 0.691, or -100 for p of 1e-12 or less.
    static double loudnessOf (double meanSquare) noexcept;

private:
    // Closes the block the last sample completed and updates the values; true.
    bool completeBlock() noexcept;

    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    struct StageState
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    static double tick (const Biquad& c, StageState& s, double x) noexcept;

    Biquad shelf, highPass;
    std::array<std::array<StageState, 2>, 2> states {}; // [channel][stage]

    int blockSize = 4800;
    int samplesInBlock = 0;
    double blockSum = 0.0;

    std::array<double, numRingBlocks> ring {};
    int ringIndex = 0;
    int ringFill = 0;

    std::array<uint32_t, numBins> histogram {};
    std::array<double, numBins> binPower {};
    uint64_t counted = 0;

    float momentaryLufs = none;
    float shortTermLufs = none;
    float integratedLufs = none;
};
} // namespace k76
