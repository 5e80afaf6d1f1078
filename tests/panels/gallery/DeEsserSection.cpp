// The de-esser panel live: speech through a real processor, its sibilance
// view fed from the de-esser's tap, caught on an S while the cut shows.
#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "panels/DeEsserPanel.h"
#include "tests/panels/gallery/GallerySection.h"

namespace
{
constexpr int panelWidth = 168, panelHeight = 548, gap = 16;

void drawDeEsser (juce::Graphics& g, panelgallery::Feed& feed)
{
    auto& processor = feed.processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512); // as the host does
    processor.setPanelTaps (true); // as the editor content does

    struct Variant
    {
        const char* caption;
        float threshold;
        bool listen;
    };
    const Variant variants[] = { { "working on an S", -50.0f, false }, { "LISTEN on", -40.0f, true } };

    int x = 0;
    for (const auto& v : variants)
    {
        feed.set (k76::ids::deEsserThreshold, v.threshold);
        feed.set (k76::ids::deEsserListen, v.listen ? 1.0f : 0.0f);
        DeEsserPanel panel (processor, processor.getParameterState());
        feed.show (panel, panelWidth, panelHeight);
        panel.setMargins (0);
        feed.play (
            3.0, [&] (const auto& r, float dt) { panel.update (r, dt); },
            [&] (const Tessara::MeterReadings& r) { return ! v.listen ? r.stageReduction[k76::stages::stageId (k76::StageKey::deEsser)] > 3.0f : r.inputPeak[0] > 0.3f; });
        feed.caption (g, v.caption, x, 0);
        feed.draw (g, panel, x, 18);
        panel.setLookAndFeel (nullptr);
        x += panelWidth + gap;
    }
    processor.setPanelTaps (false);
}

const panelgallery::Registration section { 300, "De-Esser", 2 * panelWidth + gap, panelHeight + 18, &drawDeEsser };
} // namespace
