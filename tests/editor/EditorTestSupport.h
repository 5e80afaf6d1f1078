#pragma once

// Shared pieces of the full-strip editor's tests: a real processor with a
// record of what reaches the host, and the window-settings file reset
// between tests.
#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "engine/Tessara.h"
#include "kit/qev/WindowSettings.h"
#include "tests/kit/KitTestSupport.h"

#include <gtest/gtest.h>

namespace edtest
{
namespace ids = k76::ids;

using HostLog = kittest::HostLog;

struct Rig
{
    Tessara processor;
    HostLog log;

    Rig() { processor.addListener (&log); }
    ~Rig() { processor.removeListener (&log); }

    float value (const char* id) { return processor.getParameterState().getRawParameterValue (id)->load(); }
    void set (const char* id, float realValue)
    {
        auto* p = processor.getParameterState().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (realValue));
    }
    juce::String savedStageOrder()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        return xml != nullptr ? xml->getStringAttribute ("stageOrder") : juce::String();
    }
};

// The editor's window-settings keys gone, and the file saved without them.
inline void clearWindowSettings()
{
    auto& f = qev::WindowSettings::file();
    for (const auto* key : { "zoom.K-76", "zoom.K-76 Slim", "slimView.K-76" })
        f.removeValue (key);
    qev::WindowSettings::saveNow (f);
}

// The editor opens at 100% only on a display that holds 1488 x 632 (the test
// command's display is 1920 x 1080).
inline bool displayHoldsTheFullView()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display != nullptr && display->userArea.getWidth() * 0.95 >= 1488 && display->userArea.getHeight() - 30 >= 632;
}

inline double storedZoom (const char* id) { return qev::WindowSettings::getZoom (id, -1.0); }
} // namespace edtest
