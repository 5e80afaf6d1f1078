#pragma once

#include "engine/Stages.h"
#include "engine/Tessara.h"
#include "kit/kast/LayerCache.h"
#include "kit/kast/LookAndFeel.h"
#include "panels/BandSpectrum.h"
#include "panels/DrawnSpectrum.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The de-esser's live picture of the top of the voice, 900 Hz to 17 kHz:
// the spectrum of the signal entering the de-esser, the split frequency as a
// line with the part above it shaded, and the current cut as a dark band
// under the spectrum. The harder the de-esser works, the stronger it shows.
class SibilanceView : public juce::Component,
                      public kast::LayerCache::Owner
{
public:
    static constexpr juce::uint32 accent = k76::stages::accent (k76::StageKey::deEsser);
    static constexpr float lowestFrequency = 900.0f;
    static constexpr float highestFrequency = 17000.0f;
    // Reductions up to this many dB draw no cut band.
    static constexpr float cutBandThreshold = 0.15f;

    explicit SibilanceView (Tessara& processor);
    ~SibilanceView() override;

    // The per-tick refresh with the de-esser's reduction in dB; repaints only
    // when the spectrum, the cut or the split frequency drawn has changed.
    // Returns whether it repainted.
    bool update (float reductionDb);

    void paint (juce::Graphics&) override;
    kast::LayerCache& getLayerCache() noexcept override { return layer; }
    // The box, the only static part under the live ones.
    void paintLayer (juce::Graphics&) override;

    // The plot inside the view's frame; empty for a view too small to plot in.
    juce::Rectangle<float> getPlotArea() const noexcept;
    // The frequency axis of a plot: x of a frequency (clamped to the axis), and back.
    static float xOfFrequency (float frequency, juce::Rectangle<float> plot) noexcept;
    static float frequencyAtX (float x, juce::Rectangle<float> plot) noexcept;

    bool showsCutBand() const noexcept;
    float getReduction() const noexcept { return reduction; }
    const BandSpectrum& getSpectrum() const noexcept { return spectrum; }

private:
    kast::LayerCache layer { *this };
    float heightOfLevel (float levelDb, juce::Rectangle<float> plot) const noexcept;

    Tessara& processor;
    BandSpectrum spectrum;
    // What the view drew: the spectrum and the cut of the last tick that
    // changed what it shows, and the split frequency then.
    float reduction = 0.0f;
    DrawnSpectrum drawnSpectrum;
    float drawnFrequency;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SibilanceView)
};
