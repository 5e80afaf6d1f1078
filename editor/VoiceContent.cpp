#include "editor/VoiceContent.h"

#include "editor/StageWindow.h"

#include "engine/ParameterGesture.h"
#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/ThemeFonts.h"
#include "kit/kast/ZoomMenu.h"
#include "kit/qev/ComponentProperties.h"
#include "kit/qev/UiFonts.h"
#include "kit/qev/WindowEvents.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ids = k76::ids;

namespace
{
// Closes the Stage View window it was posted for, when the content and that
// window still exist: a window opened after this message was posted stays.
struct StageWindowCloseMessage : juce::MessageManager::MessageBase
{
    StageWindowCloseMessage (VoiceContent& c, juce::Component* w) : content (&c), window (w) {}

    void messageCallback() override
    {
        if (content != nullptr && window != nullptr && content->stageWindow.get() == window.getComponent())
            content->setStageWindowOpen (false);
    }

    juce::Component::SafePointer<VoiceContent> content;
    juce::Component::SafePointer<juce::Component> window;
};

bool sameId (const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp (a, b) == 0; }
} // namespace

VoiceContent::VoiceContent (Tessara& p)
    : processor (p),
      infoStrip (*this),
      presetBar (p),
      inputPanel (p.getParameterState()),
      deEsserPanel (p, p.getParameterState()),
      expanderPanel (p.getParameterState()),
      compressorPanel (p.getParameterState()),
      eqPanel (p),
      limiterPanel (p.getParameterState()),
      outputPanel (p, p.getParameterState())
{
    lookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (kast::colours::window));

    setUpPanels();

    addChildComponent (slimStrip);
    addAndMakeVisible (fullButton);
    addAndMakeVisible (slimButton);
    for (auto* panel : stagePanels())
        if (panel != nullptr)
            addAndMakeVisible (panel);
    addAndMakeVisible (presetBar);
    addAndMakeVisible (infoStrip);
    addAndMakeVisible (zoomButton);
    addAndMakeVisible (bypassButton);
    addAndMakeVisible (stageButton);

    infoStrip.setColours (juce::Colour (kast::colours::warmWhite).withAlpha (1.0f), juce::Colour (kast::colours::greyText), juce::Colour (0xff2f3137),
                          juce::Colour (kast::colours::greyText), false);
    infoStrip.repaint();

    bypassButton.getProperties().set (qev::props::voiceStyle, "listen");
    kast::setArcColour (bypassButton, kast::colours::amber);
    bypassButton.setClickingTogglesState (true);
    if (auto* bypass = processor.getParameterState().getParameter (ids::bypass))
        bypassAttachment = std::make_unique<juce::ButtonParameterAttachment> (*bypass, bypassButton);
    qev::setHelp (bypassButton, "Bypass",
                  "Takes the whole plugin out, to hear the track as it arrived. The stages keep working behind it, so "
                  "switching back is instant and silent. The meters still show the chain; the OUT meter shows what is "
                  "actually leaving.");

    stageButton.getProperties().set (qev::props::voiceStyle, "listen");
    kast::setArcColour (stageButton, kast::colours::lightText);
    stageButton.onClick = [this] { setStageWindowOpen (stageWindow == nullptr); };
    qev::setHelp (stageButton, "Stage View",
                  "Opens a window that shows what each stage is doing to the voice as it happens. Move it anywhere, a "
                  "second screen too, and size it how you like; it comes back where you left it. Click again to close "
                  "it.");

    for (auto* b : { &fullButton, &slimButton })
    {
        b->getProperties().set (qev::props::voiceStyle, "segment");
        qev::props::setColour (*b, qev::props::arcColour, juce::Colour (kast::colours::lightText));
    }
    fullButton.onClick = [this] { setViewMode (0); };
    slimButton.onClick = [this] { setViewMode (1); };
    qev::setHelp (fullButton, "Full View",
                  "Every stage with all its controls. The plugin opens in whichever view you used last.");
    qev::setHelp (slimButton, "Slim View",
                  "The whole plugin as one short strip, to sit under the track you are recording: every stage with its "
                  "most-used controls. The plugin opens in whichever view you used last.");
    updateViewButtons();

    zoomButton.getProperties().set (qev::props::voiceStyle, "listen");
    kast::setArcColour (zoomButton, kast::colours::greyText);
    zoomButton.onClick = [this] { showZoomMenu(); };
    qev::setHelp (zoomButton, "Window Size",
                  "How big the window is drawn, as a percentage - from half size up to double. Pick 100% to put it back "
                  "where it started. Whatever you choose is remembered for next time.");

    slimStrip.onSolo = [this] (const char* id) { toggleSolo (id); };
    slimStrip.onOpenStage = [this] (const char* id) { openSlimPopup (id); };
    juce::Desktop::getInstance().addGlobalMouseListener (&pressWatcher);

    processor.setPanelTaps (true);

    setLookAndFeel (&lookAndFeel);
    setSize (fullWidth, fullHeight);

    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    timerCallback();
    startTimer (33);
}

VoiceContent::~VoiceContent()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (&pressWatcher);
    // Whatever the editor still shows goes before the look-and-feel it is
    // drawn with: an open menu (window size, presets), the slim popup, the
    // Stage View. The preset bar closes its own dialogs.
    kast::dismissMenusDrawnWith (lookAndFeel);
    closeSlimPopup();
    stageWindow.reset();
    processor.setPanelTaps (false);
    setLookAndFeel (nullptr);
}

//==============================================================================
void VoiceContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (kast::colours::window));
    if (viewMode != 0)
        return;

    const auto chain = chainBounds.toFloat();
    g.setColour (juce::Colour (kast::colours::chainArea));
    g.fillRoundedRectangle (chain, 6.4f);
    g.setColour (juce::Colour (kast::colours::chainAreaOutline));
    g.drawRoundedRectangle (chain.getX() + 0.5f, chain.getY() + 0.5f, chain.getWidth() - 1.0f, chain.getHeight() - 1.0f,
                            6.4f, 1.0f);

    g.setColour (juce::Colour (0xff292a30));
    g.fillRect (dragBandBounds.getX(), dragBandBounds.getY() + 4, dragBandBounds.getWidth(), dragBandBounds.getHeight() - 8);

    const auto header = headerBounds;
    const auto drawn = kast::LogoPainter::draw (
        g, juce::Rectangle<float> ((float) header.getX() + 12.0f, (float) header.getY() + 19.0f, 140.0f, 20.0f),
        juce::Colour (kast::colours::lightText));
    const int right = (int) std::ceil (drawn.getRight());

    const int separatorX = right + 14;
    const int separatorWidth = juce::jlimit (0, 1, header.getRight() - separatorX);
    g.setColour (juce::Colour (kast::colours::boxOutline).brighter (0.3f));
    g.fillRect (separatorX, header.getY() + 16, separatorWidth, 26);

    g.setColour (juce::Colour (kast::colours::lightText));
    g.setFont (qev::UiFonts::displayFont (21.0f).withExtraKerningFactor (0.14f));
    g.drawText ("K-76", juce::Rectangle<int> (right + 30, header.getY() + 10, 240, 25), juce::Justification::centredLeft,
                false);

    g.setColour (juce::Colour (kast::colours::greyText));
    g.setFont (qev::UiFonts::font (9.0f, 2).withExtraKerningFactor (0.22f));
    g.drawText ("TESSARA", juce::Rectangle<int> (right + 30, header.getY() + 35, 240, 13), juce::Justification::centredLeft,
                false);
}

void VoiceContent::resized()
{
    if (viewMode == 1)
        layoutSlim();
    else
        layoutFull();
}

void VoiceContent::layoutFull()
{
    const int w = getWidth(), h = getHeight();

    zoomButton.setBounds (w - 76, h - 32, 56, 24);
    fullButton.setBounds (w - 238, h - 32, 52, 24);
    slimButton.setBounds (w - 186, h - 32, 52, 24);
    stageButton.setBounds (w - 134, h - 32, 52, 24);
    infoStrip.setBounds (20, h - 32, w - 268, 24);

    headerBounds = { 10, 0, w - 20, 58 };
    chainBounds = { 10, 58, w - 20, h - 96 };

    presetBar.setBounds ((w - 350) / 2 + 10, 15, 330, 28);
    bypassButton.setBounds (w - 136, 15, 78, 28);

    panelBounds = chainBounds.reduced (12);
    dragBandBounds = { panelBounds.getX() + 194, chainBounds.getY() + 6,
                       juce::jmax (0, panelBounds.getWidth() - 194 - outputPanelWidth() - 10), chainBounds.getHeight() - 12 };

    layoutPanels (currentStageOrder(), false);
}

juce::Rectangle<int> VoiceContent::slimNameBounds()
{
    const auto font = qev::UiFonts::displayFont (17.0f).withExtraKerningFactor (0.14f);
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
void VoiceContent::timerCallback()
{
    qev::wakeQueuedWindowEvents();
    if (auto* top = getTopLevelComponent())
    {
        const auto topLeft = top->getScreenPosition();
        // The slim popup moves with the editor window.
        if (slimPopup != nullptr && topLeft != lastTopLeft && lastTopLeft != juce::Point<int> (-100000, -100000))
            slimPopup->followOwner();
        lastTopLeft = topLeft;
    }

    const double now = juce::Time::getMillisecondCounterHiRes();
    const float dt = (float) juce::jlimit (0.0, 0.1, (now - lastTickMs) * 0.001);
    lastTickMs = now;

    const auto r = processor.readMeterReadings();

    if (getScale)
    {
        const auto text = juce::String ((int) std::nearbyint (getScale() * 100.0)) + "%";
        if (zoomButton.getButtonText() != text)
            zoomButton.setButtonText (text);
    }

    const char* soloed = nullptr;
    int switchesOn = 0;
    for (const auto* id : ids::stageSwitches)
    {
        const auto* v = processor.getParameterState().getRawParameterValue (id);
        if (v != nullptr && v->load() > 0.5f)
        {
            ++switchesOn;
            soloed = id;
        }
    }
    if (switchesOn != 1)
        soloed = nullptr;

    auto* popupPanel = panelForStage (popupStage);
    const bool popupShowsLoudness = sameId (popupStage, ids::loudnessOn);
    const auto panels = stagePanels();
    for (size_t i = 0; i < panels.size(); ++i)
        if (panels[i] != nullptr)
            panels[i]->setHighlighted (sameId (k76::stages::table[i].switchId, soloed)
                                       || (panels[i] == popupPanel && ! popupShowsLoudness));
    outputPanel.getStrip().setHighlighted (popupShowsLoudness || sameId (soloed, ids::loudnessOn));

    if (viewMode == 0)
    {
        if (draggedPanel == nullptr && processor.decodeStageOrder() != laidOutOrder)
            layoutPanels (processor.decodeStageOrder(), true);
        for (auto* panel : panelsInChainOrder (currentStageOrder()))
            if (panel != nullptr)
                panel->update (r, dt);
        return;
    }

    {
        slimStrip.update (r, dt);
        const double s = getScale ? getScale() : 1.0;
        if (std::abs (s - popupScale) > 0.001)
        {
            closeSlimPopup();
            popupScale = s;
        }
        if (slimPopup != nullptr)
            if (auto* shown = panelForStage (popupStage))
                shown->update (r, dt);
    }
}

//==============================================================================
void VoiceContent::setViewMode (int mode)
{
    if (mode == viewMode)
        return;

    endDrag();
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
    if (content != nullptr && id > 0 && content->setScale)
        content->setScale (id / 100.0);
}

void VoiceContent::showZoomMenu()
{
    if (! getScale || ! setScale)
        return;

    auto menu = makeZoomMenu (getScale());
    menu.setLookAndFeel (&lookAndFeel);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&zoomButton),
                        [safe = juce::Component::SafePointer<VoiceContent> (this)] (int id) { zoomMenuChosen (safe, id); });
}

void VoiceContent::setStageWindowOpen (bool open)
{
    if (! open)
        stageWindow.reset();
    else if (stageWindow == nullptr)
    {
        auto* top = getTopLevelComponent();
        const auto editorBounds = top->isOnDesktop() ? top->getScreenBounds() : juce::Rectangle<int>();
        auto window = std::make_unique<StageWindow> (processor, &lookAndFeel, top, editorBounds);
        window->onClose = [this] { stageWindowClosedByUser(); };
        stageWindow = std::move (window);
    }

    stageButton.setToggleState (open && stageWindow != nullptr, juce::dontSendNotification);
}

void VoiceContent::stageWindowClosedByUser()
{
    if (stageWindow == nullptr)
        return;

    stageWindow->setVisible (false);
    (new StageWindowCloseMessage (*this, stageWindow.get()))->post();
}

//==============================================================================
bool VoiceContent::isSoloed (const char* switchId) const
{
    auto& state = processor.getParameterState();
    const auto isOn = [&state] (const char* id) {
        const auto* v = state.getRawParameterValue (id);
        return v != nullptr && v->load() > 0.5f;
    };

    if (! isOn (switchId))
        return false;
    for (const auto* id : ids::stageSwitches)
        if (! sameId (id, switchId) && isOn (id))
            return false;
    return true;
}

void VoiceContent::toggleSolo (const char* switchId)
{
    auto& state = processor.getParameterState();
    auto& memory = processor.getSoloMemory();

    const auto setSwitch = [&state] (const char* id, bool on) {
        auto* parameter = state.getParameter (id);
        if (parameter == nullptr)
            return;
        const float target = on ? 1.0f : 0.0f;
        if (std::abs (parameter->convertFrom0to1 (parameter->getValue()) - target) > 1.0e-6f)
            k76::setAsCompleteGesture (*parameter, parameter->convertTo0to1 (target));
    };

    if (isSoloed (switchId))
    {
        for (const auto* id : ids::stageSwitches)
        {
            bool target = true;
            for (const auto& entry : memory)
                if (entry.first == id)
                {
                    target = entry.second;
                    break;
                }
            setSwitch (id, target);
        }
        memory.clear();
        return;
    }

    memory.clear();
    for (const auto* id : ids::stageSwitches)
    {
        const auto* v = state.getRawParameterValue (id);
        memory.emplace_back (id, v != nullptr && v->load() > 0.5f);
    }
    for (const auto* id : ids::stageSwitches)
        setSwitch (id, sameId (id, switchId));
}

VoiceContent::StageOrder VoiceContent::currentStageOrder() const
{
    return draggedPanel != nullptr ? pendingOrder : processor.decodeStageOrder();
}

void VoiceContent::setUpPanels()
{
    const auto panels = stagePanels();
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
            const char* id = k76::stages::table[i].switchId;
            panel->getLed().onAltClick = [this, id] { toggleSolo (id); };
        }
    outputPanel.getStrip().getLed().onAltClick = [this] { toggleSolo (ids::loudnessOn); };

    for (auto* panel : movablePanels)
        if (panel != nullptr)
        {
            panel->setMovable (true);
            panel->onDrag = [this] (ModulePanel* p, const juce::MouseEvent& e, ModulePanel::DragPhase phase) {
                panelDragged (p, e, phase);
            };
        }
}

std::array<StagePanel*, 7> VoiceContent::stagePanels() const
{
    // By stage key: the table's stages up to OUTPUT (the loudness section is OUTPUT's).
    static_assert ((int) k76::StageKey::output == 6 && (int) k76::StageKey::loudness == 7);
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

std::array<StagePanel*, 7> VoiceContent::panelsInChainOrder (const StageOrder& order) const
{
    const auto panels = stagePanels();
    std::array<StagePanel*, 7> chain {};
    chain[0] = panels[(size_t) k76::StageKey::input];
    for (size_t k = 0; k < order.size(); ++k)
        chain[k + 1] = order[k] >= 0 && order[k] < k76::stages::numMovable ? movablePanels[(size_t) order[k]] : nullptr;
    chain[6] = panels[(size_t) k76::StageKey::output];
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
        if (panel == nullptr || panel == draggedPanel)
            continue;

        auto bounds = slots[i].withY (panelBounds.getY() - 6).withHeight (panelBounds.getHeight() + 12);
        if (i == 0 || i == 6)
            bounds = bounds.withX (bounds.getX() - 6).withWidth (bounds.getWidth() + 12);

        if (animate)
            animator.animateComponent (panel, bounds, 1.0f, slideMs, false, 1.0, 1.0);
        else
        {
            animator.cancelAnimation (panel, false);
            panel->setBounds (bounds);
        }
    }
    laidOutOrder = order;
}

void VoiceContent::panelDragged (ModulePanel* panel, const juce::MouseEvent& e, ModulePanel::DragPhase phase)
{
    const int mouseX = e.getEventRelativeTo (this).getPosition().x;

    if (phase == ModulePanel::DragPhase::press)
    {
        const auto found = std::find (movablePanels.begin(), movablePanels.end(), panel);
        if (panel == nullptr || found == movablePanels.end())
            return;
        draggedPanel = *found;
        draggedStage = (int) std::distance (movablePanels.begin(), found);

        pendingOrder = processor.decodeStageOrder();
        grabOffset = mouseX - draggedPanel->getX();
        juce::Desktop::getInstance().getAnimator().cancelAnimation (draggedPanel, false);
        draggedPanel->toFront (false);
        draggedPanel->setRaised (true);
        return;
    }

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
    draggedPanel = nullptr;
    layoutPanels (pendingOrder, true);
}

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

std::array<juce::Rectangle<int>, 7> VoiceContent::panelSlots (const StageOrder& order, juce::Rectangle<int> bounds,
                                                              int outputWidth)
{
    std::array<int, 7> widths {};
    widths[0] = inputWidth;
    for (int k = 0; k < 5; ++k)
        widths[(size_t) k + 1] = movableWidth (order[(size_t) k]);
    widths[6] = outputWidth;

    std::array<juce::Rectangle<int>, 7> slots;
    int x = bounds.getX(), remaining = bounds.getWidth();
    for (size_t i = 0; i < 7; ++i)
    {
        const int w = juce::jmax (0, juce::jmin (remaining, widths[i]));
        slots[i] = { x, bounds.getY(), w, bounds.getHeight() };
        x += w;
        remaining -= w;

        const int gap = juce::jmin (remaining, (i == 0 || i == 5) ? 10 : (i < 5 ? 4 : 0));
        x += gap;
        remaining -= gap;
    }
    return slots;
}

VoiceContent::StageOrder VoiceContent::nearestOrder (const StageOrder& shown, int draggedStage, int x, int bandStartX)
{
    std::array<int, 4> others {};
    size_t n = 0;
    for (const int id : shown)
        if (id != draggedStage && n < others.size())
            others[n++] = id;

    StageOrder best = shown;
    int bestDistance = std::numeric_limits<int>::max();
    int slotX = bandStartX;
    for (size_t j = 0; j < 5; ++j)
    {
        StageOrder candidate {};
        for (size_t k = 0, o = 0; k < 5; ++k)
            candidate[k] = k == j ? draggedStage : others[o++];

        const int distance = std::abs (x - slotX);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = candidate;
        }
        if (j < 4)
            slotX += movableWidth (others[j]) + 4;
    }
    return best;
}

//==============================================================================
void VoiceContent::openSlimPopup (const char* switchId)
{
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

    auto* panel = slimPopup->panel;
    slimPopup.reset();
    popupStage = nullptr;
    slimStrip.setHighlight (nullptr);

    addChildComponent (panel);
    panel->toFront (false);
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
