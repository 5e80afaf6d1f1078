#pragma once

#include "editor/StageGraph.h"
#include "engine/Stages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class Tessara;
namespace k76
{
class AudioTapFifo;
}

// Paces the Stage View's frame work on the display's frame callback: at most
// 60 frames a second whatever the display's rate, none while the last frame's
// paint has still to come, and after a slow frame an idle gap at least as long
// as that frame and its paint took, so that input, the close request and the
// other timers are handled between frames however slow a frame is. Times are
// in milliseconds of the high-resolution counter.
class StageFramePacer
{
public:
    static constexpr double intervalMs = 1000.0 / 60.0;
    // A frame may come this much early, so that a 60 Hz display's jitter does not halve the rate.
    static constexpr double earlyMs = 2.0;
    // A paint asked for and not done by then (a hidden window) no longer holds the frames back.
    static constexpr double paintWaitMs = 250.0;
    // The idle gap after a frame is at most this long.
    static constexpr double longestGapMs = 1000.0;

    bool isDue (double nowMs) const noexcept;
    // A frame's work ran from start to end; paintAsked when it asked for a repaint.
    void ran (double startMs, double endMs, bool paintAsked) noexcept;
    // The paint a frame asked for is done.
    void painted (double nowMs) noexcept;

    bool isPaintPending() const noexcept { return paintPending; }
    double getDueMs() const noexcept { return dueMs; }

private:
    double dueMs = 0.0, frameStartMs = 0.0, frameEndMs = 0.0;
    bool paintPending = false;
};

// The Stage View window's content: a title row with the focus pill, the stage
// graph with the LEVEL block beside it, and the stage row of seven boxes in
// chain order. Once per display frame it drains the processor's two Stage
// View taps into the graph's analysers, takes the Stage View readings and
// advances every smoothed, held and decaying display value. Hovering a box
// highlights its stage in the graph, a click pins it; that focus is a display
// choice only and changes nothing in the audio.
class StageViewContent : public juce::Component
{
public:
    static constexpr int numBoxes = k76::stages::numChainStages;

    struct ChainEntry
    {
        const char* name;
        juce::uint32 colour;
        int curveStage; // index into StageGraph::curveStages, -1 none
        k76::StageKey stage; // the box's stage in the engine's stage table
    };
    // Codes: -1 INPUT, the stage ids of the movable stages, numMovable OUTPUT.
    static ChainEntry chainEntry (int code) noexcept;

    explicit StageViewContent (Tessara& processor);
    ~StageViewContent() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // -1, the five stage ids in the processor's current order, 5.
    std::array<int, numBoxes> readChainCodes() const;

    void setHoverStage (int curveStage);
    void setSoloStage (int curveStage);
    // The curve stage of the box under the point; -1 for none and for OUTPUT.
    int boxAt (juce::Point<int> position) const;

    // One display frame: drain, analyse, smooth, hold; then repaint what changed.
    void advanceFrame();
    // The display's frame callback: advanceFrame when the pacer says a frame is due.
    void displayFrame();
    const StageFramePacer& getPacer() const noexcept { return pacer; }
    // The parts the last frame found changed and asked to repaint.
    struct ChangedParts
    {
        bool graph = false, level = false;
        std::array<bool, numBoxes> boxes {};
    };
    const ChangedParts& getLastChanges() const noexcept { return lastChanges; }
    // The physical pixel scale the cached static layer was drawn for; 0 when there is none.
    float getStaticLayerScale() const noexcept { return staticLayer.isValid() ? staticLayerScale : 0.0f; }
    // The frame's work with a given frame time in seconds (the frame callback
    // measures it; tests give it).
    void advanceFrameBy (double seconds);

    // How near its resting value a decaying display value comes before it is that value: far less
    // than a 256th of a pixel at any size and pixel scale, and far above the denormal floats.
    static constexpr float restDb = 1.0e-5f, restAmount = 1.0e-6f;

    // Reads every sample waiting in the tap into the analyser; true when any arrived.
    bool drainTap (k76::AudioTapFifo& tap, VoiceAnalyser& analyser);

    // |v| with one decimal and " dB", a leading "−" (U+2212) from -0.05 down.
    static juce::String valueText (float v);

    // The value row of a stage box ("OFF" while the stage is off).
    juce::String boxValue (int code) const;
    bool boxIsOn (int code) const;

    // A dynamics stage's transfer curve (codes 1 Expander, 2 Compressor,
    // 4 Limiter) in dB, with the operating point for its shown reduction r.
    struct TransferCurve
    {
        float threshold = 0.0f;
        float operating = 0.0f;
        std::function<float (float)> out;
    };
    TransferCurve transferCurve (int code, float r) const;

    StageGraph& getGraph() noexcept { return graph; }
    juce::Rectangle<int> getTitleBounds() const noexcept { return titleBounds; }
    juce::Rectangle<int> getPillBounds() const noexcept { return pillBounds; }
    juce::Rectangle<int> getLevelBounds() const noexcept { return levelBounds; }
    juce::Rectangle<int> getGraphBounds() const noexcept { return graphBounds; }
    juce::Rectangle<int> getRowBounds() const noexcept { return rowBounds; }
    juce::Rectangle<int> getBoxBounds (int i) const noexcept { return boxBounds[(size_t) i]; }

    // The box codes shown; the window's timer keeps them in the processor's order.
    std::array<int, numBoxes> chainCodes {};

private:
    static std::array<int, numBoxes> readChainCodesOf (const Tessara& processor);

    Tessara& processor;
    StageGraph graph;
    juce::VBlankAttachment frameTick;
    double lastFrameMs = 0.0;
    StageFramePacer pacer;
    bool repaintAsked = false;

    // What each part showed at the last frame, as a hash of everything its painting reads.
    struct Shown
    {
        juce::uint64 graph = 0, level = 0;
        std::array<juce::uint64, numBoxes> boxes {};
        bool valid = false;
    };
    Shown shownParts;
    ChangedParts lastChanges;
    // Units of a position in the signatures per component pixel.
    float drawnScale() const noexcept;
    // How far the EQ's response reaches from 0 dB at most, in dB: what its on amount scales.
    float eqReach() const noexcept;
    juce::uint64 graphSignature() const;
    juce::uint64 levelSignature() const;
    juce::uint64 boxSignature (int code) const;
    void repaintChanges();

    // Everything that does not move with the readings, drawn once per size, scale, focus, order and on states.
    juce::Image staticLayer, readingsLayer;
    float staticLayerScale = 0.0f;
    juce::uint64 staticLayerKey = 0;
    juce::uint64 staticKey() const;
    void paintStatic (juce::Graphics& g);
    // The parts a frame repaints beside the graph: the LEVEL block and the stage row.
    juce::RectangleList<int> readingsRegion() const;
    bool rightEdgesToSettle = false;
    juce::Rectangle<int> titleBounds, pillBounds, levelBounds, graphBounds, rowBounds;
    std::array<juce::Rectangle<int>, numBoxes> boxBounds;

    void paintStageBoxFrame (juce::Graphics& g, juce::Rectangle<int> bounds, int code, bool first);
    void paintStageBoxReadings (juce::Graphics& g, juce::Rectangle<int> bounds, int code);
    void paintLevelScale (juce::Graphics& g, juce::Rectangle<int> bounds);
    void paintLevelReadings (juce::Graphics& g, juce::Rectangle<int> bounds);
    void paintMiniCurve (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour m, float fLo, float fHi, float dbMin,
                         float dbMax, const std::function<float (float)>& curve, float marker);
    void paintTransferCurve (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour m, int code, float r);
    void paintOutputMeter (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour m);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageViewContent)
};
