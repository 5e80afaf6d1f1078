/*
 * Trims one chunk in place, runs it through Clarify and then the colour unit, and blends the
 * result with a dry copy delayed by the colour path's latency. prepare has to come first, because
 * it sizes the dry buffer and fixes the delay length; setParameters then gives targets to the two
 * ramps that process advances. Once the on ramp has settled at zero, process outputs the delayed
 * dry signal and leaves Clarify and colour alone.
 */
#include "engine/InputStage.h"

#include "engine/ParameterIds.h"

#include <utility>

namespace k76
{
InputStage::InputStage (const ParameterSource& source) : parameters (source)
{
    colour.prepare (44100.0, 512, 2);
    // The limit keeps the delay position inside its fixed array of maxLatency frames.
    latencySamples = juce::jlimit (0, maxLatency, colour.getLatencySamples());
}

void InputStage::prepare (double fs, int maxBlock)
{
    // The colour unit builds its oversampler and rounds its latency.
    colour.prepare (fs, maxBlock, 2);
    latencySamples = juce::jlimit (0, maxLatency, colour.getLatencySamples());
    clarify.prepare (fs);

    inputDry.setSize (2, maxBlock);
    inputDry.clear();
    // Clears the old audio and puts the position back to 0, which is valid for any new latency,
    // even a shorter one.
    delay = {};

    inputOnRamp.reset (fs, 0.02);
    trimGain.reset (fs, 0.05);
    inputActive = false;
}

void InputStage::reset() noexcept
{
    colour.reset();
    clarify.reset();
}

void InputStage::snapToTargets() noexcept
{
    // Takes the targets as they stand, so setParameters must have run before this.
    inputOnRamp.setCurrentAndTargetValue (inputOnRamp.getTargetValue());
    trimGain.setCurrentAndTargetValue (trimGain.getTargetValue());
    colour.snapToParameters (parameters.value (ids::inputColour), parameters.value (ids::inputDrive));
}

void InputStage::process (juce::AudioBuffer<float>& chunk, int numChannels, int n, ClarifyReading& reading) noexcept
{
    float* ch[2] = { chunk.getWritePointer (0), chunk.getWritePointer (numChannels > 1 ? 1 : 0) };

    // The dry side runs through INPUT's latency in every chunk, so switching
    // INPUT on or off never moves the signal in time.
    const bool inputMoving = inputOnRamp.isSmoothing();
    if (inputMoving || inputOnRamp.getTargetValue() <= 0.0f)
    {
        for (int c = 0; c < numChannels; ++c)
            inputDry.copyFrom (c, 0, chunk, c, 0, n);
        if (latencySamples > 0)
        {
            for (int i = 0; i < n; ++i)
            {
                auto& frame = delay.frames[delay.position];
                for (int c = 0; c < numChannels; ++c)
                {
                    float* d = inputDry.getWritePointer (c);
                    // The swap stores the new sample and takes out the one written latencySamples
                    // frames ago: with a latency of 3, frame 0 comes out at frame 3.
                    std::swap (frame[c], d[i]);
                }
                delay.position = (delay.position + 1) % latencySamples;
            }
        }
    }
    else
    {
        // Keep the delay filled with what INPUT receives.
        for (int i = std::max (0, n - latencySamples); i < n; ++i)
        {
            // Only the chunk's last latencySamples frames can still be needed. With n = 512 and a
            // latency of 60, frames 452 to 511 fill the ring exactly once. A latency of 0 skips
            // the loop, so the modulo never divides by zero.
            auto& frame = delay.frames[delay.position];
            for (int c = 0; c < numChannels; ++c)
                frame[c] = ch[c][i];
            delay.position = (delay.position + 1) % latencySamples;
        }
    }

    if (! inputMoving && inputOnRamp.getTargetValue() <= 0.0f)
    {
        inputActive = false;
        for (int c = 0; c < numChannels; ++c)
            chunk.copyFrom (c, 0, inputDry, c, 0, n);
        return;
    }

    if (! inputActive)
    {
        // Neither unit ran while the stage was off, so their state belongs to older audio and
        // would be heard as the ramp opens.
        colour.reset();
        clarify.reset();
        inputActive = true;
    }

    if (trimGain.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = trimGain.getNextValue();
            for (int c = 0; c < numChannels; ++c)
                ch[c][i] *= g;
        }
    }
    else if (trimGain.getTargetValue() != 1.0f)
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (ch[c], trimGain.getTargetValue(), n);
    }

    clarify.setAmount (juce::jlimit (0.0f, 1.0f, parameters.value (ids::inputClarify) * 0.01f));
    if (numChannels > 1)
    {
        for (int i = 0; i < n; ++i)
            clarify.processSample (ch[0][i], ch[1][i]);
    }
    else
    {
        for (int i = 0; i < n; ++i)
            clarify.processSampleMono (ch[0][i]);
    }

    if (! clarify.isIdle())
    {
        reading.ran = true;
        for (int b = 0; b < 4; ++b)
        {
            reading.bands[b] = clarify.getBandReduction (b);
            // The reduction keeps the largest value seen, including the one passed in, so the
            // caller decides when it starts again from 0.
            reading.reduction = std::max (reading.reduction, reading.bands[b]);
        }
    }

    colour.update (parameters.value (ids::inputColour), parameters.value (ids::inputDrive));
    colour.process (chunk.getArrayOfWritePointers(), numChannels, n);

    if (inputMoving)
    {
        for (int i = 0; i < n; ++i)
        {
            const float e = inputOnRamp.getNextValue();
            for (int c = 0; c < numChannels; ++c)
            {
                const float dry = inputDry.getSample (c, i);
                // Both sides carry the same latency here, so the blend does not comb filter. The
                // ramp advances once per frame, shared by the channels.
                ch[c][i] = dry + e * (ch[c][i] - dry);
            }
        }
    }
}
} // namespace k76
