// The expander panel in the strip, caught in a gap between words, where it works.
#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "panels/ExpanderPanel.h"
#include "tests/panels/gallery/StagePanelShots.h"

namespace
{
constexpr int width = 168, height = 548;

void drawExpander (juce::Graphics& g, panelgallery::Feed& feed)
{
    feed.set (k76::ids::expanderThreshold, -35.0f);
    const auto inAGap = [] (const Tessara::MeterReadings& r) { return r.stageReduction[k76::stages::stageId (k76::StageKey::expander)] > 4.0f; };
    panelgallery::drawLiveAndOff<ExpanderPanel> (g, feed, { k76::ids::expanderOn, width, height, 0, true, 4.0, inAGap });
}

const panelgallery::Registration section { 400, "Expander", panelgallery::shotsWidth (width),
                                           panelgallery::shotsHeight (height), &drawExpander };
} // namespace
