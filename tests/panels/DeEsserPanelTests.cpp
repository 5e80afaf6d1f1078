// The de-esser panel and its sibilance view, with a real processor behind them.
#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "panels/DeEsserPanel.h"
#include "tests/panels/PanelTestSupport.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ids = k76::ids;
using paneltest::Rig;
using paneltest::Window;

namespace
{
struct DeEsserRig : Rig
{
    // Gives the processor a sample rate without preparing it. BandSpectrum::analyse leaves every
    // level as it was when the rate is 0, so a view fed at that rate would show nothing.
    DeEsserRig() { processor.setRateAndBufferSizeDetails (48000.0, 512); }
};

// A steady block of sibilance-like noise, the same every tick, so the view's
// spectrum settles and two pictures differ only by what the test changes.
void settle (DeEsserRig& rig, SibilanceView& view, float reduction)
{
    // One block is exactly one spectrum history (BandSpectrum::size samples), so each push
    // replaces the whole history and every tick analyses the same samples.
    static const auto hiss = k76test::whiteNoise (0.3, BandSpectrum::size, 11);
    // 80 ticks settle the levels from either side: a rise closes 60 % of the distance each tick,
    // and a fall at 0.7 dB a tick covers 56 dB.
    for (int i = 0; i < 80; ++i)
    {
        // The block goes in before the update, since an update that finds the tap empty takes the
        // tick as silence and the bands start to fall.
        rig.processor.getDeEsserTap().pushSamples (hiss.data(), (int) hiss.size());
        view.update (reduction);
    }
}
} // namespace

TEST (SibilanceView, FrequencyAxisRunsFrom900HzTo17kHzAndClampsOutside)
{
    // The plot runs from x = 5 to x = 195, so its middle is 5 + 190 / 2 = 100, where the geometric
    // mean of the two ends (about 3912 Hz) must fall.
    const juce::Rectangle<float> plot (5.0f, 4.0f, 190.0f, 72.0f);
    struct Case
    {
        float frequency, x;
    };
    const Case cases[] = {
        { 900.0f, 5.0f },
        { 17000.0f, 195.0f },
        { 500.0f, 5.0f },
        { 20000.0f, 195.0f },
        // Logarithmic: the geometric middle in the middle.
        { (float) std::sqrt (900.0 * 17000.0), 100.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (SibilanceView::xOfFrequency (c.frequency, plot), c.x, 1e-3) << c.frequency;
    // There and back again. The tolerance is relative, as the axis is logarithmic: 0.009 Hz at 900
    // Hz, 0.17 Hz at 17 kHz.
    for (float f : { 900.0f, 2000.0f, 5000.0f, 12000.0f, 17000.0f })
        EXPECT_NEAR (SibilanceView::frequencyAtX (SibilanceView::xOfFrequency (f, plot), plot), f, f * 1e-5);

    // A view too small to plot in has no axis, and no infinite frequency either.
    const juce::Rectangle<float> none (5.0f, 4.0f, 0.0f, 0.0f);
    // With no width, x = 5 is the plot's own edge (0 / 0 if divided plainly) and x = 9 lies beyond
    // it (4 / 0), so both ways of leaving the finite numbers are tried.
    EXPECT_TRUE (std::isfinite (SibilanceView::frequencyAtX (5.0f, none)));
    EXPECT_TRUE (std::isfinite (SibilanceView::frequencyAtX (9.0f, none)));
}

TEST (SibilanceView, CutBandShowsOnlyAboveAQuarterOfADecibel)
{
    DeEsserRig rig;
    SibilanceView view (rig.processor);
    view.setSize (200, 80);
    rig.set (ids::deEsserFrequency, 5000.0f);

    settle (rig, view, 0.14f);
    const auto below = kittest::snapshot (view);
    settle (rig, view, 0.15f);
    EXPECT_FALSE (view.showsCutBand());
    const auto at = kittest::snapshot (view);
    settle (rig, view, 0.16f);
    EXPECT_TRUE (view.showsCutBand());
    const auto above = kittest::snapshot (view);

    // The shading and the line hardly change between these three; only the cut band appears.
    EXPECT_TRUE (kittest::sameImages (below, at));
    const float line = SibilanceView::xOfFrequency (5000.0f, view.getPlotArea());
    int differing = 0, leftOfLine = 0;
    // Counts the pixels that changed by more than the tolerance of 1 when the band appeared, and
    // how many of them lie left of the frequency line. The column just before the line is left out
    // of the second count, as the line's soft edge may reach into it.
    for (int y = 0; y < at.getHeight(); ++y)
        for (int x = 0; x < at.getWidth(); ++x)
            if (! kittest::near (at.getPixelAt (x, y), above.getPixelAt (x, y), 1))
            {
                ++differing;
                leftOfLine += x < (int) line - 1 ? 1 : 0;
            }
    // Without a minimum number of changed pixels, the check on the left side would also pass if no
    // band were drawn at all.
    EXPECT_GT (differing, 50);
    EXPECT_EQ (leftOfLine, 0);

    // The frequency line sits on the axis, and below 900 Hz at the plot's left edge.
    const auto plot = view.getPlotArea();
    struct Case
    {
        float frequency, x;
    };
    const Case lines[] = { { 2000.0f, SibilanceView::xOfFrequency (2000.0f, plot) },
                           { 5000.0f, line },
                           { 10000.0f, SibilanceView::xOfFrequency (10000.0f, plot) } };
    for (const auto& c : lines)
    {
        rig.set (ids::deEsserFrequency, c.frequency);
        view.update (0.0f);
        const auto image = kittest::snapshot (view);
        // At no reduction the line is the accent at alpha 0.45, brighter than the shading beside it.
        const int lx = (int) std::floor (c.x), y = 10;
        // The comparison pixel is three columns to the right in the same row, clear of the line
        // but close enough to have nearly the same background.
        EXPECT_GT (image.getPixelAt (lx, y).getPerceivedBrightness(), image.getPixelAt (lx + 3, y).getPerceivedBrightness() + 0.05f)
            << c.frequency;
    }
    rig.set (ids::deEsserFrequency, 900.0f);
    const auto atEdge = kittest::snapshot (view);
    rig.set (ids::deEsserFrequency, 800.0f);
    EXPECT_TRUE (kittest::sameImages (atEdge, kittest::snapshot (view)));
}

TEST (SibilanceView, WithoutAudioTheSpectrumSinksAndATinyViewStaysSafe)
{
    DeEsserRig rig;
    SibilanceView view (rig.processor);
    view.setSize (200, 80);
    settle (rig, view, 2.0f);
    const float loud = view.getSpectrum().levelAt (8000.0f);
    // The fall below proves something only if the spectrum was well above the floor first.
    ASSERT_GT (loud, -60.0f);
    // Nothing is pushed, so each update counts as silence. At 0.7 dB a tick, 200 ticks allow a
    // fall of 140 dB, more than enough to reach the floor of -100 dB.
    for (int i = 0; i < 200; ++i)
        view.update (2.0f);
    EXPECT_FLOAT_EQ (view.getSpectrum().levelAt (8000.0f), -100.0f);
    EXPECT_TRUE (view.showsCutBand()); // the line and the cut stay

    // Too narrow, too low, and both. The reduction of 5 dB is far above the limit, so only the
    // missing plot can keep the cut band away; the snapshot then checks that painting gets
    // through.
    for (const auto size : { juce::Point<int> (8, 80), juce::Point<int> (200, 6), juce::Point<int> (2, 2) })
    {
        view.setSize (size.x, size.y);
        settle (rig, view, 5.0f);
        EXPECT_FALSE (view.showsCutBand()) << size.toString();
        (void) kittest::snapshot (view);
    }
}

TEST (DeEsserPanel, ChildrenFollowTheLayoutRules)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> frequency, threshold, listen, view, box;
    };
    // The meter box ends 12 above the panel's bottom and keeps its height of 144 while it can; the
    // controls must end 10 above it. As height runs out, the view and the listen button go to
    // nothing first, then the threshold knob, then the frequency knob: at 400 the box starts at
    // 244, so the threshold knob is cut from 88 to 234 - 160 = 74. In the last case the box itself
    // shrinks to 88 - 52 = 36, and widths stop at 0 instead of going negative.
    const Case cases[] = {
        { 220, 600, { 10, 52, 200, 94 }, { 10, 160, 200, 88 }, { 12, 402, 196, 32 }, { 10, 252, 200, 138 }, { 10, 444, 200, 144 } },
        { 220, 400, { 10, 52, 200, 94 }, { 10, 160, 200, 74 }, { 12, 234, 196, 0 }, { 10, 238, 200, 0 }, { 10, 244, 200, 144 } },
        { 180, 250, { 10, 52, 160, 32 }, { 10, 84, 160, 0 }, { 12, 84, 156, 0 }, { 10, 88, 160, 0 }, { 10, 94, 160, 144 } },
        { 3, 100, { 10, 52, 0, 0 }, { 10, 52, 0, 0 }, { 12, 52, 0, 0 }, { 10, 56, 0, 0 }, { 10, 52, 0, 36 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height);
        DeEsserRig rig;
        DeEsserPanel panel (rig.processor, rig.state());
        panel.setSize (c.width, c.height);
        EXPECT_EQ (panel.getFrequencyKnob().getBounds(), c.frequency);
        EXPECT_EQ (panel.getThresholdKnob().getBounds(), c.threshold);
        EXPECT_EQ (panel.getListenButton().getBounds(), c.listen);
        EXPECT_EQ (panel.getSibilanceView().getBounds(), c.view);
        EXPECT_EQ (panel.getMeterBox().getBounds(), c.box);
    }
}

TEST (DeEsserPanel, UpdateFeedsMeterViewAndGlowsAndListenIsAPlainToggle)
{
    DeEsserRig rig;
    DeEsserPanel panel (rig.processor, rig.state());
    panel.setSize (220, 600);
    EXPECT_EQ (panel.getTitle(), "De-Esser");

    Tessara::MeterReadings readings;
    readings.stageReduction[k76::stages::stageId (k76::StageKey::deEsser)] = 4.5f;
    readings.stageReduction[k76::stages::stageId (k76::StageKey::expander)] = 9.0f; // another stage's reduction is not the de-esser's
    panel.update (readings, 0.033f);
    EXPECT_FLOAT_EQ (panel.getMeter().getLevel (0), 4.5f);
    EXPECT_FLOAT_EQ (panel.getSibilanceView().getReduction(), 4.5f);
    EXPECT_GT (panel.getFrequencyKnob().getGlowLevel(), 0.0f);
    EXPECT_GT (panel.getThresholdKnob().getGlowLevel(), 0.0f);

    readings.stageReduction[k76::stages::stageId (k76::StageKey::deEsser)] = 0.0f;
    // Glow and meter fall back over several updates, so the loop gives them time to reach exactly
    // 0.
    for (int i = 0; i < 60; ++i)
        panel.update (readings, 0.033f);
    EXPECT_FLOAT_EQ (panel.getFrequencyKnob().getGlowLevel(), 0.0f);
    EXPECT_FLOAT_EQ (panel.getMeter().getLevel (0), 0.0f);

    Window window (panel);
    // Cleared so that the counts below cover the two clicks alone.
    rig.log.clear();
    const auto listen = paneltest::centreOf (panel.getListenButton());
    window.click (listen);
    EXPECT_FLOAT_EQ (rig.value (ids::deEsserListen), 1.0f);
    EXPECT_TRUE (panel.getListenButton().getToggleState());
    window.click (listen);
    EXPECT_FLOAT_EQ (rig.value (ids::deEsserListen), 0.0f);
    // One change for each click, and the frequency still at the value it had before: listening
    // touches no other parameter.
    EXPECT_EQ (rig.log.changes, 2);
    EXPECT_FLOAT_EQ (rig.value (ids::deEsserFrequency), 5000.0f);
}

TEST (SibilanceView, RepaintsOnlyWhenWhatItShowsHasChanged)
{
    DeEsserRig rig;
    SibilanceView view (rig.processor);
    view.setSize (200, 80);
    EXPECT_FALSE (view.update (0.0f)); // silence, no cut: the picture it starts with

    settle (rig, view, 2.0f);
    // The same hiss and cut again: the spectrum stands still.
    static const auto hiss = k76test::whiteNoise (0.3, BandSpectrum::size, 11);
    // Without this push the tick would count as silence, and the sinking spectrum would itself
    // call for a repaint.
    rig.processor.getDeEsserTap().pushSamples (hiss.data(), (int) hiss.size());
    EXPECT_FALSE (view.update (2.0f));

    struct Step
    {
        const char* what;
        float reduction, frequency;
        bool repaints;
    };
    // The order matters, as each step is judged against the picture the one before it left. 3.0 to
    // 3.01 dB is too little to repaint, while 0 to 0.14 dB does repaint although the cut band
    // stays hidden.
    const Step steps[] {
        { "a deeper cut", 3.0f, 6000.0f, true },
        { "the same", 3.0f, 6000.0f, false },
        { "a hundredth of a dB", 3.01f, 6000.0f, false },
        { "the split moved", 3.01f, 7000.0f, true },
        { "nothing new", 3.01f, 7000.0f, false },
        { "no cut", 0.0f, 7000.0f, true },
        { "a cut too small to show", 0.14f, 7000.0f, true },
        { "one that shows", 0.16f, 7000.0f, true },
    };
    for (const auto& s : steps)
    {
        rig.set (ids::deEsserFrequency, s.frequency);
        rig.processor.getDeEsserTap().pushSamples (hiss.data(), (int) hiss.size());
        const auto before = kittest::snapshot (view);
        EXPECT_EQ (view.update (s.reduction), s.repaints) << s.what;
        // Where no repaint is asked for, a fresh painting must match the old one; otherwise the
        // screen would keep a stale picture.
        if (! s.repaints)
        {
            EXPECT_TRUE (kittest::sameImages (before, kittest::snapshot (view))) << s.what;
        }
    }

    // Without audio the spectrum sinks out of sight and then stops repainting.
    int ticks = 0;
    // The bound of 1000 makes a view that never comes to rest fail the test instead of hanging it.
    while (view.update (3.01f) && ticks < 1000)
        ++ticks;
    // More than ten repaints show that the spectrum fades out gradually and is not dropped at
    // once.
    EXPECT_GT (ticks, 10);
    EXPECT_LT (ticks, 1000);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE (view.update (3.01f));
}
