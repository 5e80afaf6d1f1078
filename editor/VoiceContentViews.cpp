/*
 * Switches the content between the full view (viewMode 0) and the slim view (1), places the slim
 * controls and passes zoom choices on. A view change sets visibility and size before it calls
 * onViewChanged, so the listener can work from the new size.
 */
#include "editor/VoiceContent.h"

#include "kit/kast/EditorButtons.h"
#include "kit/kast/ZoomMenu.h"
#include "kit/qev/UiFonts.h"

#include <cmath>

juce::Rectangle<int> VoiceContent::slimNameBounds()
{
    const auto font = qev::UiFonts::displayFont (17.0f).withExtraKerningFactor (0.14f);
    // The text width gets 2 pixels of slack and a cap of 106, and the right edge stays at 224. A
    // measured 70.4 gives l = 72 and a left edge of 152.
    const int l = juce::jmin (106, (int) std::nearbyint (font.getStringWidthFloat ("K-76")) + 2);
    return { 224 - l, 8, l, 26 };
}

void VoiceContent::layoutSlim()
{
    slimStrip.nameBounds = slimNameBounds();
    slimStrip.setBounds (0, 0, slimWidth, slimHeight);
    presetBar.setBounds (8, 61, 246, 28);
    bypassButton.setBounds (8, 116, 60, 26);
    fullButton.setBounds (78, 116, 42, 26);
    slimButton.setBounds (120, 116, 42, 26);
    stageButton.setBounds (162, 116, 48, 26);
    zoomButton.setBounds (210, 116, 44, 26);
}

//==============================================================================
void VoiceContent::setViewMode (int mode)
{
    if (mode == viewMode)
        return;

    endDrag();
    // Runs while viewMode is still the old one, so a panel coming back from the popup is hidden
    // first; the loop below then sets its visibility for the new mode.
    closeSlimPopup();
    viewMode = mode;

    for (auto* panel : panelsInChainOrder (processor.decodeStageOrder()))
        if (panel != nullptr)
            panel->setVisible (mode == 0);
    infoStrip.setVisible (mode == 0);
    slimStrip.setVisible (mode == 1);
    updateViewButtons();

    if (mode == 1)
        setSize (slimWidth, slimHeight);
    else
        setSize (fullWidth, fullHeight);
    repaint();

    if (onViewChanged)
        onViewChanged();
}

void VoiceContent::updateViewButtons()
{
    fullButton.setToggleState (viewMode == 0, juce::dontSendNotification);
    slimButton.setToggleState (viewMode == 1, juce::dontSendNotification);
}

juce::PopupMenu VoiceContent::makeZoomMenu (double scale) { return kast::createZoomMenu (scale); }

void VoiceContent::zoomMenuChosen (juce::Component::SafePointer<VoiceContent> content, int id)
{
    // The pointer is null once the content is deleted, so a late menu choice does nothing.
    if (content != nullptr)
        kast::applyZoomChoice (id, content->setScale);
}

void VoiceContent::showZoomMenu() { kast::showZoomMenu (zoomButton, getScale, setScale, &lookAndFeel); }
