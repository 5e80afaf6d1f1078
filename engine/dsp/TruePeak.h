#pragma once

#include <array>

// True-peak estimation: an 8-phase windowed-sinc interpolator that finds
// the peaks between samples, shared by the output meter and the ceiling
// limiter.
namespace k76
{
// 8 phases of 48 taps: a Blackman-Harris windowed sinc at 8 times the
// sample rate. The phases sit at 1/16, 3/16, ..., 15/16 of a sample between
// input samples, and every phase is normalised to unit gain at DC.
struct TruePeakTable
{
    static constexpr int numPhases = 8;
    static constexpr int numTaps = 48;
    // Samples computed side by side (the widest vector the kernel uses).
    static constexpr int lanes = 8;

    TruePeakTable();

    // The one table every interpolator reads.
    static const TruePeakTable& get() noexcept;

    alignas (32) float h[numPhases][numTaps];

    // Each tap repeated across the lanes, tap-major: the kernel multiplies
    // `lanes` neighbouring samples by one tap of one phase at a time.
    alignas (32) float spread[numTaps][numPhases][lanes];
};

// A channel's history for runs of samples: the 47 samples before the run,
// then the run itself, in one contiguous array, so each phase at each sample
// is one dot product over neighbouring memory.
class TruePeakHistory
{
public:
    static constexpr int past = TruePeakTable::numTaps - 1;
    static constexpr int capacity = 256; // longest run taken at once

    TruePeakHistory() noexcept { reset(); }

    void reset() noexcept;

    // Appends a run of at most `capacity - size()` samples, a sample that is
    // not finite entering as silence (one bad value never sticks in a
    // maximum or a reduction).
    void append (const float* samples, int count) noexcept;

    // The run so far; sample i (0 <= i < size()) is at run()[i], the samples
    // before it at run()[-1], ..., run()[-47].
    const float* run() const noexcept { return data.data() + past; }
    int size() const noexcept { return used; }

    // Largest |interpolated value| of the 8 phases at run samples
    // [from, from + count), written to peaks[0 .. count).
    void peaks (int from, int count, float* out) const noexcept;

    // Keeps only the newest 47 samples as the history of the next run.
    void startNextRun() noexcept;

private:
    // Room past the run for the lanes that a kernel pass reads beyond it.
    alignas (32) std::array<float, past + capacity + TruePeakTable::lanes> data {};
    int used = 0;
};

// For samples x[0 .. count) with x[-47 .. -1] readable: out[i] is the
// largest |sum over k of h[p][k] * x[i - k]| over the phases p, every sum
// taken from k = 0 up. x must also be readable up to count rounded up to 8,
// and out writable that far. Every kernel gives the same bits; the one
// without a choice is picked once, at run time, for the processor's widest
// vectors (the build itself stays on the x86-64 baseline).
enum class PeakKernel
{
    baseline, // SSE2, 4 samples at a time
    avx // 8 samples at a time
};
PeakKernel widestPeakKernel() noexcept;
bool isAvailable (PeakKernel kernel) noexcept;
void interpolatedPeaks (const float* x, int count, float* out, PeakKernel kernel) noexcept;
void interpolatedPeaks (const float* x, int count, float* out) noexcept;

// One channel of the interpolator, a sample at a time (tests and tools).
class TruePeakInterpolator
{
public:
    // Stores the sample; when measure is true returns the largest
    // |interpolated value| of the 8 phases, else 0 (storing only).
    float push (float sample, bool measure) noexcept;

    void reset() noexcept { history.reset(); }

private:
    TruePeakHistory history;
};

// The output's true-peak meter: running maximum over both channels.
class TruePeakMeter
{
public:
    TruePeakMeter();

    void process (float left, float right, int numChannels) noexcept;

    // A run of samples (right is read only when numChannels is 2).
    void process (const float* left, const float* right, int numSamples, int numChannels) noexcept;

    // Clears the histories and the maximum.
    void reset() noexcept;

    // Clears only the maximum (a new measurement).
    void resetMaximum() noexcept { peak = 0.0f; }

    // Linear maximum since the last reset.
    float maximum() const noexcept { return peak; }

    // The maximum in dB, -100 while it is 0.
    float maximumDb() const noexcept;

private:
    std::array<TruePeakHistory, 2> histories;
    float peak = 0.0f;
};
} // namespace k76
