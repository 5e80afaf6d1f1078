/*
 * Checks the expander and compressor panels with the same templated code, which works because both
 * offer the same getters for five knobs, an LED and a reduction meter. One check builds a panel at
 * several sizes and compares the children's rectangles. The other goes from parameter to LED, from
 * knob to parameter, and then from meter readings to meter and glow, in that order, because moving
 * the knobs makes them glow too. Every case starts with its own Rig, declared before the panels
 * bound to its state, so no values carry over. The last tests put both panels on one state to
 * compare glow scaling and help texts.
 */
#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "kit/qev/ComponentProperties.h"
#include "panels/CompressorPanel.h"
#include "panels/ExpanderPanel.h"
#include "tests/panels/PanelTestSupport.h"

#include <gtest/gtest.h>

namespace ids = k76::ids;
using paneltest::Rig;

namespace
{
constexpr float tick = 0.033f;

// The fifth knob is the one that differs between the panels: range in the expander, makeup in the
// compressor.
struct Bounds
{
    juce::Rectangle<int> threshold, ratio, attack, release, fifth, box;
};

template <typename Panel>
Bounds boundsOf (Panel& p)
{
    return { p.getThresholdKnob().getBounds(), p.getRatioKnob().getBounds(), p.getAttackKnob().getBounds(),
             p.getReleaseKnob().getBounds(), p.getFifthKnob().getBounds(), p.getReductionBox().getBounds() };
}

struct LayoutCase
{
    int width, height, side; // side -1: no margins
    Bounds expected;
};

// The content is 20 narrower than the panel and each pair of knobs halves it: 168 gives 148 and
// 74. The box keeps its 144 and ends 12 above the bottom, as in 356 + 144 = 512 - 12. Setting the
// side margin to 0 also moves the content in by 6 at top and bottom, so there the box ends at 548
// - 6 - 12 = 530.
const LayoutCase layoutCases[] = {
    // In the strip: 168 wide, no side margins, the chain's height plus 12.
    { 168, 548, 0, { { 10, 58, 74, 94 }, { 84, 58, 74, 94 }, { 10, 166, 74, 88 }, { 84, 166, 74, 88 }, { 10, 268, 148, 88 }, { 10, 386, 148, 144 } } },
    // In the one-stage editor.
    { 176, 512, -1, { { 10, 52, 78, 94 }, { 88, 52, 78, 94 }, { 10, 160, 78, 88 }, { 88, 160, 78, 88 }, { 10, 262, 156, 88 }, { 10, 356, 156, 144 } } },
    // An odd width leaves the rightmost column empty; a short panel runs out of rows.
    { 101, 300, -1, { { 10, 52, 40, 92 }, { 50, 52, 40, 92 }, { 10, 144, 40, 0 }, { 50, 144, 40, 0 }, { 10, 144, 81, 0 }, { 10, 144, 81, 144 } } },
    // A body 1 pixel wide: the pairs get nothing, the fifth knob the full width.
    { 21, 400, -1, { { 10, 52, 0, 94 }, { 10, 52, 0, 94 }, { 10, 160, 0, 84 }, { 10, 160, 0, 84 }, { 10, 244, 1, 0 }, { 10, 244, 1, 144 } } },
};

void expectBounds (const Bounds& actual, const Bounds& expected)
{
    EXPECT_EQ (actual.threshold, expected.threshold);
    EXPECT_EQ (actual.ratio, expected.ratio);
    EXPECT_EQ (actual.attack, expected.attack);
    EXPECT_EQ (actual.release, expected.release);
    EXPECT_EQ (actual.fifth, expected.fifth);
    EXPECT_EQ (actual.box, expected.box);
}

template <typename Panel>
void checkLayout()
{
    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        Rig rig;
        Panel panel (rig.state());
        // Set before the size, so the layout that follows setSize already uses it. With -1 the
        // panel keeps the margins it was built with.
        if (c.side >= 0)
            panel.setMargins (c.side);
        panel.setSize (c.width, c.height);
        expectBounds (boundsOf (panel), c.expected);
    }
}

// knobIds must follow the order of the knobs array in checkStage: threshold, ratio, attack,
// release, fifth. reductionIndex is the stage's place in stageReduction, and glowDivisor is the
// reduction in decibels at which the glow is full.
struct StageCase
{
    const char* title;
    juce::uint32 accent;
    const char* onId;
    std::array<const char*, 5> knobIds;
    int reductionIndex;
    float glowDivisor;
    const char* boxName;
};

template <typename Panel>
void checkStage (const StageCase& s)
{
    Rig rig;
    Panel panel (rig.state());
    EXPECT_EQ (panel.getName(), s.title);
    EXPECT_EQ (panel.getAccent(), juce::Colour (s.accent));
    // Off, then on, so the LED has to follow a change whatever state it starts in.
    rig.set (s.onId, 0.0f);
    EXPECT_FALSE (panel.getLed().getToggleState());
    rig.set (s.onId, 1.0f);
    EXPECT_TRUE (panel.getLed().getToggleState());

    // Every knob moves its own parameter.
    kast::Knob* knobs[] = { &panel.getThresholdKnob(), &panel.getRatioKnob(), &panel.getAttackKnob(),
                            &panel.getReleaseKnob(), &panel.getFifthKnob() };
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (s.knobIds[i]);
        auto& slider = knobs[i]->getSlider();
        EXPECT_EQ ((float) slider.getValue(), rig.value (s.knobIds[i]));
        // The synchronous notification writes the parameter before the next line reads it. Moving
        // to the minimum also shows that the slider's range starts where the parameter accepts it.
        slider.setValue (slider.getMinimum(), juce::sendNotificationSync);
        EXPECT_NEAR (rig.value (s.knobIds[i]), (float) slider.getMinimum(), 1.0e-4f);
        EXPECT_FALSE ((bool) slider.getProperties()[qev::props::bipolar]);
    }
    EXPECT_EQ (qev::props::getString (panel.getReductionBox(), qev::props::helpName), s.boxName);

    // Let the pulses of those changes die away.
    for (int i = 0; i < 40; ++i)
        panel.update ({}, tick);

    // The stage's own reduction reading drives the meter and the first two glows.
    for (float r : { 3.0f, 6.0f, 12.0f, 30.0f, 0.0f })
    {
        SCOPED_TRACE (r);
        Tessara::MeterReadings readings;
        // Every other stage reads 20, enough for a full glow with either divisor, so a panel that
        // looked at the wrong index would fail at once.
        for (int k = 0; k < 5; ++k)
            readings.stageReduction[k] = k == s.reductionIndex ? r : 20.0f; // other stages must not count
        // 60 ticks are about two seconds, long enough for the glow to come within 0.005 of its
        // target both when rising and when falling back to 0 after 30.
        for (int i = 0; i < 60; ++i)
            panel.update (readings, tick);
        // The glow grows in step with the reduction and is capped at 0.85. With a divisor of 6, a
        // reading of 3 gives 0.5 * 0.85 = 0.425, while 6, 12 and 30 all give 0.85.
        const float target = juce::jlimit (0.0f, 1.0f, r / s.glowDivisor) * 0.85f;
        EXPECT_NEAR (panel.getThresholdKnob().getGlowLevel(), target, 0.005f);
        EXPECT_NEAR (panel.getRatioKnob().getGlowLevel(), target, 0.005f);
        EXPECT_EQ (panel.getAttackKnob().getGlowLevel(), 0.0f);
        EXPECT_EQ (panel.getReleaseKnob().getGlowLevel(), 0.0f);
        EXPECT_EQ (panel.getFifthKnob().getGlowLevel(), 0.0f);
        // The meter stops at 24, so a reading of 30 shows as 24. The glow has its own cap and may
        // be full long before that.
        EXPECT_NEAR (panel.getReductionMeter().getLevel (0), std::min (r, 24.0f), 1.0e-4f);
        EXPECT_EQ (panel.getReductionMeter().getLevel (1), 0.0f);
    }
}
} // namespace

TEST (ExpanderPanel, ChildBoundsAtTheNaturalAndAtOddSizes)
{
    checkLayout<ExpanderPanel>();
}

TEST (CompressorPanel, ChildBoundsAtTheNaturalAndAtOddSizes)
{
    checkLayout<CompressorPanel>();
}

TEST (ExpanderPanel, BindingsMeterAndGlows)
{
    // Index 1 is the expander's place in the readings, and its glow is full at 12 dB.
    checkStage<ExpanderPanel> ({ "Expander", 0xff63b482, ids::expanderOn, { ids::expanderThreshold, ids::expanderRatio, ids::expanderAttack, ids::expanderRelease, ids::expanderRange }, 1, 12.0f, "Range Reduction" });
}

TEST (CompressorPanel, BindingsMeterAndGlows)
{
    // Index 2 is the compressor's place in the readings. Its glow is full at 6 dB, half of what
    // the expander needs.
    checkStage<CompressorPanel> ({ "Compressor", 0xff5da8cd, ids::compressorOn, { ids::compressorThreshold, ids::compressorRatio, ids::compressorAttack, ids::compressorRelease, ids::compressorMakeup }, 2, 6.0f, "Gain Reduction" });
}

TEST (DynamicsPanels, GlowTargetAtThreeDbOfReduction)
{
    // One step from rest with dt = 0.04 s rises all the way to the target.
    Rig rig;
    ExpanderPanel expander (rig.state());
    CompressorPanel compressor (rig.state());
    Tessara::MeterReadings readings;
    // Both panels get the same readings object, and each has to pick out its own stage.
    readings.stageReduction[k76::stages::stageId (k76::StageKey::expander)] = 3.0f;
    readings.stageReduction[k76::stages::stageId (k76::StageKey::compressor)] = 3.0f;
    expander.update (readings, 0.04f);
    compressor.update (readings, 0.04f);
    // The same 3 dB is half of the compressor's 6 but a quarter of the expander's 12, so the
    // compressor glows twice as strongly.
    EXPECT_NEAR (compressor.getThresholdKnob().getGlowLevel(), 0.5f * 0.85f, 1.0e-5f);
    EXPECT_NEAR (expander.getThresholdKnob().getGlowLevel(), 0.25f * 0.85f, 1.0e-5f);
}

TEST (DynamicsPanels, HelpTexts)
{
    Rig rig;
    ExpanderPanel expander (rig.state());
    CompressorPanel compressor (rig.state());
    // Both panels use the same names for the first four knobs, and only the fifth tells them
    // apart.
    const std::pair<juce::Component*, const char*> names[] = {
        { &expander.getThresholdKnob(), "Threshold" },
        { &expander.getRatioKnob(), "Ratio" },
        { &expander.getAttackKnob(), "Attack" },
        { &expander.getReleaseKnob(), "Release" },
        { &expander.getFifthKnob(), "Range" },
        { &compressor.getThresholdKnob(), "Threshold" },
        { &compressor.getRatioKnob(), "Ratio" },
        { &compressor.getAttackKnob(), "Attack" },
        { &compressor.getReleaseKnob(), "Release" },
        { &compressor.getFifthKnob(), "Makeup" },
    };
    for (auto [c, name] : names)
    {
        EXPECT_EQ (qev::props::getString (*c, qev::props::helpName), name);
        EXPECT_TRUE (qev::props::getString (*c, qev::props::helpDescription).isNotEmpty()) << name;
    }
    // The product's wording, though the default release reads 141 ms on the knob.
    EXPECT_EQ (qev::props::getString (expander.getReleaseKnob(), qev::props::helpDescription),
               "How gently it closes when the voice stops (142 ms by default). Slower sounds more natural; too fast can "
               "cut off word endings.");
}
