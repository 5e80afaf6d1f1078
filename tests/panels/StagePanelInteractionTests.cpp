// The four stage panels as a person uses them in the strip: header drags,
// the LED, Alt-click solo, and the veil over a bypassed stage's controls.
#include "engine/ParameterIds.h"
#include "panels/CompressorPanel.h"
#include "panels/ExpanderPanel.h"
#include "panels/InputPanel.h"
#include "panels/LimiterPanel.h"
#include "tests/panels/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace ids = k76::ids;
using paneltest::Rig;
using paneltest::Window;

namespace
{
struct PanelCase
{
    const char* onId;
    int width, sideMargin;
    std::function<std::unique_ptr<StagePanel> (juce::AudioProcessorValueTreeState&)> make;
    // A control in the body, for the veil check.
    std::function<juce::Component&(StagePanel&)> control;
};

template <typename Panel>
std::unique_ptr<StagePanel> make (juce::AudioProcessorValueTreeState& s)
{
    return std::make_unique<Panel> (s);
}

std::vector<PanelCase> panelCases()
{
    return {
        { ids::inputOn, 196, 6, &make<InputPanel>, [] (StagePanel& p) -> juce::Component& { return static_cast<InputPanel&> (p).getTrimKnob(); } },
        { ids::expanderOn, 168, 0, &make<ExpanderPanel>, [] (StagePanel& p) -> juce::Component& { return static_cast<ExpanderPanel&> (p).getRatioKnob(); } },
        { ids::compressorOn, 168, 0, &make<CompressorPanel>, [] (StagePanel& p) -> juce::Component& { return static_cast<CompressorPanel&> (p).getFifthKnob(); } },
        { ids::limiterOn, 168, 0, &make<LimiterPanel>, [] (StagePanel& p) -> juce::Component& { return static_cast<LimiterPanel&> (p).getKneeButtons(); } },
    };
}
} // namespace

TEST (StagePanels, HeaderDragLedAndSoloThroughTheWindow)
{
    for (const auto& c : panelCases())
    {
        SCOPED_TRACE (c.onId);
        Rig rig;
        auto panel = c.make (rig.state());
        panel->setLookAndFeel (&rig.look);
        panel->setSize (c.width, 548);
        panel->setMargins (c.sideMargin);
        panel->setMovable (true);
        Window window (*panel);

        std::vector<ModulePanel::DragPhase> phases;
        panel->onDrag = [&] (ModulePanel* p, const juce::MouseEvent&, ModulePanel::DragPhase phase) {
            EXPECT_EQ (p, panel.get());
            phases.push_back (phase);
        };
        // Over the title: the header strip lets the press through to the panel.
        window.press ({ 60, 24 });
        window.dragTo ({ 90, 30 });
        window.release ({ 90, 30 });
        EXPECT_EQ (phases, (std::vector<ModulePanel::DragPhase> { ModulePanel::DragPhase::press, ModulePanel::DragPhase::drag,
                                                                  ModulePanel::DragPhase::release }));
        // A press on a control in the body is the control's.
        phases.clear();
        const auto control = paneltest::centreOf (c.control (*panel));
        window.press (control);
        window.release (control);
        EXPECT_TRUE (phases.empty());

        // The LED: one gesture on the stage's own switch; Alt-click goes to the solo hook.
        rig.log.clear();
        const bool before = rig.value (c.onId) > 0.5f;
        window.click (paneltest::centreOf (panel->getLed()));
        EXPECT_NE (rig.value (c.onId) > 0.5f, before);
        EXPECT_EQ (rig.log.begins, 1);
        EXPECT_EQ (rig.log.ends, 1);
        EXPECT_TRUE (rig.log.allChangesInsideGestures());
        int solos = 0;
        panel->getLed().onAltClick = [&] { ++solos; };
        window.click (paneltest::centreOf (panel->getLed()), juce::ModifierKeys (juce::ModifierKeys::altModifier));
        EXPECT_EQ (solos, 1);
        EXPECT_EQ (rig.log.begins, 1);
        EXPECT_TRUE (phases.empty());
        panel->setLookAndFeel (nullptr);
    }
}

TEST (StagePanels, BypassedStageIsVeiledOverItsControls)
{
    const auto veil = juce::Colour (0xff0f1012).withAlpha ((juce::uint8) 0x73);
    for (const auto& c : panelCases())
    {
        SCOPED_TRACE (c.onId);
        Rig rig;
        rig.set (c.onId, 1.0f);
        auto panel = c.make (rig.state());
        panel->setLookAndFeel (&rig.look);
        panel->setSize (c.width, 548);
        panel->setMargins (c.sideMargin);
        const auto at = c.control (*panel).getBounds().getCentre();
        const auto lit = kittest::snapshot (*panel);
        rig.set (c.onId, 0.0f);
        const auto dark = kittest::snapshot (*panel);
        EXPECT_TRUE (kittest::near (dark.getPixelAt (at.x, at.y), lit.getPixelAt (at.x, at.y).overlaidWith (veil)))
            << dark.getPixelAt (at.x, at.y).toString();
        // Still usable: the control is enabled and takes clicks.
        EXPECT_TRUE (c.control (*panel).isEnabled());
        panel->setLookAndFeel (nullptr);
    }
}
