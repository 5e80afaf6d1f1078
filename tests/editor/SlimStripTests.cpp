#include "editor/SlimColours.h"
#include "editor/SlimStrip.h"
#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "engine/Tessara.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/qev/ComponentProperties.h"
#include "panels/StageGlow.h"
#include "tests/kit/KitTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace ids = k76::ids;

namespace
{
using kittest::HostLog;

struct StripRig
{
    Tessara processor;
    HostLog log;
    kast::LookAndFeel look;
    SlimStrip strip { processor };

    StripRig()
    {
        processor.addListener (&log);
        strip.setLookAndFeel (&look);
        strip.setBounds (0, 0, 1420, 150);
    }
    ~StripRig()
    {
        strip.setLookAndFeel (nullptr);
        processor.removeListener (&log);
    }

    void set (const char* id, float realValue)
    {
        auto* p = processor.getParameterState().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (realValue));
    }
    float value (const char* id) { return processor.getParameterState().getRawParameterValue (id)->load(); }

    Slim::Stage& tile (const char* switchId)
    {
        for (auto* t : strip.tilesInOrder (strip.laidOutOrder))
            if (std::strcmp (t->switchId, switchId) == 0)
                return *t;
        ADD_FAILURE() << "no tile " << switchId;
        return *strip.inputTile;
    }
};

Tessara::MeterReadings quiet() { return {}; }

// Finishes the slide of every tile at once.
void finishSlides()
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    for (int i = 0; i < 20 && animator.isAnimating(); ++i)
        kittest::pumpMessages (40);
}
} // namespace

TEST (SlimStrip, TilesFollowTheStageOrderAt1420x150)
{
    struct Case
    {
        Tessara::StageOrder order;
        std::vector<const char*> titles;
        std::vector<int> x, widths;
    };
    const Case cases[] = {
        { { 0, 1, 2, 3, 4 },
          { "INPUT", "DE-ESSER", "EXPANDER", "COMPRESSOR", "3-BAND EQ", "LIMITER", "OUTPUT" },
          { 266, 438, 570, 702, 886, 1058, 1190 },
          { 166, 126, 126, 178, 166, 126, 60 } },
        { { 4, 3, 2, 1, 0 },
          { "INPUT", "LIMITER", "3-BAND EQ", "COMPRESSOR", "EXPANDER", "DE-ESSER", "OUTPUT" },
          { 266, 438, 570, 742, 926, 1058, 1190 },
          { 166, 126, 166, 178, 126, 126, 60 } },
    };

    for (const auto& c : cases)
    {
        StripRig rig;
        rig.processor.setStageOrder (c.order);
        // The next tick after a change slides the tiles into the new order.
        rig.strip.update (quiet(), 0.033f);
        finishSlides();
        const auto tiles = rig.strip.tilesInOrder (rig.strip.laidOutOrder);
        ASSERT_EQ (tiles.size(), 7u);
        for (size_t i = 0; i < tiles.size(); ++i)
        {
            EXPECT_STREQ (tiles[i]->title, c.titles[i]);
            EXPECT_EQ (tiles[i]->getBounds(), juce::Rectangle<int> (c.x[i], 14, c.widths[i], 122)) << c.titles[i];
        }
        EXPECT_EQ (rig.strip.readout.getBounds(), juce::Rectangle<int> (1256, 14, 150, 122));
    }
}

TEST (SlimStrip, KnobPlacesAndNaturalWidths)
{
    StripRig rig;
    // INPUT's three knobs on a 52 pixel pitch; OUTPUT's LEVEL at the tile's left edge.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (rig.strip.inputTile->knobs[(size_t) i]->getBounds(), juce::Rectangle<int> (1 + 52 * i, 35, 60, 75));
    EXPECT_EQ (rig.strip.outputTile->knobs[0]->getX(), 0);
    EXPECT_EQ (rig.strip.inputTile->knobs[0]->slider.getBounds(), juce::Rectangle<int> (0, 5, 60, 60));

    // A wider strip shares the spare width out, one pixel more to the later tiles first.
    rig.strip.setBounds (0, 0, 1500, 150);
    int sum = 0;
    for (auto* t : rig.strip.tilesInOrder (rig.strip.laidOutOrder))
        sum += t->getWidth();
    EXPECT_EQ (sum, 1064 - 6 * 6); // all of the available 1064 pixels but the six gaps
    EXPECT_EQ (rig.strip.readout.getRight(), 1500 - 14);
}

TEST (SlimStrip, RoundSliderAnswersInsideItsFace)
{
    StripRig rig;
    auto& s = rig.strip.inputTile->knobs[0]->slider; // 60 x 60: radius 24 around (30, 30)
    EXPECT_TRUE (s.hitTest (30, 30));
    EXPECT_TRUE (s.hitTest (54, 30));
    EXPECT_FALSE (s.hitTest (55, 30));
    EXPECT_FALSE (s.hitTest (2, 2));
    EXPECT_TRUE (s.hitTest (46, 46)); // 22.6 away
    EXPECT_FALSE (s.hitTest (47, 47)); // 24.04 away
}

TEST (SlimStrip, LadderRisesAtOnceFallsAt40DbPerSecond)
{
    StripRig rig;
    auto& deEsser = *rig.strip.stageTiles[0];
    auto r = quiet();
    r.stageReduction[k76::stages::stageId (k76::StageKey::deEsser)] = 3.0f;
    rig.strip.update (r, 0.033f);
    EXPECT_FLOAT_EQ (deEsser.ladderDb, 3.0f);

    // Lit segments are those whose threshold the reduction reaches: 0.5, 1, 2 and 3 dB.
    int lit = 0;
    for (float t : Slim::Stage::ladderThresholds)
        lit += deEsser.ladderDb >= t ? 1 : 0;
    EXPECT_EQ (lit, 4);

    // After the reduction stops it falls to zero within about 75 ms.
    rig.strip.update (quiet(), 0.05f);
    EXPECT_NEAR (deEsser.ladderDb, 1.0f, 1e-5);
    rig.strip.update (quiet(), 0.025f);
    EXPECT_NEAR (deEsser.ladderDb, 0.0f, 1e-5);

    // Capped at 24 dB; the other stages' ladders follow their own reductions.
    r.stageReduction[k76::stages::stageId (k76::StageKey::deEsser)] = 40.0f;
    r.stageReduction[k76::stages::stageId (k76::StageKey::limiter)] = 2.0f;
    rig.strip.update (r, 0.033f);
    EXPECT_FLOAT_EQ (deEsser.ladderDb, 24.0f);
    EXPECT_FLOAT_EQ (rig.strip.stageTiles[4]->ladderDb, 2.0f);
    EXPECT_FALSE (rig.strip.stageTiles[3]->hasLadder());
    EXPECT_FALSE (rig.strip.inputTile->hasLadder());
}

TEST (SlimStrip, EachStagesKnobsGlowAsItsPanelDoes)
{
    // At half of each stage's full scale, the stage's metered knobs glow half
    // way, as the stage's panel lights them.
    for (const auto key : { k76::StageKey::deEsser, k76::StageKey::expander, k76::StageKey::compressor, k76::StageKey::limiter })
    {
        StripRig rig;
        const int id = k76::stages::stageId (key);
        auto r = quiet();
        r.stageReduction[id] = 0.5f * k76::glow::fullScaleDb (key);
        for (int i = 0; i < 30; ++i)
            rig.strip.update (r, 0.033f);
        EXPECT_NEAR (rig.strip.stageTiles[(size_t) id]->knobs[0]->glow, 0.85f * k76::glow::ofReduction (key, r.stageReduction[id]), 1e-3)
            << k76::stages::of (key).title;
        EXPECT_NEAR (k76::glow::ofReduction (key, r.stageReduction[id]), 0.5f, 1e-6);
    }
}

TEST (SlimStrip, KnobsGlowWithTheirStage)
{
    StripRig rig;
    auto& deEsser = *rig.strip.stageTiles[0];
    auto r = quiet();
    r.stageReduction[k76::stages::stageId (k76::StageKey::deEsser)] = 3.0f; // half of the 6 dB that fills the de-esser's glow
    for (int i = 0; i < 30; ++i)
        rig.strip.update (r, 0.033f);
    for (auto& knob : deEsser.knobs)
    {
        EXPECT_NEAR (knob->glow, 0.85f * 0.5f, 1e-3);
        EXPECT_NEAR ((float) knob->slider.getProperties()["qevGlow"], knob->glow, 0.005f);
    }
    // A stage with nothing to do does not glow.
    EXPECT_EQ (rig.strip.stageTiles[3]->knobs[0]->glow, 0.0f);

    // A value change (automation) pulses the knob, which fades over 0.35 s.
    auto& low = *rig.strip.stageTiles[3]->knobs[0];
    rig.set (ids::eqLowGain, 6.0f);
    EXPECT_EQ (low.pulse, 1.0f);
    rig.strip.update (quiet(), 0.1f);
    EXPECT_NEAR (low.pulse, 1.0f - 0.1f / 0.35f, 1e-5);
    EXPECT_GT (low.glow, 0.5f);
    for (int i = 0; i < 60; ++i)
        rig.strip.update (quiet(), 0.033f);
    EXPECT_EQ (low.glow, 0.0f);
    EXPECT_EQ ((float) low.slider.getProperties()["qevGlow"], 0.0f);

    // Dragging holds the glow at full.
    low.dragging = true;
    for (int i = 0; i < 10; ++i)
        rig.strip.update (quiet(), 0.033f);
    EXPECT_NEAR (low.glow, 1.0f, 1e-3);
}

TEST (SlimStrip, DriveNeedsAColourAndLevelGivesWayToLoudness)
{
    StripRig rig;
    auto& drive = *rig.strip.inputTile->knobs[1];
    auto& level = *rig.strip.outputTile->knobs[0];

    rig.set (ids::inputColour, 0.0f); // Clean
    rig.set (ids::loudnessOn, 1.0f);
    rig.strip.update (quiet(), 0.033f);
    EXPECT_FALSE (drive.slider.isEnabled());
    EXPECT_FALSE (level.slider.isEnabled());

    // A disabled knob does not glow, even when its stage works hard.
    auto r = quiet();
    r.inputStagePeak[0] = 1.0f;
    for (int i = 0; i < 10; ++i)
        rig.strip.update (r, 0.033f);
    EXPECT_EQ (drive.glow, 0.0f);

    rig.set (ids::inputColour, 1.0f); // Tube
    rig.set (ids::loudnessOn, 0.0f);
    rig.strip.update (r, 0.033f);
    EXPECT_TRUE (drive.slider.isEnabled());
    EXPECT_TRUE (level.slider.isEnabled());
    // The drive meter: a full-scale peak is (0 + 30) / 24 clamped to 1, scaled by the drive.
    for (int i = 0; i < 30; ++i)
        rig.strip.update (r, 0.033f);
    const float drivePercent = rig.value (ids::inputDrive);
    EXPECT_NEAR (drive.glow, 0.85f * (0.4f + 0.6f * drivePercent / 100.0f), 2e-3);
}

TEST (SlimStrip, TileSwitchesAndOnState)
{
    StripRig rig;
    auto& compressor = *rig.strip.stageTiles[2];
    rig.set (ids::compressorOn, 0.0f);
    rig.strip.update (quiet(), 0.033f);
    EXPECT_FALSE (compressor.isOn);
    rig.set (ids::compressorOn, 1.0f);
    rig.strip.update (quiet(), 0.033f);
    EXPECT_TRUE (compressor.isOn);
}

namespace
{
// The strip in a window on the virtual display, pressed through its peer as
// the window system delivers presses.
struct StripWindow
{
    StripRig& rig;
    juce::Component window;

    explicit StripWindow (StripRig& r) : rig (r)
    {
        window.setBounds (20, 20, 1420, 150);
        window.addAndMakeVisible (rig.strip);
        window.addToDesktop (0);
        window.setVisible (true);
        kittest::pumpMessages (100);
    }
    ~StripWindow()
    {
        juce::ModifierKeys::currentModifiers = {};
        window.removeFromDesktop();
    }

    void click (juce::Component& target, juce::Point<int> at, juce::ModifierKeys keys = {})
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto p = window.getLocalPoint (&target, at).toFloat();
        const auto press = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
        juce::ModifierKeys::currentModifiers = keys;
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, keys, 1.0f, 0.0f, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, press, 1.0f, 0.0f, now + 1);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, keys, 1.0f, 0.0f, now + 2);
        juce::ModifierKeys::currentModifiers = {};
        // Far apart in time, so that two presses are never one double-click.
        juce::Thread::sleep (5);
    }
};
} // namespace

TEST (SlimStrip, PressZonesOfTilesAndReadout)
{
    const kittest::PointerLock pointer;
    StripRig rig;
    StripWindow win (rig);
    std::vector<juce::String> opened, soloed;
    rig.strip.onOpenStage = [&] (const char* id) { opened.push_back (id); };
    rig.strip.onSolo = [&] (const char* id) { soloed.push_back (id); };

    auto& eq = *rig.strip.stageTiles[3];
    // The LED toggles eqOn as one complete gesture.
    const bool before = rig.value (ids::eqOn) > 0.5f;
    win.click (eq, { 12, 14 });
    EXPECT_NE (rig.value (ids::eqOn) > 0.5f, before);
    EXPECT_EQ (rig.log.begins, 1);
    EXPECT_EQ (rig.log.ends, 1);
    EXPECT_EQ (rig.log.openWhenChanged, rig.log.changes);

    // Alt on the LED solos and toggles nothing.
    win.click (eq, { 12, 14 }, juce::ModifierKeys::altModifier);
    EXPECT_EQ (soloed, std::vector<juce::String> { "eqOn" });
    EXPECT_EQ (rig.log.begins, 1);

    // The header opens; the very edge and the body do nothing.
    win.click (eq, { 30, 3 });
    win.click (eq, { 1, 10 });
    win.click (eq, { 10, 1 });
    win.click (eq, { eq.getWidth() - 3, 10 });
    EXPECT_EQ (opened, std::vector<juce::String> { "eqOn" });

    // The readout: its LED toggles loudnessOn, Alt solos it, its header opens the loudness section.
    auto& readout = rig.strip.readout;
    const bool loud = rig.value (ids::loudnessOn) > 0.5f;
    win.click (readout, { 47, 16 });
    EXPECT_NE (rig.value (ids::loudnessOn) > 0.5f, loud);
    EXPECT_EQ (rig.log.begins, 2);
    win.click (readout, { 47, 16 }, juce::ModifierKeys::altModifier);
    EXPECT_EQ (soloed.back(), "loudnessOn");
    win.click (readout, { 80, 14 });
    EXPECT_EQ (opened.back(), "loudnessOn");
    win.click (readout, { 80, 60 });
    EXPECT_EQ (opened.size(), 2u);
}

TEST (SlimStrip, KnobDoubleClickResetsToTheDefault)
{
    const kittest::PointerLock pointer;
    StripRig rig;
    StripWindow win (rig);
    auto& threshold = *rig.strip.stageTiles[2]->knobs[0];
    rig.set (ids::compressorThreshold, -40.0f);
    const auto* param = rig.processor.getParameterState().getParameter (ids::compressorThreshold);
    const float defaultValue = param->convertFrom0to1 (param->getDefaultValue());
    ASSERT_NE (rig.value (ids::compressorThreshold), defaultValue);
    rig.log = {};

    // Alt-click on the knob is the single-click form of the reset.
    win.click (threshold.slider, { 30, 30 }, juce::ModifierKeys::altModifier);
    EXPECT_NEAR (rig.value (ids::compressorThreshold), defaultValue, 1e-4);
    EXPECT_EQ (rig.log.begins, 1);
    EXPECT_EQ (rig.log.ends, 1);
    EXPECT_EQ (rig.log.openWhenChanged, rig.log.changes);
    EXPECT_EQ (threshold.slider.getTitle(), param->getName (64));
}

TEST (SlimReadout, TextsSegmentsAndWarning)
{
    StripRig rig;
    auto& readout = rig.strip.readout;
    rig.set (ids::loudnessOn, 1.0f);

    // Nothing measured yet.
    readout.update (quiet(), 0.033f);
    EXPECT_TRUE (readout.isOn);
    EXPECT_EQ (readout.shortTermText, "--.-");
    EXPECT_EQ (readout.truePeakText, "-inf");

    // The texts refresh at most every 0.25 s; the first tick refreshes at once.
    auto r = quiet();
    r.shortTermLufs = -18.04f;
    r.ceilingDbtp = -1.0f;
    r.truePeakDbtp = -0.96f;
    readout.update (r, 0.033f);
    EXPECT_EQ (readout.shortTermText, "--.-");
    for (int i = 0; i < 7; ++i)
        readout.update (r, 0.033f);
    EXPECT_EQ (readout.shortTermText, "-18.0");
    EXPECT_EQ (readout.truePeakText, "-1.0");
    EXPECT_FALSE (readout.overCeiling); // -0.96 is within the ceiling's 0.05 dB

    r.truePeakDbtp = -0.94f;
    for (int i = 0; i < 8; ++i)
        readout.update (r, 0.033f);
    EXPECT_EQ (readout.truePeakText, "-0.9");
    EXPECT_TRUE (readout.overCeiling);

    // Peaks of 0.5 (-6.02 dB): segments up to the -9 dB one light, green; then 24 dB/s fall.
    r.outputPeak[0] = 0.5f;
    r.outputPeak[1] = 0.25f;
    readout.update (r, 0.033f);
    int lit = 0;
    for (float t : Slim::Readout::peakThresholds)
        lit += readout.peakDb[0] >= t ? 1 : 0;
    EXPECT_EQ (lit, 10);
    EXPECT_NEAR (readout.peakDb[1], 20.0f * std::log10 (0.25f), 1e-4);
    readout.update (quiet(), 0.5f);
    EXPECT_NEAR (readout.peakDb[0], 20.0f * std::log10 (0.5f) - 12.0f, 1e-4);
}

TEST (SlimReadout, PaintsStateInItsColours)
{
    StripRig rig;
    auto& readout = rig.strip.readout;
    rig.set (ids::loudnessOn, 1.0f);
    auto r = quiet();
    r.outputPeak[0] = r.outputPeak[1] = 1.0f;
    readout.update (r, 0.033f);
    readout.setHighlighted (true);
    auto image = kittest::snapshot (readout);
    // The top segment of the left bar is red at 0 dB, the LED teal, the outline teal.
    const float e = (122.0f - 16.0f) / 16.0f;
    const int topSegmentY = (int) ((122 - 8) - 16 * e + 1 + 1);
    EXPECT_TRUE (kittest::near (image.getPixelAt (14, topSegmentY), juce::Colour (slim::colours::red)));
    EXPECT_TRUE (kittest::near (image.getPixelAt (47, 16), juce::Colour (slim::colours::teal)));
    EXPECT_TRUE (kittest::near (image.getPixelAt (75, 0), juce::Colour (slim::colours::teal), 40));

    rig.set (ids::loudnessOn, 0.0f);
    readout.update (quiet(), 0.033f);
    readout.setHighlighted (false);
    image = kittest::snapshot (readout);
    EXPECT_TRUE (kittest::near (image.getPixelAt (47, 16), juce::Colour (slim::colours::unlit)));
}

TEST (SlimStrip, HighlightFollowsTheSwitchId)
{
    StripRig rig;
    rig.strip.setHighlight (ids::compressorOn);
    EXPECT_TRUE (rig.strip.stageTiles[2]->highlighted);
    EXPECT_FALSE (rig.strip.stageTiles[3]->highlighted);
    EXPECT_FALSE (rig.strip.readout.highlighted);
    rig.strip.setHighlight (ids::loudnessOn);
    EXPECT_FALSE (rig.strip.stageTiles[2]->highlighted);
    EXPECT_TRUE (rig.strip.readout.highlighted);
    rig.strip.setHighlight (nullptr);
    EXPECT_FALSE (rig.strip.readout.highlighted);

    // The outline is drawn in the tile's colour; an off tile is veiled.
    rig.strip.setHighlight (ids::eqOn);
    rig.set (ids::eqOn, 0.0f);
    rig.strip.update (quiet(), 0.033f);
    auto& eq = *rig.strip.stageTiles[3];
    const auto image = kittest::snapshot (eq);
    EXPECT_TRUE (kittest::near (image.getPixelAt (eq.getWidth() / 2, 0), juce::Colour (0xffd390af), 60));
    EXPECT_TRUE (kittest::near (image.getPixelAt (12, 14), juce::Colour (slim::colours::unlit)));
}

namespace
{
// An editor content under the strip: the root of the layer caches.
struct LayerRoot : juce::Component, kast::LayerCache::Owner
{
    explicit LayerRoot (bool isRoot) : layer (*this, isRoot) {}
    kast::LayerCache& getLayerCache() noexcept override { return layer; }
    void paint (juce::Graphics& g) override { layer.paint (g); }
    void paintLayer (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff0f1012)); }
    kast::LayerCache layer;
};

struct LayeredStrip
{
    explicit LayeredStrip (bool cached) : root (cached)
    {
        root.setLookAndFeel (&look);
        root.addAndMakeVisible (strip);
        root.setBounds (0, 0, 1440, 170);
        strip.setBounds (9, 11, 1420, 150);
        kast::LayerCache::refreshTree (root);
    }
    ~LayeredStrip() { root.setLookAndFeel (nullptr); }

    std::vector<Slim::Knob*> knobs()
    {
        std::vector<Slim::Knob*> all;
        for (auto* t : strip.tilesInOrder (strip.laidOutOrder))
            for (auto& k : t->knobs)
                all.push_back (k.get());
        return all;
    }

    Tessara processor;
    kast::LookAndFeel look;
    LayerRoot root;
    SlimStrip strip { processor };
};
} // namespace

// Neighbouring knobs overlap: each one's cache holds its left neighbour's
// static drawing there, and its slider draws the neighbour's live glow.
TEST (SlimStrip, OverlappingKnobsCachedPaintTheSamePixelsAsPaintingDirectly)
{
    LayeredStrip cached (true), direct (false);
    for (auto* k : cached.knobs())
    {
        EXPECT_TRUE (k->getLayerCache().isAttached()) << k->label;
        EXPECT_TRUE (k->slider.getLayerCache().isAttached()) << k->label;
    }
    EXPECT_FALSE (direct.knobs().front()->isOpaque());

    struct Case
    {
        const char* what;
        double proportion;
        std::function<double (int)> glow;
    };
    const Case cases[] {
        { "at rest", 0.5, [] (int) { return 0.0; } },
        { "all glowing", 1.0, [] (int i) { return 0.3 + 0.05 * i; } },
        { "every other glowing", 0.0, [] (int i) { return i % 2 == 0 ? 1.0 : 0.0; } },
        { "the others glowing", 1.0, [] (int i) { return i % 2 == 1 ? 0.85 : 0.0; } },
        { "all glowing, at the minimum", 0.0, [] (int) { return 1.0; } },
        { "at rest again", 0.25, [] (int) { return 0.0; } },
    };
    for (const auto& c : cases)
    {
        for (auto* rig : { &cached, &direct })
        {
            int i = 0;
            for (auto* k : rig->knobs())
            {
                k->slider.setValue (k->slider.proportionOfLengthToValue (c.proportion), juce::sendNotificationSync);
                k->slider.getProperties().set (qev::props::glow, c.glow (i++));
                k->slider.repaint();
            }
        }
        const auto a = kittest::snapshot (cached.root), b = kittest::snapshot (direct.root);
        EXPECT_TRUE (kittest::sameImages (a, b)) << c.what;
    }
}

// A change of glow alone is drawn within the slider's glow area: painting
// only there over the earlier picture gives what a whole paint gives.
TEST (SlimStrip, AGlowChangeRepaintsOnlyWhereItDraws)
{
    LayeredStrip cached (true), direct (false);
    const auto setGlows = [] (LayeredStrip& rig, double glow) {
        int i = 0;
        for (auto* k : rig.knobs())
        {
            k->slider.setValue (k->slider.proportionOfLengthToValue (0.15 * (i % 7)), juce::sendNotificationSync);
            k->slider.getProperties().set (qev::props::glow, i % 3 == 0 ? 0.0 : glow * (double) (i + 1) / 17.0);
            ++i;
        }
    };
    setGlows (cached, 0.6);
    auto picture = kittest::snapshot (cached.root);
    setGlows (cached, 0.9);
    setGlows (direct, 0.9);
    int smaller = 0;
    {
        juce::Graphics g (picture);
        for (auto* k : cached.knobs())
        {
            const auto area = cached.root.getLocalArea (&k->slider, k->slider.glowRepaintArea());
            smaller += area.getWidth() * area.getHeight() < 60 * 60 ? 1 : 0;
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (area);
            cached.root.paintEntireComponent (g, false);
        }
    }
    EXPECT_TRUE (kittest::sameImages (picture, kittest::snapshot (direct.root)));
    EXPECT_GT (smaller, 0);
}
