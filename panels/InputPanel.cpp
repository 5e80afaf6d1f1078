/*
 * Builds the input stage's controls, binds them to the parameter state and refreshes them from
 * meter readings. The constructor attaches the knobs and buttons to their parameters and groups
 * three meters in one box. layoutContent cuts the body from the top down and leaves that box the
 * remainder. update carries the readings into the meters, runs two hold timers that choose the
 * box's light, and enables Drive according to the colour parameter. The timers count down by the
 * elapsed time passed in, so update has to be called regularly.
 */
#include "panels/InputPanel.h"

#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "kit/kast/Scales.h"
#include "kit/qev/ComponentProperties.h"
#include "panels/StageGlow.h"

namespace ids = k76::ids;

// levelsBox is given the addresses of the three meters. They are declared before it in the class,
// so they are already built when it takes the pointers and are destroyed after it; keep that order
// when adding members.
InputPanel::InputPanel (juce::AudioProcessorValueTreeState& parameterState)
    : StagePanel (parameterState, k76::StageKey::input),
      trimKnob (parameterState, ids::inputTrim, "Input Trim", accentColour, true),
      colourButtons (parameterState, ids::inputColour, { "CLEAN", "TUBE", "SOLID" }, accentColour),
      driveKnob (parameterState, ids::inputDrive, "Drive", accentColour, false),
      clarifyKnob (parameterState, ids::inputClarify, "Clarify", accentColour, false),
      inMeter (kast::Meter::level, 2, "IN"),
      clarifyMeter (kast::Meter::reduction, 1, "CLARIFY"),
      outMeter (kast::Meter::level, 2, "OUT"),
      levelsBox ("LEVELS", { &inMeter, &clarifyMeter, &outMeter }),
      state (parameterState)
{
    addAndMakeVisible (trimKnob);
    addAndMakeVisible (colourButtons);
    addAndMakeVisible (driveKnob);
    addAndMakeVisible (clarifyKnob);
    addAndMakeVisible (levelsBox);
    colourButtons.setVertical (true);
    levelsBox.setLabel ("PEAK");
    // The same -1.2 dB at which update turns the PEAK light red. Change both together, or the
    // meter and the light will disagree about the limit.
    outMeter.setLimitLevel (-1.2f);

    qev::setHelp (trimKnob, "Trim",
                  "Sets the level coming in. Aim for the IN meter (under LEVELS) to peak around -12 to -6 on your loudest "
                  "words.");
    qev::setHelp (colourButtons.getButton (0), "Clean",
                  "No colour: the sound passes through untouched - until it runs out of room just under 0 dB, where it "
                  "clips like a real analog preamp.");
    qev::setHelp (colourButtons.getButton (1), "Tube",
                  "The warmth of a valve preamp being pushed: adds soft, even harmonics (mostly the octave above each "
                  "note).");
    qev::setHelp (colourButtons.getButton (2), "Solid State",
                  "The edge of a transistor preamp being pushed: adds firmer, odd harmonics for a more forward, gritty "
                  "sound.");
    qev::setHelp (driveKnob, "Drive",
                  "How hard TUBE or SOLID is pushed. Changes the tone, not the volume. (Does nothing in CLEAN.)");
    qev::setHelp (clarifyKnob, "Clarify",
                  "Takes out boxy, muddy build-up (150-600 Hz), only where your voice has more than a clear voice would. "
                  "0% = off.");
    qev::setHelp (inMeter, "In", "The level arriving at the plugin, left and right, before TRIM touches it.");
    qev::setHelp (clarifyMeter, "Clarify",
                  "How much mud CLARIFY is taking out right now, in dB. Nothing lit means your voice is clear there "
                  "already.");
    qev::setHelp (outMeter, "Out",
                  "The level after TRIM, CLARIFY and COLOUR, left and right - what the rest of the chain receives.");
    qev::setHelp (levelsBox, "Levels",
                  "What arrives, how much CLARIFY is cutting, and what leaves this stage. PEAK turns amber when the voice "
                  "comes within 5 dB of the input's limit (back TRIM off a little), and red only if it actually hits it "
                  "and distorts.");
}

InputPanel::~InputPanel() = default;

void InputPanel::layoutContent (juce::Rectangle<int> body)
{
    // Taken once: the cuts from the top below shorten body but leave its width alone, so w holds
    // for both rows.
    const int w = body.getWidth();

    auto row1 = body.removeFromTop (juce::jmin (body.getHeight(), 112));
    clarifyKnob.setBounds (row1.removeFromRight (juce::jmin (w, 72)));
    trimKnob.setBounds (row1);

    body.removeFromTop (juce::jmin (body.getHeight(), 10));

    auto row2 = body.removeFromTop (juce::jmin (body.getHeight(), 82));
    driveKnob.setBounds (row2.removeFromRight (juce::jmin (w, 64)));
    // Leaves an 8 px gap before Drive: with w = 200 the buttons get 136 - 8 = 128 px. Below 64 px
    // the subtraction cancels itself out, so w = 50 gives -14 + 14 = 0 and the width never goes
    // negative.
    colourButtons.setBounds (row2.getX(), row2.getY(), (w - 64) - juce::jmin (w - 64, 8), row2.getHeight());

    body.removeFromTop (juce::jmin (body.getHeight(), 12));
    levelsBox.setBounds (body);
}

void InputPanel::update (const Tessara::MeterReadings& readings, float dt)
{
    inMeter.setLevels (readings.inputPeak[0], readings.inputPeak[1], dt);
    // A single-channel meter, so the one reduction value fills both arguments.
    clarifyMeter.setLevels (readings.clarifyReduction, readings.clarifyReduction, dt);
    outMeter.setLevels (readings.inputStagePeak[0], readings.inputStagePeak[1], dt);

    // PEAK: amber within 5 dB of the input stage's limit, red from -1.2 dB;
    // each stays on at least 0.3 s after the last peak that lit it.
    const float p = juce::jmax (readings.inputStagePeak[0], readings.inputStagePeak[1]);
    // p is a linear peak, so the exponent times 20 gives the dB: 10^-0.25 is about 0.562, or -5
    // dB. A peak at or over it refills the hold; otherwise the hold runs down and stops at 0.
    amberHold = p >= std::pow (10.0f, -0.25f) ? 0.3f : juce::jmax (0.0f, amberHold - dt);
    redHold = p >= std::pow (10.0f, -0.06f) ? 0.3f : juce::jmax (0.0f, redHold - dt);
    // Red is tested first because a peak that reaches the red level (about 0.871) has also passed
    // the amber one, so both holds are running.
    levelsBox.setLight (redHold > 0.0f ? 2 : amberHold > 0.0f ? 1
                                                              : 0);

    // Drive does something only in TUBE and SOLID.
    const bool driveOn = state.getRawParameterValue (ids::inputColour)->load() > 0.5f;
    auto& driveSlider = driveKnob.getSlider();
    // Acts only on a change, so the knob is not repainted on every update.
    if (driveSlider.isEnabled() != driveOn)
    {
        driveSlider.setEnabled (driveOn);
        driveKnob.repaint();
    }

    // Stays 0 in CLEAN, and updateGlow is still called with it, so the glow is told about the
    // switch instead of keeping its last activity.
    float driveActivity = 0.0f;
    if (driveOn)
    {
        driveActivity = k76::glow::drive (kast::peakToDb (p), state.getRawParameterValue (ids::inputDrive)->load());
    }
    driveKnob.updateGlow (driveActivity, dt);
    trimKnob.updateGlow (0.0f, dt);
    clarifyKnob.updateGlow (k76::glow::clarify (readings.clarifyReduction), dt);
}
