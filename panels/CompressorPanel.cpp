#include "panels/CompressorPanel.h"

#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "kit/qev/ComponentProperties.h"
#include "panels/DynamicsLayout.h"
#include "panels/StageGlow.h"

namespace ids = k76::ids;

CompressorPanel::CompressorPanel (juce::AudioProcessorValueTreeState& state)
    : StagePanel (state, k76::StageKey::compressor),
      thresholdKnob (state, ids::compressorThreshold, "Threshold", accentColour, false),
      ratioKnob (state, ids::compressorRatio, "Ratio", accentColour, false),
      attackKnob (state, ids::compressorAttack, "Attack", accentColour, false),
      releaseKnob (state, ids::compressorRelease, "Release", accentColour, false),
      fifthKnob (state, ids::compressorMakeup, "Makeup", accentColour, false),
      grMeter (kast::Meter::reduction, 1, {}),
      grBox ("GAIN REDUCTION", { &grMeter })
{
    for (auto* c : std::initializer_list<juce::Component*> { &thresholdKnob, &ratioKnob, &attackKnob, &releaseKnob,
                                                             &fifthKnob, &grBox })
        addAndMakeVisible (c);

    qev::setHelp (thresholdKnob, "Threshold",
                  "The level where compression starts (measured as RMS: how loud it sounds, not its sharpest peaks). "
                  "Lower = more of the voice is evened out.");
    qev::setHelp (ratioKnob, "Ratio",
                  "How firmly it evens out. 3:1 = a word 9 dB over THRESHOLD comes out 3 dB over. 2:1-4:1 suits most "
                  "voiceover.");
    qev::setHelp (attackKnob, "Attack",
                  "How quickly it clamps down on a loud word (its RMS averaging time; 16 ms by default, which lets the "
                  "start of each word through and keeps the voice crisp).");
    qev::setHelp (releaseKnob, "Release",
                  "How quickly it lets go afterwards (100 ms by default). After long stretches of heavy compression the "
                  "last few dB let go more slowly, which keeps it smooth. Too fast can sound pumpy.");
    qev::setHelp (fifthKnob, "Makeup", "Turns the evened-out voice back up to make up for what compression took off.");
    qev::setHelp (grBox, "Gain Reduction",
                  "How far the compressor is turning the voice down right now. 3-6 dB on loud words is a typical "
                  "voiceover setting.");
}

CompressorPanel::~CompressorPanel() = default;

void CompressorPanel::layoutContent (juce::Rectangle<int> body)
{
    layoutDynamicsPanel (body, thresholdKnob, ratioKnob, attackKnob, releaseKnob, fifthKnob, grBox);
}

void CompressorPanel::update (const Tessara::MeterReadings& readings, float dt)
{
    const float r = readings.stageReduction[k76::stages::stageId (k76::StageKey::compressor)];
    grMeter.setLevels (r, 0.0f, dt);
    const float activity = k76::glow::ofReduction (k76::StageKey::compressor, r);
    thresholdKnob.updateGlow (activity, dt);
    ratioKnob.updateGlow (activity, dt);
    kast::decayGlows ({ &attackKnob, &releaseKnob, &fifthKnob }, dt);
}
