/*
 * Builds the de-esser's controls, ties them to the parameter state, stacks them in one column and
 * moves them with the meter readings. The constructor does the wiring and help texts,
 * layoutContent places everything inside the body it is given, and update passes one reduction
 * figure to the meter, the sibilance view and the glow of both knobs.
 */
#include "panels/DeEsserPanel.h"

#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "kit/kast/DrawingHelpers.h"
#include "kit/qev/ComponentProperties.h"
#include "panels/StageGlow.h"

namespace ids = k76::ids;

DeEsserPanel::DeEsserPanel (Tessara& processor, juce::AudioProcessorValueTreeState& state)
    : StagePanel (state, k76::StageKey::deEsser),
      sibilanceView (processor),
      frequencyKnob (state, ids::deEsserFrequency, "Frequency", accent, false),
      thresholdKnob (state, ids::deEsserThreshold, "Threshold", accent, false),
      listenButton ("LISTEN"),
      grMeter (kast::Meter::reduction, 1, {}),
      grBox ("SIBILANCE GR", { &grMeter })
{
    listenButton.getProperties().set (qev::props::voiceStyle, "listen");
    kast::setArcColour (listenButton, accent);
    // Without this a click would leave the toggle state alone, and the attachment below would have
    // no change to pass to the parameter. The attachment must be destroyed before the button it
    // listens to.
    listenButton.setClickingTogglesState (true);
    listenAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, ids::deEsserListen, listenButton);

    addAndMakeVisible (frequencyKnob);
    addAndMakeVisible (thresholdKnob);
    addAndMakeVisible (listenButton);
    addAndMakeVisible (grBox);
    addAndMakeVisible (sibilanceView);

    qev::setHelp (sibilanceView, "Sibilance",
                  "The top end of your voice as it arrives. The S's are the hill; the line is FREQUENCY, and everything to "
                  "the right of it is what gets turned down. Put the line at the foot of the hill.");
    qev::setHelp (frequencyKnob, "Frequency",
                  "Everything above this is turned down together when it gets too loud. Set it where the S's are loudest "
                  "and the vowels have dropped away - most voices 5-7 kHz, deep voices lower, bright ones up to 10.");
    qev::setHelp (thresholdKnob, "Threshold",
                  "How loud the top end may get before it's turned down. Lower = more de-essing. It's gentle (about half a "
                  "dB of cut per dB over), so most work happens around -40 to -45 dB. Aim for 3-6 dB on the meter on each S.");
    qev::setHelp (listenButton, "Listen",
                  "Hear only the top end the de-esser is listening to, so you can tune FREQUENCY to the S's. Switch it off "
                  "again to hear the whole voice.");
    qev::setHelp (grBox, "Sibilance Gain Reduction", "How far the de-esser is turning the top end down right now.");
}

DeEsserPanel::~DeEsserPanel() = default;

// Space is dealt out in order of importance: meter box at the bottom, then frequency, threshold,
// button, and the view last. Each step takes at most what rest still holds, so a short body
// shrinks the later items to nothing instead of overlapping. With h = 200 the box takes 144, the
// gap 10, and the frequency knob gets the last 46.
void DeEsserPanel::layoutContent (juce::Rectangle<int> body)
{
    const int x = body.getX(), y = body.getY(), w = body.getWidth(), h = body.getHeight();
    int rest = h;

    const int boxHeight = juce::jmin (rest, 144);
    grBox.setBounds (x, y + h - boxHeight, w, boxHeight);
    rest -= boxHeight;
    rest -= juce::jmin (rest, 10);

    int top = y;
    const int frequencyHeight = juce::jmin (rest, 94);
    frequencyKnob.setBounds (x, top, w, frequencyHeight);
    top += frequencyHeight;
    rest -= frequencyHeight;

    const int gap = juce::jmin (rest, 14);
    top += gap;
    rest -= gap;
    const int thresholdHeight = juce::jmin (rest, 88);
    thresholdKnob.setBounds (x, top, w, thresholdHeight);
    top += thresholdHeight;
    rest -= thresholdHeight;

    const int buttonHeight = juce::jmin (rest, 32);
    listenButton.setBounds (x + 2, top + rest - buttonHeight, juce::jmax (0, w - 4), buttonHeight);

    // The view sits between the threshold knob and the button, 4 pixels below the one and 12 above
    // the other. With h = 500, rest is 150 here and the view gets 150 - 32 - 16 = 102; at 48 or
    // less its height is 0.
    sibilanceView.setBounds (x, top + 4, w, juce::jmax (0, rest - buttonHeight - 16));
}

void DeEsserPanel::update (const Tessara::MeterReadings& readings, float elapsedSeconds)
{
    const float r = readings.stageReduction[k76::stages::stageId (k76::StageKey::deEsser)];
    grMeter.setLevels (r, 0.0f, elapsedSeconds);
    sibilanceView.update (r);
    const float activity = k76::glow::ofReduction (k76::StageKey::deEsser, r);
    frequencyKnob.updateGlow (activity, elapsedSeconds);
    thresholdKnob.updateGlow (activity, elapsedSeconds);
}
