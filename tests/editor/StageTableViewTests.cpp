// Each stage of the engine's stage table where the editor shows it: its
// panel in the full view, its tile in the slim view, its box and curve in
// the Stage View; checked once per stage by a loop over the table.
#include "editor/SlimPopup.h"
#include "editor/StageViewContent.h"
#include "editor/VoiceContent.h"
#include "tests/editor/EditorTestSupport.h"

#include <set>

using namespace edtest;

namespace
{
using k76::StageKey;
namespace stages = k76::stages;

// The stage a view shows for a stage of the table: the loudness section is OUTPUT's.
StageKey shownAs (StageKey key) { return key == StageKey::loudness ? StageKey::output : key; }
} // namespace

TEST (StageTableViews, EachStageHasItsPanelTileBoxAndCurve)
{
    Rig rig;
    VoiceContent content (rig.processor);
    const auto panels = content.stagePanels();
    const auto chain = content.panelsInChainOrder ({ 0, 1, 2, 3, 4 });
    const auto tiles = content.slimStrip.tilesInOrder ({ 0, 1, 2, 3, 4 });

    for (const auto& stage : stages::table)
    {
        SCOPED_TRACE (stage.title);
        const auto shown = stages::of (shownAs (stage.key));

        // The full view: the panel of its switch, bound to that switch, in the stage's colour.
        auto* panel = content.panelForStage (stage.switchId);
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getStageKey(), (int) shown.key);
        EXPECT_EQ (panel, panels[(size_t) shown.key]);
        EXPECT_EQ (panel, chain[(size_t) shown.key]); // default order: the table's
        EXPECT_EQ (panel->getAccent().getARGB(), shown.accent);
        EXPECT_EQ (panel->getTitle(), juce::String (shown.name));
        EXPECT_EQ (panel->isMovable(), shown.isMovable());

        // The slim view: a tile with the stage's title, colour and switch,
        // whose ladder shows the stage's own reduction (the EQ has none).
        if (stage.key != StageKey::loudness)
        {
            auto* tile = tiles[(size_t) stage.key];
            EXPECT_STREQ (tile->switchId, stage.switchId);
            EXPECT_STREQ (tile->title, stage.title);
            EXPECT_EQ (tile->colour, stage.accent);
            EXPECT_EQ (tile->reductionIndex, stage.key == StageKey::eq ? -1 : stage.stageId);
        }

        // The popup's title.
        EXPECT_TRUE (Slim::Popup::titleFor (stage.switchId).startsWith (shown.title));

        // The Stage View: INPUT, the movable stages by id and OUTPUT as boxes;
        // every stage but OUTPUT as a curve of its own.
        const int code = stage.isMovable() ? stage.stageId : (shown.key == StageKey::input ? -1 : 5);
        const auto entry = StageViewContent::chainEntry (code);
        EXPECT_STREQ (entry.name, shown.title);
        EXPECT_EQ (entry.colour, shown.accent);
        EXPECT_EQ (entry.curveStage, StageGraph::curveIndexOf (shown.key));
        if (entry.curveStage >= 0)
        {
            EXPECT_EQ (StageGraph::curveStages[(size_t) entry.curveStage].stage, shown.key);
            EXPECT_EQ (StageGraph::curveStages[(size_t) entry.curveStage].colour(), shown.accent);
        }
        else
        {
            EXPECT_EQ (shown.key, StageKey::output);
        }
    }

    // Each curve stage stands for a different stage; the dynamics ones are movable.
    std::set<int> drawn;
    for (const auto& curve : StageGraph::curveStages)
    {
        EXPECT_TRUE (drawn.insert ((int) curve.stage).second);
        EXPECT_TRUE (! curve.dynamics || stages::of (curve.stage).isMovable()) << curve.name;
    }
}
