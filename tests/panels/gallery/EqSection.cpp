// The EQ panel live: speech through a real processor, the curve's spectrum
// fed from the EQ's tap; a voice setting with the high-pass on, the same
// with a dot held (its value label), and the stage switched off (dimmed).
#include "engine/ParameterIds.h"
#include "panels/EqPanel.h"
#include "tests/panels/gallery/GallerySection.h"

namespace
{
constexpr int panelWidth = 264, panelHeight = 548, gap = 16;
namespace ids = k76::ids;

void drawEq (juce::Graphics& g, panelgallery::Feed& feed)
{
    auto& processor = feed.processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512); // as the host does
    processor.setPanelTaps (true); // as the editor content does

    feed.set (ids::eqHighPass, 1.0f);
    feed.set (ids::eqHighPassFrequency, 90.0f);
    feed.set (ids::eqLowFrequency, 220.0f);
    feed.set (ids::eqLowGain, -3.5f);
    feed.set (ids::eqMidFrequency, 3200.0f);
    feed.set (ids::eqMidBandwidth, 1.6f);
    feed.set (ids::eqMidGain, 4.0f);
    feed.set (ids::eqHighFrequency, 11000.0f);
    feed.set (ids::eqHighGain, 2.5f);

    struct Variant
    {
        const char* caption;
        int heldDot;
        bool on;
    };
    const Variant variants[] = { { "voice setting, high-pass on", -1, true }, { "mid dot held", 1, true }, { "stage off", -1, false } };

    int x = 0;
    for (const auto& v : variants)
    {
        feed.set (ids::eqOn, v.on ? 1.0f : 0.0f);
        EqPanel panel (processor);
        feed.show (panel, panelWidth, panelHeight);
        panel.setMargins (0);
        feed.play (3.0, [&] (const auto& r, float dt) { panel.update (r, dt); });
        if (v.heldDot >= 0)
            panel.getCurve().getDots().beginDrag (v.heldDot);
        feed.caption (g, v.caption, x, 0);
        feed.draw (g, panel, x, 18);
        panel.getCurve().getDots().endDrag();
        panel.setLookAndFeel (nullptr);
        x += panelWidth + gap;
    }
    processor.setPanelTaps (false);
}

const panelgallery::Registration section { 600, "3-Band EQ", 3 * panelWidth + 2 * gap, panelHeight + 18, &drawEq };
} // namespace
