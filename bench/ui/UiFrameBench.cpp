// The interface's frame cost: each view painted whole into a software image,
// frame after frame, with its live readings and analyser input taken from
// speech run through a real processor between the frames. One iteration is
// one frame: the view's own per-frame update and its paint.
#include "bench/ui/UiBenchSupport.h"
#include "editor/StageViewContent.h"
#include "editor/VoiceContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using uibench::FrameClock;
using uibench::Rig;

// The whole component painted at a scale, as JUCE's software renderer paints a window.
void paintInto (juce::Image& image, juce::Component& component, float scale)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
}

juce::Image frameImage (juce::Component& c, float scale)
{
    return juce::Image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                        juce::roundToInt ((float) c.getHeight() * scale), true, juce::SoftwareImageType());
}

// The Stage View's content at 1090 x 540, its frame advanced at 60 frames a second.
void StageViewFrame (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    Rig rig;
    StageViewContent content (rig.processor);
    content.setSize (1090, 540);
    content.getGraph().hoverFrequency = 2500.0f; // the readout, as under the mouse
    auto image = frameImage (content, scale);
    for (int i = 0; i < 30; ++i) // the spectra and meters up from the floor
    {
        rig.runFrame (60.0);
        content.advanceFrameBy (1.0 / 60.0);
    }

    FrameClock clock (state);
    for (auto _ : state)
    {
        rig.runFrame (60.0);
        clock.time ([&] {
            content.advanceFrameBy (1.0 / 60.0);
            paintInto (image, content, scale);
        });
    }
}
BENCHMARK (StageViewFrame)->ArgName ("scale")->Arg (1)->Arg (2)->UseManualTime()->Unit (benchmark::kMillisecond);

// The full-strip editor's content (FULL at 1488 x 632, or SLIM), one editor
// tick per frame with the tick's meter snapshot.
void editorFrame (benchmark::State& state, int viewMode)
{
    Rig rig;
    VoiceContent content (rig.processor);
    content.stopTimer(); // the benchmark ticks it
    content.setViewMode (viewMode);
    auto image = frameImage (content, 1.0f);
    for (int i = 0; i < 30; ++i)
    {
        rig.runFrame (30.0);
        content.timerCallback();
    }

    FrameClock clock (state);
    for (auto _ : state)
    {
        rig.runFrame (60.0);
        clock.time ([&] {
            content.timerCallback();
            paintInto (image, content, 1.0f);
        });
    }
    state.SetLabel (juce::String (content.getWidth()).toStdString() + " x " + juce::String (content.getHeight()).toStdString());
}

void FullEditorFrame (benchmark::State& state) { editorFrame (state, 0); }
void SlimEditorFrame (benchmark::State& state) { editorFrame (state, 1); }
BENCHMARK (FullEditorFrame)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (SlimEditorFrame)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
