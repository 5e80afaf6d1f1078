#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kast
{
// The product's rotary control: a slider bound to one parameter, its caption
// above, the value text below, and a glow that lights while it is touched or
// while its stage works (drawn by the look from "qevGlow").
class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& label,
          juce::uint32 arcColour, bool bipolar);
    ~Knob() override;

    // One glow step with the stage's activity 0..1 and the elapsed seconds.
    void updateGlow (float activity, float dt);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Slider& getSlider() noexcept { return slider; }
    float getGlowLevel() const noexcept { return glowLevel; }
    float getGlowPulse() const noexcept { return glowPulse; }
    bool isDragging() const noexcept { return dragging; }

private:
    juce::Slider slider;
    juce::String label;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    bool dragging = false;
    float glowPulse = 0.0f;
    float glowLevel = 0.0f;
    float publishedGlow = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

// The glow step with no activity, for every knob of a list.
void decayGlows (const juce::Array<Knob*>& knobs, float dt);
} // namespace kast
