#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace qev
{
// An on/off host parameter whose normalised value is always exactly 0 or 1:
// whatever a host or an automation curve sends is snapped at 0.5.
class SnappedBool : public juce::RangedAudioParameter
{
public:
    SnappedBool (const juce::ParameterID& parameterId, const juce::String& parameterName, bool defaultValue);
    ~SnappedBool() override;

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    bool get() const noexcept { return value.load (std::memory_order_relaxed); }

    // Optional replacements for the "On"/"Off" texts and their parser.
    std::function<juce::String (bool, int)> textFunction;
    std::function<bool (const juce::String&)> parser;

private:
    juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
    std::atomic<bool> value;
    bool defaultValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnappedBool)
};
} // namespace qev
