/*
 * Checks the DSP building blocks against closed formulas, exact solutions or known limits: a soft
 * clipper, a state-variable filter, diode voltage and current tables, and smoothing. Filters are
 * driven with sines and compared by phasor as complex gains, after their start-up transient has
 * passed. The diode tables are compared with the node equation or with a bisection on the same
 * network. Range ends, infinities and NaN get cases of their own, because table lookups and
 * recursive states are most sensitive there.
 */
#include "engine/dsp/Primitives.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>

using namespace k76;

namespace
{
using Complex = std::complex<double>;

// Complex amplitude of the component at f in x[from, from + length).
Complex phasor (const std::vector<float>& x, double f, double fs, int from, int length)
{
    // Correlating with a rotating unit vector and scaling by 2 / length gives amplitude and phase.
    // This is exact only when the window holds whole cycles of f. The phase counts from sample 0
    // of x, so two results for the same window can be divided to get a gain.
    Complex sum {};
    for (int n = from; n < from + length; ++n)
        sum += (double) x[(size_t) n] * std::polar (1.0, -2.0 * k76test::pi * f * n / fs);
    return sum * (2.0 / length);
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

//==============================================================================
TEST (SoftClipper, ExampleValuesOfTheInputClipper)
{
    const SoftClipper clip { 0.977237f, 0.870963f };
    struct Case
    {
        float in, expected, tolerance;
    };
    // Above the knee the output is knee + span * tanh ((in - knee) / span), with span = limit -
    // knee = 0.106274. For 0.9 the argument is 0.2732 and its tanh 0.2666, which gives 0.870963 +
    // 0.0283 = 0.8993.
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f },
        { 0.8f, 0.8f, 0.0f }, // below the knee: untouched
        { -0.8f, -0.8f, 0.0f },
        { 0.870963f, 0.870963f, 0.0f },
        { 0.9f, 0.8993f, 1.0e-4f },
        { -0.9f, -0.8993f, 1.0e-4f },
        { 1.0f, 0.9600f, 1.0e-4f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (clip.process (c.in), c.expected, c.tolerance) << c.in;

    // At 2.0 the input is already more than ten spans above the knee, where tanh rounds to 1 in
    // single precision. The output may thus equal the limit, and infinity must land there too
    // instead of turning into NaN.
    for (float big : { 2.0f, 10.0f, 1.0e6f, std::numeric_limits<float>::infinity() })
    {
        EXPECT_LE (clip.process (big), 0.977237f) << big;
        EXPECT_GT (clip.process (big), 0.9772f) << big;
        EXPECT_EQ (clip.process (-big), -clip.process (big)) << big;
    }
}

TEST (SoftClipper, CurveIsOddMonotonicAndOfUnitSlopeAtTheKnee)
{
    const SoftClipper clip { 0.977237f, 0.870963f };
    float previous = clip.process (-3.0f);
    for (int i = 1; i <= 6000; ++i)
    {
        // Computed from i instead of summed, so rounding does not build up over the 6000 steps.
        // The sweep crosses both knees.
        const float x = -3.0f + (float) i * 0.001f;
        const float y = clip.process (x);
        EXPECT_GE (y, previous) << x;
        EXPECT_FLOAT_EQ (clip.process (-x), -y);
        EXPECT_LE (std::abs (y), 0.977237f); // in single precision tanh reaches 1 far above the knee
        previous = y;
    }
    // A step of 0.001 is about a hundredth of the span, so the tanh bends the secant by only some
    // 3e-5. A jump or kink at the knee would show far more clearly than the tolerance.
    const float h = 1.0e-3f;
    const float slopeAbove = (clip.process (clip.knee + h) - clip.knee) / h;
    EXPECT_NEAR (slopeAbove, 1.0f, 0.02f);

    // Far from the knee the curve follows tanh towards the limit.
    const float span = clip.limit - clip.knee;
    // One span above the knee, tanh (1) = 0.7616 gives 0.870963 + 0.0809 = 0.9519.
    EXPECT_NEAR (clip.process (clip.knee + span), clip.knee + span * std::tanh (1.0f), 1.0e-6f);
}

//==============================================================================
// The trapezoidal SVF equals the bilinear transform of the analogue
// prototype prewarped at its centre: s = j tan (pi f / fs) / g.
TEST (SvfSection, ResponsesMatchTheTrapezoidalAnalyticResponse)
{
    constexpr double fs = 48000.0;
    // 4800 samples are 0.1 s, so 100 Hz fits 10 cycles and 250 Hz fits 25. A new test frequency
    // must be a multiple of 10 Hz, or the phasor picks up leakage.
    constexpr int settle = 9600, length = 4800; // integer cycles of each test frequency
    struct Case
    {
        double centre;
        float k;
    };
    const Case filters[] = { { 1000.0, 0.625f }, { 1000.0, 1.4142271f }, { 250.0, 1.8477458f }, { 4000.0, 0.76534516f } };
    const double frequencies[] = { 100.0, 250.0, 1000.0, 4000.0, 10000.0 };

    for (const auto& filter : filters)
    {
        for (double f : frequencies)
        {
            // A new filter for each frequency starts from clear states, so nothing rings over from
            // the previous run.
            SvfSection svf;
            svf.setup (filter.centre, filter.k, fs);
            const auto in = k76test::sine (f, 0.5, fs, settle + length);
            std::vector<float> lp (in.size()), bp (in.size()), hp (in.size()), ap (in.size());
            for (size_t n = 0; n < in.size(); ++n)
            {
                // tick advances the states once per sample. The high-pass and all-pass are derived
                // from its result and must get the same input sample.
                const auto o = svf.tick (in[n]);
                lp[n] = o.lp;
                bp[n] = o.bp;
                hp[n] = svf.highPass (in[n], o);
                ap[n] = svf.allPass (in[n], o);
            }

            // Dividing by g puts the centre at s = j. There the denominator is j * k, so the
            // band-pass gain is 1 / k, or 1.6 for k = 0.625.
            const Complex s (0.0, std::tan (k76test::pi * f / fs) / (double) svf.g);
            const double k = filter.k;
            const Complex den = s * s + k * s + 1.0;
            const std::pair<const std::vector<float>*, Complex> outputs[] = {
                { &lp, 1.0 / den }, { &bp, s / den }, { &hp, s * s / den }, { &ap, (s * s - k * s + 1.0) / den }
            };
            const Complex x = phasor (in, f, fs, settle, length);
            int which = 0;
            for (const auto& [signal, expected] : outputs)
            {
                const Complex measured = phasor (*signal, f, fs, settle, length) / x;
                // The absolute part of the tolerance matters deep in a stop band, where a purely
                // relative one would shrink below single-precision noise.
                EXPECT_NEAR (std::abs (measured), std::abs (expected), 2.0e-4 + 1.0e-3 * std::abs (expected))
                    << "output " << which << " centre " << filter.centre << " k " << k << " at " << f;
                // The phase of a nearly vanished output is mostly rounding noise, so it is
                // compared only above 1e-3. Taking the angle of the quotient avoids a false jump
                // of a full turn near plus or minus pi.
                if (std::abs (expected) > 1.0e-3)
                {
                    EXPECT_NEAR (std::arg (measured / expected), 0.0, 2.0e-3)
                        << "output " << which << " centre " << filter.centre << " k " << k << " at " << f;
                }
                ++which;
            }
        }
    }
}

TEST (SvfSection, BandPassPeaksAtOneOverKAndAllPassKeepsLevel)
{
    constexpr double fs = 44100.0;
    for (float k : { 0.625f, 1.0f, 1.8477458f })
    {
        SvfSection svf;
        svf.setup (370.0, k, fs);
        const auto in = k76test::sine (370.0, 0.25, fs, 44100);
        std::vector<float> bp (in.size()), ap (in.size());
        for (size_t n = 0; n < in.size(); ++n)
        {
            const auto o = svf.tick (in[n]);
            bp[n] = o.bp;
            ap[n] = svf.allPass (in[n], o);
        }
        // 22050 samples are half a second, or 185 whole cycles of 370 Hz, so the RMS is not skewed
        // by a partial cycle.
        EXPECT_NEAR (k76test::rms (bp, 22050) / k76test::rms (in, 22050), 1.0 / k, 2.0e-3);
        EXPECT_NEAR (k76test::rms (ap, 22050) / k76test::rms (in, 22050), 1.0, 1.0e-3);
    }
}

TEST (SvfSection, FrequencyAboveTheLimitActsAsTheLimit)
{
    SvfSection high, limit;
    // 30 kHz lies above half the sample rate, where tan (pi f / fs) is negative and would make g
    // useless. Both filters must therefore end up with the coefficients for 21600 Hz, exactly
    // equal.
    high.setup (30000.0, 0.7f, 48000.0);
    limit.setup (0.45 * 48000.0, 0.7f, 48000.0);
    EXPECT_EQ (high.g, limit.g);
    EXPECT_EQ (high.a1, limit.a1);
    EXPECT_EQ (high.a3, limit.a3);
}

TEST (SvfSection, RetuningKeepsTheStatesAndResetClearsThem)
{
    SvfSection svf;
    svf.setup (500.0, 1.0f, 48000.0);
    // A constant input charges the states, so that keeping them can be told apart from clearing
    // them.
    for (int i = 0; i < 100; ++i)
        svf.tick (1.0f);
    const float s1 = svf.ic1eq, s2 = svf.ic2eq;
    // Retuning while audio runs must not drop the filter's memory, which would cause a jump in the
    // output. Whoever wants a fresh start has to call reset as well.
    svf.setup (2000.0, 0.5f, 48000.0);
    EXPECT_EQ (svf.ic1eq, s1);
    EXPECT_EQ (svf.ic2eq, s2);
    svf.reset();
    EXPECT_EQ (svf.ic1eq, 0.0f);
    EXPECT_EQ (svf.ic2eq, 0.0f);
}

//==============================================================================
TEST (DiodeModel, ParallelVoltageSolvesTheNodeEquation)
{
    for (double r : { 100.0, 10000.0, 158000.0, 1.0e6 })
    {
        for (double e = -12.0; e <= -1.0; e += 0.25)
        {
            const double current = std::pow (10.0, e);
            const double v = DiodeModel::parallelVoltage (r, current);
            // The currents through resistor and diode must add up to the current fed in. The error
            // is judged relative to that current, as it spans eleven decades here.
            const double residual = v / r + DiodeModel::saturationCurrent * (std::exp (v / DiodeModel::nVt) - 1.0) - current;
            EXPECT_LT (std::abs (residual), 1.0e-6 * current) << "R " << r << " I " << current;
        }
        EXPECT_EQ (DiodeModel::parallelVoltage (r, 0.0), 0.0);
        // For negative current the diode is taken as blocked and the resistor carries everything:
        // -1 mA through 10000 ohms gives -10 V.
        EXPECT_EQ (DiodeModel::parallelVoltage (r, -1.0e-3), -1.0e-3 * r);
    }
}

TEST (DiodeModel, ParallelTableInterpolatesTheVoltagesOfNeighbouringCurrents)
{
    for (double r : { 100.0, 10000.0, 158000.0, 1.0e6 })
    {
        const DiodeModel::ParallelTable table (r);
        EXPECT_EQ (table.resistance(), r);

        // At the tabulated currents, between them, and in the first interval
        // (where reading entry 0, the resistance, as a voltage would be far off).
        for (double pos = 0.0; pos < 599.0; pos += 0.37)
        {
            // Position 0 is 1e-13 A and 599 is 0.1 A, with neighbours a factor of about 1.047
            // apart. Steps of 0.37 fall mostly between the entries and so test the interpolation.
            const double current = 1.0e-13 * std::pow (10.0, 12.0 * pos / 599.0);
            const double exact = DiodeModel::parallelVoltage (r, current);
            EXPECT_NEAR (table.voltage (current), exact, 2.0e-5 + 1.0e-3 * exact) << "R " << r << " pos " << pos;
        }
        for (double pos : { 0.01, 0.5, 0.99 })
        {
            const double current = 1.0e-13 * std::pow (10.0, 12.0 * pos / 599.0);
            // The diode can only lower the voltage, so current times r is an upper bound, and 1.05
            // covers the whole first interval. The check above is too loose here: at 1 megohm the
            // voltage is only about 1e-7 V against a tolerance of 2e-5 V.
            EXPECT_LT (table.voltage (current), 1.0e-13 * 1.05 * r) << "R " << r;
        }

        // At and below 1e-13 A the resistor alone; above 0.1 A the exact solve.
        EXPECT_EQ (table.voltage (1.0e-13), 1.0e-13 * r);
        EXPECT_EQ (table.voltage (1.0e-15), 1.0e-15 * r);
        EXPECT_EQ (table.voltage (-2.0e-3), -2.0e-3 * r);
        EXPECT_EQ (table.voltage (0.3), DiodeModel::parallelVoltage (r, 0.3));
    }
}

TEST (DiodeModel, SeriesTableInvertsItsNetwork)
{
    // A resistor in series with the diode.
    const double rs = 4700.0;
    // The table is given voltage as a function of current and has to answer the reverse question.
    const auto network = [rs] (double current) {
        return current * rs + DiodeModel::nVt * std::log (current / DiodeModel::saturationCurrent + 1.0);
    };
    const DiodeModel::SeriesTable table (network);

    // Voltages must rise strictly, so that each voltage falls into one interval and no segment has
    // zero width to divide by.
    for (int i = 1; i < DiodeModel::SeriesTable::numPoints; ++i)
        ASSERT_GT (table.voltageAt (i), table.voltageAt (i - 1));

    // The voltage must lie between those of 1e-13 A and 0.1 A, otherwise the search just runs to
    // an end of its bracket. 200 halvings are more than double precision can resolve.
    const auto solve = [&] (double v) { // bisection on log current
        double lo = -13.0, hi = -1.0;
        for (int i = 0; i < 200; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            (network (std::pow (10.0, mid)) < v ? lo : hi) = mid;
        }
        return std::pow (10.0, 0.5 * (lo + hi));
    };
    for (double t = 0.003; t < 1.0; t += 0.0137)
    {
        const double v = table.voltageAt (0) + t * (table.voltageAt (479) - table.voltageAt (0));
        const double exact = solve (v);
        EXPECT_NEAR (table.current (v), exact, 1.0e-3 * exact) << "v " << v;
    }

    EXPECT_EQ (table.current (0.0), 0.0);
    EXPECT_EQ (table.current (-1.0), 0.0);
    const double v0 = table.voltageAt (0);
    // Below the first point the current follows a straight line from the origin, so half the
    // voltage gives half the current.
    EXPECT_NEAR (table.current (0.5 * v0), 0.5 * table.currentAt (0), 1.0e-20);

    // Beyond the last point the last segment goes on straight.
    const double vLast = table.voltageAt (479);
    const double slope = (table.currentAt (479) - table.currentAt (478)) / (vLast - table.voltageAt (478));
    EXPECT_NEAR (table.current (vLast + 10.0), table.currentAt (479) + 10.0 * slope, 1.0e-12);
    // Two points beyond the end show that the extension keeps its slope and does not level off.
    EXPECT_NEAR (table.current (vLast + 20.0) - table.current (vLast + 10.0), 10.0 * slope, 1.0e-12);
}

TEST (DiodeModel, NonFiniteInputsNeitherCrashNorIndexOutside)
{
    const DiodeModel::ParallelTable parallel (10000.0);
    const DiodeModel::SeriesTable series ([] (double current) { return current * 1000.0 + DiodeModel::nVt * std::log1p (current / DiodeModel::saturationCurrent); });
    for (double x : { notANumber, inf, -inf })
    {
        (void) parallel.voltage (x);
        (void) DiodeModel::parallelVoltage (10000.0, x);
        const double i = series.current (x);
        // This fails only when positive infinity yields NaN. Comparisons with NaN are false, so
        // the NaN input passes here and gets its own check below.
        EXPECT_FALSE (std::isnan (i) && x > 0.0);
    }
    EXPECT_EQ (series.current (notANumber), 0.0);
    EXPECT_EQ (series.current (-inf), 0.0);
    // Finite again: finite answers.
    EXPECT_TRUE (std::isfinite (parallel.voltage (1.0e-3)));
    EXPECT_TRUE (std::isfinite (series.current (0.5)));
}

//==============================================================================
TEST (SmoothingLaws, OnePoleReachesOneMinusOneOverEAfterItsTimeConstant)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        for (double tau : { 0.002, 0.02, 0.4 })
        {
            const double c = onePoleCoefficient (tau, fs);
            double y = 0.0;
            const int n = (int) std::lround (tau * fs);
            for (int i = 0; i < n; ++i)
                y = onePole (y, 1.0, c);
            // The step count is rounded: 2 ms at 44100 Hz is 88.2 samples, so 88 are run and y
            // reaches 0.6313 instead of 0.6321. The tight check uses the real count, the loose one
            // the nominal time constant.
            EXPECT_NEAR (y, 1.0 - std::exp (-n / (tau * fs)), 1.0e-9);
            EXPECT_NEAR (y, 1.0 - std::exp (-1.0), 2.0e-3);
        }
    }
}

TEST (SmoothingLaws, LinearAndMultiplicativeRampsLandOnTheirTargets)
{
    constexpr int n = (int) (48000.0 * 0.03); // floor (fs * 30 ms)
    juce::LinearSmoothedValue<float> linear;
    // The ramp length comes first, then the start value without a ramp, and only the new target
    // starts the 1440 steps.
    linear.reset (n);
    linear.setCurrentAndTargetValue (0.0f);
    linear.setTargetValue (1.0f);
    for (int i = 1; i <= n; ++i)
    {
        const float v = linear.getNextValue();
        if (i < n)
            EXPECT_NEAR (v, (float) i / n, 1.0e-5f);
        else
            EXPECT_EQ (v, 1.0f);
    }
    EXPECT_FALSE (linear.isSmoothing());

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> multiplicative;
    multiplicative.reset (100);
    // A multiplicative ramp needs a start other than zero, as it grows by a constant factor. From
    // 1 to 100 it passes 10 at step 50.
    multiplicative.setCurrentAndTargetValue (1.0f);
    multiplicative.setTargetValue (100.0f);
    for (int i = 1; i <= 100; ++i)
    {
        const float v = multiplicative.getNextValue();
        if (i < 100)
            EXPECT_NEAR (v, std::pow (100.0f, (float) i / 100.0f), 1.0e-3f * v);
        else
            EXPECT_EQ (v, 100.0f);
    }

    juce::LinearSmoothedValue<float> instant;
    // With no steps to take, a new target is reached at once.
    instant.reset (0);
    instant.setCurrentAndTargetValue (0.0f);
    instant.setTargetValue (5.0f);
    EXPECT_EQ (instant.getNextValue(), 5.0f);
}

TEST (SmoothingLaws, FiniteOrClearsNonFiniteState)
{
    // The replacement is 0 unless a second argument names another, and a finite value passes
    // through unchanged.
    EXPECT_EQ (finiteOr (1.5f), 1.5f);
    EXPECT_EQ (finiteOr (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (finiteOr (inf, 2.0), 2.0);
}
