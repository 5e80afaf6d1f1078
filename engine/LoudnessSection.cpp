/*
 * Applies the output gain, limits the result to the ceiling and measures what comes out, which in
 * Auto steers the gain again through the rider. For each chunk updateSettings has to run before
 * process, since it takes pending requests and sets the gain target that process smooths towards.
 * process splits the chunk into runs, and applyGain leaves per-frame amounts in two shared buffers
 * for the limiter and the meters. publish copies the results into atomics, which read and
 * captureBase use from other threads.
 */
#include "engine/LoudnessSection.h"

#include "engine/LoudnessTargets.h"
#include "engine/ParameterGesture.h"
#include "engine/ParameterIds.h"

#include <cmath>

namespace k76
{
namespace
{
constexpr auto& targetTable = targets::fixedLufs;
constexpr int audiobookTarget = targets::audiobook;
// Mode 0 is Auto, where the rider sets the gain; in this mode the gain is a fixed offset from the
// captured base.
constexpr int measureMode = 1;
} // namespace

LoudnessSection::LoudnessSection (const ParameterSource& source) : parameters (source)
{
    setCeilingThreshold (-1.1f);
}

void LoudnessSection::prepare (double fs, int maxBlock)
{
    loudnessMeter.prepare (fs);
    acx.prepare (fs);
    acx.reset();
    truePeak.reset();
    ceilingLimiter.prepare (fs);
    ceilingLimiter.reset();
    // One-pole smoothing with a 0.1 s time constant: at 48 kHz the coefficient is exp(-1/4800), so
    // after 4800 frames about 37 % of a gain step is left.
    loudnessGainCoeff = (float) std::exp (-1.0 / (0.1 * fs));

    // Sized here so that process never allocates; a chunk must not be longer than maxBlock.
    onAmounts.assign ((size_t) maxBlock, 0.0f);
    ceilingAmounts.assign ((size_t) maxBlock, 0.0f);

    loudnessOnRamp.reset (fs, 0.02);
    ceilingEnableRamp.reset (fs, 0.02);
}

void LoudnessSection::snapRamps() noexcept
{
    for (auto* r : { &loudnessOnRamp, &ceilingEnableRamp })
        r->setCurrentAndTargetValue (r->getTargetValue());
}

//==============================================================================
float LoudnessSection::targetLufs() const noexcept
{
    const int index = juce::roundToInt (parameters.value (ids::loudnessTarget));
    // Indexes 0 to 3 pick a fixed target; any other index means the custom value.
    if (index >= 0 && index <= 3)
        return targetTable[index];
    return parameters.value (ids::loudnessCustom);
}

float LoudnessSection::ceilingDb() const noexcept
{
    return juce::roundToInt (parameters.value (ids::loudnessCeiling)) <= 0 ? -1.0f : -3.0f;
}

float LoudnessSection::loudnessOffset() const noexcept
{
    if (! baseKnown.load())
        return 0.0f;
    // With a target of -16 and a base of -20 the offset is +4 dB. A base of -60 would ask for 44
    // dB and gets 24.
    return juce::jlimit (-24.0f, 24.0f, targetLufs() - loudnessBaseLufs.load());
}

void LoudnessSection::startMeasurement() noexcept
{
    // The next updateSettings takes this request and sets the published integrated value back to
    // -100, which captureBase treats as no result.
    measureResetRequest.exchange (true);
    measuring.exchange (true);
}

std::optional<float> LoudnessSection::captureBase() noexcept
{
    const float measured = integratedLufsOut.load();
    if (! measuring.load() || measured <= -100.0f)
        return std::nullopt;

    const float applied = loudnessOffset();
    const float target = targetLufs();

    // How far the loudness moved per dB of offset since the previous capture:
    // processing after the gain (a compressor, the ceiling) can make the
    // offset act less than one to one, so the next correction is scaled up.
    float ratio = 1.0f;
    // A change of 0.3 dB or less is too small to divide by. The lower limit of 0.5 at most doubles
    // the correction.
    if (learnKnown.load() && std::abs (applied - learnOffset) > 0.3f)
        ratio = juce::jlimit (0.5f, 1.0f, (measured - learnMeasured) / (applied - learnOffset));

    learnKnown.store (true);
    learnOffset = applied;
    learnMeasured = measured;

    // Picks the base that makes loudnessOffset return the corrected offset. First capture: target
    // -16, measured -20, applied 0 give base -20, offset 4. If 4 dB then measures -18, the ratio
    // is 2 / 4 = 0.5 and the base is -16 - (2 / 0.5 + 4) = -24, so the offset becomes 8.
    const float base = target - ((target - measured) / ratio + applied);
    // The value is stored before the flag, so a thread that sees the first base as known also
    // reads its value.
    loudnessBaseLufs.store (base);
    baseKnown.store (true);
    measuring.store (false);
    measureResetRequest.exchange (true);
    return base;
}

void LoudnessSection::restoreBase (bool known, float base) noexcept
{
    loudnessBaseLufs.store (base);
    baseKnown.store (known);
    measuring.store (false);
}

void LoudnessSection::startAcxCheck() noexcept
{
    acxResetRequest.exchange (true);
    acxRunning.exchange (true);
}

//==============================================================================
bool LoudnessSection::noteTargetChange (int index, bool quiet) noexcept
{
    // The exchange records quiet changes too, so a restored Audiobook index does not trigger the
    // rule when it is reported again.
    const int previous = lastTargetIndex.exchange (index);
    if (index == audiobookTarget && previous != audiobookTarget && ! quiet)
    {
        audiobookCeilingPending.exchange (true);
        return true;
    }
    return false;
}

void LoudnessSection::applyAudiobookCeiling (juce::AudioProcessorValueTreeState& state)
{
    // Audiobook rules want 3 dB of true-peak headroom: choosing the target
    // moves the ceiling to -3 dBTP as one host gesture.
    if (! audiobookCeilingPending.exchange (false))
        return;

    auto* ceiling = state.getParameter (ids::loudnessCeiling);
    if (ceiling == nullptr)
        return;

    // Choice index 1 is the -3 dB ceiling, as ceilingDb reads it.
    const float wanted = ceiling->convertTo0to1 (1.0f);
    // The target may have changed again between the request and this call; the request is then
    // dropped, since it was already taken above.
    if (juce::roundToInt (parameters.value (ids::loudnessTarget)) != audiobookTarget)
        return;

    if (std::abs (ceiling->getValue() - wanted) > 1.0e-4f)
        setAsCompleteGesture (*ceiling, wanted);
}

//==============================================================================
void LoudnessSection::updateSettings (bool offline) noexcept
{
    const int mode = juce::roundToInt (parameters.value (ids::loudnessMode));
    const float target = targetLufs();

    // An offline render in Auto starts the rider from 0 dB, not from where playback left it.
    if (offline && ! wasNonRealtime && mode == 0)
    {
        restartRider (0.0f);
        loudnessGain = 0.0f;
    }
    wasNonRealtime = offline;

    if (mode != lastMode || target != lastTarget)
    {
        // lastMode is -1 only before the first update, when there is no gain to carry over and no
        // measurement to clear.
        const bool firstUpdate = lastMode == -1;
        if (mode == measureMode)
        {
            // A new target alone keeps what captureBase learned, because the ratio describes the
            // processing and not the target. The integration starts again either way.
            if (mode != lastMode)
                learnKnown.store (false);
        }
        else if (mode != lastMode)
        {
            // Auto picks up from the gain in force, so the level does not jump.
            restartRider (firstUpdate ? 0.0f : juce::jlimit (-18.0f, 18.0f, loudnessGain));
            learnKnown.store (false);
        }

        if (! firstUpdate)
            measureResetRequest.exchange (true);

        lastTarget = target;
        lastMode = mode;
    }

    // Taken in the same call that may have set it, so a mode or target change clears the meters
    // before this chunk is measured.
    if (measureResetRequest.exchange (false))
        clearIntegration();

    const float ceiling = ceilingDb();
    if (ceiling != lastCeiling)
    {
        // 0 marks that no ceiling was seen yet; a later change restarts the true-peak maximum so
        // that it describes the new ceiling.
        if (lastCeiling != 0.0f)
            clearTruePeakMaximum();
        lastCeiling = ceiling;
    }

    if (ceiling - 0.1f != ceilingThresholdDb)
        setCeilingThreshold (ceiling - 0.1f);

    // Without a base, Measure mode applies no gain and no ceiling.
    ceilingEnableRamp.setTargetValue (mode == measureMode && ! baseKnown.load() ? 0.0f : 1.0f);

    const bool hold = mode == 0 && juce::roundToInt (parameters.value (ids::loudnessTarget)) == audiobookTarget && recording;
    if (hold != holdActive)
    {
        // The held gain target was 0 dB, so the rider continues from there when recording ends.
        if (! hold)
            restartRider (0.0f);
        holdActive = hold;
    }
    recordingHoldOut.exchange (hold);

    if (mode == measureMode)
        loudnessGainTarget = loudnessOffset();
    else if (holdActive)
        loudnessGainTarget = 0.0f;
    else
        loudnessGainTarget = rider.gainDb();
}

void LoudnessSection::clearIntegration() noexcept
{
    loudnessMeter.resetIntegration();
    // Written here as well as in publish, so that readers do not see the old measurement until the
    // chunk ends.
    integratedLufsOut.store (-100.0f);
    measuredSecondsOut.store (0.0f);
    clearTruePeakMaximum();
}

void LoudnessSection::setCeilingThreshold (float thresholdDb) noexcept
{
    ceilingThresholdDb = thresholdDb;
    ceilingThresholdLinear = std::pow (10.0f, thresholdDb / 20.0f);
    ceilingReleaseThresholdLinear = std::pow (10.0f, (thresholdDb - 0.2f) / 20.0f);
    // The limiter is given the ceiling itself: a threshold of -1.1 becomes -1.0 again.
    ceilingLimiter.setCeiling (thresholdDb + 0.1f);
}

//==============================================================================
// The section runs in runs that end where the loudness meter completes a
// block (the rider's new gain acts from the next frame on) or where the
// meters start again (the ceiling limiter's reduction is cleared after that
// frame).
void LoudnessSection::process (float* left, float* right, int numChannels, int numSamples, const float* outputShare,
                               const float* fade) noexcept
{
    for (int from = 0; from < numSamples;)
    {
        // The run must hold at least one frame, or this loop would not advance; this relies on
        // samplesToBlockEnd being at least 1 while the meters run.
        const int to = applyGain (left, right, outputShare, fade, from, numSamples);
        if (right == left)
            ceilingLimiter.processMono (left + from, ceilingAmounts.data() + from, to - from);
        else
            ceilingLimiter.process (left + from, right + from, ceilingAmounts.data() + from, to - from);
        meter (left, right, numChannels, from, to);
        from = to;
    }
}

// The output gain over frames from..: OUTPUT's level, the loudness gain and
// the order fade in one multiply. Returns where the run ends.
int LoudnessSection::applyGain (float* left, float* right, const float* share, const float* fade, int from,
                                int to) noexcept
{
    if (metersRunning)
        to = std::min (to, from + loudnessMeter.samplesToBlockEnd());

    float* mix = onAmounts.data();
    float* amount = ceilingAmounts.data();
    bool running = metersRunning;

    for (int i = from; i < to; ++i)
    {
        const float w = loudnessOnRamp.getNextValue();
        const float a = ceilingEnableRamp.getNextValue();
        loudnessGain = (loudnessGain - loudnessGainTarget) * loudnessGainCoeff + loudnessGainTarget;
        const float g = w * loudnessGain;
        // The power is computed again only when the gain has moved by more than 0.0001 dB, which
        // spares the call on most settled frames. The rider is later given this same applied
        // value.
        if (std::abs (g - appliedGainDb) > 1.0e-4f)
        {
            appliedGainDb = g;
            appliedGain = std::pow (10.0f, g / 20.0f);
        }

        const float o = share[i];
        // Loudness takes over from OUTPUT's level as its ramp opens: at w = 0 the share applies in
        // full, at w = 1 it has no effect, and a share of 0.5 at w = 0.5 gives 0.75.
        const float total = (o + w * (1.0f - o)) * appliedGain * fade[i];
        float& L = left[i];
        float& R = right[i];
        L *= total;
        if (right != left)
            R *= total;

        if (w > 0.0f)
            energyAfterGain += (double) L * L + (double) R * R;

        mix[i] = w;
        amount[i] = w * w * a;

        // Ends the run on the frame where the ramp leaves zero. The meter call then resets the
        // loudness meter there, and only after that does samplesToBlockEnd describe the new block.
        if (w > 0.0f && ! running)
            return i + 1;
        running = w > 0.0f;
    }
    return to;
}

// The meters after the ceiling over frames [from, to): true peak, the ACX
// check, the loudness meter and, at the end of each of its blocks, the rider.
void LoudnessSection::meter (const float* L, const float* R, int numChannels, int from, int to) noexcept
{
    const float* mix = onAmounts.data();

    // One channel standing for two equal ones: the peak over both is its
    // own, and the loudness meter counts its power twice.
    const bool dualMono = R == L && numChannels > 1;
    const int peakChannels = R == L ? 1 : numChannels;

    // The true-peak meter takes the frames it measures as runs.
    int peakFrom = -1;
    const auto measurePeaks = [&] (int end) {
        // Hands over the open stretch up to but not including end, then closes it; with no open
        // stretch it does nothing.
        if (peakFrom >= 0 && end > peakFrom)
            truePeak.process (L + peakFrom, R + peakFrom, end - peakFrom, peakChannels);
        peakFrom = -1;
    };

    for (int i = from; i < to; ++i)
    {
        const float w = mix[i];
        if (w <= 0.0f)
        {
            // This silent-ramp frame is left out. The next frame above zero finds metersRunning
            // false and starts the meters afresh.
            measurePeaks (i);
            metersRunning = false;
            continue;
        }

        if (! metersRunning)
        {
            ceilingLimiter.clearReduction();
            loudnessMeter.reset();
            truePeak.reset();
            learnKnown.store (false);
            energyAfterGain = energyAfterCeiling = 0.0;
            metersRunning = true;
        }

        if (peakFrom < 0)
            peakFrom = i;
        // The plain load avoids an atomic exchange on every frame; the exchange still makes sure a
        // request is taken once.
        if (acxResetRequest.load (std::memory_order_relaxed) && acxResetRequest.exchange (false))
        {
            // Measures this frame before the maximum is cleared, so the new maximum starts with
            // the next frame.
            measurePeaks (i + 1);
            acx.reset();
            truePeak.resetMaximum();
        }
        if (acxRunning.load (std::memory_order_relaxed) && transportRunning)
            acx.push (L[i], R[i], numChannels);
        energyAfterCeiling += (double) L[i] * L[i] + (double) R[i] * R[i];

        if (dualMono ? loudnessMeter.pushDualMono (L[i]) : loudnessMeter.push (L[i], R[i], numChannels))
        {
            // The rider learns only from blocks that end with the ramp fully open, as a partial
            // gain would not match the loudness it asked for.
            if (juce::roundToInt (parameters.value (ids::loudnessMode)) == 0 && w >= 1.0f && ! holdActive)
            {
                rider.update (loudnessMeter.momentary(), appliedGainDb, targetLufs(), energyAfterGain, energyAfterCeiling);
                loudnessGainTarget = rider.gainDb();
            }
            // Cleared even when the rider was not updated, so that each pair of energies covers no
            // more than one meter block.
            energyAfterGain = energyAfterCeiling = 0.0;
        }
    }
    measurePeaks (to);
}

//==============================================================================
void LoudnessSection::publish() noexcept
{
    loudnessGainOut.store (loudnessGain);
    shortTermLufsOut.store (loudnessMeter.shortTerm());
    integratedLufsOut.store (loudnessMeter.integratedLoudness());
    riderLufsOut.store (rider.level());
    const double tp = truePeak.maximum();
    // A peak of 0 has no logarithm and is shown as -100.
    truePeakOut.store (tp > 0.0 ? (float) (20.0 * std::log10 (std::max (tp, 1.0e-6))) : -100.0f);
    riderHoldingOut.store (! rider.isActive());
    ceilingLimitedOut.store (rider.isAtLimit());
    measuredSecondsOut.store ((float) loudnessMeter.secondsMeasured());
    acxRmsOut.store ((float) acx.rmsDb());
    acxNoiseFloorOut.store ((float) acx.noiseFloorDb());
    acxProgressOut.store ((float) acx.progress());
}

LoudnessSection::Readings LoudnessSection::read() const noexcept
{
    // Each value is loaded on its own, so a read during publish can mix values from two chunks.
    Readings r;
    r.shortTermLufs = shortTermLufsOut.load();
    r.integratedLufs = integratedLufsOut.load();
    r.riderLufs = riderLufsOut.load();
    r.loudnessGainDb = loudnessGainOut.load();
    r.truePeakDbtp = truePeakOut.load();
    r.riderHolding = riderHoldingOut.load();
    r.ceilingLimited = ceilingLimitedOut.load();
    r.recordingHold = recordingHoldOut.load();
    r.measuredSeconds = measuredSecondsOut.load();
    r.acxRunning = acxRunning.load();
    r.acxRmsDb = acxRmsOut.load();
    r.acxNoiseFloorDb = acxNoiseFloorOut.load();
    r.acxProgress = acxProgressOut.load();
    return r;
}
} // namespace k76
