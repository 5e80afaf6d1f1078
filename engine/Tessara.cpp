// The processor: its construction, preparation and parameter reads, and the
// signal path (INPUT, the five stages in the current order, OUTPUT, the
// loudness section, bypass). Saved state and the stage order are in
// TessaraState.cpp, meter publication in TessaraMeters.cpp, host programs in
// TessaraPrograms.cpp.
#include "engine/Tessara.h"

#include "engine/ParameterIds.h"
#include "engine/Stages.h"

#include <cmath>

namespace ids = k76::ids;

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
    for (size_t i = 0; i < rawValuesById.size(); ++i)
        rawValuesById[i] = parameterState.getRawParameterValue (k76::ids::all[i]);

    // The latency at the default rate is known before the first preparation:
    // a host that reads it right after activation places the track right.
    setLatencySamples (reportedLatency());

    loudness.rememberTargetIndex (juce::roundToInt (getRawValue (ids::loudnessTarget)));
    parameterState.addParameterListener (k76::ids::loudnessTarget, this);
}

Tessara::~Tessara()
{
    parameterState.removeParameterListener (k76::ids::loudnessTarget, this);
    cancelPendingUpdate();
}

const juce::String Tessara::getName() const { return build.pluginName; }

void Tessara::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    const double fs = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    const int maxBlock = maximumExpectedSamplesPerBlock > 0 ? maximumExpectedSamplesPerBlock : 512;
    sampleRate = fs;

    // Each unit sets its coefficients and ramp lengths and clears its state;
    // every ramp stands at its present target.
    input.prepare (fs, maxBlock);
    deEsser.prepare (fs);
    expander.prepare (fs);
    compressor.prepare (fs);
    eq.prepare (fs);
    limiter.prepare (fs);
    output.prepare (fs, maxBlock);
    loudness.prepare (fs, maxBlock);

    dryBuffer.setSize (2, maxBlock);
    scratch.setSize ((int) numScratch, maxBlock);
    scratch.clear();
    dryBuffer.clear();

    dryRing = {};
    dryRing.length = reportedLatency();

    // The constructor set the latency for the default rate without telling a
    // host (none listens yet): the first preparation tells it once.
    if (getLatencySamples() != reportedLatency())
        setLatencySamples (reportedLatency());
    else if (! latencyAnnounced)
        updateHostDisplay (juce::AudioProcessor::ChangeDetails {}.withLatencyChanged (true));
    latencyAnnounced = true;

    eqCapture.assign ((size_t) maxBlock, 0.0f);
    deEsserCapture.assign ((size_t) maxBlock, 0.0f);

    currentOrder = decodeStageOrder();
    orderFade = 1.0f;

    for (auto& r : stageRamps)
        r.reset (fs, 0.02);
    for (auto* r : { &listenRamp, &bypassRamp })
        r->reset (fs, 0.02);

    updateDspFromParameters();

    // Audio starts without ramps; only the ceiling's enable amount may move
    // from there, when the loudness settings below give it a new target.
    input.snapToTargets();
    output.snapToTargets();
    for (auto* r : { &listenRamp, &bypassRamp })
        r->setCurrentAndTargetValue (r->getTargetValue());
    loudness.snapRamps();

    updateLoudnessSettings();
    loudness.settleGain();

    for (auto& r : stageRamps)
        r.setCurrentAndTargetValue (r.getTargetValue());

    input.deactivate();
    for (auto& active : stageActive)
        active = false;

    prepared = true;
}

void Tessara::releaseResources() {}

void Tessara::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! prepared)
    {
        // Nothing is sized yet: pass the audio through, a mono input on both outputs.
        const int inputs = getTotalNumInputChannels();
        for (int ch = inputs; ch < buffer.getNumChannels(); ++ch)
        {
            if (inputs > 0)
                buffer.copyFrom (ch, 0, buffer, 0, 0, buffer.getNumSamples());
            else
                buffer.clear (ch, 0, buffer.getNumSamples());
        }
        return;
    }

    const bool silent = buffer.hasBeenCleared();
    const int chunkSize = dryBuffer.getNumSamples();
    const int total = buffer.getNumSamples();

    if (chunkSize > 0 && total > chunkSize)
    {
        for (int start = 0; start < total; start += chunkSize)
        {
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                           std::min (chunkSize, total - start));
            processChunk (view, silent);
        }
    }
    else
    {
        processChunk (buffer, silent);
    }
}

double Tessara::getTailLengthSeconds() const { return 0.0; }

bool Tessara::acceptsMidi() const { return false; }

bool Tessara::producesMidi() const { return false; }

void Tessara::reset()
{
    input.reset();
    deEsser.reset();
    expander.reset();
    compressor.reset();
    eq.reset();
    limiter.reset();
    output.reset();
    loudness.resetCeilingLimiter();
}

juce::AudioProcessorParameter* Tessara::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* Tessara::createEditor()
{
    if (build.createEditor != nullptr)
        return build.createEditor (*this);
    return new juce::GenericAudioProcessorEditor (*this);
}

bool Tessara::hasEditor() const { return true; }

bool Tessara::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set) {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    const auto& in = layouts.getMainInputChannelSet();
    const auto& out = layouts.getMainOutputChannelSet();
    return isMonoOrStereo (in) && isMonoOrStereo (out) && out.size() >= in.size();
}

void Tessara::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != ids::loudnessTarget)
        return;

    if (loudness.noteTargetChange (juce::roundToInt (newValue), loadingState.load() || isApplyingPreset()))
        triggerAsyncUpdate();
}

void Tessara::handleAsyncUpdate()
{
    loudness.applyAudiobookCeiling (parameterState);
}

float Tessara::value (const char* id) const noexcept
{
    const float raw = getRawValue (id);
    if (std::isfinite (raw))
        return raw;

    // A host that sent a value that is no number: use the default instead.
    if (auto* param = parameterState.getParameter (id))
        return param->convertFrom0to1 (param->getDefaultValue());
    return 0.0f;
}

float Tessara::getRawValue (const char* id) const
{
    for (size_t i = 0; i < rawValuesById.size(); ++i)
        if (k76::ids::all[i] == id && rawValuesById[i] != nullptr)
            return rawValuesById[i]->load (std::memory_order_relaxed);

    if (auto* value = parameterState.getRawParameterValue (id))
        return value->load (std::memory_order_relaxed);

    for (const auto& [fixedId, value] : fallbackValues)
        if (fixedId == id)
            return value;

    return 0.0f;
}

//==============================================================================
void Tessara::updateDspFromParameters() noexcept
{
    const auto v = [this] (const char* id) { return value (id); };
    const auto on = [this] (const char* id) { return value (id) > 0.5f ? 1.0f : 0.0f; };

    deEsser.setParameters (v (ids::deEsserThreshold), v (ids::deEsserFrequency));
    expander.setParameters (v (ids::expanderThreshold), v (ids::expanderRatio), v (ids::expanderAttack),
                            v (ids::expanderRelease), v (ids::expanderRange));
    compressor.setParameters (v (ids::compressorThreshold), v (ids::compressorRatio), v (ids::compressorAttack),
                              v (ids::compressorRelease), v (ids::compressorMakeup));
    eq.setParameters ({ v (ids::eqLowFrequency), v (ids::eqLowBandwidth), v (ids::eqLowGain) },
                      { v (ids::eqMidFrequency), v (ids::eqMidBandwidth), v (ids::eqMidGain) },
                      { v (ids::eqHighFrequency), v (ids::eqHighBandwidth), v (ids::eqHighGain) },
                      v (ids::eqHighPass) > 0.5f, v (ids::eqHighPassFrequency));
    limiter.setParameters (v (ids::limiterRelease), v (ids::limiterRatio), juce::roundToInt (v (ids::limiterKnee)),
                           v (ids::limiterThreshold));

    for (int s = 0; s < k76::stages::numMovable; ++s)
        stageRamps[s].setTargetValue (on (k76::stages::movable (s).switchId));
    input.setParameters (on (ids::inputOn) > 0.0f, v (ids::inputTrim));
    output.setParameters (on (ids::outputOn) > 0.0f, on (ids::outputPhaseAlign) > 0.0f, v (ids::outputLevel));
    listenRamp.setTargetValue (on (ids::deEsserListen) * on (ids::deEsserOn));
    loudness.setOnTarget (on (ids::loudnessOn));
    bypassRamp.setTargetValue (on (ids::bypass));
}

void Tessara::readTransport() noexcept
{
    bool recording = false;
    bool transportRunning = true;
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            recording = position->getIsRecording();
            transportRunning = position->getIsPlaying() || recording || isNonRealtime();
        }
    }
    loudness.setTransport (recording, transportRunning);
}

//==============================================================================
// The signal path: INPUT, the five stages in the current order, OUTPUT, the
// loudness section, bypass, meters. Each section runs over the chunk (or
// over runs of it where something changes at one frame) and hands per-frame
// values to the next one through the scratch buffers.
void Tessara::processChunk (juce::AudioBuffer<float>& chunk, bool markedSilent) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    const int n = chunk.getNumSamples();
    const int numChannels = std::min ({ chunk.getNumChannels(), getTotalNumOutputChannels(), 2 });
    if (n <= 0 || numChannels <= 0)
        return;

    // A mono input runs the strip on one channel (every unit gives what two
    // equal channels would); a stereo output gets the copy at the end.
    const bool mono = numChannels == 1 || getMainBusNumInputChannels() == 1;
    const int processed = mono ? 1 : numChannels;

    readTransport();
    updateDspFromParameters();
    updateLoudnessSettings();

    ChunkMeters meters;

    const bool feedOn = graphFeedOn.load();
    if (feedOn)
    {
        const float* const channels[2] = { chunk.getReadPointer (0), chunk.getReadPointer (processed - 1) };
        graphInputTap.pushMixdown (channels, numChannels, n);
    }

    for (int c = 0; c < processed; ++c)
    {
        if (markedSilent)
            dryBuffer.clear (c, 0, n);
        else
            dryBuffer.copyFrom (c, 0, chunk, c, 0, n);
        meters.inputPeak[c] = markedSilent ? 0.0f : chunk.getMagnitude (c, 0, n);
    }

    input.process (chunk, processed, n, meters.clarify);

    for (int c = 0; c < processed; ++c)
        meters.inputStagePeak[c] = chunk.getMagnitude (c, 0, n);

    float* const left = chunk.getWritePointer (0);
    const Signal signal { left, mono ? left : chunk.getWritePointer (1), n, numChannels };

    const bool tapsOn = panelTapsOn.load() && (int) eqCapture.size() >= n;
    processStages (signal, meters, tapsOn);
    processListen (signal);
    output.process (signal.left, signal.right, n);
    loudness.process (signal.left, signal.right, numChannels, n, output.levelShare(), scratchFor (fadeGain));
    processBypass (signal, meters);
    if (mono && numChannels > 1)
        chunk.copyFrom (1, 0, chunk, 0, 0, n);

    if (feedOn)
        graphOutputTap.pushMixdown (chunk.getArrayOfReadPointers(), numChannels, n);

    if (tapsOn)
    {
        eqTap.pushSamples (eqCapture.data(), n);
        deEsserTap.pushSamples (deEsserCapture.data(), n);
    }

    if (mono)
    {
        meters.inputPeak[1] = meters.inputPeak[0];
        meters.inputStagePeak[1] = meters.inputStagePeak[0];
        meters.outputPeak[1] = meters.outputPeak[0];
    }

    publishChunkMeters (meters, feedOn);
    publishLatestValues();
}

void Tessara::processStages (Signal signal, ChunkMeters& meters, bool tapsOn) noexcept
{
    const int n = signal.numSamples;

    // Order fade: out over 8 ms, switch at silence, back in over 8 ms. The
    // new order takes over from the frame at which the fade reaches 0.
    const StageOrder requested = decodeStageOrder();
    const float fadeStep = (float) (1.0 / (sampleRate * 0.008));
    float* fade = scratchFor (fadeGain);
    const StageOrder orderBefore = currentOrder;
    int switchAt = n;
    for (int i = 0; i < n; ++i)
    {
        if (requested == currentOrder)
        {
            orderFade = std::min (1.0f, orderFade + fadeStep);
        }
        else
        {
            orderFade = std::max (0.0f, orderFade - fadeStep);
            if (orderFade <= 0.0f)
            {
                currentOrder = requested;
                switchAt = i;
            }
        }
        fade[i] = orderFade;
    }

    juce::FloatVectorOperations::clear (scratchFor (listenLeft), n);
    juce::FloatVectorOperations::clear (scratchFor (listenRight), n);

    // Each stage over a run of frames, in the order in force there.
    for (const int s : orderBefore)
        processStage (s, signal, 0, switchAt, meters, tapsOn);
    for (const int s : currentOrder)
        processStage (s, signal, switchAt, n, meters, tapsOn);
}

namespace
{
// One reorderable stage over frames [from, to): its on ramp, the reset when
// it comes on, the crossfade with its own input while the ramp moves, its
// meter reading and the display taps before the de-esser and after the EQ.
// processFrame (left, right, i) processes frame i in place and returns the
// stage's reading.
// With one channel (right is left) the frame step runs the unit's
// one-channel form and the crossfade touches the sample once.
template <typename ProcessFrame, typename Reset>
void runStage (juce::SmoothedValue<float>& ramp, bool& active, Reset&& reset, ProcessFrame&& processFrame, float* left,
               float* right, int from, int to, float& meterMax, float* tapBefore, float* tapAfter) noexcept
{
    const bool mono = right == left;
    // Fully on and settled (the common case): no ramp, reset or crossfade
    // to look at per frame; the ramp would give its target every frame.
    if (active && ! ramp.isSmoothing() && ramp.getTargetValue() >= 1.0f)
    {
        const float b = ramp.getTargetValue();
        for (int i = from; i < to; ++i)
        {
            float& L = left[i];
            float& R = right[i];
            if (tapBefore != nullptr)
                tapBefore[i] = (L + R) * 0.5f;
            const float reading = processFrame (L, R, i);
            meterMax = std::max (meterMax, reading * b);
            if (tapAfter != nullptr)
                tapAfter[i] = (L + R) * 0.5f;
        }
        return;
    }

    for (int i = from; i < to; ++i)
    {
        const bool moving = ramp.isSmoothing();
        const float b = ramp.getNextValue();
        float& L = left[i];
        float& R = right[i];

        if (b <= 0.0f && ! moving)
        {
            active = false;
            if (tapBefore != nullptr)
                tapBefore[i] = (L + R) * 0.5f;
            else if (tapAfter != nullptr)
                tapAfter[i] = (L + R) * 0.5f;
            continue;
        }

        if (! active)
        {
            reset();
            active = true;
        }

        const float inL = L, inR = R;
        if (tapBefore != nullptr)
            tapBefore[i] = (inL + inR) * 0.5f;

        const float reading = processFrame (L, R, i);

        if (b < 1.0f)
        {
            L = inL + b * (L - inL);
            if (! mono)
                R = inR + b * (R - inR);
        }
        meterMax = std::max (meterMax, reading * b);

        if (tapAfter != nullptr)
            tapAfter[i] = (L + R) * 0.5f;
    }
}
} // namespace

void Tessara::processStage (int stage, Signal signal, int from, int to, ChunkMeters& meters, bool tapsOn) noexcept
{
    if (from >= to)
        return;

    auto& ramp = stageRamps[stage];
    bool& active = stageActive[stage];
    float& meterMax = meters.stageMax[stage];
    using k76::StageKey;
    const StageKey key = k76::stages::movable (stage).key;
    float* tapBefore = tapsOn && key == StageKey::deEsser ? deEsserCapture.data() : nullptr;
    float* tapAfter = tapsOn && key == StageKey::eq ? eqCapture.data() : nullptr;
    float* L = signal.left;
    float* R = signal.right;
    const bool mono = signal.isMono();

    switch (key)
    {
        case StageKey::deEsser:
        {
            float* listenL = scratchFor (listenLeft);
            float* listenR = scratchFor (listenRight);
            runStage (
                ramp, active, [this] { deEsser.reset(); },
                [&] (float& l, float& r, int i) {
                    const float reading = mono ? deEsser.processSampleMono (l) : deEsser.processSample (l, r);
                    listenL[i] = deEsser.getListenLeft();
                    listenR[i] = deEsser.getListenRight();
                    return reading;
                },
                L, R, from, to, meterMax, tapBefore, tapAfter);
            break;
        }
        case StageKey::expander:
            runStage (
                ramp, active, [this] { expander.reset(); },
                [this, mono] (float& l, float& r, int) { return mono ? expander.processSampleMono (l) : expander.processSample (l, r); },
                L, R, from, to, meterMax, tapBefore, tapAfter);
            break;
        case StageKey::compressor:
            runStage (
                ramp, active, [this] { compressor.reset(); },
                [this, mono] (float& l, float& r, int) {
                    if (mono)
                        compressor.processSampleMono (l);
                    else
                        compressor.processSample (l, r);
                    return compressor.getReduction();
                },
                L, R, from, to, meterMax, tapBefore, tapAfter);
            break;
        case StageKey::eq:
            runStage (
                ramp, active, [this] { eq.reset(); },
                [this, mono] (float& l, float& r, int) {
                    if (mono)
                        eq.processSampleMono (l);
                    else
                        eq.processSample (l, r);
                    return 0.0f;
                },
                L, R, from, to, meterMax, tapBefore, tapAfter);
            break;
        case StageKey::limiter:
            runStage (
                ramp, active, [this] { limiter.reset(); },
                [this, mono] (float& l, float& r, int) {
                    if (mono)
                        limiter.processSampleMono (l);
                    else
                        limiter.processSample (l, r);
                    return limiter.getReduction();
                },
                L, R, from, to, meterMax, tapBefore, tapAfter);
            break;
        case StageKey::input:
        case StageKey::output:
        case StageKey::loudness:
            break; // not movable: run by their own sections
    }
}

// The de-esser's listen signal in place of the stages' output, as its ramp says.
void Tessara::processListen (Signal signal) noexcept
{
    if (! listenRamp.isSmoothing() && listenRamp.getTargetValue() <= 0.0f)
        return;

    const float* listenL = scratchFor (listenLeft);
    const float* listenR = scratchFor (listenRight);
    for (int i = 0; i < signal.numSamples; ++i)
    {
        const float c = listenRamp.getNextValue();
        if (c > 0.0f)
        {
            signal.left[i] = signal.left[i] + c * (listenL[i] - signal.left[i]);
            if (! signal.isMono())
                signal.right[i] = signal.right[i] + c * (listenR[i] - signal.right[i]);
        }
    }
}

// Bypass against the input delayed by the reported latency, and the output meters.
void Tessara::processBypass (Signal signal, ChunkMeters& meters) noexcept
{
    const int numChannels = signal.numChannels;
    const float* dry[2] = { dryBuffer.getReadPointer (0), dryBuffer.getReadPointer (signal.isMono() ? 0 : 1) };
    const bool bypassMoving = bypassRamp.isSmoothing() || bypassRamp.getTargetValue() > 0.0f;

    for (int i = 0; i < signal.numSamples; ++i)
    {
        float L = signal.left[i];
        float R = signal.right[i];

        auto& frame = dryRing.frames[dryRing.position];
        const float dL = frame[0], dR = frame[1];
        frame[0] = dry[0][i];
        frame[1] = dry[1][i];
        dryRing.position = (dryRing.position + 1) % dryRing.length;

        if (bypassMoving)
        {
            const float k = bypassRamp.getNextValue();
            if (k >= 1.0f)
            {
                L = dL;
                R = dR;
            }
            else
            {
                L = L + k * (dL - L);
                R = R + k * (dR - R);
            }
            if (numChannels == 1)
                R = L;
        }

        signal.left[i] = L;
        if (numChannels > 1)
            signal.right[i] = R;
        meters.outputPeak[0] = std::max (meters.outputPeak[0], std::abs (L));
        meters.outputPeak[1] = std::max (meters.outputPeak[1], std::abs (R));
    }
}
