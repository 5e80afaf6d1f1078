/*
 * Draws the helpers, buttons and knobs into small offscreen images and compares single pixels with
 * worked-out colours. The helper tests open a juce::Graphics on an image from canvas() inside an
 * inner block, so that drawing has ended before a pixel is read. The button and knob tests attach
 * a look to a component, set the properties that steer its painting and take a picture with
 * kittest::snapshot. Sample points lie clear of neighbouring shades and edges, so moving one means
 * working out the geometry again. Blended colours go through near() with a tolerance.
 */
#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/qev/ComponentProperties.h"
#include "tests/kit/KitTestSupport.h"

#include <gtest/gtest.h>

using kittest::near;

namespace
{
// juce::Image is a reference-counted handle, so the returned image shares the pixels drawn here.
// With the default fill the image stays fully transparent, and a later alpha above 0 can come from
// the tested drawing alone.
juce::Image canvas (int w, int h, juce::Colour fill = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (fill);
    return image;
}

// The box colour that fillInsetBox ends on, also used as the background under the rim, so an
// untouched pixel equals it exactly.
const juce::Colour base (0xff1a1b1f);
} // namespace

TEST (DrawingHelpers, InsetBoxFillRunsFromDarkToBoxColour)
{
    auto image = canvas (40, 40);
    {
        juce::Graphics g (image);
        kast::fillInsetBox (g, { 0.0f, 0.0f, 40.0f, 40.0f }, 0.0f);
    }
    // The top colour is the box colour darkened by 0.55. Row 0 is sampled slightly inside the
    // gradient, hence the tolerance of 1.
    EXPECT_TRUE (near (image.getPixelAt (20, 0), juce::Colour (0xff101114), 1)) << image.getPixelAt (20, 0).toString();
    EXPECT_EQ (image.getPixelAt (20, 30).getARGB(), base.getARGB()); // below 0.55 of the height: the box colour
    EXPECT_EQ (image.getPixelAt (5, 39).getARGB(), base.getARGB());
    // The gradient ends at 0.55 * 40 = 22, so row 11 is its middle. The strict bounds below show a
    // real blend and not a hard step between the two end colours.
    const auto mid = image.getPixelAt (20, 11); // half way through the gradient
    EXPECT_GT (mid.getRed(), 0x10);
    EXPECT_LT (mid.getRed(), 0x1a);
}

TEST (DrawingHelpers, InsetRimShadeDepthAndHighlights)
{
    struct Case
    {
        int height;
        int shaded;
        int clean;
    };
    // Height 10 gives a depth of 5, so row 3 is shaded and row 6 is not; height 30 gives min(15,
    // 11) = 11, so row 9 is shaded and row 12 is not. The clean rows also have to stay above the
    // highlight at the bottom.
    const Case cases[] { { 10, 3, 6 }, { 30, 9, 12 } }; // shade depth min(h / 2, 11)
    for (const auto& c : cases)
    {
        auto image = canvas (40, c.height, base);
        {
            juce::Graphics g (image);
            kast::drawInsetRim (g, { 0.0f, 0.0f, 40.0f, (float) c.height }, 0.0f);
        }
        const int x = 20; // clear of the left shade (7 px) and the right highlight
        EXPECT_LT (image.getPixelAt (x, c.shaded).getRed(), base.getRed()) << c.height;
        EXPECT_EQ (image.getPixelAt (x, c.clean).getARGB(), base.getARGB()) << c.height;
        // Taken in the clean row, so the darkening at x = 3 comes from the left shade and not from
        // the top one. At x = 10 the 7 px shade has ended.
        EXPECT_LT (image.getPixelAt (3, c.clean).getRed(), base.getRed()); // left shade
        EXPECT_EQ (image.getPixelAt (10, c.clean).getARGB(), base.getARGB());
    }

    // The bottom row: white 0x13 over the box, then the black 0x8c outline's inner half.
    auto image = canvas (40, 30, base);
    {
        juce::Graphics g (image);
        kast::drawInsetRim (g, { 0.0f, 0.0f, 40.0f, 30.0f }, 0.0f);
    }
    const auto lifted = base.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x13));
    // The order of the two layers matters: red goes from 0x1a up to about 0x2b and then down to
    // about 0x13. Black first and white second would end near 0x1e, outside the tolerance of 3.
    const auto expected = lifted.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    EXPECT_TRUE (near (image.getPixelAt (20, 29), expected, 3)) << image.getPixelAt (20, 29).toString();
}

TEST (DrawingHelpers, SegmentFillAndScreenWell)
{
    struct Case
    {
        float inset;
        bool on, hovered;
        juce::Colour expected;
    };
    const juce::Colour red (0xffef5b5b);
    // The on state takes the given colour and hovering raises its alpha from 0.22 to 0.28; off and
    // hovered gives faint white instead. In the last row 40 - 2 * 20 leaves no width to fill.
    const Case cases[] {
        { 3.0f, true, false, red.withAlpha (0.22f) }, { 3.0f, true, true, red.withAlpha (0.28f) }, { 3.0f, false, true, juce::Colours::white.withAlpha (0.06f) }, { 3.0f, false, false, juce::Colours::transparentBlack }, { 20.0f, true, true, juce::Colours::transparentBlack }, // inset of half the width: nothing
    };
    for (const auto& c : cases)
    {
        auto image = canvas (40, 20);
        {
            juce::Graphics g (image);
            kast::drawSegmentFill (g, { 0.0f, 0.0f, 40.0f, 20.0f }, c.inset, red, c.on, c.hovered);
        }
        EXPECT_TRUE (near (image.getPixelAt (20, 10), c.expected, 1)) << c.inset << c.on << c.hovered;
        // (1, 1) lies within the 3 px inset, so the fill must not reach it in any state.
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    }

    auto image = canvas (40, 20);
    {
        juce::Graphics g (image);
        kast::drawScreenWell (g, { 0.0f, 0.0f, 40.0f, 20.0f });
    }
    EXPECT_EQ (image.getPixelAt (20, 10).getARGB(), 0xff0b0c0eu);
}

TEST (DrawingHelpers, ArcColourProperty)
{
    juce::Component c;
    kast::setArcColour (c, 0xff54b0a4);
    // Stored as a 64-bit integer because the value, with its alpha byte of 0xff, does not fit a
    // positive 32-bit int.
    EXPECT_EQ (static_cast<juce::int64> (c.getProperties()["qevArcColour"]), (juce::int64) 0xff54b0a4LL);
    // The kast setter and the qev reader meet in this one property. The fallback is black, so
    // getting the colour back proves that the property was read.
    EXPECT_EQ (qev::arcColourOf (c, juce::Colours::black).getARGB(), 0xff54b0a4u);
}

TEST (DrawingHelpers, CaptionFitsOrWraps)
{
    // Draws into a tall area; the rows that carry ink show one or two lines.
    const auto inkRows = [] (const juce::String& text, int width) {
        auto image = canvas (width, 60);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            kast::drawFittedCaption (g, text, { 0, 0, width, 60 }, juce::Justification::centred);
        }
        int first = -1, last = -1;
        // The break leaves the column loop at the first inked pixel, so a row is noted once. The
        // alpha limit of 100 skips faint antialiased edges, and both results stay -1 if nothing
        // was drawn.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < width; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 100)
                {
                    if (first < 0)
                        first = y;
                    last = y;
                    break;
                }
        return std::pair { first, last };
    };
    const auto one = inkRows ("GAIN", 120);
    const auto two = inkRows ("OUTPUT CEILING", 50);
    // Needed before the height check: an empty picture returns -1 and -1, a span of 0 that would
    // pass as one line.
    EXPECT_GE (one.first, 0);
    EXPECT_LT (one.second - one.first, 14);
    EXPECT_GT (two.second - two.first, 16); // two lines
    EXPECT_NEAR ((two.first + two.second) / 2.0, 30.0, 3.0); // centred as a block
}

namespace
{
// A button bound to a look for one scope. The look is held by reference and has to outlive this
// object, so tests declare the look first; the destructor detaches it before the button goes. The
// button starts without text, which leaves the centre pixel showing the fill and no glyph.
struct LookedButton
{
    juce::TextButton button;

    LookedButton (juce::LookAndFeel& look, const char* style, bool on, int w = 60, int h = 24)
    {
        button.setLookAndFeel (&look);
        // A null style leaves the property unset, which is how the tests ask for the plain
        // drawing.
        if (style != nullptr)
            button.getProperties().set ("voiceStyle", juce::String (style));
        button.setToggleState (on, juce::dontSendNotification);
        button.setBounds (0, 0, w, h);
    }
    ~LookedButton() { button.setLookAndFeel (nullptr); }
};
} // namespace

TEST (Looks, KitButtonPillColours)
{
    qev::LookAndFeel look;
    struct Case
    {
        bool on, warning;
        juce::Colour centre, edge;
    };
    const juce::Colour accent (0xff9b7fe8), red (0xffef5b5b);
    const Case cases[] {
        { true, false, accent.withAlpha (0.18f), accent },
        { false, false, juce::Colours::transparentBlack, juce::Colour (0xff3e4048) },
        { false, true, red.withAlpha (0.18f), red }, // warning and off: still red
    };
    for (const auto& c : cases)
    {
        LookedButton b (look, nullptr, c.on);
        // Set after construction but before the snapshot, since the property takes effect when the
        // button is painted.
        if (c.warning)
            b.button.getProperties().set ("qevWarning", true);
        const auto image = kittest::snapshot (b.button);
        EXPECT_TRUE (near (image.getPixelAt (30, 12), c.centre, 1)) << image.getPixelAt (30, 12).toString();
        // The outline is antialiased on row 0, so the tolerance is wide. It still tells the
        // outlines apart: the red channels 0x9b, 0x3e and 0xef differ by more than 40.
        EXPECT_TRUE (near (image.getPixelAt (30, 0), c.edge, 40)) << image.getPixelAt (30, 0).toString();
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // pill corner
    }
}

TEST (Looks, ProductButtonStyles)
{
    kast::LookAndFeel look;
    const juce::Colour accent (0xff9b7fe8);
    struct Case
    {
        const char* style;
        bool on;
        juce::Colour centre;
    };
    const Case cases[] {
        { nullptr, true, juce::Colour (0x00e9e5dc).withAlpha (0.1f) },
        { nullptr, false, juce::Colours::transparentBlack },
        { "screen", true, accent },
        { "screen", false, juce::Colour (0xff1a1b1f) },
        { "segment", true, accent.withAlpha (0.22f) },
        { "segment", false, juce::Colours::transparentBlack },
    };
    for (const auto& c : cases)
    {
        LookedButton b (look, c.style, c.on);
        const auto image = kittest::snapshot (b.button);
        EXPECT_TRUE (near (image.getPixelAt (30, 12), c.centre, 1)) << (c.style ? c.style : "plain") << c.on << " "
                                                                    << image.getPixelAt (30, 12).toString();
    }

    // A plain button is an ellipse filling its bounds: corners stay empty.
    LookedButton plain (look, nullptr, true);
    const auto image = kittest::snapshot (plain.button);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    // The ellipse touches the top edge at the middle column, so this pixel is at least partly
    // covered.
    EXPECT_GT (image.getPixelAt (30, 0).getAlpha(), 0);

    // "listen" is drawn exactly like "segment".
    for (bool on : { false, true })
    {
        LookedButton a (look, "listen", on), s (look, "segment", on);
        // The same text on both buttons brings the label drawing into the comparison too.
        // sameImages allows no tolerance.
        a.button.setButtonText ("LISTEN");
        s.button.setButtonText ("LISTEN");
        EXPECT_TRUE (kittest::sameImages (kittest::snapshot (a.button), kittest::snapshot (s.button)));
    }
}

TEST (Looks, ProductKnobTicksAndArc)
{
    kast::LookAndFeel look;
    struct Case
    {
        int size;
        double value;
        bool bipolar;
        double glow;
        bool expectArcLit;
    };
    // With JUCE's default rotary angles, 5 in -10..10 is 0.75 of the travel, 72 degrees right of
    // the top. A bipolar arc from the centre value therefore crosses the quadrant scanned below.
    const Case cases[] {
        { 100, 0.0, true, 0.0, false }, // bipolar at rest: no arc
        { 100, 5.0, true, 0.0, true },
        { 100, -10.0, false, 0.0, false }, // at the range start
    };
    for (const auto& c : cases)
    {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setLookAndFeel (&look);
        knob.setRange (-10.0, 10.0);
        knob.setValue (c.value, juce::dontSendNotification);
        knob.getProperties().set ("qevBipolar", c.bipolar);
        knob.getProperties().set ("qevGlow", c.glow);
        kast::setArcColour (knob, 0xffef5b5b);
        knob.setBounds (0, 0, c.size, c.size);
        const auto image = kittest::snapshot (knob);
        // The image holds its own pixels, so the look can be detached before they are counted.
        knob.setLookAndFeel (nullptr);

        // Look along the arc's radius between 12 and 3 o'clock for the red arc colour.
        int red = 0;
        for (int y = 0; y < c.size / 2; ++y)
            for (int x = c.size / 2; x < c.size; ++x)
            {
                const auto px = image.getPixelAt (x, y);
                // The limits sit around the arc colour's red 0xef and green 0x5b and require
                // near-full opacity, which leaves out grey knob parts and soft edges.
                red += (px.getRed() > 0xd0 && px.getGreen() < 0x70 && px.getAlpha() > 0xf0) ? 1 : 0;
            }
        // More than 20 matching pixels are asked for, so a few stray ones do not count as an arc.
        EXPECT_EQ (red > 20, c.expectArcLit) << c.value << " red pixels " << red;
    }
}
