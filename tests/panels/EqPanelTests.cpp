// The EQ panel with a real processor behind it.
#include "engine/ParameterIds.h"
#include "panels/EqPanel.h"
#include "tests/panels/PanelTestSupport.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace ids = k76::ids;
using paneltest::Rig;
using paneltest::Window;

namespace
{
// The sample rate is set in the constructor, so it is already 48000 when a test builds its panel
// on this processor.
struct EqRig : Rig
{
    EqRig() { processor.setRateAndBufferSizeDetails (48000.0, 512); }
};
} // namespace

// Checks the layout at a tall, a very low and a medium size. For 320 x 520 the columns are (300 -
// 36) / 3 = 88 wide. The rows start at 52 + 140 + 14 + 16 = 222 and share the 286 pixels down to
// 508, which gives 95 each with one pixel left over.
TEST (EqPanel, CurveButtonCaptionsAndKnobGridFollowTheLayoutRules)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> curve, hpf;
        int captionY, captionHeight, columnWidth;
        // The full height of a row, before the parts kept free below the knob and the row caption
        // are taken off. Zero means there was no room left for rows.
        int rowY[3], rowHeight;
    };
    const Case cases[] = {
        // body (10, 52, 300, 456): 140 curve, 14 gap, 16 captions, three rows of 95
        { 320, 520, { 10, 52, 300, 140 }, { 18, 60, 88, 20 }, 206, 16, 88, { 222, 317, 412 }, 95 },
        // body (10, 52, 250, 150): the curve takes 140, the gap the rest
        { 270, 214, { 10, 52, 250, 140 }, { 18, 60, 88, 20 }, 202, 0, 71, { 202, 202, 202 }, 0 },
        // body (10, 52, 380, 336)
        { 400, 400, { 10, 52, 380, 140 }, { 18, 60, 88, 20 }, 206, 16, 114, { 222, 277, 332 }, 55 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height);
        EqRig rig;
        EqPanel panel (rig.processor);
        panel.setSize (c.width, c.height);
        EXPECT_EQ (panel.getCurve().getBounds(), c.curve);
        EXPECT_EQ (panel.getHighPassButton().getBounds(), c.hpf);
        for (int k = 0; k < 3; ++k)
        {
            // The body starts at x = 10, and the 36 pixels after it hold the row captions.
            const int columnX = 10 + 36 + k * c.columnWidth;
            EXPECT_EQ (panel.getColumnCaptionArea (k), juce::Rectangle<int> (columnX, c.captionY, c.columnWidth, c.captionHeight)) << k;
            EXPECT_EQ (panel.getRowCaptionArea (k), juce::Rectangle<int> (10, c.rowY[k], 36, juce::jmax (0, c.rowHeight - 36))) << k;
            const juce::Rectangle<int> knobRow[3] = { panel.getFrequencyKnob (k).getBounds(), panel.getBandwidthKnob (k).getBounds(),
                                                      panel.getGainKnob (k).getBounds() };
            // A knob leaves 14 pixels free at the foot of its row, so a 95 pixel row gives a knob
            // area of 81. The limit at zero matters for the 270 x 214 case, where 0 - 14 would
            // give a negative height.
            for (int row = 0; row < 3; ++row)
                EXPECT_EQ (knobRow[row], juce::Rectangle<int> (columnX, c.rowY[row], c.columnWidth, juce::jmax (0, c.rowHeight - 14)))
                    << "band " << k << " row " << row;
        }
    }
}

// Covers both directions: a parameter change reaches the caption through update(), and a click on
// the button reaches the parameter.
TEST (EqPanel, HighPassButtonFollowsItsParameterAndItsFrequency)
{
    EqRig rig;
    EqPanel panel (rig.processor);
    panel.setSize (320, 520);
    auto& hpf = panel.getHighPassButton();
    // Read before the first update(), so the constructor or the layout must already have set the
    // caption.
    EXPECT_EQ (hpf.getButtonText(), "HPF 80 Hz");
    EXPECT_EQ (panel.getTitle(), "3-Band EQ");

    const Tessara::MeterReadings readings;
    struct Case
    {
        float frequency;
        juce::String text;
    };
    for (const auto& c : { Case { 120.0f, "HPF 120 Hz" }, Case { 20.0f, "HPF 20 Hz" }, Case { 300.0f, "HPF 300 Hz" } })
    {
        rig.set (ids::eqHighPassFrequency, c.frequency);
        panel.update (readings, 0.033f);
        EXPECT_EQ (hpf.getButtonText(), c.text);
    }

    Window window (panel);
    window.click (paneltest::centreOf (hpf));
    EXPECT_FLOAT_EQ (rig.value (ids::eqHighPass), 1.0f);
    EXPECT_TRUE (hpf.getToggleState());
    window.click (paneltest::centreOf (hpf));
    EXPECT_FLOAT_EQ (rig.value (ids::eqHighPass), 0.0f);
}

TEST (EqPanel, StartsFromAnEmptyTapAndDimsTheCurveWhileOff)
{
    // The order matters: the noise goes into the tap before the panel exists, so an empty tap
    // afterwards shows that building the panel discarded it.
    EqRig rig;
    const auto stale = k76test::whiteNoise (0.5, 6000, 2);
    rig.processor.getEqTap().pushSamples (stale.data(), (int) stale.size());
    EqPanel panel (rig.processor);
    EXPECT_EQ (rig.processor.getEqTap().getNumReady(), 0);
    panel.setSize (320, 520);

    // Nothing stale reaches the spectrum: it stays silent.
    panel.update (Tessara::MeterReadings(), 0.033f);
    EXPECT_FLOAT_EQ (panel.getCurve().getSpectrum().getBandLevel (40), -100.0f);

    // The peak of a boost, drawn in the accent, at 40 % of its alpha while the EQ is off.
    rig.set (ids::eqMidGain, 12.0f);
    // The curve has to take in the new gain before responseDb() is asked for the height of the
    // line below.
    panel.update (Tessara::MeterReadings(), 0.033f);
    auto& curve = panel.getCurve();
    const auto plot = curve.getPlotArea();
    // 1500 Hz lies on the flank of the mid bell, whose centre is at 1000 Hz by default. The pixel
    // read is thus on the line but away from the middle of the band's dot.
    const int x = juce::roundToInt (EqCurve::xOfFrequency (1500.0f, plot));
    const int y = juce::roundToInt (EqCurve::yOfGain (curve.responseDb (1500.0f), plot));
    const auto on = kittest::snapshot (curve).getPixelAt (x, y);
    rig.set (ids::eqOn, 0.0f);
    panel.update (Tessara::MeterReadings(), 0.033f);
    const auto off = kittest::snapshot (curve).getPixelAt (x, y);
    const juce::Colour accent (EqPanel::accent);
    EXPECT_TRUE (kittest::near (on, accent, 24)) << on.toDisplayString (true);
    // The two limits bracket the dimmed line: clearly darker than before, yet still brighter than
    // the dark background colour, so a line that vanished would fail too. An exact 40 % is not
    // expected, because the background shows through a translucent line.
    EXPECT_LT (off.getPerceivedBrightness(), on.getPerceivedBrightness() * 0.7f);
    EXPECT_GT (off.getPerceivedBrightness(), juce::Colour (0xff1a1b1f).getPerceivedBrightness() + 0.05f);
}
