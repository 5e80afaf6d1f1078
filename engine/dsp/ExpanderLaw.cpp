/*
 * Works out the expander's steady-state curve by chaining a side-chain node voltage, a linear map
 * to a control voltage and a tabulated diode law, with node and control voltages clamped to 13.5 V
 * either side of zero. The onset search and the slope constant are then measured on that curve.
 */
#include "engine/dsp/ExpanderLaw.h"

#include "engine/dsp/Primitives.h"

#include <algorithm>

namespace k76
{
namespace
{
const DiodeModel::SeriesTable& reductionLawTable()
{
    static const DiodeModel::SeriesTable table ([] (double current) {
        return DiodeModel::nVt * std::log (current / DiodeModel::saturationCurrent + 1.0) + 4990.0 * current;
    });
    return table;
}

const DiodeModel::ParallelTable& nodeTable()
{
    static const DiodeModel::ParallelTable table (158000.0);
    return table;
}
} // namespace

double reductionFromControl (double volts)
{
    int hint = 0;
    return reductionFromControl (volts, hint);
}

double reductionFromControl (double volts, int& hint) noexcept
{
    const double x = std::clamp (volts, -13.5, 13.5);
    const double r = reductionLawTable().current (x, hint) * 39769.26592125969;
    return std::min (r, 100.0);
}

double expanderSidechainNode (double u, double i, double theta)
{
    // Sums the currents into the node at voltage u; the table turns them into the voltage added
    // back to u.
    const double current = u / 10000.0 + i - (theta - u) / 499000.0 - (-15.0 - u) / 2200000.0;
    return std::clamp (nodeTable().voltage (current) + u, -13.5, 13.5);
}

double expanderStaticReduction (float levelDb, double theta, double sigma)
{
    const double e = expanderSidechainNode (expanderLevelVolts (levelDb), 0.0, theta);
    // From e = 0.25 upwards x stays put, about -1.215 at sigma 1, where the reduction is 0.
    const double x = 0.45 + sigma * (-(std::min (0.25, e) * 1.0632911392405062 + 0.9493670886075949) - 0.45);
    return reductionFromControl (x);
}

double expanderOnset (double sigma)
{
    double lo = -250.0, hi = 150.0;
    for (int step = 0; step < 60; ++step)
    {
        const double mid = (lo + hi) / 2.0;
        // Reduction falls as the level rises, so more than 0.5 dB means the onset lies above mid.
        if (expanderStaticReduction (static_cast<float> (mid), 0.0, sigma) > 0.5)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2.0;
}

double expanderSlopeConstant()
{
    static const double slope = [] {
        const double l1 = expanderOnset (1.0);
        return (expanderStaticReduction (static_cast<float> (l1 - 20.0), 0.0, 1.0)
                - expanderStaticReduction (static_cast<float> (l1 - 10.0), 0.0, 1.0))
               / 10.0;
    }();
    return slope;
}
} // namespace k76
