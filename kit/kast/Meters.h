#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kit/kast/LayerCache.h"

#include <utility>
#include <vector>

namespace kast
{
// A segmented bar meter: level (linear gain in, shown in dB) or gain
// reduction (dB in, positive = reduction), with its own ballistics and a
// held peak number.
class Meter : public juce::Component,
              public LayerCache::Owner
{
public:
    enum Kind
    {
        level = 0,
        reduction = 1
    };

    Meter (int kind, int channels, const juce::String& caption);
    ~Meter() override;

    // One ballistic step; repaints only when something visible changed.
    void setLevels (float left, float right, float dt);
    void setLimitLevel (float dB);

    void paint (juce::Graphics&) override;
    LayerCache& getLayerCache() noexcept override { return layer; }
    juce::uint64 getLayerKey() override;
    void paintLayer (juce::Graphics&) override;

    float getLevel (int bar) const noexcept { return levels[bar]; }
    float getShownValue() const noexcept { return shownValue; }
    float getHoldValue() const noexcept { return holdValue; }
    juce::String getNumberText() const;
    juce::Colour getNumberColour() const;
    // Segments for a bar area t pixels high, and the level at which one lights.
    static int segmentCount (float barAreaHeight);
    float segmentThreshold (int segment, int count) const;
    juce::Colour segmentColour (int segment, int count) const;

    static constexpr float levelScale[16] { -54, -48, -42, -36, -30, -24, -20, -16, -12, -9, -6, -4, -3, -2, -1, 0 };
    static constexpr float reductionScale[16] { 0.5f, 1, 1.5f, 2, 3, 4, 5, 6, 8, 10, 12, 14, 16, 18, 20, 24 };

private:
    // Where the parts of the meter sit for its current size.
    struct Geometry
    {
        float t = 0.0f;
        int x0 = 0, s = 0, barsWidth = 0, count = 16;
        juce::Rectangle<int> number;
    };
    Geometry getGeometry() const;
    int litSegments (int bar, int count) const;
    // Repaints the meter when its bars or its number draw differently.
    void repaintChanges();
    // Whether the layers hold the segments (all unlit in the first, all lit
    // in the second) and the scale, so that a paint only copies the lit
    // segments' rows from the second: while cached, and where no two
    // segments share a row of pixels.
    bool segmentsInLayer() const;
    void paintSegments (juce::Graphics&, int litMode) const; // 0 as levels say, 1 all unlit, 2 all lit
    int segmentCount() const;
    // Calls visit (bar, segment, x, slot top, width, height) for every segment of every bar.
    template <typename Visit>
    void forEachSegment (Visit&& visit) const;
    void paintScale (juce::Graphics&) const;
    void paintStatic (juce::Graphics&, bool lit);

    LayerCache layer { *this };
    LayerCache litLayer { *this, [this] (juce::Graphics& g) { paintStatic (g, true); } };
    int kind;
    int channels;
    juce::String caption;
    float levels[2] { -100.0f, -100.0f };
    float limitLevel = 0.0f;
    float holdValue = -100.0f;
    float holdTime = 0.0f;
    float numberTime = 0.0f;
    float shownValue = -100.0f;
    int drawnLit[2] { -1, -1 };
    juce::String drawnText;
    juce::Colour drawnColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};

// A captioned inset box holding meters, with an optional warning light.
class MeterBox : public juce::Component,
                 public LayerCache::Owner
{
public:
    MeterBox (const juce::String& caption, std::vector<Meter*> meters);
    ~MeterBox() override;

    void setLabel (const juce::String& label);
    void setLight (int state);
    int getLight() const noexcept { return lightState; }

    void paint (juce::Graphics&) override;
    void resized() override;
    LayerCache& getLayerCache() noexcept override { return layer; }
    juce::uint64 getLayerKey() override;
    void paintLayer (juce::Graphics&) override;

private:
    LayerCache layer { *this };
    juce::String caption;
    std::vector<Meter*> meters;
    juce::String lightLabel;
    int lightState = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterBox)
};

// A row of labelled square lights of which at most one is lit.
class StatusLights : public juce::Component
{
public:
    explicit StatusLights (std::vector<std::pair<juce::String, juce::Colour>> items);
    ~StatusLights() override;

    void setActive (int index);
    int getActive() const noexcept { return active; }

    void paint (juce::Graphics&) override;

private:
    std::vector<std::pair<juce::String, juce::Colour>> items;
    int active = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusLights)
};
} // namespace kast
