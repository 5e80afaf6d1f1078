// The panel frame in its states: fixed, movable, highlighted (solo), raised
// (being dragged), and with its stage off (veiled).
#include "engine/ParameterIds.h"
#include "panels/StagePanel.h"
#include "tests/panels/gallery/GallerySection.h"

namespace
{
// A stage panel with an empty body: layoutContent() places nothing, so the picture shows what the
// base class draws and no stage's controls.
struct FramePanel : StagePanel
{
    FramePanel (juce::AudioProcessorValueTreeState& state, const char* onId, const char* panelTitle, juce::uint32 accentColour)
        : StagePanel (state, onId, panelTitle, accentColour)
    {
    }
    void layoutContent (juce::Rectangle<int>) override {}
};

constexpr int panelWidth = 168, panelHeight = 240;

void drawFrames (juce::Graphics& g, panelgallery::Feed& feed)
{
    auto& state = feed.processor.getParameterState();
    struct Variant
    {
        const char* caption;
        const char* onId;
        const char* title;
        juce::uint32 accent;
        bool movable, highlighted, raised, on;
    };
    // Each variant uses a different stage's switch, so turning the De-Esser off for the last one
    // leaves the other four as they were set.
    const Variant variants[] = {
        { "fixed", k76::ids::inputOn, "Input", 0xff9e8ed5, false, false, false, true },
        { "movable", k76::ids::expanderOn, "Expander", 0xff63b482, true, false, false, true },
        { "highlighted", k76::ids::compressorOn, "Compressor", 0xff5da8cd, true, true, false, true },
        { "raised", k76::ids::limiterOn, "Limiter", 0xffd29366, true, false, true, true },
        { "stage off", k76::ids::deEsserOn, "De-Esser", 0xffc3a152, true, false, false, false },
    };

    int x = 0;
    for (const auto& v : variants)
    {
        // The switch is written to the processor's state first, so the panel is built on the value
        // it should show.
        feed.set (v.onId, v.on ? 1.0f : 0.0f);
        FramePanel panel (state, v.onId, v.title, v.accent);
        feed.show (panel, panelWidth, panelHeight);
        panel.setMargins (0);
        panel.setMovable (v.movable);
        panel.setHighlighted (v.highlighted);
        panel.setRaised (v.raised);
        feed.caption (g, v.caption, x, 0);
        // The 18 pixels hold the 14-pixel caption and a 4-pixel gap.
        feed.draw (g, panel, x, 18);
        // The look is shared and outlives the panel, so the panel lets go of it before it is
        // destroyed at the end of this pass.
        panel.setLookAndFeel (nullptr);
        x += panelWidth + 16;
    }
}

// The size is spelled out by hand: 5 * 168 + 4 * 16 = 904 wide. It has to follow the number of
// variants, because the gallery clips a section to this area.
const panelgallery::Registration section { 100, "Panel frames", 5 * panelWidth + 4 * 16, panelHeight + 18, &drawFrames };
} // namespace
