/*
 * Feeds fixed inputs to meters, a meter box and status lights and checks the levels, texts,
 * colours and pixels that result. Time is simulated: setLevels takes the elapsed seconds, so a
 * meter's state depends on the calls before it and their dt. Two tests put the component in a
 * RepaintRecorder and compare snapshots taken around each change: a pixel that changed must lie in
 * an area asked for, and an update that changes nothing must ask for none.
 */
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/Meters.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/kit/RepaintRecorder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Turns decibels into the linear peak a level meter takes, so inputs can be written in dB: -6 dB
// becomes about 0.501.
float gain (float dB) { return std::pow (10.0f, dB / 20.0f); }
} // namespace

TEST (Meter, LevelBallisticsNumberAndColour)
{
    kast::Meter m (kast::Meter::level, 2, "OUT");
    struct Step
    {
        float left, right, dt;
        float bar0, bar1;
        const char* number;
        juce::uint32 colour;
    };
    // The rows share one meter, so their order matters. In the third, 0.5 s at 24 dB/s takes both
    // bars down 12 dB. In the fourth, 0.6 s takes off another 14.4 dB: the left bar, at -26.4, is
    // still falling towards -30, while the number, held for 1.1 s by then, already reads -30.0.
    const Step steps[] {
        { 0.0f, 0.0f, 0.033f, -100.0f, -100.0f, "-inf", 0xff8a8c94 }, // silence
        { 1.0f, gain (-6.0f), 0.033f, 0.0f, -6.0f, "0.0", 0xffef5b5b }, // 0 dBFS: red at the limit
        { 0.0f, 0.0f, 0.5f, -12.0f, -18.0f, "0.0", 0xffef5b5b }, // falls 24 dB/s; number held
        { gain (-30.0f), 0.0f, 0.6f, -26.4f, -32.4f, "-30.0", 0xff8a8c94 }, // hold over: follows the input
    };
    for (const auto& s : steps)
    {
        m.setLevels (s.left, s.right, s.dt);
        EXPECT_NEAR (m.getLevel (0), s.bar0, 1e-3);
        EXPECT_NEAR (m.getLevel (1), s.bar1, 1e-3);
        EXPECT_EQ (m.getNumberText(), s.number);
        EXPECT_EQ (m.getNumberColour().getARGB(), s.colour);
    }
}

TEST (Meter, ReductionBallisticsAndText)
{
    kast::Meter m (kast::Meter::reduction, 1, "GR");
    struct Step
    {
        float input, dt;
        float bar;
        const char* number;
        juce::uint32 colour;
    };
    // Inputs here are dB, not linear peaks. 0.04 rounds to 0.0 and stays grey; 0.1 shows and turns
    // amber. The fall starts from the capped 24, not from 30: 0.1 s at 40 dB/s leaves 20.
    const Step steps[] {
        { 0.04f, 0.033f, 0.04f, "0.0 dB", 0xff8a8c94 },
        { 0.1f, 0.033f, 0.1f, "-0.1 dB", 0xfff5a524 },
        { 30.0f, 0.033f, 24.0f, "-30.0 dB", 0xfff5a524 }, // the bar stops at 24 dB, the number does not
        { 0.0f, 0.1f, 20.0f, "-30.0 dB", 0xfff5a524 }, // falls 40 dB/s
        { 0.0f, 1.0f, 0.0f, "0.0 dB", 0xff8a8c94 },
    };
    for (const auto& s : steps)
    {
        m.setLevels (s.input, 0.0f, s.dt);
        EXPECT_NEAR (m.getLevel (0), s.bar, 1e-4) << s.number;
        EXPECT_EQ (m.getNumberText(), s.number);
        EXPECT_EQ (m.getNumberColour().getARGB(), s.colour);
    }
}

// The hold is renewed from the input each time it runs out, so the number of
// a falling signal moves in one-second steps (not at the 0.25 s refresh).
TEST (Meter, HoldStepsOncePerSecond)
{
    kast::Meter m (kast::Meter::level, 1, {});
    // A binary fraction, so eight steps add up to exactly 1 s. Step 8 then takes over -2 * 8 = -16
    // dB, and step 16 takes -32.
    const float dt = 0.125f;
    struct Row
    {
        int step;
        float shown;
    };
    const Row rows[] { { 0, 0.0f }, { 1, 0.0f }, { 7, 0.0f }, { 8, -16.0f }, { 9, -16.0f }, { 15, -16.0f }, { 16, -32.0f }, { 20, -32.0f } };
    size_t next = 0;
    for (int k = 0; k <= 20; ++k)
    {
        m.setLevels (gain (-2.0f * (float) k), 0.0f, dt);
        // Rows must be in ascending step order, since next moves on only when its own row matches.
        if (next < std::size (rows) && rows[next].step == k)
        {
            EXPECT_NEAR (m.getShownValue(), rows[next].shown, 1e-3) << "step " << k;
            ++next;
        }
    }
    // A rise of more than 0.05 dB shows at once.
    m.setLevels (gain (-10.0f), 0.0f, dt);
    EXPECT_NEAR (m.getShownValue(), -10.0f, 1e-3);
}

TEST (Meter, SegmentsThresholdsAndColours)
{
    struct Count
    {
        float t;
        int count;
    };
    // 50 gives the same 16 as 105.6, so the count does not shrink with t at the low end.
    const Count counts[] { { 50.0f, 16 }, { 105.6f, 16 }, { 112.0f, 17 }, { 132.0f, 20 } };
    for (const auto& c : counts)
        EXPECT_EQ (kast::Meter::segmentCount (c.t), c.count) << c.t;

    kast::Meter level (kast::Meter::level, 1, {});
    for (int j = 0; j < 16; ++j)
        EXPECT_FLOAT_EQ (level.segmentThreshold (j, 16), kast::Meter::levelScale[j]) << j;
    EXPECT_EQ (level.segmentColour (15, 16).getARGB(), 0xffef5b5bu);
    EXPECT_EQ (level.segmentColour (10, 16).getARGB(), 0xfff5a524u);
    EXPECT_EQ (level.segmentColour (9, 16).getARGB(), 0xff4ade80u);

    level.setLimitLevel (-1.2f); // keeps the top segments 0.1 dB apart
    // The limit becomes the top threshold and pushes segment 14 down to -1.3. Segment 13, at -2.0,
    // is already more than 0.1 dB below that.
    EXPECT_FLOAT_EQ (level.segmentThreshold (15, 16), -1.2f);
    EXPECT_FLOAT_EQ (level.segmentThreshold (14, 16), -1.3f);
    EXPECT_FLOAT_EQ (level.segmentThreshold (13, 16), -2.0f);

    // With 16 segments each threshold is a scale entry. With 32, the centre of segment 1 falls at
    // (1 + 0.5) / 2 - 0.5 = 0.25 of the way from entry 0 to entry 1, so 0.5 and 1.0 give 0.625.
    kast::Meter reduction (kast::Meter::reduction, 1, {});
    for (int j = 0; j < 16; ++j)
        EXPECT_FLOAT_EQ (reduction.segmentThreshold (j, 16), kast::Meter::reductionScale[j]);
    // 32 segments: interpolated half-way between scale entries.
    EXPECT_FLOAT_EQ (reduction.segmentThreshold (1, 32), 0.5f + (1.0f - 0.5f) * 0.25f);
}

TEST (Meter, PaintedBarsLightFromTheBottom)
{
    kast::Meter m (kast::Meter::level, 1, "IN");
    m.setBounds (0, 0, 60, 150);
    m.setLevels (1.0f, 1.0f, 0.033f); // everything lit
    const auto full = kittest::snapshot (m);
    // Gets no setLevels call, so it shows the unlit colour where the full meter is green.
    kast::Meter quiet (kast::Meter::level, 1, "IN");
    quiet.setBounds (0, 0, 60, 150);
    const auto empty = kittest::snapshot (quiet);

    // Single bar: x0 = (60 - 50) / 2 + 18 = 23, 14 wide.
    const int x = 30;
    EXPECT_TRUE (kittest::near (full.getPixelAt (x, 113), juce::Colour (0xff4ade80), 2)) << full.getPixelAt (x, 113).toString();
    EXPECT_TRUE (kittest::near (full.getPixelAt (x, 3), juce::Colour (0xffef5b5b), 2)) << full.getPixelAt (x, 3).toString();
    EXPECT_TRUE (kittest::near (empty.getPixelAt (x, 113), juce::Colour (0xff2a2b31), 2));
}

TEST (MeterBox, LightOnlyWithALabel)
{
    kast::Meter a (kast::Meter::level, 2, "IN");
    kast::MeterBox box ("INPUT", { &a });
    box.setBounds (0, 0, 100, 160);
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (6, 26, 88, 126));

    box.setLight (2);
    const auto noLabel = kittest::snapshot (box);
    box.setLabel ("PEAK");
    const auto withLabel = kittest::snapshot (box);
    // This gives (85, 13); the integer division turns (12 - 9) / 2 into 1.
    const int lx = 100 - 19 + 4, ly = (12 - 9) / 2 + 8 + 4;
    EXPECT_TRUE (kittest::near (withLabel.getPixelAt (lx, ly), juce::Colour (0xffef5b5b), 2)) << withLabel.getPixelAt (lx, ly).toString();
    EXPECT_FALSE (kittest::near (noLabel.getPixelAt (lx, ly), juce::Colour (0xffef5b5b), 40));
    box.setLight (0);
    const auto off = kittest::snapshot (box);
    EXPECT_TRUE (kittest::near (off.getPixelAt (lx, ly), juce::Colour (0xff2a2b31), 2));
}

TEST (StatusLights, NoneOrOneLit)
{
    kast::StatusLights lights ({ { "BELOW", juce::Colour (0xff4ade80) }, { "SOFT", juce::Colour (0xfff5a524) }, { "ABOVE", juce::Colour (0xffef5b5b) } });
    lights.setBounds (0, 0, 150, 34);
    // Three lights share 150 pixels, 50 each. Integer division gives 19 + 5 = 24 and 3 + 5 = 8, so
    // the centres are (24, 8), (74, 8) and (124, 8).
    const auto dotCentre = [] (int i) { return juce::Point<int> (i * 50 + (50 - 11) / 2 + 5, (18 - 11) / 2 + 5); };

    auto image = kittest::snapshot (lights);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (image.getPixelAt (dotCentre (i).x, dotCentre (i).y).getARGB(), 0xff232429u);

    lights.setActive (1);
    EXPECT_EQ (lights.getActive(), 1);
    image = kittest::snapshot (lights);
    EXPECT_EQ (image.getPixelAt (dotCentre (1).x, dotCentre (1).y).getARGB(), 0xfff5a524u);
    EXPECT_EQ (image.getPixelAt (dotCentre (0).x, dotCentre (0).y).getARGB(), 0xff232429u);
}

TEST (Meter, RepaintsOnlyWhatItDrawsDifferently)
{
    kast::LookAndFeel look;
    for (int kind : { kast::Meter::level, kast::Meter::reduction })
    {
        kast::Meter m (kind, kind == kast::Meter::level ? 2 : 1, "M");
        m.setSize (70, 240);
        // Built after setSize, because the recorder takes the content's size once, in its
        // constructor.
        kittest::RepaintRecorder screen (m);
        const auto asInput = [kind] (float dB) { return kind == kast::Meter::level ? gain (dB) : dB; };
        // A level walk: a steady level (nothing new once the number has
        // settled), small wobbles inside one segment, a jump, a fall.
        std::vector<float> walk;
        for (int i = 0; i < 40; ++i)
            walk.push_back (kind == kast::Meter::level ? -20.0f + 0.01f * (float) (i % 3) : 5.0f + 0.01f * (float) (i % 3));
        for (int i = 0; i < 20; ++i)
            walk.push_back (kind == kast::Meter::level ? -3.0f : 14.0f);
        // 120 steps of 0.033 s make 3.96 s, enough for a level bar to fall about 95 dB from -3.
        for (int i = 0; i < 120; ++i)
            walk.push_back (kind == kast::Meter::level ? -100.0f : 0.0f);

        auto before = screen.snapshot();
        int steadyRepaints = 0, repaints = 0;
        for (size_t i = 0; i < walk.size(); ++i)
        {
            screen.clear();
            m.setLevels (asInput (walk[i]), asInput (walk[i]), 0.033f);
            const auto after = screen.snapshot();
            EXPECT_EQ (screen.stalePixels (before, after), juce::String()) << "kind " << kind << ", step " << i;
            if (! screen.isEmpty())
            {
                ++repaints;
                // The first 10 steps, 0.33 s, are left out to let the number settle. After that
                // the wobble between -20.00 and -19.98 still rounds to -20.0, so even a renewed
                // hold gives the same text.
                if (i >= 10 && i < 40)
                    ++steadyRepaints;
            }
            before = after;
        }
        EXPECT_EQ (steadyRepaints, 0) << "kind " << kind;
        EXPECT_GT (repaints, 3) << "kind " << kind;
        // Fallen to rest: nothing more to draw.
        screen.clear();
        // The areas are cleared once, before all ten updates, so a repaint from any of them fails
        // the check.
        for (int i = 0; i < 10; ++i)
            m.setLevels (asInput (walk.back()), asInput (walk.back()), 0.033f);
        EXPECT_TRUE (screen.isEmpty()) << screen.describe();
    }
}

TEST (MeterBox, ALightRepaintsItsRowOnlyWhenItChanges)
{
    kast::LookAndFeel look;
    kast::Meter a (kast::Meter::level, 2, "IN");
    kast::MeterBox box ("INPUT", { &a });
    box.setBounds (0, 0, 100, 160);
    box.setLabel ("PEAK");
    kittest::RepaintRecorder screen (box);

    auto before = screen.snapshot();
    for (int state : { 1, 1, 2, 2, 0, 0, 2, 1, 0 })
    {
        // Must be read before setLight, which replaces the state compared with.
        const bool changes = state != box.getLight();
        screen.clear();
        box.setLight (state);
        const auto after = screen.snapshot();
        EXPECT_EQ (screen.stalePixels (before, after), juce::String()) << state;
        EXPECT_EQ (screen.isEmpty(), ! changes) << state;
        // When nothing was asked, the empty list's bounds end at 0 and pass as well.
        EXPECT_LE (screen.getAreas().getBounds().getBottom(), 28) << "the meters stay as they are: " << screen.describe();
        before = after;
    }
}
