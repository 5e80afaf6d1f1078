#pragma once

#include "engine/Tessara.h"
#include "kit/kast/SoftwareFill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Slim
{
// The loudness section at a glance: a stereo output peak meter, the
// loudness switch, the short-term loudness and the true peak. Its header
// opens the OUTPUT panel's loudness section in the slim popup.
class Readout : public juce::Component
{
public:
    explicit Readout (Tessara& processor);
    ~Readout() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Once per editor tick in the SLIM view.
    void update (const Tessara::MeterReadings& r, float dt);
    bool isLoudnessOn() const;
    void setHighlighted (bool shouldBeHighlighted);

    // The press zones, in the readout's coordinates.
    bool isInSwitch (juce::Point<int> p) const noexcept;
    bool isInHeader (juce::Point<int> p) const noexcept;

    std::function<void (const char*)> onSolo;
    std::function<void()> onOpen;
    Tessara& processor;
    float peakDb[2] { -100.0f, -100.0f };
    juce::String shortTermText { "--.-" };
    juce::String truePeakText { "-inf" };
    bool overCeiling = false;
    bool isOn = false;
    bool highlighted = false;
    float textCountdown = 0.0f;

    // Peak thresholds of the meter's segments, bottom first (dB).
    static constexpr float peakThresholds[16] { -54.0f, -48.0f, -42.0f, -36.0f, -30.0f, -24.0f, -20.0f, -16.0f,
                                                -12.0f, -9.0f, -6.0f, -4.0f, -3.0f, -2.0f, -1.0f, 0.0f };

private:
    // The meter's segments, filled every time a level moves.
    kast::CachedRoundedRectangle meterSegments[2][16];

    // The right end of the header zone (and of the watcher's).
    int headerRight() const noexcept;
    // The meter's segments a level lights; where the meter and the numbers draw.
    static int litSegments (float levelDb) noexcept;
    juce::Rectangle<int> meterArea() const noexcept;
    juce::Rectangle<int> textArea() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Readout)
};
} // namespace Slim
