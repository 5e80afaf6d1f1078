/*
 * Builds five knobs and a reduction meter for one stage from a set of texts, places them and
 * drives their glow on each update. The stage key picks the accent colour, the slot read from the
 * meter readings and the glow law, so the class itself holds no settings of a particular stage.
 * Layout cuts the body from the bottom first and then from the top, each cut limited to the height
 * still left.
 */
#include "panels/DynamicsPanel.h"

#include "kit/qev/ComponentProperties.h"
#include "panels/StageGlow.h"

DynamicsPanel::DynamicsPanel (juce::AudioProcessorValueTreeState& state, k76::StageKey key, const Texts& texts)
    : StagePanel (state, key),
      stage (key),
      thresholdKnob (state, texts.threshold.id, texts.threshold.name, k76::stages::accent (key), false),
      ratioKnob (state, texts.ratio.id, texts.ratio.name, k76::stages::accent (key), false),
      attackKnob (state, texts.attack.id, texts.attack.name, k76::stages::accent (key), false),
      releaseKnob (state, texts.release.id, texts.release.name, k76::stages::accent (key), false),
      fifthKnob (state, texts.fifth.id, texts.fifth.name, k76::stages::accent (key), false),
      grMeter (kast::Meter::reduction, 1, {}),
      grBox (texts.boxCaption, { &grMeter })
{
    for (auto* c : std::initializer_list<juce::Component*> { &thresholdKnob, &ratioKnob, &attackKnob, &releaseKnob,
                                                             &fifthKnob, &grBox })
        addAndMakeVisible (c);

    const std::pair<kast::Knob*, const KnobText*> knobs[] { { &thresholdKnob, &texts.threshold },
                                                            { &ratioKnob, &texts.ratio },
                                                            { &attackKnob, &texts.attack },
                                                            { &releaseKnob, &texts.release },
                                                            { &fifthKnob, &texts.fifth } };
    for (const auto& [knob, text] : knobs)
        qev::setHelp (*knob, text->name, text->help);
    qev::setHelp (grBox, texts.boxName, texts.boxHelp);
}

DynamicsPanel::~DynamicsPanel() = default;

void DynamicsPanel::layoutContent (juce::Rectangle<int> body)
{
    // The columns come from the full width before the body is cut. An odd width leaves its last
    // pixel unused: 201 gives a half of 100, so the two columns cover 200.
    const int x = body.getX(), w = body.getWidth(), half = w / 2;

    // The box is cut first, so a short body takes height from the knobs before the meter: at 200
    // high the box keeps 144 and the first row gets 56.
    grBox.setBounds (body.removeFromBottom (juce::jmin (body.getHeight(), 144)));

    const auto pair = [&] (juce::Component& left, juce::Component& right, int height) {
        const auto row = body.removeFromTop (juce::jmin (body.getHeight(), height));
        left.setBounds (x, row.getY(), juce::jmin (w, half), row.getHeight());
        right.setBounds (x + half, row.getY(), juce::jmin (w - half, half), row.getHeight());
    };

    pair (thresholdKnob, ratioKnob, 94);
    body.removeFromTop (juce::jmin (body.getHeight(), 14));
    pair (attackKnob, releaseKnob, 88);
    body.removeFromTop (juce::jmin (body.getHeight(), 14));
    fifthKnob.setBounds (body.removeFromTop (juce::jmin (body.getHeight(), 88)));
}

void DynamicsPanel::update (const Tessara::MeterReadings& readings, float dt)
{
    const float r = readings.stageReduction[k76::stages::stageId (stage)];
    grMeter.setLevels (r, 0.0f, dt);
    const float activity = k76::glow::ofReduction (stage, r);
    thresholdKnob.updateGlow (activity, dt);
    ratioKnob.updateGlow (activity, dt);
    // These three have no activity value to follow, so they are only handed the elapsed time.
    kast::decayGlows ({ &attackKnob, &releaseKnob, &fifthKnob }, dt);
}
