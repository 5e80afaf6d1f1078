#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "kit/kast/LayerCache.h"
#include "kit/kast/LookAndFeel.h"

#include <memory>

namespace kast
{
// A rotary slider drawn by the product's look from layer caches: the whole
// knob while it does not glow, else its body and track, with the glow, the
// ticks and the value arc drawn live above them.
class RotarySlider : public juce::Slider,
                     public LayerCache::Owner
{
public:
    RotarySlider();
    RotarySlider (SliderStyle style, TextEntryBoxPosition textBoxPosition);

    void paint (juce::Graphics&) override;
    // What is drawn live above the layer: the glow, the ticks and the arc
    // while the knob glows, else nothing.
    void paintLiveTop (juce::Graphics&);
    // Where a change of glow alone changes the picture: the glow's reach
    // around its shape as last drawn, else the whole slider.
    juce::Rectangle<int> glowArea();

    LayerCache& getLayerCache() noexcept override { return layer; }
    juce::uint64 getLayerKey() override;
    void paintLayer (juce::Graphics&) override;

protected:
    // Drawn between the layer and the live top.
    virtual void paintOverLayer (juce::Graphics&) {}

private:
    // Which part the layer holds: the whole knob while it does not glow,
    // else the body and track only.
    bool drawsWhole() const;

    LayerCache layer { *this };
    LookAndFeel::RotaryTopPaths topPaths;
};

// The product's rotary control: a slider bound to one parameter, its caption
// above, the value text below, and a glow that lights while it is touched or
// while its stage works (drawn by the look from "qevGlow").
class Knob : public juce::Component,
             public LayerCache::Owner
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& label,
          juce::uint32 arcColour, bool bipolar);
    ~Knob() override;

    // One glow step with the stage's activity 0..1 and the elapsed seconds.
    void updateGlow (float activity, float dt);

    void paint (juce::Graphics&) override;
    void resized() override;

    LayerCache& getLayerCache() noexcept override { return layer; }
    juce::uint64 getLayerKey() override;
    void paintLayer (juce::Graphics&) override;

    juce::Slider& getSlider() noexcept { return slider; }
    float getGlowLevel() const noexcept { return glowLevel; }
    float getGlowPulse() const noexcept { return glowPulse; }
    bool isDragging() const noexcept { return dragging; }

private:
    LayerCache layer { *this };
    RotarySlider slider;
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
