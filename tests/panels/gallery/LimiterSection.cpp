// The limiter panel in the strip, soft knee, holding a loud word.
#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "panels/LimiterPanel.h"
#include "tests/panels/gallery/StagePanelShots.h"

namespace
{
constexpr int width = 168, height = 548;

void drawLimiter (juce::Graphics& g, panelgallery::Feed& feed)
{
    // Set before the shots because drawLiveAndOff changes only the on switch, so both pictures
    // share this threshold and knee.
    feed.set (k76::ids::limiterThreshold, -20.0f);
    feed.set (k76::ids::limiterKnee, 1.0f);
    // Both conditions must hold in the same readings. Only the live shot uses this stop; the off
    // shot plays its full 4 seconds.
    const auto limiting = [] (const Tessara::MeterReadings& r) { return r.stageReduction[k76::stages::stageId (k76::StageKey::limiter)] > 2.0f && r.limiterLevel > -3.0f; };
    panelgallery::drawLiveAndOff<LimiterPanel> (g, feed, { k76::ids::limiterOn, width, height, 0, true, 4.0, limiting });
}

const panelgallery::Registration section { 700, "Limiter", panelgallery::shotsWidth (width),
                                           panelgallery::shotsHeight (height), &drawLimiter };
} // namespace
