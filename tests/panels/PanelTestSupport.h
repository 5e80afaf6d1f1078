#pragma once

// Shared by the panel tests: a real processor with a log of what reaches the
// host, a window on the virtual display with real mouse events through its
// peer, and pixel helpers.
#include "engine/Tessara.h"
#include "kit/kast/LookAndFeel.h"
#include "tests/kit/KitTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace paneltest
{
using HostLog = kittest::HostLog;

// A real processor, prepared, with the product look.
struct Rig
{
    Tessara processor;
    HostLog log;
    kast::LookAndFeel look;

    Rig()
    {
        processor.prepareToPlay (48000.0, 512);
        processor.addListener (&log);
    }
    ~Rig()
    {
        processor.removeListener (&log);
        processor.releaseResources();
    }

    juce::AudioProcessorValueTreeState& state() { return processor.getParameterState(); }
    float value (const char* id) { return state().getRawParameterValue (id)->load(); }
    // Sets a parameter in real units, as the host would.
    void set (const char* id, float realValue)
    {
        auto* p = state().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (realValue));
    }
};

// A window on the virtual display holding one component at (0, 0), with
// mouse events sent through its peer as the window system delivers them.
// It opens far from where the kit's tests move the real pointer, so that no
// real move from a test running beside it reaches it.
struct Window : juce::Component
{
    explicit Window (juce::Component& child)
    {
        setBounds (1200, 300, child.getWidth(), child.getHeight());
        child.setTopLeftPosition (0, 0);
        addAndMakeVisible (child);
        addToDesktop (0);
        setVisible (true);
        kittest::pumpMessages (60);
    }
    ~Window() override { removeFromDesktop(); }

    // at in window coordinates; buttons and keyboard modifiers in mods.
    void send (juce::Point<float> at, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        if (auto* peer = getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    }
    void move (juce::Point<float> at) { send (at, {}); }
    void press (juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        send (at, {});
        send (at, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
    }
    void dragTo (juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        send (at, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
    }
    void release (juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        send (at, keys);
        juce::ModifierKeys::currentModifiers = {};
    }
    void click (juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        press (at, keys);
        release (at, keys);
    }
};

// The snapshot pixel, unpremultiplied.
inline juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

// The centre of a component in its parent's coordinates.
inline juce::Point<float> centreOf (const juce::Component& c)
{
    return c.getBounds().toFloat().getCentre();
}
} // namespace paneltest
