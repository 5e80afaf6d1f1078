// The INPUT panel in the strip: Tube colour with some drive and Clarify at
// work. Clarify learns a voice and leaves espeak-ng's clear one alone after a
// few seconds, so its reading here is synthetic: up to 3 dB, following the
// input peak while the stage is on.
#include "engine/ParameterIds.h"
#include "panels/InputPanel.h"
#include "tests/panels/gallery/StagePanelShots.h"

namespace
{
constexpr int width = 196, height = 548;

void drawInput (juce::Graphics& g, panelgallery::Feed& feed)
{
    feed.set (k76::ids::inputColour, 1.0f);
    feed.set (k76::ids::inputDrive, 60.0f);
    feed.set (k76::ids::inputClarify, 60.0f);
    feed.set (k76::ids::inputTrim, 4.0f);
    panelgallery::StagePanelShot shot { k76::ids::inputOn, width, height, 6, false };
    shot.adjust = [&feed] (Tessara::MeterReadings& r) {
        if (feed.processor.getRawValue (k76::ids::inputOn) > 0.5f) // Clarify reads 0 while INPUT is off
            r.clarifyReduction = std::max (r.clarifyReduction, 6.0f * std::max (r.inputPeak[0], r.inputPeak[1]));
    };
    panelgallery::drawLiveAndOff<InputPanel> (g, feed, shot);
}

const panelgallery::Registration section { 200, "Input (Clarify reading synthetic)", panelgallery::shotsWidth (width),
                                           panelgallery::shotsHeight (height), &drawInput };
} // namespace
