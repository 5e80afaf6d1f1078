/*
 * Builds the editor's controls, lays out the full view, draws its static background and drives the
 * display from a timer. The constructor wires the buttons and panels, sizes the component, which
 * lays it out, and runs one tick by hand before the timer starts. Each tick takes one meter
 * snapshot and hands it to whatever the current view shows: the chain's panels, or the slim strip
 * and its popup. viewMode decides the layout, the background and the update path, while the stage
 * order comes from the processor unless a drag is under way.
 */
#include "editor/VoiceContent.h"

#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/EditorButtons.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/ThemeFonts.h"
#include "kit/kast/ZoomMenu.h"
#include "kit/qev/ComponentProperties.h"
#include "kit/qev/UiFonts.h"
#include "kit/qev/WindowEvents.h"

#include <cmath>
#include <cstring>

namespace ids = k76::ids;

// Compares the text, since equal ids may sit at different addresses. Null matches nothing, not
// even null, so "no solo" and "no popup" never light a panel up.
bool VoiceContent::sameId (const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp (a, b) == 0;
}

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

    // Fills movablePanels, which the layout reads, so it has to come before setSize below triggers
    // the first resized.
    setUpPanels();

    // Added hidden, because the content starts in the full view (viewMode 0).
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

    bypassAttachment = kast::setUpBypassButton (
        bypassButton, processor.getParameterState().getParameter (ids::bypass),
        "Takes the whole plugin out, to hear the track as it arrived. The stages keep working behind it, so "
        "switching back is instant and silent. The meters still show the chain; the OUT meter shows what is "
        "actually leaving.");

    stageButton.getProperties().set (qev::props::voiceStyle, "listen");
    kast::setArcColour (stageButton, kast::colours::lightText);
    // The window pointer itself is the open state: null means closed, so a click opens it, and
    // otherwise closes it.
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

    kast::setUpZoomButton (zoomButton, [this] { showZoomMenu(); });

    slimStrip.onSolo = [this] (const char* id) { toggleSolo (id); };
    slimStrip.onOpenStage = [this] (const char* id) { openSlimPopup (id); };
    // The desktop keeps a plain pointer to the watcher, so the destructor has to take it off
    // again.
    juce::Desktop::getInstance().addGlobalMouseListener (&pressWatcher);

    processor.setPanelTaps (true);

    setLookAndFeel (&lookAndFeel);
    setSize (fullWidth, fullHeight);

    // Set just before the first tick so that tick sees almost no elapsed time; from the initial 0
    // it would get the full 0.1 s cap.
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
    // Pairs with the call in the constructor: the taps are on for as long as this content exists.
    processor.setPanelTaps (false);
    // JUCE expects no component to refer to a look-and-feel when it is destroyed. The child
    // components are declared after lookAndFeel, so they are gone before it.
    setLookAndFeel (nullptr);
}

//==============================================================================
void VoiceContent::paint (juce::Graphics& g) { layerCache.paint (g); }

// Covers the values of this class that paintLayer draws from. Anything new that paintLayer comes
// to depend on belongs in the key too, or a change of it would not show in the key.
juce::uint64 VoiceContent::getLayerKey()
{
    kast::LayerCache::Key key;
    return key.add (viewMode).add (headerBounds).add (chainBounds).add (dragBandBounds).value;
}

void VoiceContent::paintLayer (juce::Graphics& g)
{
    g.fillAll (juce::Colour (kast::colours::window));
    // The slim view needs no more than the plain background; the chain area, logo and names below
    // belong to the full view.
    if (viewMode != 0)
        return;

    const auto chain = chainBounds.toFloat();
    g.setColour (juce::Colour (kast::colours::chainArea));
    g.fillRoundedRectangle (chain, 6.4f);
    g.setColour (juce::Colour (kast::colours::chainAreaOutline));
    // Inset by half a pixel so the one-pixel outline falls on whole pixels instead of blurring
    // over two.
    g.drawRoundedRectangle (chain.getX() + 0.5f, chain.getY() + 0.5f, chain.getWidth() - 1.0f, chain.getHeight() - 1.0f,
                            6.4f, 1.0f);

    g.setColour (juce::Colour (0xff292a30));
    g.fillRect (dragBandBounds.getX(), dragBandBounds.getY() + 4, dragBandBounds.getWidth(), dragBandBounds.getHeight() - 8);

    const auto header = headerBounds;
    const auto drawn = kast::LogoPainter::draw (
        g, juce::Rectangle<float> ((float) header.getX() + 12.0f, (float) header.getY() + 19.0f, 140.0f, 20.0f),
        juce::Colour (kast::colours::lightText));
    // The separator and the names are placed from where the logo really ended, rounded up, so they
    // move along if it is drawn narrower or wider.
    const int right = (int) std::ceil (drawn.getRight());

    const int separatorX = right + 14;
    // Becomes 0 when the header ends before the separator, which then is not drawn.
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

    // The footer is laid out from the right edge. At width 1488 the info strip ends at 1240, FULL
    // starts at 1250, SLIM at 1302, STAGE at 1354 and the zoom button at 1412; the three view
    // buttons touch one another.
    zoomButton.setBounds (w - 76, h - 32, 56, 24);
    fullButton.setBounds (w - 238, h - 32, 52, 24);
    slimButton.setBounds (w - 186, h - 32, 52, 24);
    stageButton.setBounds (w - 134, h - 32, 52, 24);
    infoStrip.setBounds (20, h - 32, w - 268, 24);

    headerBounds = { 10, 0, w - 20, 58 };
    // The 96 is the 58 of the header plus 38 for the footer: at height 632 the chain ends at 594,
    // 6 above the buttons at 600.
    chainBounds = { 10, 58, w - 20, h - 96 };

    presetBar.setBounds ((w - 350) / 2 + 10, 15, 330, 28);
    bypassButton.setBounds (w - 136, 15, 78, 28);

    // panelBounds has to be set before layoutPanels, which reads it. The drag band starts after
    // INPUT and its gap (184 + 10 = 194) and stops 10 before OUTPUT; at full size panelBounds
    // starts at x 22 and the band at 216.
    panelBounds = chainBounds.reduced (12);
    dragBandBounds = { panelBounds.getX() + 194, chainBounds.getY() + 6,
                       juce::jmax (0, panelBounds.getWidth() - 194 - outputPanelWidth() - 10), chainBounds.getHeight() - 12 };

    // Placed at once, without a slide. During a drag this is the pending order, so a resize does
    // not throw the drag's arrangement away.
    layoutPanels (currentStageOrder(), false);
}

//==============================================================================
void VoiceContent::timerCallback()
{
    qev::wakeQueuedWindowEvents();
    // The layers follow moves, zooms and reorders as they happen; about once
    // a second they also look again, for what changes unannounced (the
    // display's scale).
    if (++layerTicks % 30 == 0)
        kast::LayerCache::refreshTree (*this);
    if (auto* top = getTopLevelComponent())
    {
        // The far-off start value of lastTopLeft means no position has been seen yet, so the first
        // tick does not count as a move.
        const auto topLeft = top->getScreenPosition();
        // The slim popup moves with the editor window.
        if (slimPopup != nullptr && topLeft != lastTopLeft && lastTopLeft != juce::Point<int> (-100000, -100000))
            slimPopup->followOwner();
        lastTopLeft = topLeft;
    }

    const double now = juce::Time::getMillisecondCounterHiRes();
    // A normal tick gives about 0.033 s. After a stall of 2 s the displays still advance by 0.1 s
    // only, and a clock that steps back gives 0.
    const float dt = (float) juce::jlimit (0.0, 0.1, (now - lastTickMs) * 0.001);
    lastTickMs = now;
    tickBy (dt);
}

void VoiceContent::tickBy (float dt)
{
    // The tail of a voice in the panels' taps may hold denormal samples: the displays take them as zeros.
    const juce::ScopedNoDenormals noDenormals;
    const auto r = processor.readMeterReadings();

    kast::showScaleOn (zoomButton, getScale);

    const char* soloed = soloedSwitch();

    // The loudness switch also resolves to the OUTPUT panel. popupShowsLoudness keeps that panel
    // dark and lights its strip instead.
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
        // Catches an order that changed outside a drag and slides the panels to it. While a panel
        // is held the check is off, as the processor still has the old order and would undo the
        // drag's arrangement.
        if (draggedPanel == nullptr && processor.decodeStageOrder() != laidOutOrder)
            layoutPanels (processor.decodeStageOrder(), true);
        for (auto* panel : panelsInChainOrder (currentStageOrder()))
            if (panel != nullptr)
                panel->update (r, dt);
        return;
    }

    {
        slimStrip.update (r, dt);
        // A popup opened at another scale is closed rather than resized. Differences up to 0.001
        // count as the same scale.
        const double s = getScale ? getScale() : 1.0;
        if (std::abs (s - popupScale) > 0.001)
        {
            closeSlimPopup();
            popupScale = s;
        }
        // In the slim view the popup's panel is the only stage panel that gets updates; the others
        // wait for the full view.
        if (slimPopup != nullptr)
            if (auto* shown = panelForStage (popupStage))
                shown->update (r, dt);
    }
}
