/*
 * Puts the curve and its high-pass button above three rows of three knobs, all tied to the same
 * parameter state. The controls therefore need no links to one another: moving a dot changes the
 * parameter its knob shows. layoutContent() also stores the caption rectangles, which
 * paintContent() draws into, so the captions depend on a layout having run first. Each update
 * refreshes the curve, the button's text and the knobs' glow.
 */
#include "panels/EqPanel.h"

#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/ThemeFonts.h"
#include "kit/qev/ComponentProperties.h"

namespace ids = k76::ids;

namespace
{
struct BandIds
{
    const char* name;
    const char *frequency, *bandwidth, *gain;
};
// The order is shared: the same index picks the band's knobs, its caption column and its help
// texts.
const BandIds bandIds[3] = {
    { "Low", ids::eqLowFrequency, ids::eqLowBandwidth, ids::eqLowGain },
    { "Mid", ids::eqMidFrequency, ids::eqMidBandwidth, ids::eqMidGain },
    { "High", ids::eqHighFrequency, ids::eqHighBandwidth, ids::eqHighGain },
};
constexpr juce::uint32 captionColour = 0xffb4b6bd;
} // namespace

EqPanel::EqPanel (Tessara& processor)
    : StagePanel (processor.getParameterState(), k76::StageKey::eq),
      curve (processor.getParameterState(), processor.getEqTap()),
      state (processor.getParameterState()),
      hpfButton ("HPF 80 Hz")
{
    // Asks the processor on each call, so a later change of rate reaches the curve. It holds a
    // reference, so the processor must outlive the curve.
    curve.sampleRate = [&processor] { return processor.getSampleRate(); };
    // The curve shows the voice from now on, not whatever waited in the tap.
    processor.getEqTap().drain();

    hpfButton.getProperties().set (qev::props::voiceStyle, "screen");
    kast::setArcColour (hpfButton, accent);
    // The attachment passes on the button's toggle state, which a click would not change without
    // this.
    hpfButton.setClickingTogglesState (true);
    hpfAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, ids::eqHighPass, hpfButton);

    for (size_t b = 0; b < 3; ++b)
    {
        frequencyKnobs[b] = std::make_unique<kast::Knob> (state, bandIds[b].frequency, juce::String(), accent, false);
        bandwidthKnobs[b] = std::make_unique<kast::Knob> (state, bandIds[b].bandwidth, juce::String(), accent, false);
        gainKnobs[b] = std::make_unique<kast::Knob> (state, bandIds[b].gain, juce::String(), accent, true);
    }

    addAndMakeVisible (curve);
    // Added after the curve because it lies over the curve's upper left corner; the later child is
    // drawn on top and gets the clicks there.
    addAndMakeVisible (hpfButton);
    for (size_t b = 0; b < 3; ++b)
    {
        addAndMakeVisible (*frequencyKnobs[b]);
        addAndMakeVisible (*bandwidthKnobs[b]);
        addAndMakeVisible (*gainKnobs[b]);
    }

    qev::setHelp (curve, "EQ Curve",
                  "The three bands and the high-pass added up, over a live picture of the voice. Drag a dot to move its band "
                  "(sideways = frequency, up/down = gain); mouse wheel on a dot = bandwidth; double-click = gain back to 0.");
    qev::setHelp (hpfButton, "High-Pass Filter",
                  "Removes rumble, handling noise and the low thump of P and B sounds below its frequency (gently, 12 dB per "
                  "octave). Drag its dot on the curve to set the frequency: 60-100 Hz suits most voices.");
    for (size_t b = 0; b < 3; ++b)
    {
        const juce::String name (bandIds[b].name);
        const auto n = name.toLowerCase();
        qev::setHelp (*frequencyKnobs[b], name + " Frequency",
                      "The centre of the " + n + " band - the frequency it cuts or boosts most. (Or drag its dot on the curve.)");
        qev::setHelp (*bandwidthKnobs[b], name + " Bandwidth",
                      "How wide the " + n + " band is, in octaves. Small = a narrow notch; large = a broad, gentle change. (Or "
                                            "mouse wheel on its dot.)");
        qev::setHelp (*gainKnobs[b], name + " Gain",
                      "How much the " + n + " band cuts (-) or boosts (+). At 0 dB it does nothing. (Or drag its dot up and down.)");
    }
}

EqPanel::~EqPanel() = default;

void EqPanel::layoutContent (juce::Rectangle<int> body)
{
    const int x = body.getX(), y = body.getY(), w = body.getWidth(), h = body.getHeight();
    int rest = h;
    int top = y;

    // Height is handed out from the top, each part taking at most what is left. A body 370 high
    // gives 140 to the curve, 14 to the gap and 16 to the captions, leaving 200: three rows of 66,
    // with 2 pixels unused.
    const int curveHeight = juce::jmin (rest, 140);
    curve.setBounds (x, top, w, curveHeight);
    hpfButton.setBounds (x + 8, top + 8, 88, 20);
    top += curveHeight;
    rest -= curveHeight;

    const int gap = juce::jmin (rest, 14);
    top += gap;
    rest -= gap;
    const int captionHeight = juce::jmin (rest, 16);

    const int lw = juce::jmin (w, 36);
    // Integer division leaves up to 2 pixels free at the right: a width of 301 less 36 gives
    // columns of 88 and 1 pixel over.
    const int columnWidth = (w - lw) / 3;
    for (int k = 0; k < 3; ++k)
    {
        const int cx = x + lw + k * columnWidth;
        columnCaptionAreas[(size_t) k] = { cx, top, juce::jmax (0, juce::jmin (columnWidth, x + w - cx)), captionHeight };
    }
    top += captionHeight;
    rest -= captionHeight;

    const int rowHeight = rest / 3;
    // The rows must stay in the order of the names painted in paintContent().
    std::array<std::unique_ptr<kast::Knob>, 3>* rows[] = { &frequencyKnobs, &bandwidthKnobs, &gainKnobs };
    for (int i = 0; i < 3; ++i)
    {
        const int rh = juce::jmin (rest, rowHeight);
        // The caption box is shorter than the knob beside it, which lifts the centred text: in a
        // row of 66 it is 30 high and the knob 52. Rows too low for either give a height of 0, not
        // a negative one.
        rowCaptionAreas[(size_t) i] = { x, top, lw, juce::jmax (0, rh - 36) };
        for (int k = 0; k < 3; ++k)
            (*rows[i])[(size_t) k]->setBounds (columnCaptionAreas[(size_t) k].getX(), top,
                                               columnCaptionAreas[(size_t) k].getWidth(), juce::jmax (0, rh - 14));
        top += rh;
        rest -= rh;
    }
}

void EqPanel::paintContent (juce::Graphics& g)
{
    g.setColour (juce::Colour (captionColour));
    g.setFont (kast::ThemeFonts::captionFont (11.5f));
    const char* columns[] = { "LOW", "MID", "HIGH" };
    for (size_t k = 0; k < 3; ++k)
        g.drawText (columns[k], columnCaptionAreas[k], juce::Justification::centred, false);

    g.setFont (kast::ThemeFonts::captionFont (10.5f));
    const char* rowNames[] = { "FREQ", "BW", "GAIN" };
    for (size_t i = 0; i < 3; ++i)
        g.drawText (rowNames[i], rowCaptionAreas[i], juce::Justification::centredLeft, false);
}

void EqPanel::update (const Tessara::MeterReadings&, float elapsedSeconds)
{
    // The returned flag is not needed, as the curve repaints itself.
    curve.update();

    // The text is fetched on each update, so it follows the frequency however it was changed; the
    // one given in the constructor only stands until the first update.
    if (auto* p = state.getParameter (ids::eqHighPassFrequency))
    {
        const auto text = "HPF " + p->getCurrentValueAsText();
        if (text != hpfButton.getButtonText())
            hpfButton.setButtonText (text); // repaints the button
    }

    // All nine knobs just decay: this panel uses none of the meter readings.
    juce::Array<kast::Knob*> knobs;
    for (size_t b = 0; b < 3; ++b)
        knobs.addArray ({ frequencyKnobs[b].get(), bandwidthKnobs[b].get(), gainKnobs[b].get() });
    kast::decayGlows (knobs, elapsedSeconds);
}
