#include "engine/dsp/TruePeak.h"

#include "engine/dsp/Primitives.h"

#include <algorithm>
#include <cmath>

namespace k76
{
namespace
{
constexpr double pi = 3.14159265358979323846;
} // namespace

TruePeakTable::TruePeakTable()
{
    constexpr int length = numPhases * numTaps; // 384
    double sums[numPhases] = {};
    double taps[numPhases][numTaps] = {};

    for (int i = 0; i < length; ++i)
    {
        const double x = (i - 191.5) * 0.125;
        const double s = std::abs (x) < 1.0e-9 ? 1.0 : std::sin (pi * x) / (pi * x);
        const double t = 2.0 * pi * i / (length - 1);
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2.0 * t) - 0.01168 * std::cos (3.0 * t);
        taps[i % numPhases][i / numPhases] = w * s;
        sums[i % numPhases] += w * s;
    }

    for (int p = 0; p < numPhases; ++p)
        for (int k = 0; k < numTaps; ++k)
        {
            h[p][k] = static_cast<float> (taps[p][k] / sums[p]);
            byTap[k][p] = h[p][k];
        }
}

void fillHistory (float* history, float value) noexcept
{
    std::fill (history, history + truePeakHistoryLength, value);
}

float largestInterpolated (const TruePeakTable& table, const float* history, int newest) noexcept
{
    // Tap k multiplies the sample k steps back, newest first.
    float y[TruePeakTable::numPhases] = {};
    for (int k = 0; k < TruePeakTable::numTaps; ++k)
    {
        const float x = history[newest - k];
        const float* taps = table.byTap[k];
        for (int p = 0; p < TruePeakTable::numPhases; ++p)
            y[p] += taps[p] * x;
    }

    float largest = 0.0f;
    for (int p = 0; p < TruePeakTable::numPhases; ++p)
        largest = std::max (largest, std::abs (y[p]));
    return largest;
}

//==============================================================================
TruePeakInterpolator::TruePeakInterpolator() { reset(); }

float TruePeakInterpolator::push (float sample, bool measure) noexcept
{
    // A sample that is not finite enters the history as silence, so one bad
    // value can never stick in a maximum or a reduction.
    const float x = finiteOr (sample);
    history[(size_t) index] = x;
    history[(size_t) (index + TruePeakTable::numTaps)] = x;
    const int newest = index + TruePeakTable::numTaps;
    index = index + 1 < TruePeakTable::numTaps ? index + 1 : 0;
    return measure ? largestInterpolated (table, history.data(), newest) : 0.0f;
}

void TruePeakInterpolator::reset() noexcept
{
    fillHistory (history.data(), 0.0f);
    index = 0;
}

//==============================================================================
TruePeakMeter::TruePeakMeter() { reset(); }

void TruePeakMeter::process (float left, float right, int numChannels) noexcept
{
    const float in[2] = { left, right };
    const int channels = numChannels > 1 ? 2 : 1;
    float largest = 0.0f;

    for (int ch = 0; ch < channels; ++ch)
    {
        auto& history = histories[(size_t) ch];
        const float x = finiteOr (in[ch]);
        history[(size_t) index] = x;
        history[(size_t) (index + TruePeakTable::numTaps)] = x;
        largest = std::max (largest, largestInterpolated (table, history.data(), index + TruePeakTable::numTaps));
    }

    index = index + 1 < TruePeakTable::numTaps ? index + 1 : 0;
    if (largest > peak)
        peak = largest;
}

void TruePeakMeter::reset() noexcept
{
    for (auto& history : histories)
        fillHistory (history.data(), 0.0f);
    index = 0;
    peak = 0.0f;
}

float TruePeakMeter::maximumDb() const noexcept
{
    return peak > 0.0f ? 20.0f * std::log10 (peak) : -100.0f;
}
} // namespace k76
