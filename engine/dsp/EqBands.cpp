/*
 * Filters the signal through a fading high-pass and then three bells in series, with every setting
 * gliding. Requested gains and bandwidths are looked up in shared tables of pot positions, and the
 * pot laws turn those positions into each bell's damping and mix. setParameters sets ramp targets
 * once per chunk; processFrame steps the ramps and recomputes the coefficients only while
 * something moves. Call prepare before the first setParameters, since ramp lengths and
 * coefficients depend on the sample rate.
 */
#include "engine/dsp/EqBands.h"

#include <algorithm>
#include <cmath>

namespace k76
{
namespace
{
// Two values count as the same target when they are this close (the
// smoothers' own notion of "no change").
bool sameTarget (float a, float b) noexcept
{
    // The absolute limit covers values at or next to zero, the relative one the rest: near 1000
    // the tolerance is about 0.00012.
    const float diff = std::abs (a - b);
    return diff <= 1.1754944e-38f || diff <= 1.1920929e-7f * std::fmax (std::abs (a), std::abs (b));
}

// Centre-gain factors of the boost/cut pot at position d: the boost arm and
// the cut arm of the network. Their ratio is the bell's centre gain.
double boostArm (double d) noexcept { return 4.99 / ((1.0 - d) * 50.0 + 2.1) * 2.81 + 1.0; }
// Mirror image of boostArm: at d = 0.5 both give about 1.517, so their ratio is 1, or 0 dB.
double cutArm (double d) noexcept { return 4.99 / (d * 50.0 + 2.1) * 2.81 + 1.0; }
// Rises steadily with d, which the bisection relies on. At d = 1 it is about 7.677 / 1.269 = 6.05,
// or 15.6 dB, so the table's 15 dB ends lie within the pot's reach.
double centreRatio (double d) noexcept { return boostArm (d) / cutArm (d); }

// Network factor of the bandwidth pot at position x.
double bandwidthNetwork (double x) noexcept
{
    // Both factors grow with x, so the product rises from about 0.164 at x = 0 to 2.97 at x = 1.
    // The bandwidth search needs that single direction.
    return (49.9 / (1.0 / (1.0 / ((1.0 - x) * 50.0 + 4.02) + 0.02004008016032064)) + 1.0)
           * (0.01779359430604982 / (1.0 / (x * 50.0 + 4.02) + 0.06779359430604982));
}

// Entry 300 is 0 dB; the position search and the lookup in bandGains must agree on this spacing.
constexpr int gainSteps = 600; // -15..+15 dB in 0.05 dB steps
constexpr int bandwidthSteps = 400;

// Pot positions for evenly spaced gains and bandwidths, found once by
// bisection on the pot laws and shared by every instance.
struct EqTables
{
    std::array<double, gainSteps + 1> gainPosition {};
    std::array<double, bandwidthSteps + 1> bandwidthPosition {};
    double narrowest = 0.0, widest = 0.0;

    EqTables()
    {
        for (int i = 0; i <= gainSteps; ++i)
        {
            if (i == gainSteps / 2)
            {
                // Bisection would only come close to the middle. The exact value makes both arms
                // equal, so the bell is perfectly flat at 0 dB.
                gainPosition[(size_t) i] = 0.5;
                continue;
            }
            const float x = -15.0f + 0.05f * (float) i;
            // Entry 400, for example, stands for +5 dB, a wanted ratio of about 1.778.
            const double wanted = std::pow (10.0, (double) x * 0.05);
            double lo = 0.0, hi = 1.0;
            // Sixty halvings of the 0..1 interval reach the limit of double precision.
            for (int step = 0; step < 60; ++step)
            {
                const double mid = (lo + hi) / 2.0;
                if (wanted > centreRatio (mid))
                    lo = mid;
                else
                    hi = mid;
            }
            gainPosition[(size_t) i] = (lo + hi) / 2.0;
        }

        // The ends of the pot's travel give about 0.31 and 4.1 octaves; the table is spaced evenly
        // between them.
        narrowest = EqBands::bandwidthFromPosition (0.0);
        widest = EqBands::bandwidthFromPosition (1.0);
        for (int i = 0; i <= bandwidthSteps; ++i)
        {
            const double wanted = narrowest + (widest - narrowest) * i / (double) bandwidthSteps;
            double lo = 0.0, hi = 1.0;
            for (int step = 0; step < 60; ++step)
            {
                const double mid = (lo + hi) / 2.0;
                if (wanted > EqBands::bandwidthFromPosition (mid))
                    lo = mid;
                else
                    hi = mid;
            }
            bandwidthPosition[(size_t) i] = (lo + hi) / 2.0;
        }
    }
};

const EqTables& eqTables()
{
    // Built on the first call and only once, even if several threads arrive together; later calls
    // just return it.
    static const EqTables tables;
    return tables;
}

// Table position for q, clamped to 0..last; NaN lands on entry 0.
template <size_t N>
double interpolate (const std::array<double, N>& table, double q) noexcept
{
    constexpr int last = (int) N - 1;
    if (! (q > 0.0))
        q = 0.0;
    else if (q > last)
        q = last;
    // Stopping one short of the end keeps i + 1 inside the table; q equal to last then gives a
    // fraction of 1 and returns the final entry.
    const int i = std::min ((int) q, last - 1);
    return table[(size_t) i] + (table[(size_t) i + 1] - table[(size_t) i]) * (q - i);
}
} // namespace

//==============================================================================
template <bool multiplicative>
void EqBands::Ramp<multiplicative>::setTarget (float v) noexcept
{
    // Returning early lets a running ramp finish undisturbed when the same setting arrives again
    // every chunk.
    if (sameTarget (v, target))
        return;
    target = v;
    // A ratio cannot lead away from zero or a negative value, so the multiplicative ramp jumps in
    // that case, as does a ramp of no length.
    if (length <= 0 || (multiplicative && ! (current > 0.0f)))
    {
        setCurrentAndTarget (v);
        return;
    }
    countdown = length;
    // Over 2400 samples, 80 to 160 Hz multiplies by about 1.00029 each time, while a linear 0 to 6
    // dB adds 0.0025 dB.
    if constexpr (multiplicative)
        step = std::exp ((std::log (std::abs (target)) - std::log (std::abs (current))) / (float) length);
    else
        step = (target - current) / (float) length;
}

// setTarget is defined in this source file, so other sources that use either ramp link against
// these instantiations.
template class EqBands::Ramp<false>;
template class EqBands::Ramp<true>;

//==============================================================================
double EqBands::bandwidthFromPosition (double position) noexcept
{
    const double p = bandwidthNetwork (position);
    // The two constants are the boost and cut arms at d = 1, so the bandwidth is defined at full
    // boost.
    const double a = 7.677095238095238 * p;
    const double b = 1.269134357005758 * p;
    // Half the squared centre gain: the band edges lie 3 dB below the peak.
    const double h = a * a / (2.0 * b * b);
    // c is the edge's distance from the centre, written as w - 1/w with w the frequency ratio. The
    // next line solves for w and doubles its logarithm, because the edges lie symmetrically in
    // octaves.
    const double c = std::sqrt ((a * a - h * b * b) / (h - 1.0));
    return 2.0 * std::log2 ((std::sqrt (c * c + 4.0) + c) / 2.0);
}

double EqBands::minimumBandwidth() noexcept { return eqTables().narrowest; }
double EqBands::maximumBandwidth() noexcept { return eqTables().widest; }

EqBands::Gains EqBands::bandGains (float gainDb, float bandwidthOctaves) noexcept
{
    const auto& t = eqTables();

    // +5 dB lands on entry 400. Gains beyond 15 dB either way are clamped by interpolate, and
    // exactly 0 dB skips the table.
    const double d = gainDb == 0.0f ? 0.5
                                    : interpolate (t.gainPosition, ((double) gainDb + 15.0) / 0.05);
    const double x = interpolate (t.bandwidthPosition,
                                  ((double) bandwidthOctaves - t.narrowest) / (t.widest - t.narrowest) * bandwidthSteps);
    const double p = bandwidthNetwork (x);
    // Both arms are scaled by the same p, so the bandwidth does not alter the centre gain g1 / g2.
    return { static_cast<float> (boostArm (d) * p), static_cast<float> (cutArm (d) * p) };
}

//==============================================================================
EqBands::EqBands()
{
    // Build the shared position tables here, never on the audio thread.
    (void) eqTables();
}

void EqBands::prepare (double sampleRate)
{
    fs = sampleRate;
    const int glide = (int) std::floor (0.05 * fs);
    highPassFrequencyRamp.reset (glide);
    // The high-pass fades in and out over 20 ms, faster than the 50 ms glides.
    highPassAmount.reset ((int) std::floor (0.02 * fs));
    for (auto& band : bands)
    {
        band.log2Frequency.reset (glide);
        band.bandwidth.reset (glide);
        band.gain.reset (glide);
    }
    // Makes the next setParameters jump to its values instead of gliding from old ones.
    parametersSet = false;
    reset();
}

// Clears the filter memory only; ramps and coefficients carry on where they are.
void EqBands::reset() noexcept
{
    clearStates();
}

void EqBands::clearStates() noexcept
{
    highPassStates = {};
    for (auto& band : bands)
        band.states = {};
}

// Sets the coefficients without touching the ramp, so a glide in progress overwrites them on its
// next step.
void EqBands::setHighPassFrequency (float frequency) noexcept { highPass.setup (frequency, highPassDamping, fs); }

void EqBands::setupBand (Band& band, float log2Frequency, float bandwidthOctaves, float gainDb) noexcept
{
    const auto gains = bandGains (gainDb, bandwidthOctaves);
    // The ramp runs in octaves, so equal steps sound even; the filter needs Hz.
    const float frequency = std::exp2 (log2Frequency);
    band.section.setup (frequency, gains.g2, fs);
    band.mix = gains.g1 - gains.g2;
}

void EqBands::setParameters (const BandSetting& low, const BandSetting& mid, const BandSetting& high,
                             bool highPassOn, float highPassFrequency) noexcept
{
    // A value that is not a finite number leaves the setting as it was;
    // frequencies stay above 1 Hz so their logarithms stay finite.
    auto sane = [] (float value, float previous) { return std::isfinite (value) ? value : previous; };
    auto saneFrequency = [] (float value, float previous) { return std::isfinite (value) ? std::fmax (value, 1.0f) : previous; };

    const float hpFrequency = saneFrequency (highPassFrequency, parametersSet ? highPassFrequencyRamp.getCurrent() : 80.0f);
    const float amount = highPassOn ? 1.0f : 0.0f;
    const BandSetting* settings[] = { &low, &mid, &high };

    // The first call after prepare sets ramps and coefficients at once. With finite settings the
    // code below then finds its targets already reached.
    if (! parametersSet)
    {
        highPassFrequencyRamp.setCurrentAndTarget (hpFrequency);
        highPassAmount.setCurrentAndTarget (amount);
        setHighPassFrequency (hpFrequency);
        for (size_t b = 0; b < bands.size(); ++b)
        {
            auto& band = bands[b];
            const float lf = std::log2 (saneFrequency (settings[b]->frequency, 1000.0f));
            const float bw = sane (settings[b]->bandwidth, 1.0f);
            const float g = sane (settings[b]->gain, 0.0f);
            band.log2Frequency.setCurrentAndTarget (lf);
            band.bandwidth.setCurrentAndTarget (bw);
            band.gain.setCurrentAndTarget (g);
            setupBand (band, lf, bw, g);
        }
    }

    const float hpBefore = highPassFrequencyRamp.getCurrent();
    highPassFrequencyRamp.setTarget (hpFrequency);
    // A ramp of no length has already jumped, and processFrame will never see it moving, so the
    // coefficients are updated here.
    if (! highPassFrequencyRamp.isMoving() && hpBefore != highPassFrequencyRamp.getCurrent())
        setHighPassFrequency (highPassFrequencyRamp.getCurrent());
    highPassAmount.setTarget (amount);
    for (size_t b = 0; b < bands.size(); ++b)
    {
        auto& band = bands[b];
        // The ramp holds a logarithm; the fallback for a non-finite frequency has to be in Hz.
        const float previousFrequency = std::exp2 (band.log2Frequency.getTarget());
        const float lf = band.log2Frequency.getCurrent(), bw = band.bandwidth.getCurrent(), g = band.gain.getCurrent();
        band.log2Frequency.setTarget (std::log2 (saneFrequency (settings[b]->frequency, previousFrequency)));
        band.bandwidth.setTarget (sane (settings[b]->bandwidth, band.bandwidth.getTarget()));
        band.gain.setTarget (sane (settings[b]->gain, band.gain.getTarget()));

        // Without a glide (a ramp of no length) the new values apply at once.
        const bool moving = band.log2Frequency.isMoving() || band.bandwidth.isMoving() || band.gain.isMoving();
        if (! moving && (lf != band.log2Frequency.getCurrent() || bw != band.bandwidth.getCurrent() || g != band.gain.getCurrent()))
            setupBand (band, band.log2Frequency.getCurrent(), band.bandwidth.getCurrent(), band.gain.getCurrent());
    }
    parametersSet = true;
}

void EqBands::processSample (float& left, float& right) noexcept
{
    float x[2] = { left, right };
    processFrame<2> (x);
    left = x[0];
    right = x[1];
}

void EqBands::processSampleMono (float& x) noexcept { processFrame<1> (&x); }

// Both channels side by side (lanes 0 and 1), or the left channel alone on
// lane 0; every lane does what one channel's sections did.
template <int numChannels>
[[gnu::always_inline]] inline void EqBands::processFrame (float* x) noexcept
{
    constexpr bool stereo = numChannels > 1;
    Lanes v = { x[0], stereo ? x[1] : 0.0f, 0.0f, 0.0f };
    float m = x[0];

    // Keeps running after switch-off until the fade has reached zero.
    if (highPassAmount.isMoving() || highPassAmount.getCurrent() > 0.0f)
    {
        // The frequency ramp advances only in this branch: a change made while the high-pass is
        // off waits, and glides once it is on.
        if (highPassFrequencyRamp.isMoving())
            setHighPassFrequency (highPassFrequencyRamp.next());
        const float a = highPassAmount.next();
        const float k = highPass.k;
        if constexpr (stereo)
        {
            const auto o = highPass.tickLanes (v, highPassStates.ic1eq, highPassStates.ic2eq);
            // The bracket is the high-pass output minus the dry signal, so a = 0 leaves the input,
            // 1 gives the filtered signal and values between crossfade.
            v += a * ((v - k * o.bp - o.lp) - v);
        }
        else
        {
            const auto o = highPass.tickFirstLane (m, highPassStates.ic1eq, highPassStates.ic2eq);
            m += a * ((m - k * o.bp - o.lp) - m);
        }
    }
    else
    {
        // Off and settled: start from rest when switched on again.
        highPassStates = {};
    }

    for (auto& band : bands)
    {
        // One moving ramp is enough to recompute the band, since gain and bandwidth together set
        // both the damping and the mix.
        if (band.log2Frequency.isMoving() || band.bandwidth.isMoving() || band.gain.isMoving())
        {
            const float lf = band.log2Frequency.isMoving() ? band.log2Frequency.next() : band.log2Frequency.getCurrent();
            const float bw = band.bandwidth.isMoving() ? band.bandwidth.next() : band.bandwidth.getCurrent();
            const float g = band.gain.isMoving() ? band.gain.next() : band.gain.getCurrent();
            setupBand (band, lf, bw, g);
        }
        // Each bell filters the previous one's output. A cut has g1 below g2, so mix is negative
        // and the band-pass is subtracted.
        if constexpr (stereo)
            v += band.mix * band.section.tickLanes (v, band.states.ic1eq, band.states.ic2eq).bp;
        else
            m += band.mix * band.section.tickFirstLane (m, band.states.ic1eq, band.states.ic2eq).bp;
    }

    if constexpr (stereo)
    {
        x[0] = v[0];
        x[1] = v[1];
    }
    else
    {
        x[0] = m;
    }

    // A non-finite sample has poisoned the filter states: clear them so the
    // next finite input is filtered from rest, and let no NaN out.
    if (! std::isfinite (x[0]) || ! std::isfinite (x[numChannels - 1]))
    {
        // Clears both channels even if only one went bad; ramps and coefficients are kept, so the
        // settings survive.
        clearStates();
        for (int ch = 0; ch < numChannels; ++ch)
            x[ch] = finiteOr (x[ch]);
    }
}
} // namespace k76
