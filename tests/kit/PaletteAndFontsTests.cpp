/*
 * Pins down the values that the painting code builds on: palette constants, the colours each look
 * installs, JUCE's colour arithmetic, the typefaces and metrics behind the font helpers, and the
 * placement of the logo. Expected colours are written out as literals, so a deliberate palette
 * change has to be made here as well. The arithmetic tests explain the bytes that pixel tests
 * expect from alpha fractions and darkened colours. Typefaces are mostly compared as pointers,
 * which checks both the choice of face and that repeated requests return the same object.
 */
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/ThemeFonts.h"
#include "kit/qev/LookAndFeel.h"
#include "kit/qev/UiFonts.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

TEST (Palette, KitAndProductColours)
{
    struct Case
    {
        juce::uint32 value, expected;
    };
    // The two namespaces hold separate constants: accent has one value in both, while window and
    // knobTrack differ, so neither set can stand in for the other.
    const Case cases[] {
        { qev::colours::accent, 0xff9b7fe8 },
        { qev::colours::warning, 0xffef5b5b },
        { qev::colours::lightText, 0xffe8e8ec },
        { qev::colours::greyText, 0xff85878f },
        { qev::colours::outline, 0xff3e4048 },
        { qev::colours::panel, 0xff222328 },
        { qev::colours::window, 0xff1b1c20 },
        { qev::colours::knobTrack, 0xff35373e },
        { kast::colours::window, 0xff0f1012 },
        { kast::colours::menuBackground, 0xff222328 },
        { kast::colours::outlineBase, 0xff2e3036 },
        { kast::colours::lightText, 0xffe8e8ec },
        { kast::colours::dimText, 0xff8a8c94 },
        { kast::colours::disabled, 0xff5c5e66 },
        { kast::colours::screenOff, 0xff1a1b1f },
        { kast::colours::knobTrack, 0xff34363d },
        { kast::colours::tick, 0xff4a4c54 },
        { kast::colours::bodyTop, 0xff3b3d45 },
        { kast::colours::bodyBottom, 0xff141518 },
        { kast::colours::warmWhite & 0xffffff, 0xe9e5dc },
        { kast::colours::darkText, 0xff17181b },
        { kast::colours::accent, 0xff9b7fe8 },
        { kast::colours::green, 0xff4ade80 },
        { kast::colours::amber, 0xfff5a524 },
        { kast::colours::red, 0xffef5b5b },
        { kast::colours::yellow, 0xfffacc15 },
        { kast::colours::valueBox, 0xff1a1b1f },
        { kast::colours::boxOutline, 0xff2e3036 },
        { kast::colours::unlitSegment, 0xff2a2b31 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.value, c.expected);
}

TEST (Palette, LooksSetTheirWindowAndMenuColours)
{
    qev::LookAndFeel kit;
    kast::LookAndFeel product;
    EXPECT_EQ (kit.findColour (juce::ResizableWindow::backgroundColourId).getARGB(), 0xff1b1c20u);
    EXPECT_EQ (product.findColour (juce::ResizableWindow::backgroundColourId).getARGB(), 0xff0f1012u);
    // The accent colour at alpha 0x40, about a quarter opaque.
    EXPECT_EQ (product.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0x409b7fe8u);
    EXPECT_EQ (product.findColour (juce::TooltipWindow::textColourId).getARGB(), 0xffe8e8ecu);
    // A font made from a height alone names no face, so the look decides; it has to hand out the
    // very object that UiFonts keeps at index 0.
    EXPECT_EQ (kit.getTypefaceForFont (juce::Font (12.0f)), qev::UiFonts::typeface (0));
}

// A fraction f becomes the byte round(f * 255), ties to even, clamped.
TEST (Palette, AlphaFractionRounding)
{
    // An independent statement of the rule, checked against the table first and then used as the
    // reference for JUCE in the sweep.
    const auto rule = [] (float f) {
        if (f <= 0.0f)
            return 0;
        if (f >= 1.0f)
            return 255;
        return (int) std::nearbyint (f * 255.0f); // default rounding: ties to even
    };
    // nearbyint follows the current rounding mode. In another mode the ties below would come out
    // differently, so the test stops here instead of reporting misleading mismatches.
    ASSERT_EQ (std::fegetround(), FE_TONEAREST);

    struct Case
    {
        float fraction;
        int expected;
    };
    // The ties matter most: 0.1 gives 25.5 and goes to 26, 0.5 gives 127.5 and goes to 128. The
    // last three rows are 0.5, 1.5 and 2.5 over 255 and give 0, 2 and 2, where rounding halves up
    // would give 1, 2 and 3.
    const Case cases[] { { -0.5f, 0 }, { 0.0f, 0 }, { 0.06f, 15 }, { 0.1f, 26 }, { 0.18f, 46 }, { 0.22f, 56 }, { 0.28f, 71 }, { 0.5f, 128 }, { 0.6f, 153 }, { 1.0f, 255 }, { 1.5f, 255 }, { 0.5f / 255.0f, 0 }, { 1.5f / 255.0f, 2 }, { 2.5f / 255.0f, 2 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (rule (c.fraction), c.expected) << c.fraction;
#if JUCE_DEBUG
        // A Debug build's JUCE asserts on fractions outside 0..1; the
        // optimised build checks that it limits them.
        if (c.fraction < 0.0f || c.fraction > 1.0f)
            continue;
#endif
        EXPECT_EQ ((int) juce::Colours::white.withAlpha (c.fraction).getAlpha(), c.expected) << c.fraction;
    }
    // Sweeps 4001 fractions from 0 to 1 inclusive, which stays inside the range that Debug builds
    // assert on.
    for (int i = 0; i <= 4000; ++i)
    {
        const auto f = (float) i / 4000.0f;
        EXPECT_EQ ((int) juce::Colours::white.withAlpha (f).getAlpha(), rule (f)) << f;
    }
}

TEST (Palette, BrighterAndDarkerTruncate)
{
    // 255 - (255 - c) / (1 + k), truncated; darker: c / (1 + k), truncated.
    const juce::Colour c (0xff2e3036);
    const auto b = c.brighter (0.35f);
    // For red, 255 - 209 / 1.35 = 100.19, which truncates to 100; for blue, 255 - 201 / 1.35 =
    // 106.11, which gives 106.
    EXPECT_EQ (b.getRed(), (juce::uint8) (255 - (255 - 0x2e) / 1.35f));
    EXPECT_EQ (b.getBlue(), (juce::uint8) (255 - (255 - 0x36) / 1.35f));
    // 26 / 1.55 = 16.77 becomes 0x10 and not 0x11, which shows the truncation; 27 / 1.55 = 17.4
    // gives 0x11 and 31 / 1.55 = 20 gives 0x14.
    EXPECT_EQ (juce::Colour (0xff1a1b1f).darker (0.55f).getARGB(), 0xff101114u);
}

TEST (Fonts, TypefacesByStyleAndWeight)
{
    EXPECT_TRUE (qev::UiFonts::typeface (0)->getName().contains ("Inter"));
    // An index outside the known faces, too high or negative, falls back to face 0.
    EXPECT_EQ (qev::UiFonts::typeface (7), qev::UiFonts::typeface (0));
    EXPECT_EQ (qev::UiFonts::typeface (-1), qev::UiFonts::typeface (0));
    EXPECT_NE (qev::UiFonts::typeface (2), qev::UiFonts::typeface (0));
    EXPECT_EQ (qev::UiFonts::typeface (2)->getStyle(), "SemiBold");
    EXPECT_EQ (qev::UiFonts::typeface (3)->getStyle(), "Bold");
    EXPECT_TRUE (qev::UiFonts::hasLicenceText());
    EXPECT_TRUE (qev::UiFonts::licenceText().contains ("SIL Open Font License"));
    EXPECT_TRUE (qev::UiFonts::licenceText().endsWith ("\n\n"));

    const auto heading = qev::UiFonts::headingFont (11.0f);
    EXPECT_EQ (heading.getTypefacePtr(), qev::UiFonts::typeface (2));
    // JUCE takes extra kerning as a share of the font height, so 0.12 at height 11 adds 1.32 px
    // per character.
    EXPECT_FLOAT_EQ (heading.getExtraKerningFactor(), 0.12f);
    EXPECT_FLOAT_EQ (heading.getHeight(), 11.0f);
    EXPECT_TRUE (qev::UiFonts::displayFont (12.0f).getTypefacePtr()->getName().contains ("Michroma"));
    EXPECT_TRUE (qev::UiFonts::monoFont (12.0f, true).getTypefacePtr()->getName().contains ("JetBrains"));

    using kast::ThemeFonts;
    // The two families treat a high index differently: displayFont returns to face 0,
    // condensedFont stops at face 2.
    EXPECT_EQ (ThemeFonts::displayFont (10.0f, 2).getTypefacePtr(), ThemeFonts::displayFont (10.0f, 0).getTypefacePtr());
    EXPECT_NE (ThemeFonts::displayFont (10.0f, 1).getTypefacePtr(), ThemeFonts::displayFont (10.0f, 0).getTypefacePtr());
    EXPECT_EQ (ThemeFonts::displayFont (10.0f, 1).getTypefacePtr()->getStyle(), "ExtraBold");
    EXPECT_EQ (ThemeFonts::condensedFont (10.0f, 5).getTypefacePtr(), ThemeFonts::condensedFont (10.0f, 2).getTypefacePtr());
    EXPECT_TRUE (ThemeFonts::condensedFont (10.0f, 0).getTypefacePtr()->getName().contains ("IBM Plex Sans Condensed"));
    EXPECT_TRUE (ThemeFonts::licenceText().contains ("Unbounded"));

    struct Case
    {
        juce::Font font;
        float height;
        float kerning;
        // The index passed to condensedFont, whose typeface object the font must share.
        int weight;
    };
    // A requested size of 10 yields a taller font, and how much taller depends on the helper.
    // monoFont also draws from the condensed family here, with its flag choosing face 2 over face
    // 1.
    const Case cases[] { { ThemeFonts::monoFont (10.0f, true), 11.2f, 0.02f, 2 }, { ThemeFonts::monoFont (10.0f, false), 11.2f, 0.02f, 1 }, { ThemeFonts::labelFont (10.0f), 11.2f, 0.08f, 1 }, { ThemeFonts::boldFont (10.0f), 11.6f, 0.0f, 2 }, { ThemeFonts::captionFont (10.0f), 11.4f, 0.1f, 1 } };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (c.font.getHeight(), c.height, 1e-4);
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning);
        EXPECT_EQ (c.font.getTypefacePtr(), ThemeFonts::condensedFont (10.0f, c.weight).getTypefacePtr());
    }
}

TEST (Fonts, LogoBandHasThePlainWordmarkHeight)
{
    juce::Image image (juce::Image::ARGB, 400, 100, true);
    juce::Graphics g (image);

    // Wide area: the band is the area's height at the area's top.
    const juce::Rectangle<float> wide (10.0f, 40.0f, 380.0f, 20.0f);
    // The returned band is the box of the plain wordmark and not the extent of the ink, which is
    // why ink may lie above it.
    const auto band = kast::LogoPainter::draw (g, wide, juce::Colours::white);
    EXPECT_NEAR (band.getHeight(), 20.0f, 1e-3);
    EXPECT_NEAR (band.getY(), 40.0f, 1e-3);
    EXPECT_NEAR (band.getX(), 10.0f, 1e-3);
    EXPECT_GT (band.getWidth(), 20.0f);

    // Something was drawn in the colour, also above the area (the block is taller).
    int lit = 0, above = 0;
    // Counted before the second draw, which uses the same image and would put ink in the rows
    // above 40 by itself.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 200)
            {
                ++lit;
                above += y < 40 ? 1 : 0;
            }
    EXPECT_GT (lit, 200);
    EXPECT_GT (above, 0);

    // Narrow area: the width limits the scale (to the block/plain height ratio
    // times the area's width), the band sits below the top, centred.
    const juce::Rectangle<float> narrow (0.0f, 0.0f, 40.0f, 40.0f);
    const auto small = kast::LogoPainter::draw (g, narrow, juce::Colours::white);
    EXPECT_LT (small.getHeight(), 40.0f);
    EXPECT_GT (small.getY(), 0.0f);
    // Half the area's height of 40: the shortened band is centred vertically.
    EXPECT_NEAR (small.getCentreY(), 20.0f, 1e-3);
    const auto d = 196.0 / 100.0; // block wordmark height over plain wordmark height
    // 1.96 * 40 = 78.4, so the band can be wider than the area it was given; callers cannot take
    // it to lie inside.
    EXPECT_NEAR (small.getWidth(), d * 40.0, 0.05);
}
