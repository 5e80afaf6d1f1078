#pragma once

#include "kit/kast/ShadowCache.h"
#include "kit/kast/SoftwareFill.h"
#include "kit/qev/LookAndFeel.h"

namespace kast
{
// The product's colours (32-bit ARGB).
namespace colours
{
inline constexpr juce::uint32 window = 0xff0f1012;
inline constexpr juce::uint32 menuBackground = 0xff222328;
inline constexpr juce::uint32 outlineBase = 0xff2e3036;
inline constexpr juce::uint32 lightText = 0xffe8e8ec;
inline constexpr juce::uint32 dimText = 0xff8a8c94;
inline constexpr juce::uint32 disabled = 0xff5c5e66;
inline constexpr juce::uint32 screenOff = 0xff1a1b1f;
inline constexpr juce::uint32 knobTrack = 0xff34363d;
inline constexpr juce::uint32 tick = 0xff4a4c54;
inline constexpr juce::uint32 bodyTop = 0xff3b3d45;
inline constexpr juce::uint32 bodyBottom = 0xff141518;
inline constexpr juce::uint32 warmWhite = 0x00e9e5dc; // used with varying alpha
inline constexpr juce::uint32 darkText = 0xff17181b;
inline constexpr juce::uint32 accent = 0xff9b7fe8;

// Shared by panels, meters and displays.
inline constexpr juce::uint32 greyText = 0xff8a8c94;
inline constexpr juce::uint32 dimGrey = 0xff5c5e66;
inline constexpr juce::uint32 green = 0xff4ade80;
inline constexpr juce::uint32 amber = 0xfff5a524;
inline constexpr juce::uint32 red = 0xffef5b5b;
inline constexpr juce::uint32 yellow = 0xfffacc15;
inline constexpr juce::uint32 valueBox = 0xff1a1b1f;
inline constexpr juce::uint32 boxOutline = 0xff2e3036;
inline constexpr juce::uint32 unlitSegment = 0xff2a2b31;
// The rounded area the stage panels and tiles sit in, and its outline.
inline constexpr juce::uint32 chainArea = 0xff1e1f24;
inline constexpr juce::uint32 chainAreaOutline = 0xff2c2e34;
// Each stage's accent lives with the stage in the engine's stage table
// (k76::stages), which every layer that shows a stage reads.
} // namespace colours

// The look every editor of the product installs: the kit look with a darker
// window, the product's menus, three button styles chosen by "voiceStyle",
// round plain buttons and a sculpted knob with cached soft shadows.
class LookAndFeel : public qev::LookAndFeel
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    // What a knob's glow level changes in its drawing (the glow's two alphas, the arc's colour), as
    // one value: two levels with the same value draw the knob alike.
    static juce::uint64 glowLook (const juce::Slider& slider, double glow);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // The two halves of drawRotarySlider: the body, its pointer and the
    // track, which change only with the value, the hover and the enabled
    // state; then the glow, the ticks and the value arc above them.
    void drawRotaryBody (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                         float rotaryStartAngle, float rotaryEndAngle, juce::Slider&);
    // The paths drawRotaryTop builds, kept by a knob that paints its top
    // often: they change only with its size and value.
    struct RotaryTopPaths
    {
        juce::uint64 key = 0;
        bool valid = false;
        juce::Path glowShape;
        juce::uint64 glowShapeHash = 0;
        // The blur radius of the wider of the two glows drawn around it.
        int glowRadius = 0;
        juce::Path ticks[21];
        juce::Path arc;
        // Their coverage, kept for the place they are drawn at.
        CachedPathFill tickFills[21];
        CachedPathFill arcFill;
    };
    void drawRotaryTop (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider&, RotaryTopPaths* paths = nullptr);
    // The glow a knob is drawn with, 0 to 1 (0 while disabled).
    static float rotaryGlowOf (juce::Slider&);

private:
    std::shared_ptr<ShadowCache> shadowCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace kast
