/*
 * Arranges the stage panels along the chain and lets the user reorder the movable ones by dragging
 * their headers. A press takes the processor's order into pendingOrder, each move picks the order
 * whose slot lies nearest to the held panel and slides the others there, and the release hands the
 * result to the processor. Panels are found in two ways: by stage key in stagePanels and by stage
 * id in movablePanels, the numbering a StageOrder uses. layoutPanels records what it laid out in
 * laidOutOrder, which the timer compares with the processor's order.
 */
#include "editor/VoiceContent.h"

#include "engine/ParameterIds.h"
#include "engine/Stages.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ids = k76::ids;

// While a panel is held, the order on screen runs ahead of the processor's, which learns of it at
// the release.
VoiceContent::StageOrder VoiceContent::currentStageOrder() const
{
    return draggedPanel != nullptr ? pendingOrder : processor.decodeStageOrder();
}

void VoiceContent::setUpPanels()
{
    const auto panels = stagePanels();
    // Translates from stage id to stage key once, so the rest of the code can index movablePanels
    // straight from a StageOrder.
    for (int id = 0; id < k76::stages::numMovable; ++id)
        movablePanels[(size_t) id] = panels[(size_t) k76::stages::movable (id).key];

    inputPanel.setMargins (6);
    outputPanel.getStrip().setTopInset (6);
    outputPanel.setMargins (6);
    for (auto* panel : movablePanels)
        if (panel != nullptr)
            panel->setMargins (0);

    for (size_t i = 0; i < panels.size(); ++i)
        if (auto* panel = panels[i])
        {
            // Captured by value: the lambda outlives this loop and keeps the pointer taken from
            // the stage table.
            const char* id = k76::stages::table[i].switchId;
            panel->getLed().onAltClick = [this, id] { toggleSolo (id); };
        }
    outputPanel.getStrip().getLed().onAltClick = [this] { toggleSolo (ids::loudnessOn); };

    // INPUT and OUTPUT get no drag handler, which keeps them at the two ends of the chain.
    for (auto* panel : movablePanels)
        if (panel != nullptr)
        {
            panel->setMovable (true);
            panel->onDrag = [this] (ModulePanel* p, const juce::MouseEvent& e, ModulePanel::DragPhase phase) {
                panelDragged (p, e, phase);
            };
        }
}

VoiceContent::ChainPanels VoiceContent::stagePanels() const
{
    // By stage key: the table's stages up to OUTPUT (the loudness section is OUTPUT's).
    static_assert ((int) k76::StageKey::output == k76::stages::numChainStages - 1
                   && (int) k76::StageKey::loudness == k76::stages::numChainStages);
    // The list has to follow the StageKey values, because callers index it by key; the assertions
    // above check only the last positions. The cast lets const callers get panels they can change.
    auto* self = const_cast<VoiceContent*> (this);
    return { &self->inputPanel, &self->deEsserPanel, &self->expanderPanel, &self->compressorPanel,
             &self->eqPanel, &self->limiterPanel, &self->outputPanel };
}

StagePanel* VoiceContent::panelForStage (const char* switchId) const
{
    if (switchId == nullptr)
        return nullptr;
    const auto* stage = k76::stages::withSwitch (switchId);
    if (stage == nullptr)
        return nullptr;
    // Loudness has no panel of its own, and its key lies one past the end of the panel array, so
    // it is mapped to OUTPUT before the lookup.
    const auto key = stage->key == k76::StageKey::loudness ? k76::StageKey::output : stage->key;
    return stagePanels()[(size_t) key];
}

int VoiceContent::panelWidth (const ModulePanel* panel) const
{
    if (panel == nullptr)
        return 0;
    const auto panels = stagePanels();
    if (panel == panels[(size_t) k76::StageKey::input])
        return inputWidth;
    // OUTPUT's width depends on the panel's current right reserve, so it is asked for anew at each
    // layout instead of being a constant.
    if (panel == panels[(size_t) k76::StageKey::output])
        return 134 + panel->getRightReserve();
    for (size_t i = 0; i < movablePanels.size(); ++i)
        if (panel == movablePanels[i])
            return movableWidth ((int) i);
    return 0;
}

int VoiceContent::outputPanelWidth() const
{
    return panelWidth (&outputPanel);
}

VoiceContent::ChainPanels VoiceContent::panelsInChainOrder (const StageOrder& order) const
{
    const auto panels = stagePanels();
    ChainPanels chain {};
    chain[0] = panels[(size_t) k76::StageKey::input];
    // The movable panels start at slot 1, after INPUT. An id out of range leaves null in its slot,
    // so callers have to check each entry.
    for (size_t k = 0; k < order.size(); ++k)
        chain[k + 1] = order[k] >= 0 && order[k] < k76::stages::numMovable ? movablePanels[(size_t) order[k]] : nullptr;
    chain.back() = panels[(size_t) k76::StageKey::output];
    return chain;
}

void VoiceContent::layoutPanels (const StageOrder& order, bool animate)
{
    const auto slots = panelSlots (order, panelBounds, outputPanelWidth());
    const auto chain = panelsInChainOrder (order);
    auto& animator = juce::Desktop::getInstance().getAnimator();

    for (size_t i = 0; i < chain.size(); ++i)
    {
        auto* panel = chain[i];
        // The held panel follows the mouse, so its slot stays open as a gap that shows where it
        // would land.
        if (panel == nullptr || panel == draggedPanel)
            continue;

        // Panels reach 6 pixels beyond the slot at top and bottom, and the two end panels also at
        // the sides, which matches the margin of 6 set for them. An INPUT slot at x 22, 184 wide,
        // becomes x 16, 196 wide.
        auto bounds = slots[i].withY (panelBounds.getY() - 6).withHeight (panelBounds.getHeight() + 12);
        if (i == 0 || i == chain.size() - 1)
            bounds = bounds.withX (bounds.getX() - 6).withWidth (bounds.getWidth() + 12);

        if (animate)
            animator.animateComponent (panel, bounds, 1.0f, slideMs, false, 1.0, 1.0);
        else
        {
            // A slide still running would go on moving the panel away from the bounds set next.
            animator.cancelAnimation (panel, false);
            panel->setBounds (bounds);
        }
    }
    laidOutOrder = order;
}

void VoiceContent::panelDragged (ModulePanel* panel, const juce::MouseEvent& e, ModulePanel::DragPhase phase)
{
    // Measured against the content, not the panel, because the panel itself moves during the drag.
    const int mouseX = e.getEventRelativeTo (this).getPosition().x;

    if (phase == ModulePanel::DragPhase::press)
    {
        const auto found = std::find (movablePanels.begin(), movablePanels.end(), panel);
        if (panel == nullptr || found == movablePanels.end())
            return;
        draggedPanel = *found;
        draggedStage = (int) std::distance (movablePanels.begin(), found);

        pendingOrder = processor.decodeStageOrder();
        // Keeps the grabbed point under the mouse: pressed at 500 on a panel at 420, the offset is
        // 80, and a move to 560 puts the panel at 480.
        grabOffset = mouseX - draggedPanel->getX();
        juce::Desktop::getInstance().getAnimator().cancelAnimation (draggedPanel, false);
        draggedPanel->toFront (false);
        draggedPanel->setRaised (true);
        return;
    }

    // Moves and releases count only after a press that found a movable panel, and no longer once
    // endDrag has run.
    if (draggedPanel == nullptr)
        return;

    if (phase == ModulePanel::DragPhase::drag)
    {
        const int firstSlotX = panelBounds.getX() + 194;
        int x = mouseX - grabOffset;
        if (x < firstSlotX)
            x = firstSlotX;
        else
            x = juce::jmin (x, panelBounds.getX() + panelBounds.getWidth() - 10 - panelWidth (draggedPanel) - outputPanelWidth());
        draggedPanel->setTopLeftPosition (x, draggedPanel->getY());

        const auto winner = nearestOrder (pendingOrder, draggedStage, x, firstSlotX);
        // Slides start only when the order changes; otherwise every mouse move would start them
        // anew.
        if (winner != pendingOrder)
        {
            pendingOrder = winner;
            layoutPanels (pendingOrder, true);
        }
        return;
    }

    // Release: the order goes to the processor and the host hears of it,
    // also when nothing moved.
    processor.setStageOrder (pendingOrder);
    processor.notifyNonParameterStateChanged();
    draggedPanel->setRaised (false);
    // Cleared before the layout, which skips the held panel; otherwise it would stay where it was
    // dropped instead of sliding into its slot.
    draggedPanel = nullptr;
    layoutPanels (pendingOrder, true);
}

// Lets go of the panel without handing pendingOrder to the processor and without laying anything
// out; currentStageOrder then follows the processor again.
void VoiceContent::endDrag()
{
    if (draggedPanel == nullptr)
        return;
    draggedPanel->setRaised (false);
    draggedPanel = nullptr;
}

int VoiceContent::movableWidth (int stageId)
{
    // Every movable panel is one column wide but the EQ's, which is wider.
    if (stageId < 0 || stageId >= k76::stages::numMovable)
        return 0;
    return k76::stages::movable (stageId).key == k76::StageKey::eq ? 264 : 168;
}

VoiceContent::ChainSlots VoiceContent::panelSlots (const StageOrder& order, juce::Rectangle<int> bounds, int outputWidth)
{
    constexpr size_t lastMovable = k76::stages::numMovable; // INPUT is slot 0

    std::array<int, k76::stages::numChainStages> widths {};
    widths.front() = inputWidth;
    for (size_t k = 0; k < order.size(); ++k)
        widths[k + 1] = movableWidth (order[k]);
    widths.back() = outputWidth;

    ChainSlots slots;
    int x = bounds.getX(), remaining = bounds.getWidth();
    for (size_t i = 0; i < slots.size(); ++i)
    {
        // Slots never run past the bounds. With a width of 200, INPUT takes 184 and its gap 10,
        // the next slot gets the last 6 and the rest are 0 wide.
        const int w = juce::jmax (0, juce::jmin (remaining, widths[i]));
        slots[i] = { x, bounds.getY(), w, bounds.getHeight() };
        x += w;
        remaining -= w;

        // The gap is 10 beside INPUT and OUTPUT, 4 between movable panels and none after OUTPUT.
        const int gap = juce::jmin (remaining, (i == 0 || i == lastMovable) ? 10 : (i < lastMovable ? 4 : 0));
        x += gap;
        remaining -= gap;
    }
    return slots;
}

VoiceContent::StageOrder VoiceContent::nearestOrder (const StageOrder& shown, int draggedStage, int x, int bandStartX)
{
    // Holds the order without the dragged stage. The size check keeps the write in range if that
    // stage is not in shown.
    std::array<int, k76::stages::numMovable - 1> others {};
    size_t n = 0;
    for (const int id : shown)
        if (id != draggedStage && n < others.size())
            others[n++] = id;

    StageOrder best = shown;
    int bestDistance = std::numeric_limits<int>::max();
    int slotX = bandStartX;
    for (size_t j = 0; j < shown.size(); ++j)
    {
        StageOrder candidate {};
        for (size_t k = 0, o = 0; k < candidate.size(); ++k)
            candidate[k] = k == j ? draggedStage : others[o++];

        const int distance = std::abs (x - slotX);
        // With the band at 216 and other panels 168 wide, the slots start at 216, 388 and 560. An
        // x of 300 is 84 from the first and 88 from the second, so the first wins; at 302 both are
        // 86 away and the strict comparison keeps the first.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = candidate;
        }
        // The next slot starts after one more of the other panels and its gap of 4, the same gap
        // panelSlots uses.
        if (j < others.size())
            slotX += movableWidth (others[j]) + 4;
    }
    return best;
}
