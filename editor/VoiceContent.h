#pragma once

#include "editor/SlimPopup.h"
#include "editor/SlimStrip.h"
#include "engine/Stages.h"
#include "engine/Tessara.h"
#include "kit/kast/LayerCache.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/qev/InfoStrip.h"
#include "panels/CompressorPanel.h"
#include "panels/DeEsserPanel.h"
#include "panels/EqPanel.h"
#include "panels/ExpanderPanel.h"
#include "panels/InputPanel.h"
#include "panels/LimiterPanel.h"
#include "panels/OutputPanel.h"
#include "panels/PresetBar.h"
#include "panels/StagePanel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The whole user interface of the full-strip editor, always laid out at its
// natural size (1488 x 632 FULL, 1420 x 150 SLIM); VoiceEditor scales it to
// the window. Its 33 ms timer takes one meter snapshot per tick for every
// visible panel, keeps the panels in the processor's stage order and shows
// which stage is soloed. Each job of the class has a file of its own,
// named at its group below; the content, its layout and its timer are in
// VoiceContent.cpp.
class VoiceContent : public juce::Component,
                     public juce::Timer,
                     public kast::LayerCache::Owner
{
    // Declared before every child: the children's layers reach it while they
    // are taken away, so it must outlive them.
    kast::LayerCache layerCache { *this, true };

public:
    using StageOrder = Tessara::StageOrder;
    // One per stage of the chain: INPUT, the movable stages, OUTPUT.
    using ChainPanels = std::array<StagePanel*, k76::stages::numChainStages>;
    using ChainSlots = std::array<juce::Rectangle<int>, k76::stages::numChainStages>;

    explicit VoiceContent (Tessara& processor);
    ~VoiceContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    // A tick's work with a given elapsed time in seconds (the timer measures it; tests give it).
    void tickBy (float seconds);

    // The root of the layer caches of the panels, tiles and knobs.
    kast::LayerCache& getLayerCache() noexcept override { return layerCache; }
    juce::uint64 getLayerKey() override;
    void paintLayer (juce::Graphics&) override;

    //==============================================================================
    // Views and window size (VoiceContentViews.cpp).
    void setViewMode (int mode); // 0 FULL, 1 SLIM
    void layoutSlim();
    // Where the slim strip draws the product name: right-aligned to x 224,
    // right of the wordmark, as wide as "K-76" needs (at most 106).
    static juce::Rectangle<int> slimNameBounds();
    void showZoomMenu();
    void updateViewButtons();

    // The window-size menu for a window at this scale: 50% ... 200%, ticked
    // where the scale matches.
    static juce::PopupMenu makeZoomMenu (double scale);
    // What a menu result does when it arrives (id 0: dismissed).
    static void zoomMenuChosen (juce::Component::SafePointer<VoiceContent> content, int id);

    //==============================================================================
    // The Stage View window (VoiceContentStageWindow.cpp).
    void setStageWindowOpen (bool open);
    // Called when the user closes the Stage View window: hides it now and
    // deletes it from a message posted for that window.
    void stageWindowClosedByUser();

    //==============================================================================
    // Stage panels, their layout and the drag reorder (VoiceContentChain.cpp).

    // The chain's panels by stage key, in the stage table's order: INPUT,
    // De-Esser, Expander, Compressor, EQ, Limiter, OUTPUT.
    ChainPanels stagePanels() const;
    // The panel of a stage switch id ("loudnessOn": the OUTPUT panel), or null.
    StagePanel* panelForStage (const char* switchId) const;
    int panelWidth (const ModulePanel* panel) const;
    // INPUT, the five movable panels in the given order, OUTPUT.
    ChainPanels panelsInChainOrder (const StageOrder& order) const;
    void layoutPanels (const StageOrder& order, bool animate);
    // Header drags of the movable panels.
    void panelDragged (ModulePanel* panel, const juce::MouseEvent& e, ModulePanel::DragPhase phase);

    StageOrder currentStageOrder() const;

    // The slot rectangles of the chain's panels (INPUT, the movable ones in
    // the given order, OUTPUT) in an area of the given bounds; outputWidth is
    // the OUTPUT panel's width.
    static ChainSlots panelSlots (const StageOrder& order, juce::Rectangle<int> bounds, int outputWidth);
    // Width of a movable stage's slot, by stage id.
    static int movableWidth (int stageId);
    // The order that puts the dragged stage at the slot nearest to x, given
    // the order shown now; earlier positions win ties.
    static StageOrder nearestOrder (const StageOrder& shown, int draggedStage, int x, int bandStartX);

    //==============================================================================
    // Solo (VoiceContentSolo.cpp): a stage soloed is the only stage switched
    // on; soloing it again switches back what was on before.
    void toggleSolo (const char* switchId);
    bool isSoloed (const char* switchId) const;
    // The switch id of the only stage switched on, or null (none or several on).
    const char* soloedSwitch() const;

    //==============================================================================
    // Slim popup (VoiceContentSlimPopup.cpp): a stage's panel in its own
    // window, opened from the slim strip's headers. A second press on the
    // same header closes it.
    void openSlimPopup (const char* switchId);
    void closeSlimPopup();

    // Sees every mouse press in the program: a press anywhere in the editor
    // window but a slim header closes the popup.
    struct PressWatcher : juce::MouseListener
    {
        explicit PressWatcher (VoiceContent& c) : content (c) {}
        void mouseDown (const juce::MouseEvent&) override;
        VoiceContent& content;
    };

    //==============================================================================
    std::function<double()> getScale;
    std::function<void (double)> setScale;
    std::function<void()> onViewChanged;
    Tessara& processor;
    kast::LookAndFeel lookAndFeel;
    int viewMode = 0;
    juce::TextButton fullButton { "FULL" };
    juce::TextButton slimButton { "SLIM" };
    SlimStrip slimStrip { processor };
    juce::TextButton stageButton { "STAGE" };
    // The Stage View window (a StageWindow, made by setStageWindowOpen; a
    // component, so its own type can stay behind this pointer); its close
    // button calls stageWindowClosedByUser.
    std::unique_ptr<juce::Component> stageWindow;
    qev::InfoStrip infoStrip;
    juce::TextButton zoomButton { "100%" };
    PresetBar presetBar;
    juce::TextButton bypassButton { "BYPASS" };
    std::unique_ptr<juce::ButtonParameterAttachment> bypassAttachment;
    // The stage panels of the chain.
    InputPanel inputPanel;
    DeEsserPanel deEsserPanel;
    ExpanderPanel expanderPanel;
    CompressorPanel compressorPanel;
    EqPanel eqPanel;
    LimiterPanel limiterPanel;
    OutputPanel outputPanel;

    juce::Rectangle<int> chainBounds, headerBounds, panelBounds, dragBandBounds;
    double lastTickMs = 0.0;
    std::array<StagePanel*, k76::stages::numMovable> movablePanels {}; // by stage id
    StagePanel* draggedPanel = nullptr;
    int draggedStage = 0;
    int grabOffset = 0;
    StageOrder pendingOrder { 0, 0, 0, 0, 0 };
    StageOrder laidOutOrder { 0, 0, 0, 0, 0 };
    std::unique_ptr<Slim::Popup> slimPopup;
    const char* popupStage = nullptr;
    juce::Point<int> lastTopLeft { -100000, -100000 };
    PressWatcher pressWatcher { *this };
    double popupScale = 1.0;

    // Natural sizes of the two views.
    static constexpr int fullWidth = 1488, fullHeight = 632;
    static constexpr int slimWidth = 1420, slimHeight = 150;
    static constexpr int inputWidth = 184;
    static constexpr int slideMs = 140;

private:
    int layerTicks = 0;
    // Two switch ids that are the same (neither null).
    static bool sameId (const char* a, const char* b);
    void layoutFull();
    int outputPanelWidth() const;
    void setUpPanels();
    void endDrag();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceContent)
};
