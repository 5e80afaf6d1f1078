#include "panels/ExpanderPanel.h"

#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "kit/qev/ComponentProperties.h"
#include "panels/DynamicsLayout.h"
#include "panels/StageGlow.h"

namespace ids = k76::ids;

ExpanderPanel::ExpanderPanel (juce::AudioProcessorValueTreeState& state)
    : StagePanel (state, k76::StageKey::expander),
      thresholdKnob (state, ids::expanderThreshold, "Threshold", accentColour, false),
      ratioKnob (state, ids::expanderRatio, "Ratio", accentColour, false),
      attackKnob (state, ids::expanderAttack, "Attack", accentColour, false),
      releaseKnob (state, ids::expanderRelease, "Release", accentColour, false),
      fifthKnob (state, ids::expanderRange, "Range", accentColour, false),
      grMeter (kast::Meter::reduction, 1, {}),
      grBox ("RANGE REDUCTION", { &grMeter })
{
    for (auto* c : std::initializer_list<juce::Component*> { &thresholdKnob, &ratioKnob, &attackKnob, &releaseKnob,
                                                             &fifthKnob, &grBox })
        addAndMakeVisible (c);

    qev::setHelp (thresholdKnob, "Threshold",
                  "Below this level (measured as RMS: how loud it sounds, not its sharpest peaks), the sound is turned "
                  "down further - set it just above the room noise and below your quietest words.");
    qev::setHelp (ratioKnob, "Ratio",
                  "How hard the gaps are turned down. The default, 1.9:1, is gentle and natural. 2:1 = every 1 dB under "
                  "THRESHOLD becomes 2 dB under; 10:1 and up acts as a gate.");
    qev::setHelp (attackKnob, "Attack",
                  "How quickly it hears the voice come back (its RMS averaging time; 16 ms by default). It opens almost "
                  "at once after that.");
    qev::setHelp (releaseKnob, "Release",
                  "How gently it closes when the voice stops (142 ms by default). Slower sounds more natural; too fast "
                  "can cut off word endings.");
    qev::setHelp (fifthKnob, "Range",
                  "The most it will turn the gaps down. FULL = no limit; 10-15 dB keeps a little room sound so it never "
                  "sounds gated.");
    qev::setHelp (grBox, "Range Reduction",
                  "How far the expander is turning the sound down right now (it should rise in the gaps and drop to 0 on "
                  "words).");
}

ExpanderPanel::~ExpanderPanel() = default;

void ExpanderPanel::layoutContent (juce::Rectangle<int> body)
{
    layoutDynamicsPanel (body, thresholdKnob, ratioKnob, attackKnob, releaseKnob, fifthKnob, grBox);
}

void ExpanderPanel::update (const Tessara::MeterReadings& readings, float dt)
{
    const float r = readings.stageReduction[k76::stages::stageId (k76::StageKey::expander)];
    grMeter.setLevels (r, 0.0f, dt);
    const float activity = k76::glow::ofReduction (k76::StageKey::expander, r);
    thresholdKnob.updateGlow (activity, dt);
    ratioKnob.updateGlow (activity, dt);
    kast::decayGlows ({ &attackKnob, &releaseKnob, &fifthKnob }, dt);
}
