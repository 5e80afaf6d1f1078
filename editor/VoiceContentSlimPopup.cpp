/*
 * Shows one stage panel at a time in a popup next to the slim strip, and returns it to the content
 * when the popup goes. Opening starts with a close, so no two popups exist together. The popup's
 * own onClose, a repeated request for the same stage and a press elsewhere in the window all end
 * in closeSlimPopup.
 */
#include "editor/VoiceContent.h"

#include <algorithm>

void VoiceContent::openSlimPopup (const char* switchId)
{
    // Read before the close, which clears popupStage. Asking for the stage already shown therefore
    // just closes its popup.
    const bool same = slimPopup != nullptr && sameId (popupStage, switchId);
    closeSlimPopup();

    auto* panel = panelForStage (switchId);
    if (same || panel == nullptr || viewMode != 1)
        return;

    // Shown in the popup, a panel cannot be moved by its header.
    const bool movable = panel->isMovable();
    if (movable)
        panel->setMovable (false);

    popupStage = switchId;
    popupScale = getScale ? getScale() : 1.0;
    panel->setVisible (true);
    slimPopup = std::make_unique<Slim::Popup> (*panel, Slim::Popup::titleFor (switchId), (float) popupScale, lookAndFeel);
    slimPopup->onClose = [this] { closeSlimPopup(); };

    auto* top = getTopLevelComponent();
    // The readout stays the anchor when no laid-out tile has this switch id.
    juce::Component* anchor = &slimStrip.readout;
    for (auto* tile : slimStrip.tilesInOrder (slimStrip.laidOutOrder))
        if (sameId (tile->switchId, switchId))
            anchor = tile;
    slimPopup->showAt (anchor->getScreenBounds(), *top);
    slimStrip.setHighlight (switchId);
    lastTopLeft = top->getScreenPosition();
}

void VoiceContent::closeSlimPopup()
{
    if (slimPopup == nullptr)
        return;

    // Taken first, because the popup that holds this pointer is gone after the reset.
    auto* panel = slimPopup->panel;
    slimPopup.reset();
    popupStage = nullptr;
    slimStrip.setHighlight (nullptr);

    addChildComponent (panel);
    panel->toFront (false);
    // Undoes the setMovable (false) made on opening, but only for panels listed as movable.
    if (std::find (movablePanels.begin(), movablePanels.end(), panel) != movablePanels.end())
        panel->setMovable (true);
    panel->setVisible (viewMode == 0);
    if (viewMode == 0)
        layoutPanels (currentStageOrder(), false);
}

void VoiceContent::PressWatcher::mouseDown (const juce::MouseEvent& e)
{
    auto* popup = content.slimPopup.get();
    auto* pressed = e.originalComponent;
    if (popup == nullptr || pressed == nullptr)
        return;
    if (pressed == popup || popup->isParentOf (pressed))
        return;
    // A press in another window (the Stage View, say): the popup's own poll sees it.
    if (pressed->getTopLevelComponent() != content.getTopLevelComponent())
        return;

    // Presses on the slim headers open and close popups themselves.
    if (auto* tile = dynamic_cast<Slim::Stage*> (pressed))
    {
        // The event is converted to the tile's own coordinates first. A press on a tile outside
        // its header closes the popup.
        if (tile->isInHeader (e.getEventRelativeTo (tile).getPosition()))
            return;
    }
    else if (auto* readout = dynamic_cast<Slim::Readout*> (pressed))
    {
        if (readout->isInHeader (e.getEventRelativeTo (readout).getPosition()))
            return;
    }
    content.closeSlimPopup();
}
