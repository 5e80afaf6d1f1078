/*
 * Cuts up to four low bands when they stand too far above the presence region. Each sample's input
 * is measured first; while the activity gate is open, the powers feed slow averages, and every 32
 * samples updateTargets() turns these into a wanted cut per band. The cuts then glide to their
 * targets and are applied in series. Beside this, a decimated copy of the signal feeds a pitch
 * tracker, whose result spares bands near or below the voice's fundamental. prepare() has to size
 * the buffers before anything is processed.
 */
#include "engine/dsp/Clarify.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace k76
{
namespace
{
// How far each band's density must stand above the presence density before
// it is cut, and how strongly it is cut beyond that.
constexpr std::array<float, ClarifyProcessor::numBands> bandOffsetDb { 21.7f, 18.3f, 16.1f, 13.8f };
// These are decibels of cut per decibel of excess: at full amount, 5 dB of excess in the first
// band gives 6 dB of cut, and 7.5 dB reaches the 9 dB limit.
constexpr std::array<float, ClarifyProcessor::numBands> bandWeight { 1.2f, 1.4f, 1.4f, 1.3f };

// The cuts' band-pass: its damping is the inverse of its peak gain.
constexpr float bandPeakGain = (float) ClarifyProcessor::bandPeakGain;
constexpr float bandDamping = (float) (1.0 / ClarifyProcessor::bandPeakGain);
constexpr float maxReductionDb = 9.0f;
constexpr float absoluteThreshold = 3.16227766e-6f; // -55 dBFS in power
constexpr float relativeThreshold = 3.98107171e-3f; // 24 dB under the peak hold
} // namespace

ClarifyProcessor::ClarifyProcessor()
{
    prepare (48000.0);
}

void ClarifyProcessor::setSizes (double fs)
{
    // The target is about 6 kHz, but the factor is whole: 48000 Hz gives 8 and exactly 6000 Hz,
    // 44100 Hz gives 7 and 6300 Hz. The lengths below therefore use the resulting rate.
    decimation = std::max (1, static_cast<int> (std::round (fs / 6000.0)));
    decimatedRate = fs / decimation;
    window = static_cast<int> (0.03 * decimatedRate);
    // The lags span pitches from 70 to 400 Hz; at 6000 Hz they run from 15 to 86.
    maxLag = static_cast<int> (std::ceil (decimatedRate / 70.0));
    minLag = static_cast<int> (std::floor (decimatedRate / 400.0));
    hop = std::max (1, static_cast<int> (0.01 * decimatedRate));
    // The ring holds the comparison window plus the longest shift: 86 + 180 + 1 = 267 values at
    // 6000 Hz.
    ringLength = maxLag + window + 1;
    holdLength = static_cast<int> (0.25 * fs);

    ring.assign ((size_t) ringLength, 0.0f);
    ordered.assign ((size_t) ringLength + 3, 0.0f); // room for a last group of four lags
    difference.assign ((size_t) maxLag + 1, 1.0f);
}

void ClarifyProcessor::prepare (double newSampleRate)
{
    // A zero, negative or NaN rate falls back to 48 kHz, since the lengths and filters are derived
    // from it.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    const double fs = sampleRate;
    setSizes (fs);

    for (auto& ch : channels)
    {
        ch.analysisA.setup (bandDamping, fs);
        ch.analysisB.setup (bandDamping, fs);
    }
    for (int b = 0; b < numBands; ++b)
        reduction[(size_t) b].setup (bandFrequencies[(size_t) b], bandDamping, fs);
    // Fourth-order Butterworth high-pass at 1 kHz, then a low-pass at 4 kHz.
    presenceHigh1.setup (1000.0, 1.8477458f, fs);
    presenceHigh2.setup (1000.0, 0.76534516f, fs);
    presenceLow.setup (4000.0, 1.4142271f, fs);
    // Two low-passes at 900 Hz in a row, so that little above half the decimated rate is left to
    // fold down into the pitch range.
    pitchLow1.setup (900.0, 1.4142271f, fs);
    pitchLow2.setup (900.0, 1.4142271f, fs);

    cBand = static_cast<float> (onePoleCoefficient (1.5, fs));
    cTarget = static_cast<float> (onePoleCoefficient (0.4, fs));
    cFast = static_cast<float> (onePoleCoefficient (0.02, fs));
    cPeak = static_cast<float> (onePoleCoefficient (3.0, fs));

    // Energy per hertz: a band's noise bandwidth against the presence
    // region's 3 kHz.
    for (int b = 0; b < numBands; ++b)
        densityScale[(size_t) b] = static_cast<float> (1.6 / (0.7853982 * bandFrequencies[(size_t) b]));

    // reset() clears only filter memory and the pitch history; the learned energies, cuts and
    // pitch survive it. A new rate needs clearValues() as well, which reads holdLength and so
    // comes after setSizes().
    reset();
    clearValues();
}

void ClarifyProcessor::clearValues() noexcept
{
    bandEnergy.fill (0.0f);
    targets.fill (0.0f);
    reductions.fill (0.0f);
    presenceEnergy = broadband = peakHold = activeCount = 0.0f;
    // Zero makes the very first sample compute the targets.
    countdown = 0;
    samplesSinceActive = holdLength;
    hopCounter = 0;
    writeIndex = 0;
    pitchLog = 0.0;
    pitchKnown = false;
}

void ClarifyProcessor::reset() noexcept
{
    for (auto& ch : channels)
    {
        ch.analysisA.reset();
        ch.analysisB.reset();
    }
    reductionStates = {};
    presenceHigh1States = presenceHigh2States = presenceLowStates = {};
    resetTracker();
}

// With fillCount at zero, no pitch is estimated until the whole ring has been refilled, so the
// zeros written here are never compared with real signal.
void ClarifyProcessor::resetTracker() noexcept
{
    pitchLow1.reset();
    pitchLow2.reset();
    std::fill (ring.begin(), ring.end(), 0.0f);
    decimationCounter = 0;
    fillCount = 0;
}

void ClarifyProcessor::setAmount (float newAmount) noexcept
{
    // std::clamp would let NaN through, so a value that is not finite switches the cuts off.
    amount = std::isfinite (newAmount) ? std::clamp (newAmount, 0.0f, 1.0f) : 0.0f;
}

float ClarifyProcessor::getBandReduction (int band) const noexcept
{
    return band >= 0 && band < numBands ? reductions[(size_t) band] : 0.0f;
}

float ClarifyProcessor::getReduction() const noexcept
{
    if (isIdle())
        return 0.0f;
    // This is the deepest single band, not the sum of the cuts.
    return *std::max_element (reductions.begin(), reductions.end());
}

double ClarifyProcessor::getPitchHz() const noexcept
{
    return pitchKnown ? std::exp2 (pitchLog) : 0.0;
}

void ClarifyProcessor::processSample (float& left, float& right) noexcept
{
    float io[2] = { left, right };
    processFrame<2> (io);
    left = io[0];
    right = io[1];
}

void ClarifyProcessor::processSampleMono (float& x) noexcept { processFrame<1> (&x); }

// With one channel the second channel's terms are the first one's, added in
// the same order, so the sums carry the same bits.
template <int numChannels>
[[gnu::always_inline]] inline void ClarifyProcessor::processFrame (float* io) noexcept
{
    const float inL = boundedSample (io[0]);
    const float inR = numChannels > 1 ? boundedSample (io[numChannels - 1]) : inL;

    // Analysis: fourth-order band-passes of unit peak gain (the four bands
    // side by side), and the presence region.
    std::array<float, numBands> bandPower {};
    {
        // Each of the two passes is divided by the filter's peak gain, so a tone at a band's
        // centre keeps its level and the densities can be compared.
        const Lanes peakGain = { bandPeakGain, bandPeakGain, bandPeakGain, bandPeakGain };
        Lanes power {};
        const float in[2] = { inL, inR };
        Lanes bands[2];
        for (int c = 0; c < numChannels; ++c)
        {
            auto& ch = channels[(size_t) c];
            const Lanes x = { in[c], in[c], in[c], in[c] };
            const Lanes first = ch.analysisA.bandPass (x) / peakGain;
            bands[c] = ch.analysisB.bandPass (first) / peakGain;
        }
        if (numChannels == 1)
            bands[1] = bands[0];
        for (const auto& band : bands)
            power += band * band;
        power *= 0.5f;
        for (int b = 0; b < numBands; ++b)
            bandPower[(size_t) b] = power[b];
    }

    float presencePower = 0.0f;
    {
        float presence[2];
        const float k1 = presenceHigh1.k, k2 = presenceHigh2.k;
        if constexpr (numChannels > 1)
        {
            Lanes x = { inL, inR, 0.0f, 0.0f };
            auto o = presenceHigh1.tickLanes (x, presenceHigh1States.ic1eq, presenceHigh1States.ic2eq);
            // Taking the band-pass and low-pass parts away from the input leaves the high-pass.
            x = x - k1 * o.bp - o.lp;
            o = presenceHigh2.tickLanes (x, presenceHigh2States.ic1eq, presenceHigh2States.ic2eq);
            x = x - k2 * o.bp - o.lp;
            const Lanes y = presenceLow.tickLanes (x, presenceLowStates.ic1eq, presenceLowStates.ic2eq).lp;
            presence[0] = y[0];
            presence[1] = y[1];
        }
        else
        {
            float x = inL;
            auto o = presenceHigh1.tickFirstLane (x, presenceHigh1States.ic1eq, presenceHigh1States.ic2eq);
            x = x - k1 * o.bp - o.lp;
            o = presenceHigh2.tickFirstLane (x, presenceHigh2States.ic1eq, presenceHigh2States.ic2eq);
            x = x - k2 * o.bp - o.lp;
            presence[0] = presence[1] = presenceLow.tickFirstLane (x, presenceLowStates.ic1eq, presenceLowStates.ic2eq).lp;
        }
        for (const float x : presence)
            presencePower += x * x;
        presencePower *= 0.5f;
    }

    // Broadband power, its peak hold and the activity gate.
    broadband = onePole (broadband, 0.5f * (inL * inL + inR * inR), cFast);
    // The hold jumps up to a new peak at once and then decays by a constant factor per sample.
    peakHold = std::max (peakHold * cPeak, broadband);
    // The absolute limit keeps out near silence, the relative one pauses and room noise between
    // louder passages.
    const bool active = broadband > absoluteThreshold && broadband > peakHold * relativeThreshold;
    if (active)
    {
        // The averages stand still while the gate is closed, so a pause does not pull the cuts
        // away from what was learned during the active signal.
        for (int b = 0; b < numBands; ++b)
            bandEnergy[(size_t) b] = onePole (bandEnergy[(size_t) b], bandPower[(size_t) b], cBand);
        presenceEnergy = onePole (presenceEnergy, presencePower, cBand);
        samplesSinceActive = 0;
        activeCount += 1.0f;
    }
    else if (samplesSinceActive < holdLength)
    {
        ++samplesSinceActive;
    }

    // Pitch history at the decimated rate.
    const float mono = 0.5f * (inL + inR);
    // The filters run at the full rate, on samples that are later dropped too; filtering after the
    // decimation could not remove aliasing.
    const float filtered = pitchLow2.tick (pitchLow1.tick (mono).lp).lp;
    if (++decimationCounter >= decimation)
    {
        decimationCounter = 0;
        ring[(size_t) writeIndex] = filtered;
        // After the step, writeIndex points at the oldest value of a full ring, which
        // estimatePitch() relies on.
        writeIndex = writeIndex + 1 < ringLength ? writeIndex + 1 : 0;
        fillCount = std::min (fillCount + 1, ringLength);
        if (++hopCounter >= hop)
        {
            hopCounter = 0;
            // A hop that falls in a pause or on a ring still filling is skipped, and the earlier
            // pitch stays in force.
            if (active && fillCount >= ringLength)
                estimatePitch();
        }
    }

    // After the first sample the count runs from 32 down to 1, so targets are renewed every 32
    // samples.
    if (countdown-- <= 1)
    {
        countdown = 32;
        updateTargets();
    }

    // The cuts, band after band: each bell takes the previous one's output.
    Lanes v = { inL, inR, 0.0f, 0.0f };
    float x = inL;
    for (int b = 0; b < numBands; ++b)
    {
        float& y = reductions[(size_t) b];
        // Smoothing on each sample hides the steps between target updates.
        y = onePole (y, targets[(size_t) b], cTarget);
        const auto& section = reduction[(size_t) b];
        auto& states = reductionStates[(size_t) b];
        if constexpr (numChannels > 1)
        {
            // The filter runs even when the band is not cut, so its state is current when a cut
            // begins.
            const Lanes q = section.tickLanes (v, states.ic1eq, states.ic2eq).bp;
            if (y >= 1.0e-4f)
            {
                const float gain = std::exp (-0.115129255f * y); // 10^(-y/20)
                // At the centre the band-pass returns bandPeakGain times the input, so the
                // subtraction leaves exactly gain. For y = 6 the gain is about 0.501, and 0.499 of
                // the centre tone is taken away.
                const float depth = (1.0f - gain) / bandPeakGain;
                v -= q * depth;
            }
        }
        else
        {
            const float q = section.tickFirstLane (x, states.ic1eq, states.ic2eq).bp;
            if (y >= 1.0e-4f)
            {
                // The same cut as in the stereo branch; the two have to stay in step for mono and
                // stereo to match.
                const float gain = std::exp (-0.115129255f * y); // 10^(-y/20)
                const float depth = (1.0f - gain) / bandPeakGain;
                x -= q * depth;
            }
        }
    }

    if constexpr (numChannels > 1)
    {
        io[0] = v[0];
        io[1] = v[1];
    }
    else
    {
        io[0] = x;
    }
}

void ClarifyProcessor::AnalysisBank::setup (double damping, double fs) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        SvfSection section;
        section.setup (bandFrequencies[(size_t) b], (float) damping, fs);
        a1[b] = section.a1;
        a2[b] = section.a2;
        a3[b] = section.a3;
    }
}

ClarifyProcessor::Lanes ClarifyProcessor::AnalysisBank::bandPass (Lanes x) noexcept
{
    // Both outputs are worked out from the old states before either state is overwritten.
    const Lanes d = x - ic2eq;
    const Lanes bp = a1 * ic1eq + a2 * d;
    const Lanes lp = ic2eq + a2 * ic1eq + a3 * d;
    ic1eq = 2.0f * bp - ic1eq;
    ic2eq = 2.0f * lp - ic2eq;
    return bp;
}

void ClarifyProcessor::updateTargets() noexcept
{
    // No cut is made before 0.2 s of active signal, 9600 samples at 48 kHz. The negated comparison
    // also stops on a NaN presence energy, which would otherwise spread into the targets.
    if (activeCount < static_cast<float> (0.2 * sampleRate) || ! (presenceEnergy > 1.0e-12f))
    {
        targets.fill (0.0f);
        return;
    }

    const float reference = 10.0f * std::log10 (presenceEnergy / 3000.0f);
    const double pitch = getPitchHz();

    for (int b = 0; b < numBands; ++b)
    {
        // The lower bound keeps the logarithm finite for an empty band. Both sides are energy per
        // hertz in decibels, so the difference is independent of the overall level.
        const float excess = 10.0f * std::log10 (std::max (1.0e-14f, bandEnergy[(size_t) b]) * densityScale[(size_t) b])
                             - reference - bandOffsetDb[(size_t) b];
        float weight = 1.0f;
        if (pitch > 0.0)
        {
            // Leave a band below 1.15 times the pitch alone; treat one above
            // 1.6 times fully.
            const float ratio = static_cast<float> (bandFrequencies[(size_t) b] / pitch);
            // With a pitch of 200 Hz, a band at 275 Hz has a ratio of 1.375 and gets half the cut.
            // Without a known pitch the weight stays 1.
            weight = std::clamp ((ratio - 1.15f) / 0.45000005f, 0.0f, 1.0f);
        }
        // The limit comes last: 10 dB of excess at amount 0.5 and full weight in the first band
        // asks for 6 dB.
        targets[(size_t) b] = std::min (maxReductionDb, std::max (excess, 0.0f) * amount * weight * bandWeight[(size_t) b]);
    }
}

void ClarifyProcessor::estimatePitch() noexcept
{
    // Cumulative mean normalised difference over the ring, oldest first.
    const int n = ringLength;
    for (int j = 0; j < n; ++j)
    {
        const int k = writeIndex + j;
        ordered[(size_t) j] = ring[(size_t) (k < n ? k : k - n)];
    }

    const float* x = ordered.data();
    float* dn = difference.data();
    dn[0] = 1.0f;
    // Four lags side by side, each lane summing over the window in order.
    double sum = 0.0;
    for (int first = 1; first <= maxLag; first += 4)
    {
        Lanes d {};
        for (int j = 0; j < window; ++j)
        {
            const Lanes now = { x[j], x[j], x[j], x[j] };
            Lanes later;
            // The last group may reach past maxLag; the three spare places at the end of ordered
            // keep this read inside the buffer.
            std::memcpy (&later, x + j + first, sizeof (Lanes));
            const Lanes e = now - later;
            d += e * e;
        }
        // Lanes are added in rising lag order because each lag is normalised by the sum up to
        // itself; surplus lanes are left out.
        for (int lane = 0; lane < 4 && first + lane <= maxLag; ++lane)
        {
            const int lag = first + lane;
            sum += d[lane];
            // This divides the difference by its mean over the lags so far. A silent ring has a
            // sum of zero and gets 1, which counts as no pitch.
            dn[lag] = sum > 0.0 ? static_cast<float> (static_cast<float> (lag) * d[lane] / sum) : 1.0f;
        }
    }

    int lag = minLag;
    // The first lag below 0.2 is taken, not the lowest dip of all, since multiples of the period
    // dip as well and would give a pitch an octave or more too low.
    while (lag <= maxLag && ! (dn[lag] < 0.2f))
        ++lag;
    if (lag > maxLag)
        return;

    // The threshold is crossed on the way down, so walk on to the bottom of the dip.
    while (lag + 1 <= maxLag && dn[lag] > dn[lag + 1])
        ++lag;

    double refined = lag;
    // A parabola through the dip and its neighbours gives a fraction of a lag. With 0.2, 0.1 and
    // 0.15 around lag 40 the result is about 40.17, or 149.4 Hz instead of 150 Hz at a rate of
    // 6000 Hz.
    if (lag > 1 && lag < maxLag)
    {
        const double left = dn[lag - 1], right = dn[lag + 1];
        const double curvature = left - 2.0 * dn[lag] + right;
        if (curvature > 0.0)
            refined = lag + 0.5 * (left - right) / curvature;
    }

    const double estimate = std::log2 (decimatedRate / refined);
    if (! std::isfinite (estimate))
        return;
    // The first estimate is taken whole; gliding from the cleared value would start at 1 Hz.
    if (! pitchKnown)
    {
        pitchLog = estimate;
        pitchKnown = true;
        return;
    }
    const double delta = estimate - pitchLog;
    // The difference is in octaves. A jump of more than half an octave is likely a misreading and
    // moves the pitch by only 1%: one estimate of 100 Hz takes 200 Hz to about 198.6 Hz.
    pitchLog += delta * (std::abs (delta) > 0.5 ? 0.01 : 0.04);
}
} // namespace k76
