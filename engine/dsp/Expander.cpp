#include "engine/dsp/Expander.h"

#include "engine/dsp/ExpanderLaw.h"
#include "engine/dsp/Primitives.h"

#include <algorithm>
#include <cmath>

namespace k76
{
//==============================================================================
void PowerDetector::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    highPassCoefficient = static_cast<float> (1.0 / (212.7659574468085 / sampleRate + 1.0));
    reset();
}

void PowerDetector::setTimes (float attackMs, float releaseMs) noexcept
{
    const auto coefficient = [this] (float ms) {
        // A NaN time would poison the powers; treat it as the shortest time.
        const double t = std::isfinite (ms) ? std::max (static_cast<double> (ms), 0.001) : 0.001;
        return static_cast<float> (std::exp (-1.0 / (t * 0.001 * sampleRate)));
    };
    attackCoefficient = coefficient (attackMs);
    releaseCoefficient = coefficient (releaseMs);
}

float PowerDetector::process (float left, float right) noexcept
{
    const float inputs[2] = { left, right };
    return processChannels<2> (inputs);
}

float PowerDetector::processMono (float x) noexcept { return processChannels<1> (&x); }

// With one channel the louder of two equal channels is that channel.
template <int numChannels>
[[gnu::always_inline]] inline float PowerDetector::processChannels (const float* inputs) noexcept
{
    for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
    {
        auto& c = channels[ch];
        const float x = inputs[ch];
        const float y = highPassCoefficient * (x + c.previousOutput - c.previousInput);
        c.previousInput = x;
        c.previousOutput = y;
        const float y2 = y * y;
        const float coefficient = c.power < y2 ? attackCoefficient : releaseCoefficient;
        c.power = y2 + (c.power - y2) * coefficient;

        // A NaN or infinite input would otherwise stay in the high-pass and
        // the power for good: start the channel afresh.
        if (! std::isfinite (c.power))
            c = Channel {};
    }

    const float p = std::max (1.0e-15f, std::max (channels[0].power, channels[(size_t) numChannels - 1].power));
    return 10.0f * std::log10 (p);
}

void PowerDetector::reset() noexcept
{
    channels = {};
}

//==============================================================================
namespace
{
constexpr double capacitance = 4.7e-6;

// The side chain's control voltage for timing-capacitor voltage v at slope scale sigma.
inline double controlVoltage (double v, double sigma) noexcept
{
    return 0.45 + sigma * (-(v * 1.0632911392405062 + 0.9493670886075949) - 0.45);
}
} // namespace

ExpanderModel::ExpanderModel()
{
    // Builds the shared law tables and the slope constant off the audio thread.
    expanderSlopeConstant();
}

void ExpanderModel::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    timeStep = 1.0 / sampleRate;
    nodeCoefficient = std::exp (-timeStep / 0.0011703);
    detector.prepare (sampleRate);
    lastRatio = -1.0f;
    expanderSlopeConstant();
    reset();
}

void ExpanderModel::reset() noexcept
{
    detector.reset();
    coupling = node = timing = second = 0.0;
    reduction = 0.0f;
}

void ExpanderModel::setParameters (float thresholdDb, float ratio, float attackMs, float releaseMs, float rangeDb)
{
    // A non-finite ratio keeps the last curve (and never triggers a recomputation per chunk).
    if (std::isfinite (ratio) && ratio != lastRatio)
    {
        lastRatio = ratio;
        slopeScale = std::max (0.0, (static_cast<double> (ratio) - 1.0) / expanderSlopeConstant());
        onsetDb = slopeScale > 0.0 ? expanderOnset (slopeScale) : -1000.0;
    }

    if (std::isfinite (thresholdDb))
        thresholdTerm = (static_cast<double> (thresholdDb) - onsetDb) / 3.0198818683722766;

    // The detector's attack and release are both the attack time; the
    // release setting acts on the timing capacitor instead.
    detector.setTimes (attackMs, attackMs);

    if (std::isfinite (releaseMs))
        releaseFactor = std::max (static_cast<double> (releaseMs), 10.0) / 141.47; // the shortest setting keeps the steps stable

    if (! std::isnan (rangeDb))
        range = rangeDb;
}

float ExpanderModel::processSample (float& left, float& right) noexcept
{
    float x[2] = { left, right };
    const float d = processFrame<2> (x);
    left = x[0];
    right = x[1];
    return d;
}

float ExpanderModel::processSampleMono (float& x) noexcept { return processFrame<1> (&x); }

template <int numChannels>
[[gnu::always_inline]] inline float ExpanderModel::processFrame (float* x) noexcept
{
    const float level = numChannels == 1 ? detector.processMono (x[0]) : detector.process (x[0], x[numChannels - 1]);
    const double u = expanderLevelVolts (level);

    // 13 kohm into 4.7 uF: the coupling current carries the level's rate of rise.
    const double dt = timeStep / capacitance;
    const double i = (u - coupling) / 13000.0;
    coupling += i * dt;

    const double n = expanderSidechainNode (u, i, thresholdTerm);
    node = n + (node - n) * nodeCoefficient;

    // The timing capacitor charges at once and discharges into the node and
    // the second capacitor, which leaks to -15 V through 1 Mohm.
    const double a = std::min (node, 0.25);
    if (a > timing)
        timing = a;
    else
        timing += (-(timing - node) / (releaseFactor * 30100.0) - (timing - second) / 2490.0) * dt;

    second += ((timing - second) / 2490.0 - (second + 15.0) / 1000000.0) * dt;

    float d = static_cast<float> (reductionFromControl (controlVoltage (timing, slopeScale), lawHint));

    // Range: a soft knee of half the range (3 dB at most) on each side of it.
    if (range < 59.95f)
    {
        const float r = std::max (range, 0.0f);
        const float w = std::min (r / 2.0f, 3.0f);
        if (d > r - w)
        {
            if (d >= r + w)
                d = r;
            else
                d -= (d - (r - w)) * (d - (r - w)) / (4.0f * w);
        }
    }

    reduction = d;
    if (d > 0.0f)
    {
        const float gain = std::pow (10.0f, -d / 20.0f);
        for (int ch = 0; ch < numChannels; ++ch)
            x[ch] *= gain;
    }
    return d;
}
} // namespace k76
