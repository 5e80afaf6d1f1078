/*
 * Limits one sample frame at a time. The level is detected on the incoming signal; its distance
 * from the threshold passes through a hard or soft knee and a slope to become a smoothed gain
 * reduction, applied between two soft clippers, and a fast peak stage comes last. setParameters
 * sets targets for knee, threshold and slope, which processFrame glides towards, while a new
 * release takes effect at once. The stereo and mono entry points share one template and one state.
 * A change of sample rate needs prepare, which recomputes the coefficients and resets.
 */
#include "engine/dsp/Limiter.h"

#include "engine/Tapers.h"
#include "engine/dsp/FloatTanh.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace k76
{
namespace
{
using DiodeModel::nVt;

// Detector network.
constexpr double capacitance = 2.6572e-7; // averaging time constant scale
constexpr double stepScale = 2.622641878669276e-7; // capacitor of the diode pair
constexpr double highPassTime = 0.011781; // 13.5 Hz first-order high-pass
constexpr double leakResistance = 8200000.0;
constexpr double diodePairCurrent = 5.04e-9; // two anti-parallel model diodes
constexpr double driveScale = 0.9784735812133073; // 500 / 511
constexpr double voltageToLog = 0.8279391841035678; // 0.0375 / nVt
constexpr double minimumPower = 1.0e-14;

// 10^(x / 20) = exp (x * dbToLog)
constexpr float dbToLog = 0.11512925464970228f;

// Soft-knee network: the level voltage per dB and the diode it drives.
constexpr double voltsPerDb = 0.012244023438171532;
constexpr double kneeDiodeCurrent = 2.52e-5;
constexpr double kneeLowest = -2.5199974799999998e-5;
constexpr double kneeFirstDb = -60.0;
constexpr double kneeStepDb = 0.05;

std::vector<float> buildKneeTable()
{
    std::vector<float> table;
    table.reserve (3201);
    const double bias = LimiterModel::kneeOnsetVoltage() * 10000.0 / 30100.0;
    // The small excess over 100 absorbs the rounding built up by repeated addition, so that the
    // entry at 100 dB, from which lookUpKnee extrapolates, is included: 3201 entries from -60 dB.
    for (double a = kneeFirstDb; a <= 100.000000001; a += kneeStepDb)
    {
        const double c = bias + voltsPerDb * a;
        // Bisection for the value that, added to its own diode drop, equals c. lo starts just
        // above -kneeDiodeCurrent so the logarithm's argument stays positive; hi is at least c +
        // 1, where the sum already exceeds c.
        double lo = kneeLowest, hi = std::max (0.0, c) + 1.0;
        for (int i = 0; i < 80; ++i)
        {
            const double mid = (lo + hi) / 2.0;
            if (c < nVt * std::log (1.0 + mid / kneeDiodeCurrent) + mid)
                hi = mid;
            else
                lo = mid;
        }
        table.push_back (static_cast<float> (std::max (0.0, ((lo + hi) / 2.0) / voltsPerDb)));
    }
    return table;
}

const std::vector<float>& kneeTableValues()
{
    static const std::vector<float> table = buildKneeTable();
    return table;
}

float lookUpKnee (const float* table, int size, float h) noexcept
{
    // Position in table steps: 0 dB falls on entry 1200, as 60 / 0.05.
    const float pos = (h - (float) kneeFirstDb) / (float) kneeStepDb;
    if (! (pos > 0.0f)) // below the first entry, and NaN
        return table[0];
    const int last = size - 1;
    if (pos >= (float) last)
        return table[last] + (table[last] - table[last - 1]) * (h - 100.0f) / (float) kneeStepDb;
    const int i = (int) pos;
    return table[i] + (table[i + 1] - table[i]) * (pos - (float) i);
}

SoftClipper makeInputClipper()
{
    // About 4.82 dB; the two amplitudes returned are 1 dB apart, about 1.74 and 1.55.
    const float a = static_cast<float> (20.0 * std::log10 (1.782142857142857) + 21.8 - 4.0 - 18.0);
    return { static_cast<float> (std::pow (10.0, a / 20.0)), static_cast<float> (std::pow (10.0, (a - 1.0f) / 20.0)) };
}
} // namespace

double LimiterModel::kneeOnsetVoltage()
{
    static const double volts = [] {
        double v = 1.4;
        // Fixed-point iteration for three diode drops fed from 15 V through 191 kilohms. The
        // logarithm damps each correction, so the value settles quickly.
        for (int i = 0; i < 20; ++i)
            v = 3.0 * nVt * std::log (std::max (0.0, (15.0 - v) / 191000.0) / DiodeModel::saturationCurrent + 1.0);
        return v;
    }();
    return volts;
}

float LimiterModel::softKnee (float levelAboveThresholdDb) noexcept
{
    const auto& table = kneeTableValues();
    return lookUpKnee (table.data(), (int) table.size(), levelAboveThresholdDb);
}

int LimiterModel::softKneeTableSize() { return (int) kneeTableValues().size(); }

LimiterModel::LimiterModel() : inputClipper (makeInputClipper()),
                               outputClipper { 1.25892541f, 1.12201845f }
{
    // The soft knee is the default, so its table is built here rather than
    // when the first soft-knee sample arrives on the audio thread.
    kneeTable = kneeTableValues().data();
    kneeTableSize = (int) kneeTableValues().size();
    prepare (44100.0);
}

void LimiterModel::setReleaseFactor (double releaseMs) noexcept
{
    // Times below 1 ms count as 1 ms. 90 ms gives a factor of 1 and 900 ms gives 0.1, which slows
    // both the averaging and the capacitor's drive tenfold.
    releaseFactor = 90.0 / std::max (1.0, releaseMs);
    releaseRate = releaseFactor * 7.5e-6;
    powerCoefficient = std::exp (-releaseRate * period / capacitance);
}

void LimiterModel::prepare (double sampleRate)
{
    period = 1.0 / sampleRate;
    // Reads period, so it must come after the line above; releaseSeen carries the last release
    // over to the new rate.
    setReleaseFactor (releaseSeen);
    highPassCoefficient = 1.0 / (period / highPassTime + 1.0);
    step = period / stepScale;

    peakRelease = static_cast<float> (onePoleCoefficient (0.06, sampleRate));
    holdLength = (int) (0.005 * sampleRate);
    settingCoefficient = static_cast<float> (onePoleCoefficient (0.02, sampleRate));
    reductionCoefficient = static_cast<float> (onePoleCoefficient (0.001125, sampleRate));

    reset();
}

void LimiterModel::reset() noexcept
{
    // Settings jump to their targets, so no glide follows a reset.
    knee = kneeTarget;
    threshold = thresholdTarget;
    slope = slopeTarget;
    clearState();
    levelAboveThreshold = -100.0f;
}

void LimiterModel::clearState() noexcept
{
    // The floor rather than 0, because detectChannels divides by power.
    power = minimumPower;
    capacitor = 0.0;
    previousInput = {};
    previousOutput = {};
    reduction = 0.0f;
    peakReduction = 0.0f;
    holdCounter = 0;
}

void LimiterModel::setParameters (float releaseMs, float ratioPosition, int kneeChoice, float thresholdDb) noexcept
{
    // A setting that is not a finite number is ignored: the last one stays.
    if (std::isfinite (thresholdDb))
        thresholdTarget = thresholdDb;
    kneeTarget = kneeChoice == 1 ? 1.0f : 0.0f;
    if (std::isfinite (ratioPosition))
        slopeTarget = ratioTaper (ratioPosition);
    if (std::isfinite (releaseMs) && releaseMs != releaseSeen)
    {
        releaseSeen = releaseMs;
        setReleaseFactor (releaseMs);
    }
}

double LimiterModel::detect (float left, float right) noexcept
{
    const float input[2] = { left, right };
    return detectChannels<2> (input);
}

double LimiterModel::detectMono (float x) noexcept { return detectChannels<1> (&x); }

// With one channel the second channel's terms are the first one's.
template <int numChannels>
[[gnu::always_inline]] inline double LimiterModel::detectChannels (const float* input) noexcept
{
    constexpr size_t last = (size_t) numChannels - 1;
    double y[2];
    for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
    {
        const double x = input[ch];
        y[ch] = highPassCoefficient * (previousOutput[ch] + x - previousInput[ch]);
        previousInput[ch] = x;
        previousOutput[ch] = y[ch];
    }

    const double f = 0.5 * y[0] * y[0] + 0.5 * y[last] * y[last];
    const double q = f / power;
    // Positive when the momentary power exceeds the average, negative below it; the cap of 10000
    // corresponds to 40 dB above.
    const double drive = (std::min (q, 10000.0) - 1.0) * releaseRate * driveScale;

    // Capacitor voltage across two anti-parallel diodes and the leak
    // resistor, driven by the power's excess over its average.
    double v = capacitor;
    // Newton's method on one implicit time step, starting from the last voltage. The exponent is
    // capped at 80 to keep sinh and cosh finite, and each move at 0.1 V so that the steep diode
    // curve cannot throw the estimate far off. dfv is at least 1, so the division stays finite.
    for (int i = 0; i < 8; ++i)
    {
        const double t = std::min (80.0, std::abs (v) / nVt);
        const double sign = v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0);
        const double et = std::exp (t), inverse = 1.0 / et; // sinh and cosh from one exponential
        const double sinhT = 0.5 * (et - inverse), coshT = 0.5 * (et + inverse);
        const double fv = v - capacitor + (v / leakResistance + sign * diodePairCurrent * sinhT + drive) * step;
        const double dfv = (coshT * diodePairCurrent / nVt + 1.0 / leakResistance) * step + 1.0;
        const double o = fv / dfv;
        v -= std::clamp (o, -0.1, 0.1);
        if (std::abs (o) < 1.0e-9)
            break;
    }

    // A loud input pushes v down, which holds back the rise of the average. Only the change in v
    // counts, so once v has drifted back to its old value these factors multiply to 1.
    const double next = std::exp ((v - capacitor) * voltageToLog) * (f + (power - f) * powerCoefficient);
    // NaN also ends at the floor, since the comparison is then false. The floor makes -140 dB the
    // lowest level returned.
    power = next > minimumPower ? next : minimumPower;
    capacitor = v;

    // An overflow (or a non-finite sample) must not stick in the detector.
    if (! std::isfinite (power) || ! std::isfinite (capacitor) || ! std::isfinite (previousOutput[0] + previousOutput[last]))
    {
        power = minimumPower;
        capacitor = 0.0;
        previousInput = {};
        previousOutput = {};
    }

    return 10.0 * std::log10 (power);
}

void LimiterModel::processSample (float& left, float& right) noexcept
{
    float x[2] = { left, right };
    processFrame<2> (x);
    left = x[0];
    right = x[1];
}

void LimiterModel::processSampleMono (float& x) noexcept { processFrame<1> (&x); }

namespace
{
// Both channels through the four-lane tanh at once (the same bits as the
// clipper's own tanh); one channel through the clipper itself.
template <int numChannels>
inline void clip (const SoftClipper& clipper, float* x) noexcept
{
    if constexpr (numChannels == 1)
    {
        x[0] = clipper.process (x[0]);
    }
    else
    {
        const auto y = clip4 (clipper, floattanh::F4 { x[0], x[1], 0.0f, 0.0f });
        x[0] = y[0];
        x[1] = y[1];
    }
}
} // namespace

template <int numChannels>
[[gnu::always_inline]] inline void LimiterModel::processFrame (float* x) noexcept
{
    constexpr int last = numChannels - 1;

    // A non-finite sample is treated as silence.
    for (int ch = 0; ch < numChannels; ++ch)
        x[ch] = finiteOr (x[ch]);

    knee = onePole (knee, kneeTarget, settingCoefficient);
    threshold = onePole (threshold, thresholdTarget, settingCoefficient);
    slope = onePole (slope, slopeTarget, settingCoefficient);

    // Detection comes before the input clipper; after it, loud peaks would be measured already
    // flattened.
    const float h = static_cast<float> (numChannels == 1 ? detectMono (x[0]) : detect (x[0], x[last])) - threshold;
    levelAboveThreshold = h;

    clip<numChannels> (inputClipper, x);

    float overshoot = std::max (h, 0.0f);
    // knee blends from the hard corner at 0 to the table at 1, so switching the knee causes no
    // step.
    if (knee >= 1.0e-4f)
        overshoot += (lookUpKnee (kneeTable, kneeTableSize, h) - overshoot) * knee;

    // An overshoot of 12 dB at slope 0.75 asks for 9 dB, a gain of about 0.355.
    const float target = overshoot * slope;
    reduction = target + (reduction - target) * reductionCoefficient;
    // Ends the exponential tail at exactly zero, so that the gain step below is skipped.
    if (reduction < 1.0e-6f)
        reduction = 0.0f;
    if (reduction > 0.0f)
    {
        const float gain = std::exp (-reduction * dbToLog);
        for (int ch = 0; ch < numChannels; ++ch)
            x[ch] *= gain;
    }

    clip<numChannels> (outputClipper, x);

    // Peak stage: catch anything above -0.3 dBFS, hold 5 ms, release 60 ms.
    const float b = std::max (std::abs (x[0]), std::abs (x[last]));
    // A peak of 1.0 gives 0.3 dB. The output clipper tops out near 2 dB, so c reaches about 2.3 dB
    // at most.
    const float c = b > peakCeiling ? 20.0f * std::log10 (std::max (1.0e-6f, b)) + 0.3f : 0.0f;
    // A peak needing at least the current reduction takes over at once and restarts the hold; a
    // smaller one has no effect until the hold has run out.
    if (c >= peakReduction)
    {
        peakReduction = c;
        holdCounter = holdLength;
    }
    else if (holdCounter <= 0)
    {
        peakReduction = c + (peakReduction - c) * peakRelease;
        if (peakReduction < 1.0e-4f)
            peakReduction = 0.0f;
    }
    else
    {
        --holdCounter;
    }
    if (peakReduction > 0.0f)
    {
        // The second term keeps rounding in the logarithm and exponential from leaving the peak
        // above the ceiling.
        const float gain = std::min (std::exp (-peakReduction * dbToLog), peakCeiling / std::max (1.0e-9f, b));
        for (int ch = 0; ch < numChannels; ++ch)
            x[ch] *= gain;
    }
}
} // namespace k76
