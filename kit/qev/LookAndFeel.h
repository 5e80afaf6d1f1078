#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qev
{
// The kit's colours (32-bit ARGB).
namespace colours
{
inline constexpr juce::uint32 accent = 0xff9b7fe8;
inline constexpr juce::uint32 warning = 0xffef5b5b;
inline constexpr juce::uint32 lightText = 0xffe8e8ec;
inline constexpr juce::uint32 greyText = 0xff85878f;
inline constexpr juce::uint32 outline = 0xff3e4048;
inline constexpr juce::uint32 panel = 0xff222328;
inline constexpr juce::uint32 window = 0xff1b1c20;
inline constexpr juce::uint32 knobTrack = 0xff35373e;
} // namespace colours

// The kit's dark look: Inter as default typeface, an arc knob, a flat bar
// slider and pill buttons, with per-control options read from component
// properties.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

namespace hostwindows
{
// Held by the editors; its callback only refreshes the millisecond counter.
class KeepClickable : public juce::Timer
{
public:
    explicit KeepClickable (juce::Component* ownerEditor) : owner (ownerEditor) {}
    ~KeepClickable() override;
    void timerCallback() override;

private:
    juce::Component* owner = nullptr;
    int count = 0;
};
} // namespace hostwindows
} // namespace qev
