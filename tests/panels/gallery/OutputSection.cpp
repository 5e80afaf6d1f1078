// The OUTPUT panel with its loudness strip as the full strip shows it: in
// Auto riding a voice, in Measure while measuring, and on AUDIOBOOK with the
// ACX check filled in.
#include "engine/ParameterIds.h"
#include "panels/OutputPanel.h"
#include "tests/panels/gallery/GallerySection.h"

namespace
{
constexpr int panelWidth = 300, panelHeight = 548, gap = 16;

void drawOutput (juce::Graphics& g, panelgallery::Feed& feed)
{
    namespace ids = k76::ids;
    auto& state = feed.processor.getParameterState();
    feed.set (ids::loudnessOn, 1.0f);

    struct Variant
    {
        const char* caption;
        int mode, target;
    };
    const Variant variants[] = {
        { "Auto, PODCAST", 0, 0 },
        { "Measure, measuring", 1, 2 },
        { "AUDIOBOOK, ACX check", 0, 3 },
    };

    int x = 0;
    for (const auto& v : variants)
    {
        OutputPanel panel (feed.processor, state);
        feed.show (panel, panelWidth, panelHeight);
        panel.setMargins (6);
        feed.set (ids::loudnessMode, (float) v.mode);
        feed.set (ids::loudnessTarget, (float) v.target);

        auto& strip = panel.getStrip();
        const auto tick = [&] (const Tessara::MeterReadings& r, float dt) { panel.update (r, dt); };
        feed.play (0.1, tick);
        if (v.mode == 1)
            strip.onMeasureClicked();
        if (v.target == 3)
            strip.onCheckClicked();
        feed.play (6.0, tick);

        feed.caption (g, v.caption, x, 0);
        feed.draw (g, panel, x, 18);
        panel.setLookAndFeel (nullptr);
        x += panelWidth + gap;
    }
}

const panelgallery::Registration section { 800, "Output", 3 * panelWidth + 2 * gap, panelHeight + 18, &drawOutput };
} // namespace
