/*
 * Declares the panel for the chain's output stage, which owns its controls and meters as plain
 * members. The references its getters hand out therefore stay valid only while the panel lives.
 * Placement comes in through layoutContent, and meter readings with the elapsed time through
 * update.
 */
#pragma once

#include "engine/Stages.h"
#include "kit/kast/Knob.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/Meters.h"
#include "panels/LoudnessStrip.h"
#include "panels/StagePanel.h"

#include <atomic>
#include <memory>

// The OUTPUT stage, always last in the chain: the output level, PHASE ALIGN,
// the LEVELS box with its PEAK light, and the loudness strip in the panel's
// right 154 pixels.
class OutputPanel : public StagePanel
{
public:
    OutputPanel (Tessara& processor, juce::AudioProcessorValueTreeState& state);
    ~OutputPanel() override;

    void layoutContent (juce::Rectangle<int> body) override;
    void update (const Tessara::MeterReadings& readings, float elapsedSeconds) override;

    static constexpr juce::uint32 accentColour = k76::stages::accent (k76::StageKey::output);
    static constexpr int stripReserve = 154;

    kast::Knob& getLevelKnob() noexcept { return levelKnob; }
    juce::TextButton& getPhaseAlignButton() noexcept { return phaseAlignButton; }
    kast::Meter& getInMeter() noexcept { return inMeter; }
    kast::Meter& getOutMeter() noexcept { return outMeter; }
    kast::MeterBox& getLevelsBox() noexcept { return levelsBox; }
    LoudnessStrip& getStrip() noexcept { return strip; }

private:
    kast::Knob levelKnob;
    juce::TextButton phaseAlignButton { "PHASE ALIGN" };
    // Declared after the button so that it is destroyed first: the attachment unregisters its
    // listener from the button, which must still exist then.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> phaseAlignAttachment;
    kast::Meter inMeter { kast::Meter::level, 2, "IN" };
    kast::Meter outMeter { kast::Meter::level, 2, "OUT" };
    kast::MeterBox levelsBox;
    // Not owned, and null until it is set. The atomic must outlive the panel.
    const std::atomic<float>* loudnessOn = nullptr;
    LoudnessStrip strip;
    float nearClipHold = 0.0f;
    float clipHold = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputPanel)
};
