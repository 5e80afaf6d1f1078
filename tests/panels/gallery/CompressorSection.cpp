// The compressor panel in the strip, on a loud word.
#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "panels/CompressorPanel.h"
#include "tests/panels/gallery/StagePanelShots.h"

namespace
{
// Handed both to the registration and to the shots, so the reserved area and the panel size come
// from the same numbers.
constexpr int width = 168, height = 548;

void drawCompressor (juce::Graphics& g, panelgallery::Feed& feed)
{
    feed.set (k76::ids::compressorThreshold, -24.0f);
    // Picks the moment for the picture by the compressor's own reading: its reduction has to be
    // above 3, so a quiet gap does not qualify.
    const auto working = [] (const Tessara::MeterReadings& r) { return r.stageReduction[k76::stages::stageId (k76::StageKey::compressor)] > 3.0f; };
    panelgallery::drawLiveAndOff<CompressorPanel> (g, feed, { k76::ids::compressorOn, width, height, 0, true, 4.0, working });
}

const panelgallery::Registration section { 500, "Compressor", panelgallery::shotsWidth (width),
                                           panelgallery::shotsHeight (height), &drawCompressor };
} // namespace
