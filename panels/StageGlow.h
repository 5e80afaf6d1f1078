#pragma once

#include "engine/Stages.h"

#include <juce_core/juce_core.h>

// How brightly a stage's knobs glow with what the stage does, 0 to 1: the
// panels and the SLIM tiles light them alike.
namespace k76::glow
{
// The reduction (dB) at which a stage's knobs glow fully; 0 for a stage
// whose knobs do not glow with a reduction of its own.
constexpr float fullScaleDb (StageKey key) noexcept
{
    switch (key)
    {
        case StageKey::deEsser:
        case StageKey::compressor:
            return 6.0f;
        case StageKey::expander:
            return 12.0f;
        case StageKey::limiter:
            return 3.0f;
        case StageKey::input:
        case StageKey::eq:
        case StageKey::output:
        case StageKey::loudness:
            break;
    }
    return 0.0f;
}

// A movable stage's glow for its reduction in dB.
inline float ofReduction (StageKey key, float reductionDb) noexcept
{
    return juce::jlimit (0.0f, 1.0f, reductionDb / fullScaleDb (key));
}

// CLARIFY's glow: full at 4 dB of Clarify's reduction.
inline float clarify (float reductionDb) noexcept { return juce::jlimit (0.0f, 1.0f, reductionDb * 0.25f); }

// DRIVE's glow: rising with the input stage's peak from -30 dB to -6 dB, to
// 0.4 with no drive and to full with all of it (drive in percent).
inline float drive (float peakDb, float drivePercent) noexcept
{
    return (drivePercent * 0.01f * 0.6f + 0.4f) * juce::jlimit (0.0f, 1.0f, (peakDb + 30.0f) / 24.0f);
}
} // namespace k76::glow
