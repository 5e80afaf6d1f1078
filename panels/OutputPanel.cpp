/*
 * Arranges the output stage's level knob, phase button, peak meters and loudness strip, and
 * refreshes them from the processor's meter readings. The strip occupies the right edge over the
 * full height, while the other controls stack in the body that the frame leaves beside it.
 * update() is meant to be called repeatedly with the seconds elapsed, since the peak light's hold
 * times count down by dt.
 */
#include "panels/OutputPanel.h"

#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "kit/kast/DrawingHelpers.h"
#include "kit/qev/ComponentProperties.h"

#include <cmath>

namespace
{
constexpr float peakHoldSeconds = 0.3f;
// About 0.891 as a linear level. Not constexpr because std::pow is not.
const float nearClipLevel = std::pow (10.0f, -0.05f); // -1 dBFS
// A peak of exactly 1.0 stays below this and counts only as near clipping.
constexpr float clipLevel = 1.0001f; // over full scale
} // namespace

OutputPanel::OutputPanel (Tessara& processor, juce::AudioProcessorValueTreeState& state)
    : StagePanel (state, k76::StageKey::output),
      levelKnob (state, k76::ids::outputLevel, "Output Level", accentColour, true),
      levelsBox ("LEVELS", { &inMeter, &outMeter }),
      strip (processor)
{
    phaseAlignButton.getProperties().set (juce::Identifier (qev::props::voiceStyle), "listen");
    kast::setArcColour (phaseAlignButton, accentColour);
    phaseAlignButton.setClickingTogglesState (true);
    phaseAlignAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, k76::ids::outputPhaseAlign, phaseAlignButton);
    levelsBox.setLabel ("PEAK");

    // Points to the parameter's live value, owned by the state, so update() can read it without a
    // listener.
    loudnessOn = state.getRawParameterValue (k76::ids::loudnessOn);

    addAndMakeVisible (strip);
    // A changed reserve lays the panel out at once, so this runs when the members that
    // layoutContent() places already exist.
    setRightReserve (stripReserve);

    addAndMakeVisible (levelKnob);
    addAndMakeVisible (phaseAlignButton);
    addAndMakeVisible (levelsBox);

    qev::setHelp (phaseAlignButton, "Phase Align",
                  "Evens out a lopsided voice wave (peaks taller on one side than the other) without changing its tone - more headroom, and smoother limiting. Most useful on deep voices.");
    qev::setHelp (levelKnob, "Output Level",
                  "The final volume, after every stage. (Set aside - and dimmed - while LOUDNESS is on: LOUDNESS sets the final level then.)");
    qev::setHelp (inMeter, "In", "The level coming into the plugin, left and right, before any processing.");
    qev::setHelp (outMeter, "Out", "The level leaving the plugin, left and right. The top (red) segment lights at 0 dB and over.");
    qev::setHelp (levelsBox, "Levels",
                  "In and out, left and right. PEAK turns amber at -1 dB (close to the top), and red only if the output actually goes over 0 dB - turn OUTPUT LEVEL down if it does.");
}

OutputPanel::~OutputPanel() = default;

void OutputPanel::layoutContent (juce::Rectangle<int> body)
{
    const int w = getWidth(), h = getHeight();
    const int stripWidth = juce::jmin (w, 150);
    strip.setBounds (w - stripWidth, 0, stripWidth, h);

    int y = body.getY();
    int rest = body.getHeight();
    // Hands out rows from the top and shortens them once space runs out. A body of 324 gives 112,
    // 10, 32 and 12, leaving 158 for the levels box; with only 100, the knob gets it all and the
    // rest get zero height.
    const auto take = [&] (int wanted) {
        const int taken = juce::jmin (rest, wanted);
        const int top = y;
        y += taken;
        rest -= taken;
        return std::pair<int, int> { top, taken };
    };

    auto [knobY, knobH] = take (112);
    levelKnob.setBounds (body.getX(), knobY, body.getWidth(), knobH);
    take (10);
    auto [buttonY, buttonH] = take (32);
    phaseAlignButton.setBounds (body.getX() + 2, buttonY, juce::jmax (body.getWidth() - 4, 0), buttonH);
    take (12);
    levelsBox.setBounds (body.getX(), y, body.getWidth(), rest);
}

void OutputPanel::update (const Tessara::MeterReadings& s, float dt)
{
    inMeter.setLevels (s.inputPeak[0], s.inputPeak[1], dt);
    outMeter.setLevels (s.outputPeak[0], s.outputPeak[1], dt);

    // While LOUDNESS sets the final level, the output level is out of reach.
    auto& slider = levelKnob.getSlider();
    // Without the parameter the knob simply stays usable.
    const bool levelInReach = loudnessOn == nullptr || loudnessOn->load() < 0.5f;
    // Acts only on a change, to avoid a repaint on every update.
    if (slider.isEnabled() != levelInReach)
    {
        slider.setEnabled (levelInReach);
        levelKnob.repaint();
    }
    levelKnob.updateGlow (0.0f, dt);

    const float p = juce::jmax (s.outputPeak[0], s.outputPeak[1]);
    // Each peak at or over the level restarts the full hold: after 0.9 and then quiet updates of
    // 0.1 s, the light stays on for about 0.3 s.
    nearClipHold = p >= nearClipLevel ? peakHoldSeconds : juce::jmax (nearClipHold - dt, 0.0f);
    clipHold = p >= clipLevel ? peakHoldSeconds : juce::jmax (clipHold - dt, 0.0f);
    // A clipping peak starts both holds, so red has to be tested before amber.
    levelsBox.setLight (clipHold > 0.0f ? 2 : (nearClipHold > 0.0f ? 1 : 0));

    strip.update (s, dt);
}
