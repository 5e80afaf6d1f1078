// Pictures of the Stage View fed with speech through the processor, written
// into the build folder.
#include "editor/StageWindow.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/qev/WindowSettings.h"
#include "tests/editor/StageViewTestSupport.h"
#include "tests/editor/StageViewX11.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace ids = k76::ids;
using stagetest::Rig;

namespace
{
void voiceSettings (Rig& rig)
{
    for (const char* id : { ids::inputOn, ids::deEsserOn, ids::expanderOn, ids::compressorOn, ids::eqOn, ids::limiterOn,
                            ids::outputOn })
        rig.set (id, 1.0f);
    rig.set (ids::inputClarify, 70.0f);
    rig.set (ids::deEsserThreshold, -40.0f);
    rig.set (ids::expanderThreshold, -50.0f);
    rig.set (ids::compressorThreshold, -28.0f);
    rig.set (ids::compressorRatio, 4.0f);
    rig.set (ids::limiterThreshold, -12.0f);
    rig.set (ids::eqLowGain, 3.0f);
    rig.set (ids::eqMidGain, -2.5f);
    rig.set (ids::eqMidFrequency, 400.0f);
    rig.set (ids::eqHighGain, 4.0f);
    rig.set (ids::eqHighPass, 1.0f);
    rig.set (ids::eqHighPassFrequency, 90.0f);
}

// The content with speech run through it up to (about) the given fraction of the text.
juce::Image picture (Rig& rig, StageViewContent& content, const std::vector<float>& speech, double fraction)
{
    rig.feed (content, speech, 0, (int) (speech.size() * fraction));
    return content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
}

// Share of pixels in an area that differ from the background colour.
double drawnShare (const juce::Image& image, juce::Rectangle<int> area)
{
    int drawn = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            drawn += kittest::near (image.getPixelAt (x, y), juce::Colour (0xff0f1012), 6) ? 0 : 1;
    return (double) drawn / (double) std::max (1, area.getWidth() * area.getHeight());
}
} // namespace

TEST (StageViewPicture, SpeechThroughTheProcessor)
{
    const auto speech = k76test::speech (stagetest::rate, 0.7f);
    ASSERT_FALSE (speech.empty()) << "espeak-ng is needed for this picture";

    Rig rig;
    voiceSettings (rig);
    StageViewContent content (rig.processor);
    content.setSize (1090, 540);
    auto& graph = content.getGraph();
    graph.hoverFrequency = 2500.0f; // the readout, as under the mouse

    const auto image = picture (rig, content, speech, 0.45);
    ASSERT_TRUE (stagetest::writePng (image, "stage-view.png"));

    // Live values: spectra above the floor, a level on both meters, gain reduction shown.
    float loudest = -90.0f;
    for (float v : graph.outputSpectrum)
        loudest = std::max (loudest, v);
    EXPECT_GT (loudest, -60.0f);
    EXPECT_GT (graph.inputLevel, -30.0f);
    EXPECT_GT (graph.outputLevel, -30.0f);
    EXPECT_GT (graph.reduction[StageGraph::compStage], 0.5f);
    EXPECT_GT (drawnShare (image, content.getGraphBounds()), 0.5);
}

TEST (StageViewPicture, SmallestWindowWithAFocus)
{
    const auto speech = k76test::speech (stagetest::rate, 0.7f);
    ASSERT_FALSE (speech.empty());

    Rig rig;
    voiceSettings (rig);
    StageViewContent content (rig.processor);
    content.setSize (640, 400);
    content.setSoloStage (StageGraph::compStage);
    auto& graph = content.getGraph();
    const auto dot = graph.dotPosition (1);
    graph.mouseMove (kittest::mouseEvent (graph, dot, dot, {}, 0, false)); // the mid dot's label

    const auto image = picture (rig, content, speech, 0.6);
    ASSERT_TRUE (stagetest::writePng (image, "stage-view-640x400-focus.png"));
    EXPECT_GT (drawnShare (image, content.getGraphBounds()), 0.5);
}

// The window itself on the display, taken from the X server while speech
// plays through the processor in real time and the window's own frames run.
TEST (StageViewPicture, TheWindowOnTheDisplay)
{
    const kittest::PointerLock display; // other test programs' windows stay out of the picture
    const auto speech = k76test::speech (stagetest::rate, 0.7f);
    ASSERT_FALSE (speech.empty());
    stagex11::ignoreXErrors();
    qev::WindowSettings::setBounds ("K-76", "stageView", {});

    Rig rig;
    voiceSettings (rig);
    kast::LookAndFeel look;
    StageWindow window (rig.processor, &look, nullptr, { 0, 0, 600, 400 });
    const auto bounds = window.getBounds();
    ASSERT_EQ (bounds, juce::Rectangle<int> (612, 0, 1090, 540));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    int played = 0;
    while (played + stagetest::frameSamples <= (int) (speech.size() * 0.45))
    {
        const auto due = (int) ((juce::Time::getMillisecondCounterHiRes() - start) * 0.001 * stagetest::rate);
        while (played + stagetest::frameSamples <= due)
        {
            rig.run (speech.data() + played, stagetest::frameSamples);
            played += stagetest::frameSamples;
        }
        kittest::pumpMessages (5);
    }

    const auto file = stagetest::buildFolder().getChildFile ("stage-window.png");
    file.deleteFile();
    juce::ChildProcess import;
    ASSERT_TRUE (import.start (juce::StringArray { "import", "-window", "root", "-crop",
                                                   juce::String (bounds.getWidth()) + "x" + juce::String (bounds.getHeight()) + "+"
                                                       + juce::String (bounds.getX()) + "+" + juce::String (bounds.getY()),
                                                   "+repage", file.getFullPathName() }));
    while (import.isRunning())
        kittest::pumpMessages (20); // the window keeps answering the server meanwhile
    const auto image = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1090);
    EXPECT_GT (drawnShare (image, window.getContent().getGraphBounds()), 0.5);
    EXPECT_GT (window.getContent().getGraph().outputLevel, -40.0f);
}
