#pragma once

#include "engine/Tessara.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/qev/InfoStrip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The whole user interface of the full-strip editor, always laid out at its
// natural size (1488 x 632 FULL, 1420 x 150 SLIM); VoiceEditor scales it to
// the window. Its 33 ms timer takes one meter snapshot per tick for every
// visible panel, keeps the panels in the processor's stage order and shows
// which stage is soloed.
class VoiceContent : public juce::Component,
                     public juce::Timer
{
public:
    using StageOrder = Tessara::StageOrder;

    explicit VoiceContent (Tessara& processor);
    ~VoiceContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    //==============================================================================
    // Views, window size, Stage View.
    void setViewMode (int mode); // 0 FULL, 1 SLIM
    void layoutSlim();
    void showZoomMenu();
    void setStageWindowOpen (bool open);
    void updateViewButtons();

    // The window-size menu for a window at this scale: 50% ... 200%, ticked
    // where the scale matches.
    static juce::PopupMenu makeZoomMenu (double scale);
    // What a menu result does when it arrives (id 0: dismissed).
    static void zoomMenuChosen (juce::Component::SafePointer<VoiceContent> content, int id);

    // Called when the user closes the Stage View window: hides it now and
    // deletes it from a message posted for that window.
    void stageWindowClosedByUser();

    //==============================================================================
    // Stage order and solo.
    void toggleSolo (const char* switchId);
    bool isSoloed (const char* switchId) const;
    StageOrder currentStageOrder() const;

    // The slot rectangles of the seven panels (INPUT, the five movable ones
    // in the given order, OUTPUT) in an area of the given bounds; outputWidth
    // is the OUTPUT panel's width.
    static std::array<juce::Rectangle<int>, 7> panelSlots (const StageOrder& order, juce::Rectangle<int> bounds,
                                                           int outputWidth);
    // Width of a movable stage's slot, by stage id.
    static int movableWidth (int stageId);
    // The order that puts the dragged stage at the slot nearest to x, given
    // the order shown now; earlier positions win ties.
    static StageOrder nearestOrder (const StageOrder& shown, int draggedStage, int x, int bandStartX);

    //==============================================================================
    // Slim popup. The popup comes with the slim view; until then there is
    // nothing to open or close.
    void openSlimPopup (const char* switchId);
    void closeSlimPopup();

    //==============================================================================
    std::function<double()> getScale;
    std::function<void (double)> setScale;
    std::function<void()> onViewChanged;
    Tessara& processor;
    kast::LookAndFeel lookAndFeel;
    int viewMode = 0;
    juce::TextButton fullButton { "FULL" };
    juce::TextButton slimButton { "SLIM" };
    // Slim strip seam: the SLIM view's strip of stage tiles goes here; until
    // it exists the SLIM view shows its layout with an empty strip.
    juce::Component slimStrip;
    juce::TextButton stageButton { "STAGE" };
    // Stage View seam: the Stage View window goes here; until it exists
    // STAGE opens nothing.
    std::unique_ptr<juce::Component> stageWindow;
    qev::InfoStrip infoStrip;
    juce::TextButton zoomButton { "100%" };
    juce::TextButton bypassButton { "BYPASS" };
    std::unique_ptr<juce::ButtonParameterAttachment> bypassAttachment;

    juce::Rectangle<int> chainBounds, headerBounds, panelBounds, dragBandBounds;
    double lastTickMs = 0.0;
    StageOrder pendingOrder { 0, 0, 0, 0, 0 };
    StageOrder laidOutOrder { 0, 0, 0, 0, 0 };
    const char* popupStage = nullptr;
    juce::Point<int> lastTopLeft { -100000, -100000 };
    double popupScale = 1.0;

    // Natural sizes of the two views.
    static constexpr int fullWidth = 1488, fullHeight = 632;
    static constexpr int slimWidth = 1420, slimHeight = 150;
    static constexpr int inputWidth = 184;
    static constexpr int slideMs = 140;

private:
    void layoutFull();
    int outputPanelWidth() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceContent)
};
