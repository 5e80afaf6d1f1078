#pragma once

#include "editor/SlimReadout.h"
#include "engine/Stages.h"
#include "engine/Tessara.h"
#include "kit/kast/Knob.h"
#include "kit/kast/LayerCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Slim
{
// A rotary slider that answers only inside its round face.
class RoundSlider : public kast::RotarySlider
{
public:
    bool hitTest (int x, int y) override;

    void paint (juce::Graphics&) override;
    // What a change of glow alone repaints: its glow area, or the whole
    // knob where that reaches under a neighbour.
    juce::Rectangle<int> glowRepaintArea();

    // The knob's neighbours: the left one's face reaches under this one,
    // this one's under the right one.
    RoundSlider* previous = nullptr;
    RoundSlider* next = nullptr;

protected:
    // Where the knob covers its neighbour, what the neighbour draws live.
    void paintOverLayer (juce::Graphics&) override;
};

// One knob of a tile: which parameter, its caption, whether its arc starts
// at the centre, and what makes it glow (may be empty).
struct KnobSpec
{
    const char* parameterId;
    const char* label;
    bool bipolar;
    std::function<float (const Tessara::MeterReadings&)> meter;
};

class Knob : public juce::Component,
             public kast::LayerCache::Owner
{
    // Before every child: see kast::LayerCache.
    kast::LayerCache layer { *this };

public:
    Knob (Tessara& processor, const KnobSpec& spec, juce::uint32 colour);
    ~Knob() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    kast::LayerCache& getLayerCache() noexcept override { return layer; }
    juce::uint64 getLayerKey() override;
    void paintLayer (juce::Graphics&) override;
    // The neighbour's live top in the overlap is drawn by this knob's slider.
    bool coversEarlierSiblings() override { return true; }

    // Enables or disables the slider when its state differs.
    void setActive (bool active);

    RoundSlider slider;
    juce::String label;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    bool dragging = false;
    float pulse = 0.0f;
    float glow = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

// One stage of the strip: power switch, title, knobs and, where the stage
// turns the gain down, a reduction ladder. Its header opens the stage's panel.
class Stage : public juce::Component,
              public kast::LayerCache::Owner
{
    // Before every child: see kast::LayerCache.
    kast::LayerCache layer { *this };

public:
    Stage (Tessara& processor, const char* title, juce::uint32 colour, const char* switchId, int reductionIndex,
           const std::vector<KnobSpec>& specs);
    ~Stage() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    kast::LayerCache& getLayerCache() noexcept override { return layer; }
    juce::uint64 getLayerKey() override;
    // The tile without its ladder, which is drawn live above it.
    void paintLayer (juce::Graphics&) override;

    bool hasLadder() const noexcept { return reductionIndex >= 0; }
    // The press zones, in the tile's coordinates.
    bool isInSwitch (juce::Point<int> p) const noexcept { return p.x >= 2 && p.x < 22 && p.y >= 4 && p.y <= 23; }
    bool isInHeader (juce::Point<int> p) const noexcept { return p.x >= 22 && p.x < getWidth() - 5 && p.y >= 2 && p.y < 24; }
    void setHighlighted (bool shouldBeHighlighted);
    // The per-tick steps: the knobs' glows, then the ladder and the on state.
    void updateGlows (const Tessara::MeterReadings& r, float dt);
    void updateLadderAndSwitch (const Tessara::MeterReadings& r, float dt);

    std::function<void (const char*)> onSolo;
    std::function<void (Stage&)> onOpen;
    Tessara& processor;
    const char* const title;
    const juce::uint32 colour;
    const char* const switchId;
    const int reductionIndex;
    std::vector<std::unique_ptr<Knob>> knobs;
    std::vector<std::function<float (const Tessara::MeterReadings&)>> meters;
    float ladderDb = 0.0f;
    kast::CachedRoundedRectangle ladderSegments[12];
    bool isOn = true;
    bool highlighted = false;

    // Reduction thresholds of the ladder's segments, top first (dB).
    static constexpr float ladderThresholds[12] { 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 10.0f, 12.0f, 16.0f, 20.0f, 24.0f };

private:
    void paintLadder (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Stage)
};
} // namespace Slim

// The whole editor in the SLIM view: wordmark and name, seven stage tiles in
// chain order and the loudness readout.
class SlimStrip : public juce::Component,
                  public kast::LayerCache::Owner
{
    // Before every child: see kast::LayerCache.
    kast::LayerCache layer { *this };

public:
    explicit SlimStrip (Tessara& processor);
    ~SlimStrip() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    kast::LayerCache& getLayerCache() noexcept override { return layer; }
    juce::uint64 getLayerKey() override;
    void paintLayer (juce::Graphics&) override;

    // INPUT, the five movable stages in the given order, OUTPUT.
    std::vector<Slim::Stage*> tilesInOrder (const Tessara::StageOrder& order) const;
    void layoutTiles (bool animate);
    // Outlines the tile with this switch id ("loudnessOn": the readout); null clears all.
    void setHighlight (const char* switchId);
    // Once per editor tick in the SLIM view, with the tick's meter snapshot.
    void update (const Tessara::MeterReadings& r, float dt);

    std::function<void (const char*)> onOpenStage;
    std::function<void (const char*)> onSolo;
    Tessara& processor;
    std::unique_ptr<Slim::Stage> inputTile;
    std::unique_ptr<Slim::Stage> outputTile;
    std::array<std::unique_ptr<Slim::Stage>, k76::stages::numMovable> stageTiles; // by stage id
    Slim::Readout readout;
    Tessara::StageOrder laidOutOrder { 0, 0, 0, 0, 0 };
    juce::Rectangle<int> nameBounds;

    // Natural width of a tile: its knobs, and the ladder beside them.
    static int naturalWidth (const Slim::Stage& tile);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlimStrip)
};
