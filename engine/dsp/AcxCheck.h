#pragma once

#include <cstdint>

namespace k76
{
// What the audiobook submission rules look at on the final output: the RMS
// level since the check started and the noise floor, the quietest window of
// five 100 ms blocks judged by its loudest block. Blocks that contain a run
// of digital silence are not counted, so gaps between takes do not pass for
// a quiet room.
class AcxCheck
{
public:
    // Block length 0.1 s at the sample rate; the silence run is 1/50 of it (2 ms).
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void push (float left, float right, int numChannels) noexcept;

    double rmsDb() const noexcept;
    double noiseFloorDb() const noexcept;
    double progress() const noexcept;

    int getBlockLength() const noexcept { return blockLength; }
    int getSilenceLength() const noexcept { return silenceLength; }

private:
    static constexpr int windowBlocks = 5;

    double sum = 0.0;
    double blockSum = 0.0;
    double noiseFloorFull = -1.0;
    double noiseFloorPartial = -1.0;
    int64_t count = 0;
    int blockLength = 4800;
    int blockPosition = 0;
    int filledBlocks = 0;
    int ringPosition = 0;
    int silentRun = 0;
    int silenceLength = 96;
    bool blockHasSilence = false;
    double blockMeans[windowBlocks] {};
    bool blockSilent[windowBlocks] {};
};
} // namespace k76
