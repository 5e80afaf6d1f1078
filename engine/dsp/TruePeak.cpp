/*
 * Estimates peaks between samples by running the signal through eight short interpolation filters
 * and keeping the largest magnitude. The filter table is built once and shared, while each
 * channel's history keeps the older samples directly in front of the new run, so the kernel can
 * read backwards without wrapping. The meter and the single-sample interpolator both call
 * startNextRun, then append, then peaks; without the first call, runs would pile up until they
 * passed the end of the array. The vector width is chosen at run time.
 */
#include "engine/dsp/TruePeak.h"

#include "engine/dsp/Primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace k76
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int numPhases = TruePeakTable::numPhases;
constexpr int numTaps = TruePeakTable::numTaps;
constexpr int lanes = TruePeakTable::lanes;

// Compiler vector types: arithmetic and comparisons on them work lane by lane.
typedef float Floats4 __attribute__ ((vector_size (16)));
typedef int32_t Ints4 __attribute__ ((vector_size (16)));
typedef float Floats8 __attribute__ ((vector_size (32)));
typedef int32_t Ints8 __attribute__ ((vector_size (32)));

// The kernel for one vector width: width neighbouring samples side by side,
// one accumulator per phase. Each lane adds its products in the order of the
// taps, exactly as a scalar loop over k would, so the width never changes a
// result; nothing here may be contracted into a fused multiply-add (the
// engine is built with -ffp-contract=off).
template <typename Floats, typename Ints>
__attribute__ ((always_inline)) inline void peaksKernel (const float* x, int count, float* out) noexcept
{
    constexpr int width = (int) (sizeof (Floats) / sizeof (float));
    const auto& table = TruePeakTable::get();

    // Each pass is a whole vector, so a count of 5 at width 4 reads and writes as far as index 7.
    for (int i = 0; i < count; i += width)
    {
        Floats acc[numPhases] = {};
        for (int k = 0; k < numTaps; ++k)
        {
            Floats samples;
            // Lane n receives x[i + n - k]. The address shifts by one float per tap and is mostly
            // unaligned, which memcpy allows and a plain vector load through a cast pointer would
            // not.
            std::memcpy (&samples, x + i - k, sizeof (Floats));
            for (int p = 0; p < numPhases; ++p)
            {
                Floats taps;
                std::memcpy (&taps, table.spread[k][p], sizeof (Floats));
                acc[p] += taps * samples;
            }
        }

        // |y| with a NaN (only from an overflowing sum) counting as 0, so the
        // maximum is the same in whatever order it is taken.
        Floats largest = {};
        for (int p = 0; p < numPhases; ++p)
        {
            Ints bits;
            std::memcpy (&bits, &acc[p], sizeof (Floats));
            // Clearing the sign bit gives the magnitude; a NaN stays a NaN and is caught by the
            // comparison with itself below. Compiler options that assume finite maths could remove
            // that test.
            bits &= 0x7fffffff;
            Floats magnitude;
            std::memcpy (&magnitude, &bits, sizeof (Floats));
            magnitude = magnitude == magnitude ? magnitude : Floats {};
            largest = largest < magnitude ? magnitude : largest;
        }
        std::memcpy (out + i, &largest, sizeof (Floats));
    }
}

void baselinePeaks (const float* x, int count, float* out) noexcept { peaksKernel<Floats4, Ints4> (x, count, out); }

// The kernel is forced inline so that its body is compiled for AVX inside this function only. Call
// it only where isAvailable has said yes: other processors stop on an illegal instruction.
__attribute__ ((target ("avx"))) void avxPeaks (const float* x, int count, float* out) noexcept
{
    peaksKernel<Floats8, Ints8> (x, count, out);
}
} // namespace

bool isAvailable (PeakKernel kernel) noexcept
{
    if (kernel == PeakKernel::baseline)
        return true;
    // Needed before the query in case this runs during static initialisation, ahead of the
    // runtime's own setup.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx");
}

PeakKernel widestPeakKernel() noexcept
{
    static const PeakKernel widest = isAvailable (PeakKernel::avx) ? PeakKernel::avx : PeakKernel::baseline;
    return widest;
}

// The choice is not checked here, so the caller must have asked isAvailable before passing avx.
void interpolatedPeaks (const float* x, int count, float* out, PeakKernel kernel) noexcept
{
    if (kernel == PeakKernel::avx)
        avxPeaks (x, count, out);
    else
        baselinePeaks (x, count, out);
}

void interpolatedPeaks (const float* x, int count, float* out) noexcept
{
    // Resolved on the first call; later calls only go through the pointer.
    static const auto chosen = widestPeakKernel() == PeakKernel::avx ? avxPeaks : baselinePeaks;
    chosen (x, count, out);
}

//==============================================================================
TruePeakTable::TruePeakTable()
{
    constexpr int length = numPhases * numTaps; // 384
    double sums[numPhases] = {};
    double taps[numPhases][numTaps] = {};

    for (int i = 0; i < length; ++i)
    {
        // Position in input samples, in steps of 1/8. The centre falls between entries 191 and
        // 192, which lie at -1/16 and +1/16.
        const double x = (i - 191.5) * 0.125;
        const double s = std::abs (x) < 1.0e-9 ? 1.0 : std::sin (pi * x) / (pi * x);
        const double t = 2.0 * pi * i / (length - 1);
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2.0 * t) - 0.01168 * std::cos (3.0 * t);
        // Deals the long filter out to the phases in turn: entry 10 becomes tap 1 of phase 2.
        // Neighbouring taps of a phase are therefore one whole input sample apart.
        taps[i % numPhases][i / numPhases] = w * s;
        sums[i % numPhases] += w * s;
    }

    for (int p = 0; p < numPhases; ++p)
        for (int k = 0; k < numTaps; ++k)
        {
            // Without its own division each phase would have a slightly different gain, and a
            // constant signal would seem to ripple. The sums stay in double until this rounding.
            h[p][k] = static_cast<float> (taps[p][k] / sums[p]);
            for (int lane = 0; lane < lanes; ++lane)
                spread[k][p][lane] = h[p][k];
        }
}

const TruePeakTable& TruePeakTable::get() noexcept
{
    static const TruePeakTable table;
    return table;
}

//==============================================================================
void TruePeakHistory::reset() noexcept
{
    data.fill (0.0f);
    used = 0;
}

void TruePeakHistory::append (const float* samples, int count) noexcept
{
    // Continues after what the run already holds. Nothing checks the room left, so that is up to
    // the caller.
    float* to = data.data() + past + used;
    for (int i = 0; i < count; ++i)
        to[i] = finiteOr (samples[i]);
    used += count;
}

void TruePeakHistory::peaks (int from, int count, float* out) const noexcept
{
    interpolatedPeaks (run() + from, count, out);
}

void TruePeakHistory::startNextRun() noexcept
{
    // The newest 47 samples start at index used. For runs shorter than 47 source and destination
    // overlap, hence memmove: after a run of 1, entries 1..47 move to 0..46.
    if (used > 0)
        std::memmove (data.data(), data.data() + used, sizeof (float) * past);
    used = 0;
}

//==============================================================================
float TruePeakInterpolator::push (float sample, bool measure) noexcept
{
    history.startNextRun();
    history.append (&sample, 1);
    // The sample is already stored, so skipping measurements leaves no gap in the history for a
    // later one.
    if (! measure)
        return 0.0f;
    // The kernel writes a full vector even for one sample; only the first element belongs to it.
    float largest[lanes];
    history.peaks (0, 1, largest);
    return largest[0];
}

//==============================================================================
TruePeakMeter::TruePeakMeter()
{
    // Builds the table now, so that the first process call does not have to.
    TruePeakTable::get();
    reset();
}

void TruePeakMeter::process (float left, float right, int numChannels) noexcept
{
    process (&left, &right, 1, numChannels);
}

void TruePeakMeter::process (const float* left, const float* right, int numSamples, int numChannels) noexcept
{
    const float* in[2] = { left, right };
    const int channels = numChannels > 1 ? 2 : 1;

    // Longer blocks are split to fit the history: 600 samples go through as 256, 256 and 88.
    for (int start = 0; start < numSamples; start += TruePeakHistory::capacity)
    {
        const int count = std::min (TruePeakHistory::capacity, numSamples - start);
        float largest = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& history = histories[(size_t) ch];
            history.startNextRun();
            history.append (in[ch] + start, count);

            alignas (32) float peaks[TruePeakHistory::capacity + lanes];
            history.peaks (0, count, peaks);
            for (int i = 0; i < count; ++i)
                largest = std::max (largest, peaks[i]);
        }
        if (largest > peak)
            peak = largest;
    }
}

void TruePeakMeter::reset() noexcept
{
    for (auto& history : histories)
        history.reset();
    peak = 0.0f;
}

float TruePeakMeter::maximumDb() const noexcept
{
    return peak > 0.0f ? 20.0f * std::log10 (peak) : -100.0f;
}
} // namespace k76
