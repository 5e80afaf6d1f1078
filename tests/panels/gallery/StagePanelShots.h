#pragma once

// A stage panel drawn twice side by side: working on speech, and with its
// stage switched off (speech still playing, so the meters that keep metering
// show it).
#include "tests/panels/gallery/GallerySection.h"

#include <functional>

namespace panelgallery
{
struct StagePanelShot
{
    const char* onId;
    int width, height;
    int sideMargin; // as the full strip sets it (INPUT and OUTPUT 6, the movable stages 0)
    bool movable; // the five reorderable stages show their grip in the strip
    double seconds = 4.0;
    Feed::Stop stop {}; // the live moment to stop at; empty: a loud word
    // Changes the processor's readings before the panel sees them, for
    // readings that speech alone does not produce; empty: none.
    std::function<void (Tessara::MeterReadings&)> adjust {};
};

constexpr int shotGap = 16, shotCaption = 18;

inline int shotsWidth (int panelWidth)
{
    return 2 * panelWidth + shotGap;
}

inline int shotsHeight (int panelHeight)
{
    return panelHeight + shotCaption;
}

template <typename Panel>
void drawLiveAndOff (juce::Graphics& g, Feed& feed, const StagePanelShot& shot)
{
    Panel panel (feed.processor.getParameterState());
    feed.show (panel, shot.width, shot.height);
    panel.setMargins (shot.sideMargin);
    panel.setMovable (shot.movable);
    const auto update = [&] (const Tessara::MeterReadings& r, float dt) {
        auto readings = r;
        if (shot.adjust)
            shot.adjust (readings);
        panel.update (readings, dt);
    };

    feed.set (shot.onId, 1.0f);
    feed.play (shot.seconds, update, shot.stop);
    feed.caption (g, "on, speech playing", 0, 0);
    feed.draw (g, panel, 0, shotCaption);

    feed.set (shot.onId, 0.0f);
    feed.play (shot.seconds, update);
    feed.caption (g, "stage off", shot.width + shotGap, 0);
    feed.draw (g, panel, shot.width + shotGap, shotCaption);
    panel.setLookAndFeel (nullptr);
}
} // namespace panelgallery
