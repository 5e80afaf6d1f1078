#include "engine/Tessara.h"

#include "engine/ParameterIds.h"

#include <cstring>

Tessara::BusesProperties Tessara::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

juce::AudioProcessorValueTreeState::ParameterLayout Tessara::buildLayout()
{
    return createParameterLayout (build, fallbackValues);
}

Tessara::Tessara (const k76::BuildSettings& buildSettings)
    : juce::AudioProcessor (makeBuses()),
      build (buildSettings),
      parameterState (*this, nullptr, "PARAMETERS", buildLayout())
{
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameterState.getParameter (k76::ids::bypass));
    jassert (bypassParameter != nullptr);

    parameterState.addParameterListener (k76::ids::loudnessTarget, this);
}

Tessara::~Tessara()
{
    parameterState.removeParameterListener (k76::ids::loudnessTarget, this);
    cancelPendingUpdate();
}

const juce::String Tessara::getName() const { return build.pluginName; }

void Tessara::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
}

void Tessara::releaseResources() {}

void Tessara::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Until the audio path is in place the processor passes audio through;
    // a mono input feeds both output channels.
    const int inputs = getTotalNumInputChannels();
    const int outputs = getTotalNumOutputChannels();
    for (int ch = inputs; ch < outputs && ch < buffer.getNumChannels(); ++ch)
    {
        if (inputs > 0)
            buffer.copyFrom (ch, 0, buffer, 0, 0, buffer.getNumSamples());
        else
            buffer.clear (ch, 0, buffer.getNumSamples());
    }
}

double Tessara::getTailLengthSeconds() const { return 0.0; }

bool Tessara::acceptsMidi() const { return false; }

bool Tessara::producesMidi() const { return false; }

void Tessara::reset() {}

juce::AudioProcessorParameter* Tessara::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* Tessara::createEditor()
{
    if (build.createEditor != nullptr)
        return build.createEditor (*this);
    return new juce::GenericAudioProcessorEditor (*this);
}

bool Tessara::hasEditor() const { return true; }

void Tessara::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameterState.copyState();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void Tessara::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (parameterState.state.getType()))
            parameterState.replaceState (juce::ValueTree::fromXml (*xml));
}

bool Tessara::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set) {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    const auto& in = layouts.getMainInputChannelSet();
    const auto& out = layouts.getMainOutputChannelSet();
    return isMonoOrStereo (in) && isMonoOrStereo (out) && out.size() >= in.size();
}

void Tessara::parameterChanged (const juce::String&, float) {}

void Tessara::handleAsyncUpdate() {}

float Tessara::getRawValue (const char* id) const
{
    if (auto* value = parameterState.getRawParameterValue (id))
        return value->load (std::memory_order_relaxed);

    for (const auto& [fixedId, value] : fallbackValues)
        if (fixedId == id)
            return value;

    return 0.0f;
}
