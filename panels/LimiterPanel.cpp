/*
 * Lays out and feeds the limiter stage's controls, its three threshold lights and its reduction
 * meter. The constructor binds the controls and keeps a pointer to the raw knee value, which
 * update reads directly. On each update one reduction reading drives both the meter and the glow
 * of two knobs, while the limiter's level, the knee and the stage's LED together pick the light.
 * That choice is made by two static functions that use no panel state, with the soft knee's start
 * taken from the engine's own model.
 */
#include "panels/LimiterPanel.h"

#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "engine/dsp/Limiter.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/qev/ComponentProperties.h"
#include "panels/StageGlow.h"

namespace ids = k76::ids;

LimiterPanel::LimiterPanel (juce::AudioProcessorValueTreeState& state)
    : StagePanel (state, k76::StageKey::limiter),
      thresholdKnob (state, ids::limiterThreshold, "Threshold", accentColour, false),
      ratioKnob (state, ids::limiterRatio, "Ratio", accentColour, false),
      releaseKnob (state, ids::limiterRelease, "Release", accentColour, false),
      kneeButtons (state, ids::limiterKnee, { "SOFT", "HARD" }, accentColour, { 1, 0 }),
      thresholdLights ({ { "BELOW", juce::Colour (kast::colours::green) },
                         { "SOFT", juce::Colour (kast::colours::yellow) },
                         { "ABOVE", juce::Colour (accentColour) } }),
      knee (state.getRawParameterValue (ids::limiterKnee)),
      grMeter (kast::Meter::reduction, 1, {}),
      grBox ("LIMIT GR", { &grMeter })
{
    for (auto* c : std::initializer_list<juce::Component*> { &thresholdKnob, &ratioKnob, &releaseKnob, &kneeButtons,
                                                             &thresholdLights, &grBox })
        addAndMakeVisible (c);

    qev::setHelp (thresholdLights, "Threshold Lights",
                  "Where the voice is compared to THRESHOLD. Green: below it, untouched. Orange: above it, being "
                  "limited. Yellow (SOFT knee only): in the soft zone just under THRESHOLD, where the limiting eases in.");
    qev::setHelp (releaseKnob, "Release",
                  "How quickly it lets go, shown as the time to recover from 10 dB of limiting (90 ms is the circuit's "
                  "own). Slower stops the level 'breathing' back up between words when it's working hard, and grabs a "
                  "touch more gently.");
    qev::setHelp (ratioKnob, "Ratio",
                  "How firmly the level is held. From 1:1 (nothing) through 2:1 and 4:1 to infinity:1 (held at "
                  "THRESHOLD, the default). Past infinity it goes negative: the louder the voice goes in, the QUIETER it "
                  "comes out.");
    qev::setHelp (kneeButtons.getButton (1), "Hard Knee",
                  "Nothing happens until the voice reaches THRESHOLD, then it is held there firmly. The classic limiter "
                  "setting.");
    qev::setHelp (kneeButtons.getButton (0), "Soft Knee",
                  "Eases in gradually, starting well below THRESHOLD (it is already turning the voice down about 7 dB "
                  "when it gets there), so the limiting is smooth and hard to hear. Great for gently riding a voice's "
                  "level.");
    qev::setHelp (thresholdKnob, "Threshold",
                  "The loudness ceiling. It goes by how loud the voice sounds (its RMS level), not by its peaks, so it "
                  "holds the level smoothly and naturally. A hidden safety catch after it stops any sharp peak going "
                  "over.");
    qev::setHelp (grBox, "Gain Reduction", "How far the limiter is turning the voice down right now.");
}

LimiterPanel::~LimiterPanel() = default;

void LimiterPanel::layoutContent (juce::Rectangle<int> body)
{
    const int x = body.getX(), w = body.getWidth(), half = w / 2;

    // Cut from the bottom before anything else, so in a short body the meter box keeps its 144 px
    // first and the controls above it share what is left.
    grBox.setBounds (body.removeFromBottom (juce::jmin (body.getHeight(), 144)));
    thresholdKnob.setBounds (body.removeFromTop (juce::jmin (body.getHeight(), 94)));

    body.removeFromTop (juce::jmin (body.getHeight(), 14));
    const auto row = body.removeFromTop (juce::jmin (body.getHeight(), 88));
    // Both knobs get half the width rounded down, so they stay equal: w = 201 gives 100 px each
    // and leaves the last pixel unused.
    ratioKnob.setBounds (x, row.getY(), juce::jmin (w, half), row.getHeight());
    releaseKnob.setBounds (x + half, row.getY(), juce::jmin (w - half, half), row.getHeight());

    body.removeFromTop (juce::jmin (body.getHeight(), 14));
    const auto buttons = body.removeFromTop (juce::jmin (body.getHeight(), 28));
    kneeButtons.setBounds (x + 6, buttons.getY(), juce::jmax (0, w - 12), buttons.getHeight());

    // Centres the 32 px row in the space between the buttons and the meter box. With 52 px left
    // there, it starts (52 - 32) / 2 = 10 px under the buttons.
    thresholdLights.setBounds (x + 4, buttons.getBottom() + (body.getHeight() - 32) / 2, w - 8, 32);
}

float LimiterPanel::softKneeOnsetDb()
{
    // Divides the model's onset voltage by a fixed negative factor to get dB, so a positive
    // voltage gives a level below the threshold. Asking the model keeps the SOFT light in step
    // with the circuit if its onset changes.
    return (float) (k76::LimiterModel::kneeOnsetVoltage() / -0.1844257302613099);
}

// level is in dB relative to the threshold, so 0 is the threshold itself. The tests run from the
// top down: with the soft knee, 2 dB gives ABOVE, -3 dB gives SOFT because it is over the onset of
// about -7.55, and -10 dB gives BELOW. With the hard knee the onset is 0, so -3 dB gives BELOW.
int LimiterPanel::lightIndex (bool stageOn, bool softKnee, float level)
{
    if (! stageOn)
        return -1;
    if (level > 0.0f)
        return 2;
    const float onset = softKnee ? softKneeOnsetDb() : 0.0f;
    return level >= onset ? 1 : 0;
}

void LimiterPanel::update (const Tessara::MeterReadings& readings, float dt)
{
    const float r = readings.stageReduction[k76::stages::stageId (k76::StageKey::limiter)];
    grMeter.setLevels (r, 0.0f, dt);
    // Threshold and Ratio share this activity because both shape the reduction shown on the meter.
    // Release is passed 0 and so does not follow it.
    const float activity = k76::glow::ofReduction (k76::StageKey::limiter, r);
    thresholdKnob.updateGlow (activity, dt);
    ratioKnob.updateGlow (activity, dt);
    releaseKnob.updateGlow (0.0f, dt);

    // The LED's toggle state stands for the stage being on; when it is off, the index is -1
    // whatever the level reading says.
    thresholdLights.setActive (lightIndex (getLed().getToggleState(), knee->load() > 0.5f, readings.limiterLevel));
}
