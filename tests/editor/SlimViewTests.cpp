// The SLIM view in a real editor window: the strip's headers open a stage's
// panel in the slim popup, presses elsewhere close it, the popup follows the
// window, and the panel goes back to the FULL view unchanged.
#include "editor/VoiceEditor.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/Desktop.h"

using namespace edtest;

namespace
{
void settle (int ms = 150) { kittest::pumpMessages (ms); }

struct SlimOnScreen : ::testing::Test
{
    kittest::PointerLock pointer;
    Rig rig;
    std::unique_ptr<VoiceEditor> editor;

    void SetUp() override
    {
        clearWindowSettings();
        editor = std::make_unique<VoiceEditor> (rig.processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        content().setViewMode (1);
        editor->setTopLeftPosition (40, 800); // room above for a whole panel, even at 125%
        settle();
        if (desktop::windowManagerRunning()) // the window manager has taken the window in
        {
            EXPECT_TRUE (desktop::standsAt (*editor, { 40, 800, editor->getWidth(), editor->getHeight() }));
        }
        rig.log.clear();
    }
    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        editor->removeFromDesktop();
        editor.reset();
        clearWindowSettings();
    }

    VoiceContent& content() { return editor->content; }
    SlimStrip& strip() { return content().slimStrip; }

    Slim::Stage& tile (const char* switchId)
    {
        for (auto* t : strip().tilesInOrder (strip().laidOutOrder))
            if (juce::String (t->switchId) == switchId)
                return *t;
        ADD_FAILURE() << switchId;
        return *strip().inputTile;
    }

    // A press and release at a point of a component inside the editor, as the window system delivers it.
    void click (juce::Component& target, juce::Point<int> at)
    {
        auto* window = target.getTopLevelComponent();
        const auto p = window->getLocalPoint (&target, at).toFloat();
        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto now = juce::Time::currentTimeMillis();
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, {}, 1.0f, 0.0f, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, left, 1.0f, 0.0f, now + 1);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, {}, 1.0f, 0.0f, now + 2);
        juce::Thread::sleep (5);
        settle (60);
    }
    void clickHeader (Slim::Stage& t) { click (t, { 40, 12 }); }

    // Under a window manager, the popup stands where it belongs once the
    // manager has framed it and told the frame; a bare display has no frame.
    static void framed (Slim::Popup& popup)
    {
        if (! desktop::windowManagerRunning())
            return;
        const auto window = desktop::windowOf (popup);
        EXPECT_TRUE (desktop::waitForFrameExtents (window).has_value());
        const auto framed = [&] {
            return popup.getPeer()->getFrameSizeIfPresent() && desktop::clientArea (window) == popup.getScreenBounds();
        };
        EXPECT_TRUE (desktop::waitUntil (framed));
        settle (200); // a late report of the window manager changes nothing
        EXPECT_TRUE (desktop::waitUntil (framed));
    }
};
} // namespace

TEST_F (SlimOnScreen, AHeaderOpensItsPanelAndASecondPressClosesIt)
{
    auto* panel = content().panelForStage (ids::compressorOn);
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (panel->isMovable());

    clickHeader (tile (ids::compressorOn));
    auto* popup = content().slimPopup.get();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getName(), juce::String::fromUTF8 ("COMPRESSOR \xc2\xb7 K-76"));
    EXPECT_TRUE (popup->isOnDesktop());
    EXPECT_EQ (panel->getParentComponent(), &popup->holder);
    EXPECT_TRUE (panel->isVisible());
    EXPECT_FALSE (panel->isMovable()); // its header does not drag while it is shown here
    EXPECT_TRUE (tile (ids::compressorOn).highlighted);
    EXPECT_STREQ (content().popupStage, ids::compressorOn);
    framed (*popup);
    EXPECT_EQ (desktop::clientArea (desktop::windowOf (*popup)).value_or (juce::Rectangle<int>()), popup->getScreenBounds());
    // Above the editor window, 6 pixels clear of it, at the window's scale.
    EXPECT_EQ (popup->getBottom(), editor->getScreenY() - 6);
    EXPECT_EQ (popup->getWidth(), panel->getWidth() + 12);

    // The panel shown in the popup is fed every tick.
    settle (100);

    clickHeader (tile (ids::compressorOn));
    EXPECT_EQ (content().slimPopup, nullptr);
    EXPECT_EQ (panel->getParentComponent(), &content());
    EXPECT_FALSE (panel->isVisible()); // the SLIM view shows no panels
    EXPECT_TRUE (panel->isMovable());
    EXPECT_FALSE (tile (ids::compressorOn).highlighted);
    EXPECT_EQ (rig.log.changes, 0); // opening and closing changes no parameter
}

TEST_F (SlimOnScreen, AnotherHeaderReplacesThePopup)
{
    clickHeader (tile (ids::compressorOn));
    ASSERT_NE (content().slimPopup, nullptr);
    clickHeader (tile (ids::limiterOn));
    ASSERT_NE (content().slimPopup, nullptr);
    EXPECT_EQ (content().slimPopup->panel, content().panelForStage (ids::limiterOn));
    EXPECT_TRUE (tile (ids::limiterOn).highlighted);
    EXPECT_FALSE (tile (ids::compressorOn).highlighted);
    EXPECT_TRUE (content().panelForStage (ids::compressorOn)->isMovable());
}

TEST_F (SlimOnScreen, PressesElsewhereInTheWindowCloseIt)
{
    // A knob on a tile.
    clickHeader (tile (ids::compressorOn));
    ASSERT_NE (content().slimPopup, nullptr);
    auto& knob = *tile (ids::inputOn).knobs[0];
    click (knob.slider, { 30, 30 });
    EXPECT_EQ (content().slimPopup, nullptr);

    // An empty spot of the strip, and a tile's body.
    clickHeader (tile (ids::compressorOn));
    ASSERT_NE (content().slimPopup, nullptr);
    click (strip(), { 600, 145 });
    EXPECT_EQ (content().slimPopup, nullptr);

    clickHeader (tile (ids::compressorOn));
    click (tile (ids::limiterOn), { 60, 100 });
    EXPECT_EQ (content().slimPopup, nullptr);

    // A press inside the popup (on its panel's knob) leaves it open.
    clickHeader (tile (ids::compressorOn));
    auto* popup = content().slimPopup.get();
    ASSERT_NE (popup, nullptr);
    click (*popup->panel, popup->panel->getLocalBounds().getCentre());
    EXPECT_EQ (content().slimPopup.get(), popup);
}

TEST_F (SlimOnScreen, TheReadoutOpensTheOutputPanelsLoudnessSection)
{
    auto* output = content().panelForStage (ids::loudnessOn);
    ASSERT_NE (output, nullptr);
    click (strip().readout, { 80, 14 });
    ASSERT_NE (content().slimPopup, nullptr);
    EXPECT_EQ (content().slimPopup->panel, output);
    EXPECT_EQ (content().slimPopup->getName(), juce::String::fromUTF8 ("OUTPUT + LOUDNESS \xc2\xb7 K-76"));
    EXPECT_TRUE (strip().readout.highlighted);
    settle (100);
    // The loudness section is highlighted, not the whole panel.
    EXPECT_FALSE (output->isHighlighted());
    EXPECT_TRUE (content().outputPanel.getStrip().isHighlighted());
}

TEST_F (SlimOnScreen, ThePopupMovesWithTheWindowAndAZoomOrViewChangeClosesIt)
{
    clickHeader (tile (ids::compressorOn));
    auto* popup = content().slimPopup.get();
    ASSERT_NE (popup, nullptr);
    settle (100);
    framed (*popup);
    const auto before = popup->getPosition();
    editor->setTopLeftPosition (editor->getPosition() + juce::Point<int> (25, -10));
    settle (100);
    EXPECT_EQ (popup->getPosition(), before + juce::Point<int> (25, -10));
    framed (*popup);
    EXPECT_EQ (popup->getPosition(), before + juce::Point<int> (25, -10)); // also where the screen shows it

    editor->setScale (1.25);
    settle (100);
    EXPECT_EQ (content().slimPopup, nullptr);

    clickHeader (tile (ids::compressorOn));
    ASSERT_NE (content().slimPopup, nullptr);
    EXPECT_NEAR (content().slimPopup->scale, 1.25f, 1e-6);
    content().setViewMode (0);
    EXPECT_EQ (content().slimPopup, nullptr);
    auto* panel = content().panelForStage (ids::compressorOn);
    EXPECT_TRUE (panel->isVisible());
    EXPECT_TRUE (panel->isMovable());
    EXPECT_EQ (panel->getParentComponent(), &content());
}

TEST_F (SlimOnScreen, TileSwitchesReachTheProcessorAndSoloThroughTheContent)
{
    auto& eq = tile (ids::eqOn);
    const bool before = rig.value (ids::eqOn) > 0.5f;
    click (eq, { 12, 14 });
    EXPECT_NE (rig.value (ids::eqOn) > 0.5f, before);
    EXPECT_EQ (rig.log.begins, 1);

    // Alt on a tile's LED solos through the content's solo.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::altModifier;
    auto* peer = editor->getPeer();
    const auto p = editor->getLocalPoint (&tile (ids::compressorOn), juce::Point<int> (12, 14)).toFloat();
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    const auto now = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, alt, 1.0f, 0.0f, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, alt.withFlags (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, now + 1);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, alt, 1.0f, 0.0f, now + 2);
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_TRUE (content().isSoloed (ids::compressorOn));
}
