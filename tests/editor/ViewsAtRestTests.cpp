// Every view comes to rest after the voice stops: once its picture no longer
// changes it asks for no more paints, and its decaying display values reach
// their resting values exactly, never through denormal floats. Counted in
// repaint requests from ticks driven by the test, not by a clock.
#include "editor/SlimPopup.h"
#include "editor/VoiceContent.h"
#include "stage_editor/PartContent.h"
#include "tests/editor/StageViewTestSupport.h"
#include "tests/kit/RepaintRecorder.h"
#include "tests/stage_editor/StageEditorTestSupport.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
constexpr double rate = 48000.0;

enum class Kind
{
    full,
    slim,
    slimPopup,
    stageView,
    part
};

struct ViewCase
{
    const char* name;
    Kind kind;
    int build = -1; // the one-stage build, index into k76test::partBuilds()
};

// A view on a recording desktop with a real processor, its ticks driven here
// with the elapsed time its timer or frame callback would measure.
struct View
{
    std::unique_ptr<Tessara> processor;
    std::unique_ptr<VoiceContent> voice;
    std::unique_ptr<PartContent> part;
    std::unique_ptr<StageViewContent> stage;
    std::vector<std::unique_ptr<kittest::RepaintRecorder>> recorders;
    std::function<void()> step;
    double tickSeconds = 0.033;
    std::vector<float> speech = k76test::speech (rate, 0.5f);
    size_t position = 0;

    explicit View (const ViewCase& c)
    {
        processor = c.kind == Kind::part ? std::make_unique<Tessara> (k76test::partBuilds()[(size_t) c.build].settings)
                                         : std::make_unique<Tessara>();
        processor->setRateAndBufferSizeDetails (rate, 512);
        processor->prepareToPlay (rate, 512);
        switch (c.kind)
        {
            case Kind::full:
            case Kind::slim:
            case Kind::slimPopup:
                voice = std::make_unique<VoiceContent> (*processor);
                voice->stopTimer();
                voice->setViewMode (c.kind == Kind::full ? 0 : 1);
                recorders.push_back (std::make_unique<kittest::RepaintRecorder> (*voice));
                if (c.kind == Kind::slimPopup)
                {
                    voice->openSlimPopup ("compressorOn");
                    // The popup's own window, recorded as the editor's is.
                    auto* popup = voice->slimPopup.get();
                    popup->removeFromDesktop();
                    recorders.push_back (std::make_unique<kittest::RepaintRecorder> (*popup));
                }
                step = [this] { voice->tickBy ((float) tickSeconds); };
                break;
            case Kind::stageView:
                tickSeconds = 1.0 / 60.0;
                stage = std::make_unique<StageViewContent> (*processor);
                stage->setSize (1090, 540);
                recorders.push_back (std::make_unique<kittest::RepaintRecorder> (*stage));
                step = [this] { stage->advanceFrameBy (tickSeconds); };
                break;
            case Kind::part:
            {
                const auto& build = k76test::partBuilds()[(size_t) c.build];
                part = std::make_unique<PartContent> (*processor, build.part);
                recorders.push_back (std::make_unique<kittest::RepaintRecorder> (*part));
                step = [this] { part->tickBy ((float) tickSeconds); };
                break;
            }
        }
    }

    ~View()
    {
        // The popup's recorder lets go of it before the editor closes it.
        while (recorders.size() > 0)
            recorders.pop_back();
        if (voice != nullptr)
            voice->closeSlimPopup();
        voice.reset();
        part.reset();
        stage.reset();
        processor->releaseResources();
    }

    // One tick's audio, voice or silence, then the tick; the repaints it asked for.
    int tick (bool voiced)
    {
        const int samples = (int) std::lround (tickSeconds * rate);
        juce::AudioBuffer<float> buffer (2, 400);
        juce::MidiBuffer midi;
        for (int start = 0; start < samples; start += 400)
        {
            const int n = std::min (400, samples - start);
            buffer.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                const float x = voiced ? speech[position++ % speech.size()] : 0.0f;
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor->processBlock (buffer, midi);
        }
        for (auto& r : recorders)
            r->clear();
        step();
        int requests = 0;
        for (auto& r : recorders)
            requests += r->getRequests();
        return requests;
    }

    int ticksFor (double seconds) const { return (int) std::lround (seconds / tickSeconds); }

    // What each recorded window draws now. The Stage View's is taken short of its right margin: a
    // paint that reaches there has the next frame touch up the edges of the readings.
    std::vector<juce::Image> pictures() const
    {
        std::vector<juce::Image> images;
        for (const auto& r : recorders)
            images.push_back (stage != nullptr ? r->snapshot (stage->getLocalBounds().withRight (stage->getRowBounds().getRight()))
                                               : r->snapshot());
        return images;
    }
};

[[maybe_unused]] void PrintTo (const ViewCase& c, std::ostream* out) { *out << c.name; }

class ViewAtRest : public ::testing::TestWithParam<ViewCase>
{
};

std::vector<ViewCase> viewCases()
{
    std::vector<ViewCase> cases { { "Full", Kind::full }, { "Slim", Kind::slim }, { "SlimPopup", Kind::slimPopup }, { "StageView", Kind::stageView } };
    const auto& builds = k76test::partBuilds();
    for (size_t b = 0; b < builds.size(); ++b)
        cases.push_back ({ builds[b].prefix, Kind::part, (int) b });
    return cases;
}
} // namespace

TEST_P (ViewAtRest, AsksForNoPaintOnceItsPictureRestsAfterTheVoiceStops)
{
    View view (GetParam());

    int voicedRequests = 0;
    for (int i = 0, n = view.ticksFor (3.0); i < n; ++i)
        voicedRequests += view.tick (true);
    EXPECT_GT (voicedRequests, 0) << "the voice moves the picture";

    // Silence until a whole second of ticks asks for nothing.
    int silentTicks = 0, quiet = 0;
    const int mostTicks = view.ticksFor (10.0);
    while (quiet < view.ticksFor (1.0) && silentTicks < mostTicks)
    {
        quiet = view.tick (false) == 0 ? quiet + 1 : 0;
        ++silentTicks;
    }
    ASSERT_LT (silentTicks, mostTicks) << "still repainting after 10 s of silence";
    RecordProperty ("secondsToRest", juce::String ((double) (silentTicks - quiet) * view.tickSeconds, 2).toStdString());

    // At rest it stays at rest.
    int requests = 0;
    for (int i = 0, n = view.ticksFor (3.0); i < n; ++i)
        requests += view.tick (false);
    EXPECT_EQ (requests, 0);
    for (auto& r : view.recorders)
        EXPECT_TRUE (r->isEmpty()) << r->describe();
}

TEST_P (ViewAtRest, WhileTheVoicePlaysRepaintsAreAskedWhereThePictureChangesAndOnlyThere)
{
    View view (GetParam());
    int requests = 0, ofNoChange = 0;
    auto before = view.pictures();
    for (int i = 0, n = view.ticksFor (5.0); i < n; ++i)
    {
        requests += view.tick (i < view.ticksFor (3.0));
        auto after = view.pictures();
        for (size_t r = 0; r < view.recorders.size(); ++r)
        {
            ofNoChange += view.recorders[r]->repaintsOfNoChange (before[r], after[r]);
            // And never less than what changed. The Stage View decides by where its values land to a
            // 512th of a pixel: its curves, whose outlines the renderer makes from them, may then be off
            // by one level of anti-aliasing at a pixel until their next repaint.
            EXPECT_EQ (view.recorders[r]->stalePixels (before[r], after[r], view.stage != nullptr ? 1 : 0), juce::String())
                << "tick " << i;
        }
        before = std::move (after);
    }
    EXPECT_GT (requests, 0);
    // The Stage View's whole frames may now and then redraw a part unchanged; no more than one in fifty.
    if (view.stage != nullptr)
        EXPECT_LE (ofNoChange * 50, requests) << ofNoChange << " of " << requests;
    else
        EXPECT_EQ (ofNoChange, 0) << "of " << requests;
}

INSTANTIATE_TEST_SUITE_P (EveryView, ViewAtRest, ::testing::ValuesIn (viewCases()),
                          [] (const ::testing::TestParamInfo<ViewCase>& param) { return std::string (param.param.name); });

namespace
{
bool isDenormal (float v) { return std::fpclassify (v) == FP_SUBNORMAL; }
} // namespace

TEST (StageViewDecay, EveryDisplayValueReachesItsRestExactlyAndNeverThroughDenormals)
{
    namespace ids = k76::ids;
    stagetest::Rig rig;
    StageViewContent content (rig.processor);
    content.setSize (1090, 540);
    auto& g = content.getGraph();
    // Hard on the voice, so that every dynamics stage and Clarify reduce.
    rig.set (ids::compressorThreshold, -40.0f);
    rig.set (ids::limiterThreshold, -20.0f);
    rig.set (ids::expanderThreshold, -30.0f);
    rig.set (ids::deEsserThreshold, -50.0f);
    rig.set (ids::inputClarify, 100.0f);

    const auto voice = k76test::speech (stagetest::rate, 0.5f);
    float deepest = 0.0f;
    const auto check = [&] (int frame) {
        std::vector<float> values { g.inputLevel, g.outputLevel, g.inputHold, g.outputHold };
        values.insert (values.end(), g.reduction.begin(), g.reduction.end());
        values.insert (values.end(), g.clarifyBands.begin(), g.clarifyBands.end());
        values.insert (values.end(), g.onAmount.begin(), g.onAmount.end());
        values.insert (values.end(), g.inputSpectrum.begin(), g.inputSpectrum.end());
        values.insert (values.end(), g.outputSpectrum.begin(), g.outputSpectrum.end());
        values.insert (values.end(), g.peakSpectrum.begin(), g.peakSpectrum.end());
        for (const float v : values)
            if (isDenormal (v))
            {
                ADD_FAILURE() << "a denormal display value at frame " << frame;
                return false;
            }
        return true;
    };

    int frame = 0;
    for (size_t start = 0; start + stagetest::frameSamples <= voice.size() && start < (size_t) (2.0 * stagetest::rate);
         start += stagetest::frameSamples, ++frame)
    {
        rig.run (voice.data() + start, stagetest::frameSamples);
        content.advanceFrameBy (1.0 / 60.0);
        for (const float r : g.reduction)
            deepest = std::max (deepest, r);
        ASSERT_TRUE (check (frame));
    }
    EXPECT_GT (deepest, 1.0f) << "the stages reduce on the voice";

    // The compressor switched off as the voice stops: its on amount falls to 0, the others stay at 1.
    rig.set (ids::compressorOn, 0.0f);
    const std::vector<float> silence (stagetest::frameSamples, 0.0f);
    for (int i = 0; i < 60 * 12; ++i, ++frame)
    {
        rig.run (silence);
        content.advanceFrameBy (1.0 / 60.0);
        ASSERT_TRUE (check (frame));
    }

    // The expander keeps reducing the silence by its range; the other stages let go entirely.
    const auto held = g.reduction;
    rig.run (silence);
    content.advanceFrameBy (1.0 / 60.0);
    for (int i = 0; i < StageGraph::numCurveStages; ++i)
    {
        EXPECT_EQ (g.reduction[(size_t) i], i == StageGraph::expStage ? held[(size_t) i] : 0.0f)
            << StageGraph::curveStages[(size_t) i].name;
        EXPECT_EQ (g.onAmount[(size_t) i], i == StageGraph::compStage ? 0.0f : 1.0f) << StageGraph::curveStages[(size_t) i].name;
    }
    for (const float b : g.clarifyBands)
        EXPECT_EQ (b, 0.0f);
    for (int i = 0; i < StageGraph::numBands; ++i)
    {
        EXPECT_EQ (g.inputSpectrum[(size_t) i], -90.0f) << "band " << i;
        EXPECT_EQ (g.outputSpectrum[(size_t) i], -90.0f) << "band " << i;
        EXPECT_EQ (g.peakSpectrum[(size_t) i], -90.0f) << "band " << i;
    }
    EXPECT_EQ (g.inputLevel, -100.0f);
    EXPECT_EQ (g.outputLevel, -100.0f);
    EXPECT_EQ (g.inputHold, -100.0f);
    EXPECT_EQ (g.outputHold, -100.0f);

    // And the picture stands still: no part asks to be repainted.
    rig.run (silence);
    content.advanceFrameBy (1.0 / 60.0);
    const auto& changes = content.getLastChanges();
    EXPECT_FALSE (changes.graph);
    EXPECT_FALSE (changes.level);
    for (const bool b : changes.boxes)
        EXPECT_FALSE (b);
}

TEST (LoudnessPulse, WhileMeasuringThePulseRepaintsOnlyTheStatusLineAndNothingGoesStale)
{
    const auto& builds = k76test::partBuilds();
    int build = 0;
    while (juce::String (builds[(size_t) build].prefix) != "loudness")
        ++build;
    View view ({ "loudness", Kind::part, build });
    auto& p = view.processor->getParameterState();
    auto* mode = p.getParameter (k76::ids::loudnessMode);
    mode->setValueNotifyingHost (mode->convertTo0to1 (1.0f)); // manual
    view.tick (false);
    view.processor->startMeasurement();
    auto& strip = *view.part->getLoudnessStrip();

    int pulseOnly = 0;
    auto before = view.pictures();
    for (int i = 0; i < view.ticksFor (2.0); ++i)
    {
        view.tick (true);
        auto after = view.pictures();
        auto& recorder = *view.recorders.front();
        EXPECT_EQ (recorder.stalePixels (before[0], after[0]), juce::String()) << "tick " << i;
        const auto statusLine = recorder.boundsOf (strip).getPosition()
                                + strip.getStatusLineBox().expanded (8).translated (0, strip.getTopInset()).getPosition();
        juce::RectangleList<int> rest (recorder.getAreas());
        rest.subtract (juce::Rectangle<int> (statusLine.x, statusLine.y, strip.getStatusLineBox().getWidth() + 16,
                                             strip.getStatusLineBox().getHeight() + 16));
        pulseOnly += (! recorder.isEmpty() && rest.isEmpty()) ? 1 : 0;
        before = std::move (after);
    }
    EXPECT_TRUE (strip.isPulsing());
    EXPECT_GT (pulseOnly, 0) << "ticks that repainted the status line alone";
}
