/*
 * Solves a resistor in parallel with the model diode by iteration and tabulates results against
 * log-spaced currents, so that a lookup costs an interpolation. ParallelTable calls
 * parallelVoltage to fill its entries and again for currents past the table's end. SeriesTable
 * takes the network as a function and is read the other way, from voltage to current.
 */
#include "engine/dsp/Primitives.h"

#include <algorithm>

namespace k76::DiodeModel
{
double parallelVoltage (double r, double current)
{
    if (! (current > 0.0))
        return r * current;

    // Both candidates lie at or above the answer, so the Newton steps below come down to it
    // without overshooting.
    double v = std::min (nVt * std::log (current / saturationCurrent + 1.0) + 0.001, r * current);
    for (int i = 0; i < 40; ++i)
    {
        const double e = saturationCurrent * std::exp (std::min (80.0, v / nVt));
        const double step = (v / r + e - saturationCurrent - current) / (e / nVt + 1.0 / r);
        v -= step;
        if (std::abs (step) < 1e-9)
            break;
    }
    return v;
}

ParallelTable::ParallelTable (double r)
{
    values[0] = r;
    for (int i = 0; i < numCurrents; ++i)
    {
        const double current = std::pow (10.0, 12.0 * i / 599.0) * 1e-13;
        values[(size_t) i + 1] = parallelVoltage (r, current);
    }
}

double ParallelTable::voltage (double current) const
{
    const double r = values[0];
    if (! (current > 1e-13)) // NaN lands here too: the resistor alone
        return current * r;

    // Runs from 0 at 1e-13 A to 599 at 0.1 A: 1e-7 A gives 299.5, halfway between entries 300 and
    // 301.
    const double pos = std::log10 (current / 1e-13) / 12.0 * 599.0;
    // Solving directly here also keeps i + 2 inside the array.
    if (pos >= 599.0)
        return parallelVoltage (r, current);

    const int i = static_cast<int> (pos);
    const double frac = pos - i;
    // Voltages of the currents i and i + 1 are entries i + 1 and i + 2.
    const double v0 = values[(size_t) i + 1];
    const double v1 = values[(size_t) i + 2];
    return v0 + (v1 - v0) * frac;
}

SeriesTable::SeriesTable (const std::function<double (double)>& networkVoltage)
{
    for (int i = 0; i < numPoints; ++i)
    {
        const double current = std::pow (1e12, i / 479.0) * 1e-13;
        currents[(size_t) i] = current;
        voltages[(size_t) i] = networkVoltage (current);
    }
}

double SeriesTable::current (double v) const
{
    // 0 is no valid segment, so the search is a binary one.
    int hint = 0;
    return current (v, hint);
}

} // namespace k76::DiodeModel
