#include "stage_editor/PartContent.h"

#include "engine/ParameterIds.h"
#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/EditorButtons.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/ThemeFonts.h"
#include "kit/kast/ZoomMenu.h"
#include "kit/qev/ComponentProperties.h"
#include "kit/qev/UiFonts.h"
#include "kit/qev/WindowEvents.h"
#include "panels/CompressorPanel.h"
#include "panels/DeEsserPanel.h"
#include "panels/EqPanel.h"
#include "panels/ExpanderPanel.h"
#include "panels/InputPanel.h"
#include "panels/LimiterPanel.h"

#include <cmath>

namespace
{
constexpr int bottomRowHeight = 32;
constexpr int buttonHeight = 24;
constexpr int zoomButtonWidth = 52;
constexpr int bypassButtonWidth = 58;

// A button of fixed size at one end of a row; centred on what is left when
// the row is shorter than the button.
juce::Rectangle<int> placeInRow (juce::Rectangle<int> row, int width, bool atRight)
{
    // The row is a copy, so taking the button's part off it leaves the caller's row whole. A
    // button 52 wide in a row 40 wide at x 30 starts at 50 - 26 = 24.
    if (row.getWidth() < width)
        return { row.getCentreX() - width / 2, row.getY(), width, row.getHeight() };
    return atRight ? row.removeFromRight (width) : row.removeFromLeft (width);
}

// The build's stage panel; none for the Loudness build, which shows the loudness strip.
std::unique_ptr<StagePanel> createStagePanel (k76::StageKey stage, Tessara& processor)
{
    using k76::StageKey;
    auto& state = processor.getParameterState();
    switch (stage)
    {
        case StageKey::eq:
            return std::make_unique<EqPanel> (processor);
        case StageKey::deEsser:
            return std::make_unique<DeEsserPanel> (processor, state);
        case StageKey::limiter:
            return std::make_unique<LimiterPanel> (state);
        case StageKey::input:
            return std::make_unique<InputPanel> (state);
        case StageKey::compressor:
            return std::make_unique<CompressorPanel> (state);
        case StageKey::expander:
            return std::make_unique<ExpanderPanel> (state);
        // Named instead of a default case, so a compiler that checks enums can point out a stage
        // added later. Both give null, which getPanel's callers allow for.
        case StageKey::output:
        case StageKey::loudness:
            break;
    }
    return nullptr;
}

// Each channel moved 30% of the way towards white, as the separator is drawn.
juce::Colour brighterByThirty (juce::Colour c)
{
    // The gap to white is divided by 1.3 and the fraction dropped: 55 has a gap of 200, which
    // becomes 153, so the result is 102.
    auto lift = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) * 0.7692308f)); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}
} // namespace

PartContent::PartContent (Tessara& p, const k76::PartSettings& s) : processor (p), settings (s)
{
    if (settings.stage == k76::StageKey::loudness)
        loudnessStrip = std::make_unique<LoudnessStrip> (processor);
    else
        stagePanel = createStagePanel (settings.stage, processor);

    if (auto* panel = getPanel())
        addAndMakeVisible (panel);
    addAndMakeVisible (presetBar);
    addAndMakeVisible (zoomButton);
    addAndMakeVisible (bypassButton);

    // One stage, one column: no Previous and Next, the name takes their room.
    presetBar.setShowArrows (false);

    bypassAttachment = kast::setUpBypassButton (bypassButton, processor.getParameterState().getParameter (k76::ids::bypass),
                                                "Takes the plugin out, to hear the track as it arrived. It keeps working behind it, so switching back is instant and silent.");
    kast::setUpZoomButton (zoomButton, [this] { showZoomMenu(); });

    processor.setPanelTaps (true);
    setLookAndFeel (&lookAndFeel);
    setSize (settings.contentWidth, settings.contentHeight);

    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    timerCallback();
    startTimer (33);
}

PartContent::~PartContent()
{
    // An open menu (window size, presets) goes before the look-and-feel it
    // is drawn with; the preset bar closes its own dialogs.
    kast::dismissMenusDrawnWith (lookAndFeel);
    processor.setPanelTaps (false);
    setLookAndFeel (nullptr);
}

juce::Component* PartContent::getPanel() const noexcept
{
    // At most one of the two exists; with neither, as for the output stage, this gives null.
    if (stagePanel != nullptr)
        return stagePanel.get();
    return loudnessStrip.get();
}

void PartContent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    const juce::Rectangle<int> row (30, h - bottomRowHeight, juce::jmax (0, w - 60), buttonHeight);
    zoomButton.setBounds (placeInRow (row, zoomButtonWidth, true));
    bypassButton.setBounds (placeInRow (row, bypassButtonWidth, false));

    headerBounds = { 10, 0, juce::jmax (0, w - 20), 58 };
    presetBar.setBounds (14, 61, juce::jmax (0, w - 28), 28);
    panelBounds = { 10, 98, juce::jmax (0, w - 20), juce::jmax (0, h - 136) };

    // The panel sits 12 pixels inside panelBounds on each side: 22 against 10, 110 against 98, and
    // width and height smaller by 24.
    if (auto* panel = getPanel())
        panel->setBounds (22, 110, juce::jmax (0, w - 44), juce::jmax (0, h - 160));
}

void PartContent::paint (juce::Graphics& g) { layerCache.paint (g); }

juce::uint64 PartContent::getLayerKey()
{
    kast::LayerCache::Key key;
    return key.add (headerBounds).add (panelBounds).add (juce::String (settings.stageLabel())).value;
}

void PartContent::paintLayer (juce::Graphics& g)
{
    g.fillAll (juce::Colour (kast::colours::window));

    const auto box = panelBounds.toFloat();
    g.setColour (juce::Colour (kast::colours::chainArea));
    g.fillRoundedRectangle (box, 6.4f);
    g.setColour (juce::Colour (kast::colours::chainAreaOutline));
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, juce::jmax (0.0f, box.getWidth() - 1.0f),
                            juce::jmax (0.0f, box.getHeight() - 1.0f), 6.4f, 1.0f);

    const auto header = headerBounds.toFloat();
    const float hx = header.getX(), hy = header.getY(), hw = header.getWidth(), hh = header.getHeight();
    const auto drawn = kast::LogoPainter::draw (g, { hx + 4.0f, hy + (hh - 15.0f) / 2.0f, 104.0f, 15.0f }, juce::Colour (kast::colours::lightText));

    const float c = drawn.getRight() + 10.0f;
    const float d = juce::jmax (0.0f, hx + 4.0f + juce::jmax (0.0f, hw - 8.0f) - c);
    const float e = juce::jmin (d, 1.0f);
    g.setColour (brighterByThirty (juce::Colour (kast::colours::boxOutline)));
    g.fillRect (c + (e - 1.0f) / 2.0f, hy + (hh - 24.0f) / 2.0f, e, 24.0f);

    const float textX = c + e + juce::jmin (d - e, 10.0f);
    const float top = hy + (hh - 34.0f) / 2.0f;

    g.setColour (juce::Colour (kast::colours::lightText));
    g.setFont (qev::UiFonts::displayFont (18.0f).withExtraKerningFactor (0.14f));
    g.drawText ("K-76", juce::Rectangle<float> (textX, top, 120.0f, 22.0f), juce::Justification::centredLeft, false);

    g.setColour (juce::Colour (kast::colours::greyText));
    g.setFont (qev::UiFonts::font (8.0f, 2).withExtraKerningFactor (0.2f));
    g.drawText (settings.stageLabel(), juce::Rectangle<float> (textX, top + 22.0f, 120.0f, 12.0f), juce::Justification::centredLeft, false);
}

void PartContent::timerCallback()
{
    qev::wakeQueuedWindowEvents();
    // The layers follow moves and zooms as they happen; about once a second
    // they also look again, for what changes unannounced (the display's scale).
    if (++layerTicks % 30 == 0)
        kast::LayerCache::refreshTree (*this);
    const double now = juce::Time::getMillisecondCounterHiRes();
    const float dt = (float) juce::jlimit (0.0, 0.1, (now - lastTickMs) * 0.001);
    lastTickMs = now;
    tickBy (dt);
}

void PartContent::tickBy (float dt)
{
    // The tail of a voice in the panels' taps may hold denormal samples: the displays take them as zeros.
    const juce::ScopedNoDenormals noDenormals;
    const auto readings = processor.readMeterReadings();

    kast::showScaleOn (zoomButton, getScale);

    if (stagePanel != nullptr)
        stagePanel->update (readings, dt);
    else if (loudnessStrip != nullptr)
        loudnessStrip->update (readings, dt);
}

// The menu is given no look-and-feel: it is drawn in the default one.
void PartContent::showZoomMenu() { kast::showZoomMenu (zoomButton, getScale, setScale, nullptr); }

juce::PopupMenu PartContent::createZoomMenu() const
{
    return kast::createZoomMenu (getScale ? getScale() : 1.0);
}
