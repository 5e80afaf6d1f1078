#pragma once

#include "editor/StageGraphRaster.h"
#include "editor/VoiceAnalyser.h"
#include "engine/Stages.h"
#include "engine/dsp/EqBands.h"
#include "panels/EqDotControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

class Tessara;

namespace stagegraph
{
// The stages the Stage View's graph draws, in its drawing order (the
// dynamics gain lines first, then the tone curves): a view of the engine's
// stage table. A curve stage's index is its position here, in every
// per-stage array of the graph; INPUT stands for its Clarify.
struct CurveStage
{
    const char* name;
    k76::StageKey stage;
    bool dynamics;

    constexpr juce::uint32 colour() const noexcept { return k76::stages::accent (stage); }
};
inline constexpr std::array<CurveStage, 6> curveStages { {
    { "EXP", k76::StageKey::expander, true },
    { "COMP", k76::StageKey::compressor, true },
    { "LIM", k76::StageKey::limiter, true },
    { "CLARIFY", k76::StageKey::input, false },
    { "EQ", k76::StageKey::eq, false },
    { "DE-ESS", k76::StageKey::deEsser, false },
} };

// The curve stage of a stage of the table, -1 for one the graph does not draw.
constexpr int curveIndexOf (k76::StageKey stage) noexcept
{
    for (int i = 0; i < (int) curveStages.size(); ++i)
        if (curveStages[(size_t) i].stage == stage)
            return i;
    return -1;
}
} // namespace stagegraph

// The Stage View's frequency graph: the measured spectrum of the voice before
// and after the chain (VOICE IN, VOICE OUT and its PEAK trace) over the gain
// each stage applies at each frequency, with the EQ dots to drag. Its curves
// use the engine's own laws, so what is drawn is what is heard. While a graph
// exists the processor feeds the Stage View taps and readings.
//
// The display state below is advanced once per display frame by the Stage
// View content; the graph reads parameters, edits the EQ through its dots,
// paints and handles the mouse.
class StageGraph : public juce::Component, private EqDotControl::Axes
{
public:
    static constexpr int numBands = VoiceAnalyser::numBands;
    static constexpr int numCurveStages = (int) stagegraph::curveStages.size();

    // The stages the graph draws (a view of the engine's stage table) and
    // a stage's curve index, as stagegraph:: above gives them.
    using CurveStage = stagegraph::CurveStage;
    static constexpr const std::array<CurveStage, numCurveStages>& curveStages = stagegraph::curveStages;
    static constexpr int curveIndexOf (k76::StageKey stage) noexcept { return stagegraph::curveIndexOf (stage); }
    static constexpr int expStage = stagegraph::curveIndexOf (k76::StageKey::expander);
    static constexpr int compStage = stagegraph::curveIndexOf (k76::StageKey::compressor);
    static constexpr int limStage = stagegraph::curveIndexOf (k76::StageKey::limiter);
    static constexpr int clarifyStage = stagegraph::curveIndexOf (k76::StageKey::input);
    static constexpr int eqStage = stagegraph::curveIndexOf (k76::StageKey::eq);
    static constexpr int deEssStage = stagegraph::curveIndexOf (k76::StageKey::deEsser);

    using BandSetting = k76::EqBands::BandSetting;

    explicit StageGraph (Tessara& processor);
    ~StageGraph() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Copies the EQ, de-esser and Clarify parameters the curves need.
    void readParameters();

    // Response laws in dB at a frequency in Hz.
    float eqCurve (float frequency) const;
    float deEsserCurve (float frequency) const;
    float clarifyCurve (float frequency) const;
    // The deepest Clarify cut between 120 and 800 Hz, as a positive dB value.
    float clarifyMaxCut() const;
    float stageGain (int curveStage, float frequency) const;

    // One decimal with a sign: "+1.5", "−3.0" (U+2212), "0.0" between -0.05 and 0.05.
    static juce::String gainText (float db);

    // The focus: the hovered stage box, else the pinned one; -1 none.
    int focusStage() const noexcept { return hoverStage >= 0 ? hoverStage : soloStage; }
    bool isLit (int curveStage) const noexcept { return focusStage() < 0 || focusStage() == curveStage; }

    // Scales over the component's bounds.
    float plotHeight() const noexcept;
    float xOfFrequency (float frequency) const noexcept;
    float spectrumY (float db) const noexcept;
    float curveY (float db) const noexcept;

    // EQ dots: 0 low, 1 mid, 2 high, 3 high-pass (only while the high-pass is on).
    bool dotExists (int dot) const;
    juce::Point<float> dotPosition (int dot) const override;
    int dotAt (juce::Point<float> position) const override;
    int draggedDot() const noexcept;

    Tessara& getProcessor() noexcept { return processor; }
    // The physical pixel scale the cached background was drawn for; 0 when there is none.
    float getBackgroundScale() const noexcept { return background.isValid() ? backgroundScale : 0.0f; }

private:
    Tessara& processor;

public:
    // Display state, advanced by the Stage View content.
    VoiceAnalyser inputAnalyser, outputAnalyser;
    std::array<float, numBands> inputSpectrum {}, outputSpectrum {};
    std::array<float, 4096> tapScratch {};
    std::array<float, 4096> silence {};
    float silenceSeconds = 0.0f;
    // Zeros pushed since the taps last delivered; once they fill the analysers'
    // history and it has been analysed at this rate, a new analysis gives the same bands.
    int silentSamples = 0;
    double silenceAnalysedRate = 0.0;
    std::array<BandSetting, 3> bandSettings {};
    bool highPassOn = false;
    float highPassFrequency = 80.0f;
    float deEsserFrequency = 5000.0f;
    float clarifyAmount = 0.0f;
    std::array<float, numCurveStages> onAmount {};
    std::array<float, numCurveStages> reduction {};
    std::array<float, 4> clarifyBands {};
    float limiterHoldSeconds = 0.0f;
    float inputLevel = -100.0f, outputLevel = -100.0f;
    int soloStage = -1;
    int hoverStage = -1;
    float inputHold = -100.0f, outputHold = -100.0f;
    float inputHoldSeconds = 0.0f, outputHoldSeconds = 0.0f;
    std::array<float, numBands> peakSpectrum {};
    std::array<float, numBands> peakHoldSeconds {};
    float hoverFrequency = 0.0f;
    bool fine = true;

private:
    bool valuesAt (juce::Point<float> point, float& frequency, float& gainDb) const override;

    EqDotControl dots;
    int hoverDot = -1;
    juce::Image background;
    float backgroundScale = 0.0f;
    // The background with the Clarify zone when it shows (the ground every frame starts
    // from), the same with the VOICE OUT fill over it, and the frame drawn on them.
    juce::Image ground, filledGround, frame;
    bool groundHasZone = false;
    // Curve sample positions and frequencies, remade only when the width changes.
    std::vector<float> sampleX, sampleFrequency, toneTotal;
    int sampledWidth = -1;
    // Scratch of the frame's live curves: heights across the pixel columns, one column's coverage.
    stageraster::Samples curveSamples, areaSamples, strokeSamples;
    stageraster::Column column, columnBeneath;
    stageraster::Pen pen;
    std::vector<char> dashes;
    std::vector<float> curveHeights;
    std::array<float, numBands> spectrumHeights {};
    std::vector<float> shapeKey;
    // Each tone stage's gain at the curve samples, worked out once per paint; the EQ's
    // only when its parameters (kept in eqSamplesKey) have changed.
    std::array<std::vector<float>, numCurveStages> stageSamples;
    std::vector<float> eqSamplesKey;

    bool overSwitch (juce::Point<float> position) const noexcept;
    void drawBackground (juce::Graphics& g);
    void prepareGround (float scale, bool zone);
    void paintClarifyZone (juce::Graphics& g);
    void paintClarifyLabel (juce::Graphics& g);
    // The height of a spectrum's path at x, from spectrumHeights.
    float spectrumPathAt (float x) const noexcept;
    void sampleSpectrum (const stageraster::Target& target, const std::array<float, numBands>& values,
                         stageraster::Samples& samples);
    void paintSpectra (const stageraster::Target& target);
    void paintStageCurves (juce::Graphics& g, const stageraster::Target& target);
    void paintReadout (juce::Graphics& g);
    void paintDots (juce::Graphics& g);
    void paintSwitch (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageGraph)
};
