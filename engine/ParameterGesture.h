#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace k76
{
// Sets a parameter to a normalised value as one complete host gesture: what
// every change the program makes by itself goes through.
inline void setAsCompleteGesture (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}
} // namespace k76
