#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

// Building blocks shared by the stage units: the model diode and its
// lookup tables, the tanh-knee soft clipper, the trapezoidal state-variable
// filter section and the one-pole smoothing law.
namespace k76
{
namespace DiodeModel
{
// Model diode: saturation current and emission coefficient times thermal voltage.
constexpr double saturationCurrent = 2.52e-9;
constexpr double nVt = 0.045292704;

// Voltage across a resistor R in parallel with the diode carrying current I.
double parallelVoltage (double resistance, double current);

// parallelVoltage tabulated against the current, log-spaced from 1e-13 A to 0.1 A.
class ParallelTable
{
public:
    explicit ParallelTable (double resistance);

    double voltage (double current) const;
    double resistance() const { return values[0]; }

    static constexpr int numCurrents = 600;

private:
    // Entry 0 holds R; entries 1..600 the voltages at the tabulated currents.
    std::array<double, numCurrents + 1> values {};
};

// A network with the diode in series: 480 (voltage, current) pairs with the
// currents log-spaced from 1e-13 A to 0.1 A and the voltages rising.
class SeriesTable
{
public:
    // networkVoltage gives the network's voltage at a current.
    explicit SeriesTable (const std::function<double (double)>& networkVoltage);

    double current (double voltage) const;

    // The same value, the search starting from the segment of the previous
    // call (hint, kept by the caller): a detector's voltage moves little
    // from one call to the next. Inline: a detector steps through it several
    // times per sample, and a call would spill its state around every step.
    double current (double v, int& hint) const noexcept
    {
        if (! (v > 0.0)) // NaN gives 0 as well
            return 0.0;

        constexpr int last = numPoints - 1;
        if (v <= voltages[0])
            return v * currents[0] / voltages[0];

        if (v >= voltages[last])
            return currents[last] + (currents[last] - currents[last - 1]) / (voltages[last] - voltages[last - 1]) * (v - voltages[last]);

        // j: the first tabulated voltage above v (1..last here). Near the hint
        // a few steps find it; otherwise a binary search does.
        int j = hint;
        if (j >= 1 && j <= last && voltages[(size_t) j - 1] <= v)
        {
            for (int steps = 0; steps < 4 && voltages[(size_t) j] <= v; ++steps)
                ++j;
        }
        else if (j >= 1 && j <= last)
        {
            for (int steps = 0; steps < 4 && voltages[(size_t) j - 1] > v; ++steps)
                --j;
        }
        if (! (j >= 1 && j <= last && voltages[(size_t) j - 1] <= v && v < voltages[(size_t) j]))
            j = static_cast<int> (std::upper_bound (voltages.begin(), voltages.end(), v) - voltages.begin());
        hint = j;
        return between (v, j);
    }

    static constexpr int numPoints = 480;
    double voltageAt (int i) const { return voltages[(size_t) i]; }
    double currentAt (int i) const { return currents[(size_t) i]; }

private:
    double between (double v, int j) const noexcept
    {
        const double v0 = voltages[(size_t) j - 1], v1 = voltages[(size_t) j];
        const double i0 = currents[(size_t) j - 1], i1 = currents[(size_t) j];
        return i0 + (i1 - i0) * (v - v0) / (v1 - v0);
    }

    std::array<double, numPoints> voltages {};
    std::array<double, numPoints> currents {};
};
} // namespace DiodeModel

// Tanh-knee clipper: linear below the knee, approaching the limit above it.
struct SoftClipper
{
    float limit = 1.0f;
    float knee = 0.9f;

    float process (float x) const noexcept
    {
        const float a = std::abs (x);
        if (! (a > knee)) // also passes NaN through unchanged
            return x;
        const float span = limit - knee;
        const float y = knee + span * std::tanh ((a - knee) / span);
        return x < 0.0f ? -y : y;
    }
};

// Trapezoidal (zero-delay-feedback) state-variable filter section.
struct SvfSection
{
    struct Output
    {
        float bp;
        float lp;
    };

    float g = 0.0f, k = 1.0f, a1 = 1.0f, a2 = 0.0f, a3 = 0.0f;
    float ic1eq = 0.0f, ic2eq = 0.0f;

    // Recomputes the coefficients only; the integrator states carry on.
    void setup (double frequency, float damping, double sampleRate) noexcept
    {
        const double f = std::fmin (frequency, 0.45 * sampleRate);
        g = static_cast<float> (std::tan (3.14159265358979323846 * f / sampleRate));
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    Output tick (float x) noexcept
    {
        const float d = x - ic2eq;
        const float bp = a1 * ic1eq + a2 * d;
        const float lp = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * bp - ic1eq;
        ic2eq = 2.0f * lp - ic2eq;
        return { bp, lp };
    }

    // The same step on states kept elsewhere, for several channels side by
    // side: T is a float or a vector of floats, and every lane does exactly
    // what tick does.
    template <typename T>
    struct LaneOutput
    {
        T bp;
        T lp;
    };
    template <typename T>
    LaneOutput<T> tickLanes (T x, T& s1, T& s2) const noexcept
    {
        const T d = x - s2;
        const T bp = a1 * s1 + a2 * d;
        const T lp = s2 + a2 * s1 + a3 * d;
        s1 = 2.0f * bp - s1;
        s2 = 2.0f * lp - s2;
        return { bp, lp };
    }

    // One channel's step on lane 0 of such side-by-side states.
    template <typename Lanes>
    LaneOutput<float> tickFirstLane (float x, Lanes& s1, Lanes& s2) const noexcept
    {
        float a = s1[0], b = s2[0];
        const auto o = tickLanes (x, a, b);
        s1[0] = a;
        s2[0] = b;
        return o;
    }

    float highPass (float x, Output o) const noexcept { return x - k * o.bp - o.lp; }
    float allPass (float x, Output o) const noexcept { return x - 2.0f * k * o.bp; }

    void reset() noexcept { ic1eq = ic2eq = 0.0f; }
};

// One-pole smoothing with time constant tau seconds: c = exp(-1 / (tau * fs)).
inline double onePoleCoefficient (double tauSeconds, double sampleRate)
{
    return std::exp (-1.0 / (tauSeconds * sampleRate));
}

// y <- x + (y - x) * c
template <typename T>
inline T onePole (T y, T x, T c) noexcept
{
    return x + (y - x) * c;
}

// Clears non-finite running state: a NaN or infinity that got into a
// filter or detector is replaced by zero so the unit recovers.
template <typename T>
inline T finiteOr (T value, T fallback = T (0)) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// An input sample made safe for a unit's filters: a non-finite value is
// silence, and anything far beyond every audio level is bounded, so squares
// and filter states stay finite.
inline float boundedSample (float x, float bound = 1.0e5f) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;
    return x < -bound ? -bound : (x > bound ? bound : x);
}
} // namespace k76
