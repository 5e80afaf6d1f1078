#include "engine/dsp/Compressor.h"

#include "engine/dsp/ExpanderLaw.h"
#include "engine/dsp/Primitives.h"

#include <algorithm>
#include <cmath>

namespace k76
{
namespace
{
using DiodeModel::nVt;
using DiodeModel::saturationCurrent;

const DiodeModel::ParallelTable& sidechainTable()
{
    static const DiodeModel::ParallelTable table (30100.0);
    return table;
}

// 1 kohm parallel a diode, in series with a diode and 100 ohm.
const DiodeModel::SeriesTable& attackPathTable()
{
    static const DiodeModel::SeriesTable table ([] (double i) {
        return DiodeModel::parallelVoltage (1000.0, i) + nVt * std::log (i / saturationCurrent + 1.0) + 100.0 * i;
    });
    return table;
}

// 100 kohm parallel a diode, in series with 10 kohm and a diode.
const DiodeModel::SeriesTable& releasePathTable()
{
    static const DiodeModel::SeriesTable table ([] (double i) {
        return DiodeModel::parallelVoltage (100000.0, i) + 10000.0 * i + nVt * std::log (i / saturationCurrent + 1.0);
    });
    return table;
}

inline double levelVolts (float levelDb) noexcept
{
    return expanderLevelVolts (levelDb);
}

// The side chain's voltage for an input of -150 dB: the rest state of silence.
constexpr double silenceVolts = -0.6569699813842774;
} // namespace

double compressorSidechainNode (double u, double b)
{
    const double current = (-15.0 - u) / 1000000.0 + (b - u) / 100000.0 - u / 1690.0;
    return std::clamp (u - sidechainTable().voltage (current), -13.5, 13.5);
}

double compressorRestVoltage (double x)
{
    const auto& attack = attackPathTable();
    const auto& release = releasePathTable();
    double lo = -13.5, hi = 13.5;
    for (int step = 0; step < 60; ++step)
    {
        const double mid = (lo + hi) / 2.0;
        const double charge = attack.current (x - mid);
        const double discharge = release.current (mid - x);
        if (charge - discharge - mid / 1100000.0 > 0.0)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2.0;
}

double compressorStaticReduction (float levelDb, double b, double sigma)
{
    return reductionFromControl (compressorRestVoltage (compressorSidechainNode (levelVolts (levelDb), b)) * sigma);
}

double compressorOnset (double sigma)
{
    double lo = -250.0, hi = 250.0;
    for (int step = 0; step < 60; ++step)
    {
        const double mid = (lo + hi) / 2.0;
        if (compressorStaticReduction (static_cast<float> (mid), 0.0, sigma) > 0.5)
            hi = mid;
        else
            lo = mid;
    }
    return (lo + hi) / 2.0;
}

double compressorSlopeConstant()
{
    static const double slope = [] {
        const double l1 = compressorOnset (1.0);
        return (compressorStaticReduction (static_cast<float> (l1 + 20.0), 0.0, 1.0)
                - compressorStaticReduction (static_cast<float> (l1 + 10.0), 0.0, 1.0))
               / 10.0;
    }();
    return slope;
}

//==============================================================================
CompressorModel::CompressorModel()
{
    // Builds the shared tables and the slope constant off the audio thread.
    compressorSlopeConstant();
    makeup.setCurrentAndTargetValue (0.0f);
}

void CompressorModel::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    quarterStep = 1.0 / (4.0 * sampleRate);
    detector.prepare (sampleRate);
    makeup.reset (sampleRate, 0.05); // floor(0.05 fs) samples, at its target
    makeupSet = false;
    compressorSlopeConstant();
    lastRatio = -1.0f;
    reset();
}

void CompressorModel::reset() noexcept
{
    detector.reset();
    reduction = 0.0f;

    // The capacitors start where silence would leave them under the current
    // threshold; the leak resistors divide that voltage between them.
    const double rest = compressorRestVoltage (compressorSidechainNode (silenceVolts, beta));
    slowCap = rest * 1000000.0 / 1100000.0;
    fastCap = rest - slowCap;
}

void CompressorModel::setParameters (float thresholdDb, float ratio, float attackMs, float releaseMs, float makeupDb)
{
    if (std::isfinite (ratio) && ratio != lastRatio)
    {
        lastRatio = ratio;
        slopeScale = std::max (0.0, (1.0 - 1.0 / std::max (static_cast<double> (ratio), 1.0)) / compressorSlopeConstant());
        onsetDb = slopeScale > 0.0 ? compressorOnset (slopeScale) : 1000.0;
    }

    if (std::isfinite (thresholdDb))
        beta = (static_cast<double> (thresholdDb) - onsetDb) / 2.577834315413342;

    if (std::isfinite (releaseMs))
        releaseFactor = std::max (static_cast<double> (releaseMs), 10.0) / 100.0; // the shortest setting keeps the steps stable

    // The release setting also scales the detector's release: 16.293333 ms at 100 ms.
    detector.setTimes (attackMs, static_cast<float> (releaseFactor * 16.293333));

    if (std::isfinite (makeupDb))
    {
        if (! makeupSet)
        {
            makeup.setCurrentAndTargetValue (makeupDb);
            makeupSet = true;
        }
        makeup.setTargetValue (makeupDb);
    }
}

void CompressorModel::processSample (float& left, float& right) noexcept
{
    const float gain = gainFor (detector.process (left, right));
    left *= gain;
    right *= gain;
}

void CompressorModel::processSampleMono (float& x) noexcept { x *= gainFor (detector.processMono (x)); }

[[gnu::always_inline]] inline float CompressorModel::gainFor (float level) noexcept
{
    const auto& attack = attackPathTable();
    const auto& release = releasePathTable();

    const double x = compressorSidechainNode (levelVolts (level), beta);

    // The capacitors are stepped four times per sample; both take the same
    // current, each with its own leak. Both path currents are capped at 25 mA.
    const double fastStep = quarterStep / 1.0e-6;
    const double slowStep = quarterStep / 1.0e-5;
    for (int k = 0; k < 4; ++k)
    {
        const double s = fastCap + slowCap;
        const double charge = std::min (0.025, attack.current (x - s, attackHint));
        const double discharge = std::min (0.025, release.current (s - x, releaseHint));
        const double i = charge - discharge / releaseFactor;
        const double newFast = fastCap + (i - fastCap / 100000.0) * fastStep;
        slowCap += (i - slowCap / 1000000.0) * slowStep;
        fastCap = newFast;
    }

    const double d = reductionFromControl ((fastCap + slowCap) * slopeScale, lawHint);
    reduction = static_cast<float> (d);

    const float m = makeup.getNextValue();
    return std::pow (10.0f, (m - reduction) / 20.0f);
}
} // namespace k76
