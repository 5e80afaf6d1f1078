// What the editor's 33 ms timer asks the screen to redraw: nothing when
// nothing it shows has changed, only the live readings that moved while a
// voice plays, and never less than what changed.
#include "editor/VoiceContent.h"
#include "panels/EqCurve.h"
#include "panels/SibilanceView.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/kit/RepaintRecorder.h"
#include "tests/support/Signals.h"

using namespace edtest;

namespace
{
// A prepared processor and the editor content on a recording desktop; the
// content's own timer is stopped and the test ticks it.
struct Screen
{
    Rig rig;
    std::unique_ptr<VoiceContent> content;
    std::unique_ptr<kittest::RepaintRecorder> recorder;
    std::vector<float> voice = k76test::speech (48000.0, 0.5f);
    size_t position = 0;
    int phase = 0;

    explicit Screen (int view = 0)
    {
        rig.processor.prepareToPlay (48000.0, 512);
        content = std::make_unique<VoiceContent> (rig.processor);
        content->stopTimer();
        content->setViewMode (view);
        recorder = std::make_unique<kittest::RepaintRecorder> (*content);
    }
    ~Screen()
    {
        recorder.reset();
        content.reset();
        rig.processor.releaseResources();
    }

    enum Source
    {
        silence,
        tone,
        speech
    };

    // One tick's worth of audio (three blocks of 512), then one tick.
    void tick (Source source)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < 3; ++b)
        {
            for (int i = 0; i < 512; ++i)
            {
                float x = 0.0f;
                if (source == tone)
                    x = 0.25f * (float) std::sin (2.0 * k76test::pi * 1000.0 * (double) (phase + i) / 48000.0);
                else if (source == speech && ! voice.empty())
                    x = voice[(position + (size_t) i) % voice.size()];
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            phase += 512;
            position += 512;
            rig.processor.processBlock (buffer, midi);
        }
        juce::Thread::sleep (33);
        content->timerCallback();
    }

    void ticks (int n, Source source)
    {
        for (int i = 0; i < n; ++i)
            tick (source);
    }

    // The content's live displays: where a tick may repaint.
    std::vector<const juce::Component*> liveDisplays() const
    {
        std::vector<const juce::Component*> found;
        std::function<void (const juce::Component&)> walk = [&] (const juce::Component& c) {
            if (dynamic_cast<const kast::Meter*> (&c) != nullptr || dynamic_cast<const juce::Slider*> (&c) != nullptr
                || dynamic_cast<const SibilanceView*> (&c) != nullptr || dynamic_cast<const EqCurve*> (&c) != nullptr
                || dynamic_cast<const kast::StatusLights*> (&c) != nullptr)
                found.push_back (&c);
            for (auto* child : c.getChildren())
                walk (*child);
        };
        walk (*content);
        return found;
    }
};
} // namespace

TEST (EditorRepaint, SilenceRepaintsNothingOnceTheReadingsHaveSettled)
{
    for (int view : { 0, 1 })
    {
        Screen s (view);
        s.ticks (30, Screen::speech);
        s.ticks (90, Screen::silence); // the meters, glows and spectra fall back
        s.recorder->clear();
        s.ticks (30, Screen::silence);
        EXPECT_TRUE (s.recorder->isEmpty()) << (view == 0 ? "FULL: " : "SLIM: ") << s.recorder->describe();
    }
}

TEST (EditorRepaint, ASteadyToneRepaintsOnlyTheReadingsThatMove)
{
    Screen s;
    s.ticks (60, Screen::tone);
    s.recorder->clear();
    s.ticks (30, Screen::tone);

    juce::RectangleList<int> rest (s.recorder->getAreas());
    for (const auto* c : s.liveDisplays())
        rest.subtract (s.recorder->boundsOf (*c));
    EXPECT_TRUE (rest.isEmpty()) << s.recorder->describe();

    // A tone that does not change draws the same spectra: only a few small
    // readings repaint, a tenth of the editor at most.
    EXPECT_FALSE (s.recorder->touched (s.content->eqPanel.getCurve())) << s.recorder->describe();
    double asked = 0.0;
    for (const auto& r : s.recorder->getAreas())
        asked += (double) r.getWidth() * r.getHeight();
    EXPECT_LT (asked, 0.1 * s.content->getWidth() * s.content->getHeight()) << s.recorder->describe();
}

TEST (EditorRepaint, WhatChangesOnScreenIsAlwaysRepainted)
{
    // Speech, then silence: after every tick, every pixel that now draws
    // differently lies in an area the tick asked to repaint.
    for (int view : { 0, 1 })
    {
        Screen s (view);
        auto before = s.recorder->snapshot();
        int repaintedTicks = 0, stillTicks = 0;
        for (int i = 0; i < 70; ++i)
        {
            s.recorder->clear();
            s.tick (i < 40 ? Screen::speech : Screen::silence);
            auto after = s.recorder->snapshot();
            EXPECT_EQ (s.recorder->stalePixels (before, after), juce::String()) << "view " << view << ", tick " << i;
            (s.recorder->isEmpty() ? stillTicks : repaintedTicks)++;
            before = after;
        }
        EXPECT_GT (repaintedTicks, 20) << "view " << view;
    }
}
