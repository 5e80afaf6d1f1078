#pragma once

#include "engine/BuildSettings.h"
#include "engine/PresetSelector.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

// The audio processor of every deliverable.
class Tessara : public juce::AudioProcessor,
                public juce::AudioProcessorValueTreeState::Listener,
                public juce::AsyncUpdater
{
public:
    explicit Tessara (const k76::BuildSettings& build = k76::BuildSettings::fullStrip());
    ~Tessara() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    //==============================================================================
    // The value of an id in real units: the parameter's raw value, else the
    // build's fixed value for an id that is no host parameter here, else 0.
    float getRawValue (const char* id) const;

    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameterState; }
    std::vector<std::pair<juce::String, bool>>& getSoloMemory() noexcept { return soloMemory; }
    const k76::BuildSettings& getBuildSettings() const noexcept { return build; }
    k76::PresetSelector& getPresetSelector() noexcept { return presetSelector; }

    // Applies program index, forgets a loaded user preset and brings the
    // stages back to their default order.
    void selectFactoryPreset (int index);

    static juce::AudioProcessorValueTreeState::ParameterLayout
        createParameterLayout (const k76::BuildSettings& build, std::vector<std::pair<juce::String, float>>& fallbackValues);

private:
    static BusesProperties makeBuses();
    juce::AudioProcessorValueTreeState::ParameterLayout buildLayout();
    k76::PresetSelector makePresetSelector();
    bool isDefaultStageOrder() const;
    void restoreDefaultStageOrder();

    const k76::BuildSettings& build;

    std::vector<std::pair<juce::String, bool>> soloMemory;
    std::vector<std::pair<juce::String, float>> fallbackValues;
    juce::AudioProcessorValueTreeState parameterState;
    k76::PresetSelector presetSelector { makePresetSelector() };
    juce::AudioParameterBool* bypassParameter = nullptr;

    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tessara)
};
