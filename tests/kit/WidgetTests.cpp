#include "engine/ParameterIds.h"
#include "engine/Tessara.h"
#include "kit/kast/Knob.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/Switches.h"
#include "tests/kit/KitTestSupport.h"

#include <gtest/gtest.h>

namespace ids = k76::ids;

namespace
{
using kittest::HostLog;

struct Rig
{
    Tessara processor;
    HostLog log;
    kast::LookAndFeel look;

    Rig() { processor.addListener (&log); }
    ~Rig() { processor.removeListener (&log); }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.getParameterState().getParameter (id); }
    float value (const char* id) { return processor.getParameterState().getRawParameterValue (id)->load(); }
};

using kittest::mouseEvent;
} // namespace

TEST (Knob, DragIsOneGestureAndLandsOnTheParameter)
{
    Rig rig;
    kast::Knob knob (rig.processor.getParameterState(), ids::compressorThreshold, "Threshold", 0xff5da8cd, false);
    knob.setLookAndFeel (&rig.look);
    knob.setBounds (0, 0, 90, 110);
    auto& s = knob.getSlider();
    const auto before = rig.value (ids::compressorThreshold);

    const juce::Point<float> down (45.0f, 45.0f);
    s.mouseDown (mouseEvent (s, down, down, juce::ModifierKeys::leftButtonModifier, 1, false));
    EXPECT_TRUE (knob.isDragging());
    for (float dy : { 5.0f, 20.0f, 40.0f })
        s.mouseDrag (mouseEvent (s, down.translated (0.0f, -dy), down, juce::ModifierKeys::leftButtonModifier, 1, true));
    s.mouseUp (mouseEvent (s, down.translated (0.0f, -40.0f), down, juce::ModifierKeys(), 1, true));
    EXPECT_FALSE (knob.isDragging());
    knob.setLookAndFeel (nullptr);

    EXPECT_EQ (rig.log.begins, 1);
    EXPECT_EQ (rig.log.ends, 1);
    EXPECT_TRUE (rig.log.allChangesInsideGestures());
    EXPECT_GT (rig.value (ids::compressorThreshold), before);
    EXPECT_NEAR (rig.value (ids::compressorThreshold), (float) s.getValue(), 1e-4);
}

TEST (Knob, DoubleClickReturnsToTheDefaultInOneGesture)
{
    Rig rig;
    kast::Knob knob (rig.processor.getParameterState(), ids::outputLevel, "Level", 0xff54b0a4, true);
    knob.setBounds (0, 0, 90, 110);
    auto& p = rig.parameter (ids::outputLevel);
    p.setValueNotifyingHost (0.9f);
    rig.log = {};

    auto& s = knob.getSlider();
    s.mouseDoubleClick (mouseEvent (s, { 45.0f, 45.0f }, { 45.0f, 45.0f }, juce::ModifierKeys(), 2, false));

    EXPECT_EQ (rig.log.begins, 1);
    EXPECT_EQ (rig.log.ends, 1);
    EXPECT_TRUE (rig.log.allChangesInsideGestures());
    EXPECT_NEAR (p.getValue(), p.getDefaultValue(), 1e-6);
    EXPECT_TRUE ((bool) s.getProperties()["qevBipolar"]);
    EXPECT_EQ (s.getTitle(), p.getName (64));
}

TEST (Knob, LayoutOfSliderSquare)
{
    Rig rig;
    struct Case
    {
        const char* label;
        int w, h;
        juce::Rectangle<int> expected;
    };
    const Case cases[] {
        { "Ratio", 90, 110, { 1, 8, 88, 88 } }, // top 16, avail 72, size 72, grown by 8
        { "", 90, 110, { 0, 3, 90, 90 } }, // no label: 8-pixel top strip, size min(80, 74)
        { "Gain", 12, 110, { 0, 46, 12, 12 } }, // narrower than 16: as wide as the knob, at x = 0
        { "Gain", 60, 30, { 22, 8, 16, 16 } }, // too short: no room between the strips
    };
    for (const auto& c : cases)
    {
        kast::Knob knob (rig.processor.getParameterState(), ids::eqLowGain, c.label, 0xffd390af, true);
        knob.setBounds (0, 0, c.w, c.h);
        EXPECT_EQ (knob.getSlider().getBounds(), c.expected) << c.label << " " << c.w << "x" << c.h;
    }
}

// The glow publishes whenever it has moved more than 0.004 from the last
// published level, so a slow drift is drawn too.
TEST (Knob, GlowRisesFallsAndPublishes)
{
    Rig rig;
    kast::Knob knob (rig.processor.getParameterState(), ids::limiterThreshold, "Threshold", 0xffd29366, false);
    knob.setBounds (0, 0, 90, 110);
    auto& s = knob.getSlider();
    const auto published = [&] { return (double) s.getProperties()["qevGlow"]; };

    s.setValue ((s.getMinimum() + s.getMaximum()) / 2.0, juce::sendNotificationSync); // one change: a pulse
    EXPECT_FLOAT_EQ (knob.getGlowPulse(), 1.0f);
    knob.updateGlow (0.0f, 0.033f);
    EXPECT_NEAR (knob.getGlowPulse(), 1.0f - 0.033f / 0.35f, 1e-6);
    EXPECT_NEAR (knob.getGlowLevel(), (1.0f - 0.033f / 0.35f) * (0.033f / 0.04f), 1e-6);
    EXPECT_NEAR (published(), knob.getGlowLevel(), 1e-6);

    for (int i = 0; i < 60; ++i)
        knob.updateGlow (0.0f, 0.033f);
    EXPECT_EQ (knob.getGlowPulse(), 0.0f);
    EXPECT_EQ (knob.getGlowLevel(), 0.0f);
    EXPECT_EQ (published(), 0.0);

    // Steady activity settles at 0.85 of it.
    for (int i = 0; i < 200; ++i)
        knob.updateGlow (0.5f, 0.033f);
    EXPECT_NEAR (knob.getGlowLevel(), 0.425f, 1e-4);

    // A slow rise in steps far below 0.004 each still reaches the drawing.
    for (int i = 0; i < 1000; ++i)
    {
        knob.updateGlow (0.5f + 0.1f * (float) i / 1000.0f, 0.001f);
        ASSERT_NEAR (published(), knob.getGlowLevel(), 0.0041) << i;
    }
    EXPECT_GT (knob.getGlowLevel(), 0.5f);
    EXPECT_GT (published(), 0.5);

    // Disabled: falls to 0 even with activity.
    s.setEnabled (false);
    for (int i = 0; i < 100; ++i)
        knob.updateGlow (1.0f, 0.033f);
    EXPECT_EQ (knob.getGlowLevel(), 0.0f);
    EXPECT_EQ (published(), 0.0);
}

TEST (ChoiceButtons, ClickSetsTheIndexInOneGesture)
{
    Rig rig;
    kast::ChoiceButtons choice (rig.processor.getParameterState(), ids::inputColour, { "CLEAN", "TUBE", "SOLID" }, 0xff9e8ed5);
    choice.setBounds (0, 0, 150, 24);
    EXPECT_TRUE (choice.getButton (0).getToggleState());

    choice.getButton (2).onClick();
    EXPECT_EQ (rig.value (ids::inputColour), 2.0f);
    EXPECT_EQ (rig.log.begins, 1);
    EXPECT_EQ (rig.log.ends, 1);
    EXPECT_TRUE (rig.log.allChangesInsideGestures());
    EXPECT_TRUE (choice.getButton (2).getToggleState());
    EXPECT_FALSE (choice.getButton (0).getToggleState());
    EXPECT_EQ (choice.getButton (1).getProperties()["voiceStyle"].toString(), "segment");

    // Clicking the segment that is already on: the framework sends no
    // gesture for an unchanged value.
    choice.getButton (2).onClick();
    EXPECT_EQ (rig.log.begins, 1);
    EXPECT_EQ (rig.value (ids::inputColour), 2.0f);

    // Layout: rounding losses go to the last button; vertical stacks.
    EXPECT_EQ (choice.getButton (0).getBounds(), juce::Rectangle<int> (0, 0, 50, 24));
    choice.setBounds (0, 0, 100, 24);
    EXPECT_EQ (choice.getButton (2).getBounds(), juce::Rectangle<int> (66, 0, 34, 24));
    choice.setVertical (true);
    EXPECT_EQ (choice.getButton (1).getBounds(), juce::Rectangle<int> (0, 8, 100, 8));
}

TEST (ChoiceButtons, ShortValueListAndRounding)
{
    Rig rig;
    // Buttons 1 and 2 get no value: they stand for their own index.
    kast::ChoiceButtons target (rig.processor.getParameterState(), ids::loudnessTarget, { "A", "B", "C" }, 0xff54b0a4, { 3 });
    EXPECT_FALSE (target.getButton (0).getToggleState()); // default index 0 matches none of 3, 1, 2
    target.getButton (0).onClick();
    EXPECT_EQ (rig.value (ids::loudnessTarget), 3.0f);
    EXPECT_TRUE (target.getButton (0).getToggleState());
    target.getButton (2).onClick();
    EXPECT_EQ (rig.value (ids::loudnessTarget), 2.0f);
    EXPECT_TRUE (target.getButton (2).getToggleState());
    EXPECT_EQ (std::nearbyint (1.5f), 2.0f); // a value between two choices rounds to even
}

namespace
{
// A window on the (virtual) display, so that the real mouse can be over it.
struct DesktopHost : juce::Component
{
    explicit DesktopHost (juce::Component& child)
    {
        setBounds (100, 100, 200, 120);
        addAndMakeVisible (child);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
        kittest::pumpMessages (100);
    }
    ~DesktopHost() override { removeFromDesktop(); }

    void moveMouseTo (juce::Component& c)
    {
        juce::Desktop::setMousePosition (c.getScreenBounds().getCentre());
        kittest::pumpMessages (100);
    }
};
} // namespace

TEST (LedSwitch, TogglesOnReleaseThroughTheParameter)
{
    const kittest::PointerLock pointer;
    Rig rig;
    kast::LedSwitch led (0xffd390af);
    led.setBounds (10, 10, 24, 24);
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment (rig.processor.getParameterState(), ids::eqOn, led);
    led.setLookAndFeel (&rig.look);
    DesktopHost host (led);
    host.moveMouseTo (led);
    auto* peer = host.getPeer();
    ASSERT_NE (peer, nullptr);

    // Mouse events through the window, as the window system delivers them.
    const juce::Point<float> at (22.0f, 22.0f); // the LED's centre in the window
    const auto send = [&] (juce::ModifierKeys mods) {
        // Keyboard modifiers come from the global state, as the window system sets it.
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto altLeft = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    send ({});

    const bool before = led.getToggleState();
    send (left);
    EXPECT_EQ (led.getToggleState(), before); // not on press
    send ({});
    EXPECT_NE (led.getToggleState(), before); // on release
    EXPECT_EQ (rig.value (ids::eqOn) > 0.5f, led.getToggleState());
    EXPECT_EQ (rig.log.begins, 1);
    EXPECT_EQ (rig.log.ends, 1);
    EXPECT_TRUE (rig.log.allChangesInsideGestures());

    // Alt-click with a hook: the hook runs once on press, nothing toggles.
    int hooks = 0;
    led.onAltClick = [&] { ++hooks; };
    const bool state = led.getToggleState();
    send (altLeft);
    send (juce::ModifierKeys (juce::ModifierKeys::altModifier));
    EXPECT_EQ (hooks, 1);
    EXPECT_EQ (led.getToggleState(), state);
    EXPECT_EQ (rig.log.begins, 1);

    // Without a hook an Alt-click is a plain click.
    led.onAltClick = nullptr;
    send (altLeft);
    send (juce::ModifierKeys (juce::ModifierKeys::altModifier));
    EXPECT_NE (led.getToggleState(), state);
    EXPECT_EQ (rig.log.begins, 2);
    juce::ModifierKeys::currentModifiers = {};
    led.setLookAndFeel (nullptr);
}

TEST (LedSwitch, LitHasGlowAndNoOutlineDarkHasOutline)
{
    kast::LookAndFeel look;
    kast::LedSwitch led (0xffd390af);
    led.setLookAndFeel (&look);
    led.setBounds (0, 0, 40, 40);

    led.setToggleState (true, juce::dontSendNotification);
    const auto lit = kittest::snapshot (led);
    led.setToggleState (false, juce::dontSendNotification);
    const auto dark = kittest::snapshot (led);
    led.setLookAndFeel (nullptr);

    EXPECT_GT (lit.getPixelAt (20, 4).getAlpha(), 0); // glow outside the square
    EXPECT_EQ (dark.getPixelAt (20, 4).getAlpha(), 0);
    const auto litEdge = lit.getPixelAt (13, 20), darkEdge = dark.getPixelAt (13, 20);
    EXPECT_GT (litEdge.getRed(), 0xc0); // lit fill at the square's left edge
    EXPECT_LT (darkEdge.getBrightness(), 0.3f); // dark fill with its outline
    const auto darkInside = dark.getPixelAt (15, 15);
    EXPECT_GT (darkInside.getRed(), darkInside.getGreen()); // faint tint of the LED colour
}
