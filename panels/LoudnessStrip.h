#pragma once

#include "engine/Tessara.h"
#include "kit/kast/Switches.h"
#include "panels/LoudnessUI.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The LOUDNESS section: its own header and LED, Auto/Measure, the targets,
// the ceiling, MEASURE/APPLY and CHECK, the readouts, a status line and the
// loudness display. The right column of the OUTPUT panel in the full strip,
// and the whole body of the one-stage Loudness editor.
//
// The owner gives it bounds, calls update with every meter snapshot and the
// elapsed time, and destroys it before the processor.
class LoudnessStrip : public juce::Component
{
public:
    explicit LoudnessStrip (Tessara& processor);
    ~LoudnessStrip() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // One tick: drives the processor's measurement and ACX check requests and
    // refreshes the readouts, the status line and the display.
    void update (const Tessara::MeterReadings& snapshot, float dt);

    bool isOn() const;

    // Moves the whole section down by this many pixels (the full strip's
    // panels leave 6 at their top for their shadows).
    void setTopInset (int pixels);
    int getTopInset() const noexcept { return topInset; }
    // An outline in the section's colour: the loudness section is soloed or
    // shown in the slim popup.
    void setHighlighted (bool shouldBeHighlighted);
    bool isHighlighted() const noexcept { return highlighted; }

    void onMeasureClicked();
    void onCheckClicked();

    // What the strip shows, for its owner's tests and pictures.
    kast::LedSwitch& getLed() noexcept { return led; }
    kast::ChoiceButtons& getModeButtons() noexcept { return modeButtons; }
    kast::ChoiceButtons& getCeilingButtons() noexcept { return ceilingButtons; }
    LoudnessUI::TargetList& getTargetList() noexcept { return targetList; }
    LoudnessUI::Display& getDisplay() noexcept { return display; }
    juce::TextButton& getMeasureButton() noexcept { return measureButton; }
    juce::TextButton& getCheckButton() noexcept { return checkButton; }
    const juce::String& getStatusText() const noexcept { return statusText; }
    juce::Colour getStatusColour() const noexcept { return statusColour; }
    bool isPulsing() const noexcept { return pulsing; }
    bool isAudiobookLayout() const noexcept { return audiobookLayout; }
    juce::Rectangle<int> getStatusBox() const noexcept { return statusBox; }
    juce::Rectangle<int> getStatusLineBox() const noexcept { return statusLineBox; }
    juce::Rectangle<int> getCeilingRowBox() const noexcept { return ceilingRowBox; }

    struct Readout
    {
        juce::String label, value;
        juce::Colour colour;
    };
    // The readout rows as they are drawn: GAIN and PEAK, or RMS, PEAK and
    // NOISE on AUDIOBOOK.
    juce::Array<Readout> readouts() const;

private:
    void layoutSection();
    void onLoudnessOnChanged();
    void drawReadout (juce::Graphics& g, const Readout& readout, juce::Rectangle<float> row) const;
    void drawStatusLine (juce::Graphics& g) const;

    Tessara& processor;
    int topInset = 0;
    bool highlighted = false;
    kast::LedSwitch led;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> ledAttachment;
    std::unique_ptr<juce::ParameterAttachment> onWatcher;
    kast::ChoiceButtons modeButtons;
    LoudnessUI::TargetList targetList;
    kast::ChoiceButtons ceilingButtons;
    juce::TextButton measureButton { "MEASURE" };
    juce::TextButton checkButton { "CHECK" };
    bool audiobookLayout = false;
    float acxRms = -100.0f, acxNoise = -100.0f;
    LoudnessUI::Display display;
    juce::Rectangle<int> statusBox, statusLineBox, ceilingRowBox;
    int layoutMode = -1;
    bool layoutAudiobook = false;
    juce::String statusText;
    juce::Colour statusColour { 0xff8a8c94 };
    float gain = 0.0f;
    float peak = -100.0f;
    float ceiling = -1.0f;
    float lastCeiling = -1.0f;
    float noVoiceTimer = 0.0f;
    float pulsePhase = 0.0f;
    bool peaksAtCeiling = false;
    bool pulsing = false;
    // What the readout rows and the screen drew at their last paint.
    juce::String drawnReadouts, displayDrawn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessStrip)
};
