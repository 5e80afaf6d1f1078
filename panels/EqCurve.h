#pragma once

#include "engine/AudioTapFifo.h"
#include "engine/Stages.h"
#include "engine/dsp/EqBands.h"
#include "kit/kast/LayerCache.h"
#include "kit/kast/LookAndFeel.h"
#include "panels/BandSpectrum.h"
#include "panels/DrawnSpectrum.h"
#include "panels/EqDotControl.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The EQ's curve: the three bell bands and the high-pass added up with the
// engine's own band law, over a live spectrum of the voice leaving the EQ,
// with a dot per band (and one for the high-pass while it is on) that can be
// dragged (sideways frequency, up and down gain), wheeled (bandwidth) and
// double-clicked (gain back to 0).
class EqCurve : public juce::Component,
                public kast::LayerCache::Owner,
                private EqDotControl::Axes
{
public:
    static constexpr juce::uint32 accent = k76::stages::accent (k76::StageKey::eq);
    static constexpr float hitRadius = 12.0f;

    EqCurve (juce::AudioProcessorValueTreeState& state, k76::AudioTapFifo& tap);
    ~EqCurve() override;

    // The processor's current sample rate, installed by the panel.
    std::function<double()> sampleRate;

    // The per-tick refresh: feeds the spectrum, re-reads the parameters and
    // repaints when something shows a change. Returns whether it repainted.
    bool update();

    // Re-reads the EQ's parameters; true when any differs from the cached ones.
    bool readParameters();

    // The summed response in dB at a frequency, from the cached parameters.
    float responseDb (float frequency) const noexcept;

    // The plot area (frequency labels below it); empty when the curve is too small.
    juce::Rectangle<float> getPlotArea() const noexcept;
    // Where a dot sits: at its frequency on the summed curve.
    juce::Point<float> dotPosition (int dot, juce::Rectangle<float> plot) const noexcept;
    juce::Point<float> dotPosition (int dot) const noexcept override { return dotPosition (dot, getPlotArea()); }
    // The nearest dot within 12 pixels of a point, or -1 (ties go to the lower dot).
    int dotAt (juce::Point<float> point) const noexcept override;

    // The plot's axes: 20 Hz to 20 kHz logarithmic, and +-18 dB.
    static float xOfFrequency (float frequency, juce::Rectangle<float> plot) noexcept;
    static float frequencyAtX (float x, juce::Rectangle<float> plot) noexcept;
    static float yOfGain (float gainDb, juce::Rectangle<float> plot) noexcept;

    int getHoverDot() const noexcept { return hoverDot; }
    const BandSpectrum& getSpectrum() const noexcept { return spectrum; }
    EqDotControl& getDots() noexcept { return dots; }
    bool isSpectrumVisible() const noexcept { return spectrumVisible; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    kast::LayerCache& getLayerCache() noexcept override { return layer; }
    // The box, the decade grid and its labels, which change only with the size.
    void paintLayer (juce::Graphics&) override;

private:
    using Band = k76::EqBands::BandSetting;

    void setHoverDot (int dot);
    bool valuesAt (juce::Point<float> point, float& frequency, float& gainDb) const override;
    float raw (const char* id) const noexcept;
    static float load (const std::atomic<float>* value) noexcept { return value != nullptr ? value->load() : 0.0f; }

    kast::LayerCache layer { *this };
    // The summed response's outline, the area under it and its stroke,
    // made again only when the bands, the plot or the scale change.
    juce::Path responseArea, responseStroke;
    // Drawn every frame over the spectrum, from kept tables.
    kast::CachedPathFill responseAreaFill, responseStrokeFill;
    kast::CachedDashedLine zeroLine;
    juce::uint64 responseKey = 0;
    bool responseMade = false;
    juce::AudioProcessorValueTreeState& state;
    k76::AudioTapFifo& tap;
    BandSpectrum spectrum;
    DrawnSpectrum drawnSpectrum;
    bool spectrumVisible = false;
    EqDotControl dots;
    std::array<Band, 3> bands;
    // The parameters the curve reads every tick: each band's frequency,
    // bandwidth and gain, then the high-pass switch and frequency and the EQ's switch.
    std::array<std::atomic<float>*, 12> values {};
    bool highPassOn = false;
    float highPassFrequency = 80.0f;
    bool eqOn = true;
    int hoverDot = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqCurve)
};
