// Input is never starved while the Stage View is open: with the full-strip
// editor in a main window, the Stage View beside it and sound running through
// the processor, a close request on the main window, a click and a key press
// are each handled within 2 seconds, ten times in a row. Real X events: the
// clicks and keys through the X server, the close as a window manager sends
// it (wmctrl under a window manager, the WM_DELETE_WINDOW message without).
#include "editor/StageWindow.h"
#include "editor/VoiceEditor.h"
#include "kit/kast/LookAndFeel.h"
#include "tests/editor/StageViewTestSupport.h"
#include "tests/editor/StageViewX11.h"
#include "tests/support/Desktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace
{
constexpr double handledWithinMs = 2000.0;
constexpr int tries = 10;

// Plays a tone with a moving level and a little noise through the processor
// in real time, as a host's audio thread does.
class Player : public juce::Thread
{
public:
    explicit Player (Tessara& p) : juce::Thread ("stage view player"), processor (p) { startThread(); }
    ~Player() override { stopThread (2000); }

    void run() override
    {
        constexpr int block = 480;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        juce::Random random (7);
        double phase = 0.0;
        long long n = 0;
        while (! threadShouldExit())
        {
            for (int i = 0; i < block; ++i, ++n)
            {
                const double t = (double) n / stagetest::rate;
                const auto level = (float) (0.3 * (0.6 + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 1.7 * t)));
                const float s = level * (float) std::sin (phase) + 0.02f * (random.nextFloat() * 2.0f - 1.0f);
                phase += 2.0 * juce::MathConstants<double>::pi * 1000.0 / stagetest::rate;
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            processor.processBlock (buffer, midi);
            wait (10); // 480 samples at 48 kHz
        }
    }

private:
    Tessara& processor;
};

// What a person reaches in the main window: the editor, and below it a strip
// that takes clicks and key presses and notes when they arrive.
struct Probe : juce::Component
{
    Probe() { setWantsKeyboardFocus (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    void mouseDown (const juce::MouseEvent&) override
    {
        ++clicks;
        grabKeyboardFocus();
    }
    bool keyPressed (const juce::KeyPress&) override
    {
        ++keys;
        return true;
    }
    int clicks = 0, keys = 0;
};

struct MainContent : juce::Component
{
    explicit MainContent (Tessara& processor) : editor (processor)
    {
        addAndMakeVisible (editor);
        addAndMakeVisible (probe);
        setSize (editor.getWidth(), editor.getHeight() + 60);
    }
    void resized() override
    {
        editor.setTopLeftPosition (0, 0);
        probe.setBounds (0, editor.getHeight(), getWidth(), 60);
    }
    VoiceEditor editor;
    Probe probe;
};

struct MainWindow : juce::DocumentWindow
{
    explicit MainWindow (Tessara& processor)
        : juce::DocumentWindow ("K-76 input test", juce::Colours::black, juce::DocumentWindow::closeButton),
          content (processor)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&content, true);
        setTopLeftPosition (10, 40);
        setVisible (true);
    }
    void closeButtonPressed() override { ++closes; }
    MainContent content;
    int closes = 0;
};

// Runs the message loop until the count has grown; the time it took in milliseconds, or -1.
double timeUntilHandled (const int& counter, int before)
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    if (! desktop::waitUntil ([&] { return counter > before; }, 20000))
        return -1.0;
    return juce::Time::getMillisecondCounterHiRes() - start;
}
} // namespace

TEST (StageWindowInput, CloseClickAndKeyAreHandledWithinTwoSecondsWhileTheViewRuns)
{
    stagex11::ignoreXErrors();
    stagetest::Rig rig;
    kast::LookAndFeel look;
    MainWindow main (rig.processor);
    StageWindow stage (rig.processor, &look, nullptr, main.getScreenBounds());
    Player player (rig.processor);

    const auto mainId = desktop::windowOf (main);
    ASSERT_NE (mainId, 0u);
    if (desktop::windowManagerAsked())
    {
        ASSERT_TRUE (desktop::waitForFrameExtents (mainId).has_value());
    }
    ASSERT_TRUE (desktop::waitUntil ([&] { return desktop::isViewable (mainId) && stage.isShowing(); }));
    // The view draws moving readings meanwhile.
    ASSERT_TRUE (desktop::waitUntil ([&] { return stage.getContent().getGraph().outputLevel > -60.0f; }));

    auto& probe = main.content.probe;
    const auto probePoint = [&] { return probe.getScreenBounds().getCentre().withX (probe.getScreenX() + 40); };
    const auto boxPoint = [&] {
        auto& content = stage.getContent();
        return content.localPointToGlobal (content.getBoxBounds (3).getCentre());
    };

    for (int attempt = 0; attempt < tries; ++attempt)
    {
        SCOPED_TRACE ("try " + std::to_string (attempt + 1));

        const int clicks = probe.clicks;
        ASSERT_TRUE (desktop::click (probePoint()));
        const double click = timeUntilHandled (probe.clicks, clicks);
        EXPECT_GE (click, 0.0) << "the click was never handled";
        EXPECT_LE (click, handledWithinMs) << "the click on the main window";

        ASSERT_TRUE (desktop::waitUntil ([&] { return probe.hasKeyboardFocus (false); }));
        const int keys = probe.keys;
        ASSERT_TRUE (desktop::key ("a"));
        const double key = timeUntilHandled (probe.keys, keys);
        EXPECT_GE (key, 0.0) << "the key press was never handled";
        EXPECT_LE (key, handledWithinMs) << "the key press in the main window";

        // A click on a stage box pins its stage (and a second one unpins it).
        auto& graph = stage.getContent().getGraph();
        const int soloBefore = graph.soloStage;
        int soloChanges = 0;
        ASSERT_TRUE (desktop::click (boxPoint()));
        const double start = juce::Time::getMillisecondCounterHiRes();
        const bool pinned = desktop::waitUntil ([&] { return graph.soloStage != soloBefore; }, 20000);
        soloChanges += pinned ? 1 : 0;
        EXPECT_TRUE (pinned) << "the click on the Stage View was never handled";
        EXPECT_LE (juce::Time::getMillisecondCounterHiRes() - start, handledWithinMs) << "the click on the Stage View";

        const int closes = main.closes;
        if (desktop::windowManagerAsked())
        {
            ASSERT_TRUE (desktop::closeWithWindowManager (mainId));
        }
        else
            stagex11::askToClose (mainId);
        const double close = timeUntilHandled (main.closes, closes);
        EXPECT_GE (close, 0.0) << "the close request was never handled";
        EXPECT_LE (close, handledWithinMs) << "the close request on the main window";
        std::printf ("try %d: click %.0f ms, key %.0f ms, Stage View click %s, close %.0f ms\n", attempt + 1, click, key,
                     soloChanges > 0 ? "handled" : "not handled", close);
    }
}
