#pragma once

#include "engine/AudioTapFifo.h"
#include "engine/BuildSettings.h"
#include "engine/InputStage.h"
#include "engine/LoudnessSection.h"
#include "engine/OutputStage.h"
#include "engine/ParameterSource.h"
#include "engine/PresetSelector.h"
#include "engine/Stages.h"
#include "engine/dsp/Compressor.h"
#include "engine/dsp/DeEsser.h"
#include "engine/dsp/EqBands.h"
#include "engine/dsp/Expander.h"
#include "engine/dsp/Limiter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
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

    // Held while a preset (factory or user) sets its parameters: rules that
    // react to one parameter by moving another (the Audiobook ceiling) stay
    // quiet, so the preset's own values are what it leaves behind.
    class ScopedPresetApplication
    {
    public:
        explicit ScopedPresetApplication (Tessara& p) noexcept : processor (p) { processor.presetApplications.fetch_add (1); }
        ~ScopedPresetApplication() { processor.presetApplications.fetch_sub (1); }
        ScopedPresetApplication (const ScopedPresetApplication&) = delete;
        ScopedPresetApplication& operator= (const ScopedPresetApplication&) = delete;

    private:
        Tessara& processor;
    };
    bool isApplyingPreset() const noexcept { return presetApplications.load() > 0; }
    // True while setStateInformation replaces the parameter tree.
    bool isRestoringState() const noexcept { return loadingState.load(); }

    static juce::AudioProcessorValueTreeState::ParameterLayout
        createParameterLayout (const k76::BuildSettings& build, std::vector<std::pair<juce::String, float>>& fallbackValues);

    //==============================================================================
    // Stage order: the movable stages by stage id (k76::stages: 0 De-Esser, 1 Expander, 2 Compressor, 3 EQ, 4 Limiter).
    // Slot k of an order sits in bits 3k..3k+2 of its code.
    using StageOrder = k76::stages::Order;
    static constexpr int defaultStageOrderCode = k76::stages::orderCode (k76::stages::defaultOrder);

    static bool isValidStageOrder (const StageOrder& order) noexcept;
    static int packStageOrder (const StageOrder& order) noexcept;
    static StageOrder unpackStageOrder (int code) noexcept;
    static juce::String stageOrderText (const StageOrder& order);
    // The order a "stageOrder" text gives: five decimal ids joined by commas,
    // each read as the C library reads a number; anything that is not a
    // permutation of 0..4 gives the default order.
    static StageOrder parseStageOrderText (const juce::String& text);

    int getStageOrderCode() const noexcept { return stageOrderCode.load(); }
    StageOrder decodeStageOrder() const noexcept { return unpackStageOrder (getStageOrderCode()); }
    // Refuses anything that is not a permutation of 0..4 and keeps the current order.
    bool setStageOrder (const StageOrder& order);
    // Tells the host that state other than parameters changed (marks the project modified).
    void notifyNonParameterStateChanged();

    // Sets a property of the parameter state's root (without undo) under the
    // lock that saving and restoring the state also take, so that a host
    // thread never copies the tree while it changes.
    void setStateProperty (const juce::Identifier& name, const juce::var& value);

    //==============================================================================
    // Meter snapshots for the editors (message thread). Peaks and reductions
    // are the maxima since the previous read of the same set; -100 dB means no value.
    // The loudness section's readings (levels, rider and ACX check) come in
    // through the base; the rest is the chain's own.
    struct MeterReadings : k76::LoudnessSection::Readings
    {
        float inputPeak[2] { 0.0f, 0.0f };
        float inputStagePeak[2] { 0.0f, 0.0f };
        float outputPeak[2] { 0.0f, 0.0f };
        float stageReduction[k76::stages::numMovable] {}; // by stage id
        float clarifyReduction = 0.0f;
        float limiterLevel = -100.0f;
        float ceilingDbtp = -1.0f;
    };

    struct StageViewReadings
    {
        float stageReduction[k76::stages::numMovable] {}; // by stage id
        float clarifyBands[4] { 0.0f, 0.0f, 0.0f, 0.0f };
        float inputPeak = 0.0f;
        float outputPeak = 0.0f;
    };

    MeterReadings readMeterReadings();
    StageViewReadings readCaptureSnapshot();

    //==============================================================================
    // Loudness control (the loudness section owns the work).
    float targetLufs() const { return loudness.targetLufs(); }
    float ceilingDb() const { return loudness.ceilingDb(); }
    float loudnessOffset() const { return loudness.loudnessOffset(); }
    void startMeasurement() noexcept { loudness.startMeasurement(); }
    // Takes the measured loudness as the base and saves it with the state.
    bool captureLoudnessBase();
    bool isMeasuring() const noexcept { return loudness.isMeasuring(); }
    void cancelMeasurement() noexcept { loudness.cancelMeasurement(); }
    bool hasLoudnessBase() const noexcept { return loudness.hasBase(); }
    float getLoudnessBase() const noexcept { return loudness.getBase(); }
    bool isAcxCheckRunning() const noexcept { return loudness.isAcxCheckRunning(); }
    void startAcxCheck() noexcept { loudness.startAcxCheck(); }
    void stopAcxCheck() noexcept { loudness.stopAcxCheck(); }
    void updateLoudnessSettings() { loudness.updateSettings (isNonRealtime()); }

    //==============================================================================
    // Audio taps for the displays.
    void setPanelTaps (bool on) noexcept { panelTapsOn.store (on); }
    void setGraphFeed (bool on) noexcept;
    k76::AudioTapFifo& getEqTap() noexcept { return eqTap; }
    k76::AudioTapFifo& getDeEsserTap() noexcept { return deEsserTap; }
    k76::AudioTapFifo& getGraphInputTap() noexcept { return graphInputTap; }
    k76::AudioTapFifo& getGraphOutputTap() noexcept { return graphOutputTap; }

private:
    friend struct TessaraTestAccess;

    // A value that only the audio thread raises and a reader takes with an exchange against 0.
    static void raiseMax (std::atomic<float>& value, float candidate) noexcept
    {
        if (candidate > value.load (std::memory_order_relaxed))
            value.exchange (candidate);
    }

    // Audio-thread publication of one chunk's meter values.
    struct ChunkMeters
    {
        float inputPeak[2] {};
        float inputStagePeak[2] {};
        float outputPeak[2] {};
        float stageMax[k76::stages::numMovable] {};
        k76::InputStage::ClarifyReading clarify;
    };
    void publishChunkMeters (const ChunkMeters& chunk, bool feedOn) noexcept;
    void publishLatestValues() noexcept;

    static BusesProperties makeBuses();
    juce::AudioProcessorValueTreeState::ParameterLayout buildLayout();
    k76::PresetSelector makePresetSelector();
    bool isDefaultStageOrder() const;
    void restoreDefaultStageOrder();

    // getRawValue for the engine's own reads: a value that is not finite
    // reads as the parameter's default, so nothing non-finite reaches the DSP.
    float value (const char* id) const noexcept;

    // The audio path.
    // The chunk as the stages see it. A mono bus (mono in, mono or stereo
    // out) runs one channel: right is left, and numChannels says how many
    // equal channels it stands for.
    struct Signal
    {
        float* left;
        float* right;
        int numSamples;
        int numChannels;

        bool isMono() const noexcept { return right == left; }
    };
    void processChunk (juce::AudioBuffer<float>& chunk, bool markedSilent) noexcept;
    void processStages (Signal signal, ChunkMeters& meters, bool tapsOn) noexcept;
    void processStage (int stage, Signal signal, int from, int to, ChunkMeters& meters, bool tapsOn) noexcept;
    void processListen (Signal signal) noexcept;
    void processBypass (Signal signal, ChunkMeters& meters) noexcept;
    void updateDspFromParameters() noexcept;
    void readTransport() noexcept;
    int reportedLatency() const noexcept { return input.latency() + ceilingLookAhead; }

    static constexpr int ceilingLookAhead = k76::LoudnessSection::lookAhead;
    static constexpr int maxInputLatency = k76::InputStage::maxLatency;
    static constexpr int dryRingFrames = maxInputLatency + ceilingLookAhead; // 48

    const k76::BuildSettings& build;

    // The engine units' view of the parameters: value().
    struct Parameters final : k76::ParameterSource
    {
        explicit Parameters (const Tessara& p) noexcept : processor (p) {}
        float value (const char* id) const noexcept override { return processor.value (id); }
        const Tessara& processor;
    } parameters { *this };

    std::vector<std::pair<juce::String, bool>> soloMemory;
    k76::AudioTapFifo eqTap, deEsserTap, graphInputTap, graphOutputTap;
    std::vector<std::pair<juce::String, float>> fallbackValues;
    // The parameters' raw values by position in ids::all, looked up once:
    // the audio thread reads them by id pointer without a search by name.
    std::array<std::atomic<float>*, k76::ids::all.size()> rawValuesById {};
    juce::AudioProcessorValueTreeState parameterState;
    k76::PresetSelector presetSelector { makePresetSelector() };
    juce::AudioParameterBool* bypassParameter = nullptr;

    // Held while the state tree is copied, replaced or has a root property written.
    juce::CriticalSection stateLock;

    k76::InputStage input { parameters }; // trim, Clarify, colour and drive
    k76::DeEsser deEsser;
    k76::ExpanderModel expander;
    k76::CompressorModel compressor;
    k76::EqBands eq;
    k76::LimiterModel limiter;
    k76::OutputStage output; // phase align and the output level
    k76::LoudnessSection loudness { parameters }; // gain, ceiling limiter, meters, ACX check

    // Read by the target listener on whichever thread changes the target.
    std::atomic<bool> loadingState { false };
    std::atomic<int> presetApplications { 0 };

    // Ramps: the five reorderable stages' on amounts (by stage id), then
    // de-esser listen and bypass.
    juce::SmoothedValue<float> stageRamps[k76::stages::numMovable];
    juce::SmoothedValue<float> listenRamp, bypassRamp;

    // Stage order.
    StageOrder currentOrder { k76::stages::defaultOrder };
    std::atomic<int> stageOrderCode { defaultStageOrderCode };
    float orderFade = 1.0f;

    // Tap switches.
    std::atomic<bool> panelTapsOn { false }, graphFeedOn { false };

    // Stage View values.
    std::atomic<float> viewStageReduction[k76::stages::numMovable] {};
    std::atomic<float> viewClarifyBands[4] {};
    std::atomic<float> viewInputPeak { 0.0f }, viewOutputPeak { 0.0f };

    // Per-frame values one section hands to a later one.
    enum Scratch
    {
        fadeGain, // the order fade
        listenLeft, // the de-esser's listen signal
        listenRight,
        numScratch
    };
    juce::AudioBuffer<float> scratch;
    float* scratchFor (Scratch s) noexcept { return scratch.getWritePointer ((int) s); }

    std::vector<float> eqCapture, deEsserCapture;
    bool stageActive[k76::stages::numMovable] {};
    juce::AudioBuffer<float> dryBuffer;

    // The dry signal delayed by the reported latency, for bypass.
    struct DryRing
    {
        float frames[dryRingFrames][2] {};
        int position = 0;
        int length = ceilingLookAhead;
    } dryRing;

    bool latencyAnnounced = false;

    double sampleRate = 44100.0;
    bool prepared = false;

    // Meter values.
    std::atomic<float> inputPeakOut[2] {}, inputStagePeakOut[2] {}, outputPeakOut[2] {};
    std::atomic<float> stageReductionOut[k76::stages::numMovable] {};
    std::atomic<float> clarifyReductionOut { 0.0f };
    std::atomic<float> limiterLevelOut { -100.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tessara)
};
