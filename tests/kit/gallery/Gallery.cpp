// Draws every look's buttons, menus, knobs, boxes and the wordmarks into one
// PNG so a person can look them over.
#include "engine/ParameterIds.h"
#include "engine/Tessara.h"
#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/Knob.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/Meters.h"
#include "kit/kast/Switches.h"
#include "kit/kast/ThemeFonts.h"
#include "kit/qev/ComponentProperties.h"
#include "kit/qev/InfoStrip.h"
#include "kit/qev/UiFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>

namespace
{
// The page is laid out by hand against these sizes. The widget panel is 440 high and drawn at y
// 556, so it ends at 996 and leaves only 4 pixels below it.
constexpr int width = 1100, height = 1000;

// Leaves its own colour and font set on g, so callers set theirs again before drawing further
// text. The text box is 14 high, and the content under a caption starts 16 below y.
void caption (juce::Graphics& g, const juce::String& text, int x, int y)
{
    g.setColour (juce::Colour (0xff8a8c94));
    g.setFont (kast::ThemeFonts::labelFont (10.0f));
    g.drawText (text, x, y, 400, 14, juce::Justification::left);
}

// Renders through a snapshot, so the component needs no window or parent. Its bounds must be set
// first: the picture is exactly as large as the local bounds, at one image pixel per unit.
void paintComponent (juce::Graphics& g, juce::Component& c, int x, int y)
{
    const auto image = c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
    g.drawImageAt (image, x, y);
}

// Draws one style in three states. A null style leaves the "voiceStyle" property unset rather than
// empty, which is how the plain buttons of either look are asked for.
void buttonRow (juce::Graphics& g, juce::LookAndFeel& look, int y, const char* style, const char* title)
{
    caption (g, title, 20, y);
    const char* names[] { "OFF", "ON", "HOVER" };
    for (int i = 0; i < 3; ++i)
    {
        juce::TextButton b (names[i]);
        b.setLookAndFeel (&look);
        if (style != nullptr)
            b.getProperties().set ("voiceStyle", juce::String (style));
        // Only the second button is toggled on, so the hover picture shows the untoggled button.
        b.setToggleState (i == 1, juce::dontSendNotification);
        // No mouse takes part here, so the hover state is forced by hand.
        if (i == 2)
            b.setState (juce::Button::buttonOver);
        // The dynamic type of the look decides the size: only the product look without a style
        // gets 34 x 34. The kit look and the named styles get 70 x 24. The step of 84 puts the
        // buttons at x 20, 104 and 188, so the row ends by 258, clear of the knobs at 300.
        const bool round = style == nullptr && dynamic_cast<kast::LookAndFeel*> (&look) != nullptr;
        b.setBounds (0, 0, round ? 34 : 70, round ? 34 : 24);
        paintComponent (g, b, 20 + i * 84, y + 16);
        // The look is borrowed by reference, so the button lets go of it before it is destroyed at
        // the end of the pass.
        b.setLookAndFeel (nullptr);
    }
}

void knobRow (juce::Graphics& g, juce::LookAndFeel& look, int x, int y, const char* title)
{
    caption (g, title, x, y);
    struct K
    {
        double value;
        bool bipolar;
        double glow;
        juce::uint32 colour;
        bool enabled;
        int size;
    };
    // In order: one-sided, two-sided below the centre, two-sided above it with a strong glow,
    // two-sided resting on the centre with a glow, and disabled. Sizes and gaps add up to 3 * 90 +
    // 2 * 70 + 4 * 10 = 450, so a row started at x 300 ends at 750.
    const K knobs[] { { 3.0, false, 0.0, 0xff9e8ed5, true, 90 }, { -4.0, true, 0.0, 0xff5da8cd, true, 90 }, { 6.0, true, 0.8, 0xffd29366, true, 90 }, { 0.0, true, 0.6, 0xff63b482, true, 70 }, { 5.0, false, 0.0, 0xffd390af, false, 70 } };
    int cx = x;
    for (const auto& k : knobs)
    {
        juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        s.setLookAndFeel (&look);
        // The range comes before the value, because a slider clamps what it is given to the range
        // it has at that moment.
        s.setRange (-10.0, 10.0, 0.1);
        s.setValue (k.value, juce::dontSendNotification);
        // A plain juce::Slider has no members for these two, so they travel to the drawing code as
        // component properties and must be set before the snapshot.
        s.getProperties().set ("qevBipolar", k.bipolar);
        s.getProperties().set ("qevGlow", k.glow);
        kast::setArcColour (s, k.colour);
        s.setEnabled (k.enabled);
        s.setBounds (0, 0, k.size, k.size);
        paintComponent (g, s, cx, y + 16);
        cx += k.size + 10;
        s.setLookAndFeel (nullptr);
    }
}

// Calls the look's menu drawing directly, so no popup window opens and each item state can be
// chosen freely.
void menu (juce::Graphics& g, juce::LookAndFeel& look, int x, int y, const char* title)
{
    caption (g, title, x, y);
    // Restores clip and origin on return; without it all later drawing would be shifted and cut to
    // this menu. The caption is drawn before it because it uses page coordinates.
    juce::Graphics::ScopedSaveState s (g);
    const int w = 180, itemH = 24;
    // Clipping precedes the origin change, since both calls are given page coordinates. The other
    // way round, the offset would count twice.
    g.reduceClipRegion (x, y + 16, w, itemH * 5 + 8);
    g.setOrigin (x, y + 16);
    look.drawPopupMenuBackground (g, w, itemH * 5 + 8);
    struct Item
    {
        const char* text;
        bool active, highlighted, ticked, sub, separator;
    };
    // One row for each state: ticked, highlighted, separator, submenu and inactive. From the top
    // gap of 4, four rows of 24 and a separator of 8 end at 108, inside the background's 128.
    const Item items[] { { "Default", true, false, true, false, false }, { "Warm Narration", true, true, false, false, false }, { "", true, false, false, false, true }, { "Podcast", true, false, false, true, false }, { "Unavailable", false, false, false, false, false } };
    int iy = 4;
    for (const auto& it : items)
    {
        const int h = it.separator ? 8 : itemH;
        look.drawPopupMenuItem (g, { 0, iy, w, h }, it.separator, it.active, it.highlighted, it.ticked, it.sub, it.text, {}, nullptr, nullptr);
        iy += h;
    }
}
// The product's widgets bound to a processor, and the meters.
void drawWidgets (juce::Graphics& g, kast::LookAndFeel& look)
{
    namespace ids = k76::ids;
    // Declared before the widgets built on its state, so it is destroyed after them.
    Tessara processor;
    auto& state = processor.getParameterState();

    // The shared parent hands its look down to the children, so none of the widgets needs one set.
    // As it is declared before them, they are destroyed first and leave it on their own.
    juce::Component panel;
    panel.setLookAndFeel (&look);
    panel.setBounds (0, 0, width, 440);

    kast::Knob threshold (state, ids::compressorThreshold, "Threshold", 0xff5da8cd, false);
    kast::Knob gain (state, ids::eqMidGain, "Mid Gain", 0xffd390af, true);
    kast::Knob level (state, ids::outputLevel, "", 0xff54b0a4, true);
    // Host values are normalised from 0 to 1: 0.35 is a position in the parameter's range, not a
    // threshold in decibels.
    state.getParameter (ids::compressorThreshold)->setValueNotifyingHost (0.35f);
    state.getParameter (ids::eqMidGain)->setValueNotifyingHost (0.7f);
    for (int i = 0; i < 10; ++i)
        gain.updateGlow (0.8f, 0.033f);
    kast::ChoiceButtons colour (state, ids::inputColour, { "CLEAN", "TUBE", "SOLID" }, 0xff9e8ed5);
    kast::ChoiceButtons stacked (state, ids::limiterKnee, { "HARD", "SOFT" }, 0xffd29366);
    stacked.setVertical (true);
    kast::LedSwitch ledOn (0xffd390af), ledOff (0xff63b482);
    ledOn.setToggleState (true, juce::dontSendNotification);

    kast::Meter in (kast::Meter::level, 2, "IN"), out (kast::Meter::level, 2, "OUT"), gr (kast::Meter::reduction, 1, "GR");
    out.setLimitLevel (-1.2f);
    in.setLevels (0.5f, 0.3f, 0.033f);
    out.setLevels (1.0f, 0.9f, 0.033f);
    gr.setLevels (7.5f, 0.0f, 0.033f);
    kast::MeterBox inputBox ("INPUT", { &in, &out }), reductionBox ("COMPRESSOR", { &gr });
    inputBox.setLabel ("PEAK");
    inputBox.setLight (2);
    kast::StatusLights lights ({ { "BELOW", juce::Colour (0xff4ade80) }, { "SOFT", juce::Colour (0xfff5a524) }, { "ABOVE", juce::Colour (0xffef5b5b) } });
    lights.setActive (1);

    // Two strips for two situations: this one gets its own colours and is pointed at a knob, while
    // the second keeps its defaults and is given nothing to explain.
    qev::InfoStrip strip (panel);
    strip.setColours (juce::Colour (0xffe9e5dc), juce::Colour (0xff8a8c94), juce::Colour (0xff2f3137), juce::Colour (0xff8a8c94), false);
    qev::InfoStrip hintStrip (panel);
    qev::setHelp (threshold, "Threshold", "Level above which the compressor starts to turn the voice down.");
    strip.showHelpOf (&threshold);

    // Positions are relative to the panel, so the page position is 556 further down. The pointers
    // refer to locals of this function, and adding them as children passes no ownership.
    const std::pair<juce::Component*, juce::Rectangle<int>> placed[] {
        { &threshold, { 20, 20, 90, 110 } },
        { &gain, { 120, 20, 90, 110 } },
        { &level, { 220, 30, 70, 90 } },
        { &colour, { 310, 40, 180, 26 } },
        { &stacked, { 310, 80, 60, 52 } },
        { &ledOn, { 390, 90, 28, 28 } },
        { &ledOff, { 430, 90, 28, 28 } },
        { &inputBox, { 520, 10, 110, 200 } },
        { &reductionBox, { 640, 10, 80, 200 } },
        { &lights, { 740, 40, 180, 34 } },
        { &strip, { 20, 240, 700, 28 } },
        { &hintStrip, { 20, 280, 700, 28 } },
    };
    for (const auto& [c, bounds] : placed)
    {
        panel.addAndMakeVisible (c);
        c->setBounds (bounds);
    }

    caption (g, "product widgets, meters and help strips", 20, 540);
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), false, 1.0f);
    g.drawImageAt (image, 0, 556);
    panel.setLookAndFeel (nullptr);
}
} // namespace

int main (int argc, char** argv)
{
    // The help strips read the shared settings file: keep the user's own out of it.
    char folder[] = "/tmp/k76-gallery-XXXXXX";
    // mkdtemp replaces the X characters in place, so folder has to be a writable array, and the
    // cleanup at the end finds the real path in it. The last argument of setenv replaces a value
    // that is already set.
    if (::mkdtemp (folder) != nullptr)
        ::setenv ("XDG_CONFIG_HOME", folder, 1);

    // Has to exist before any font, look or component, and as the first JUCE object here it is
    // also the last to go.
    juce::ScopedJuceInitialiser_GUI juceInit;
    // Pass an absolute path, as juce::File expects one.
    const juce::File out (argc > 1 ? juce::String (argv[1]) : juce::File::getCurrentWorkingDirectory().getChildFile ("kit-gallery.png").getFullPathName());

    qev::LookAndFeel kitLook;
    kast::LookAndFeel productLook;

    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        // The inner block ends the graphics context, and with it all drawing, before the image is
        // encoded.
        juce::Graphics g (image);
        g.fillAll (juce::Colour (kast::colours::window));

        // Wordmarks and icon.
        kast::LogoPainter::draw (g, { 20.0f, 24.0f, 400.0f, 28.0f }, juce::Colour (0xffe8e8ec));
        kast::LogoPainter::draw (g, { 460.0f, 30.0f, 200.0f, 14.0f }, juce::Colour (0xff9b7fe8));
        kast::LogoPainter::drawIcon (g, { 1000.0f, 10.0f, 80.0f, 80.0f });
        g.setColour (juce::Colour (0xffe8e8ec));
        g.setFont (kast::ThemeFonts::displayFont (22.0f, 1));
        g.drawText ("K-76", 700, 20, 120, 36, juce::Justification::left);
        g.setFont (qev::UiFonts::displayFont (12.0f));
        g.drawText ("VOICE STRIP", 820, 28, 160, 20, juce::Justification::left);

        buttonRow (g, kitLook, 100, nullptr, "kit look: pill buttons");
        buttonRow (g, productLook, 160, nullptr, "product look: plain round buttons");
        buttonRow (g, productLook, 225, "segment", "product look: segment");
        buttonRow (g, productLook, 285, "screen", "product look: screen");

        knobRow (g, kitLook, 300, 100, "kit look: arc knobs");
        knobRow (g, productLook, 300, 230, "product look: sculpted knobs");

        menu (g, kitLook, 20, 360, "kit look: menu (framework drawing)");
        menu (g, productLook, 230, 360, "product look: menu");

        // Boxes, well and captions.
        caption (g, "inset box and rim, screen well, fitted captions", 450, 360);
        const juce::Rectangle<float> box (450.0f, 380.0f, 160.0f, 60.0f);
        kast::fillInsetBox (g, box, 3.0f);
        kast::drawInsetRim (g, box, 3.0f);
        g.setColour (juce::Colour (0xff54b0a4));
        g.setFont (kast::ThemeFonts::monoFont (16.0f, true));
        g.drawText ("-14.0 LUFS", box, juce::Justification::centred);
        kast::drawScreenWell (g, { 630.0f, 380.0f, 160.0f, 30.0f });
        g.setColour (juce::Colour (0xff4ade80));
        g.setFont (kast::ThemeFonts::captionFont (10.0f));
        g.drawText ("ACX PASS", 630, 380, 160, 30, juce::Justification::centred);
        g.setColour (juce::Colour (0xffe8e8ec));
        kast::drawFittedCaption (g, "COMPRESSOR", { 810, 380, 140, 24 }, juce::Justification::centred);
        kast::drawFittedCaption (g, "OUTPUT CEILING", { 810, 410, 60, 40 }, juce::Justification::centred);
        // Outlines the two rectangles given to the fitted captions, so a person can see whether
        // the text stays within the wide one and the narrow one.
        g.setColour (juce::Colour (0xff2e3036));
        g.drawRect (810, 380, 140, 24);
        g.drawRect (810, 410, 60, 40);

        // Help text block.
        auto help = qev::buildHelpText ("Ratio", "How strongly the level above the threshold is reduced.", 320.0f, 11.0f, 12.5f,
                                        juce::Colour (qev::colours::accent), juce::Colour (qev::colours::greyText));
        help.draw (g, { 450.0f, 460.0f, 320.0f, 40.0f });

        // The menus end at y 504, so this section's caption at 540 is clear of them.
        drawWidgets (g, productLook);
    }

    // A FileOutputStream on an existing file continues at its end, so an earlier picture has to go
    // first or the new PNG would be appended to it.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "could not write " << out.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << out.getFullPathName() << "\n";
    juce::File (juce::String (folder)).deleteRecursively();
    return 0;
}
