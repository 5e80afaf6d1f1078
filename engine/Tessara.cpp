#include "engine/Tessara.h"

#include "engine/ParameterIds.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ids = k76::ids;

namespace
{
constexpr float targetTable[4] = { -16.0f, -14.0f, -23.0f, -19.0f }; // Podcast, Streaming, Broadcast, Audiobook
constexpr int audiobookTarget = 3;
constexpr int measureMode = 1;
const juce::Identifier stageOrderProperty ("stageOrder");
const juce::Identifier loudnessBaseProperty ("loudnessBase");

// The order text read the way the C library's atol reads each piece.
Tessara::StageOrder parseStageOrderText (const juce::String& text)
{
    const Tessara::StageOrder fallback { 0, 1, 2, 3, 4 };
    juce::StringArray pieces;
    pieces.addTokens (text, ",", {});
    if (text.isEmpty() || pieces.size() != 5)
        return fallback;

    Tessara::StageOrder order {};
    for (int i = 0; i < 5; ++i)
        order[(size_t) i] = (int) std::atol (pieces[i].toRawUTF8());

    return Tessara::isValidStageOrder (order) ? order : fallback;
}
} // namespace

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

    setCeilingThreshold (-1.1f);

    lastTargetIndex.store (juce::roundToInt (getRawValue (ids::loudnessTarget)));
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

int Tessara::getNumPrograms() { return 1; }

int Tessara::getCurrentProgram() { return 0; }

void Tessara::setCurrentProgram (int) {}

const juce::String Tessara::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }

void Tessara::changeProgramName (int, const juce::String&) {}

void Tessara::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state;
    {
        const juce::ScopedLock lock (stateLock);
        state = parameterState.copyState();
    }

    destData.reset();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void Tessara::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (stateLock);

    auto xml = data != nullptr ? getXmlFromBinary (data, sizeInBytes) : nullptr;
    if (xml != nullptr && xml->getTagName().equalsIgnoreCase (parameterState.state.getType().toString()))
    {
        xml->setTagName (parameterState.state.getType());

        // A value that does not read as a finite number keeps the current one.
        for (auto* child : xml->getChildIterator())
        {
            if (! child->hasAttribute ("value"))
                continue;
            const auto id = child->getStringAttribute ("id");
            const double value = child->getDoubleAttribute ("value");
            if (! std::isfinite (value))
            {
                if (parameterState.getParameter (id) != nullptr)
                    child->setAttribute ("value", (double) getRawValue (id.toRawUTF8()));
                else
                    child->removeAttribute ("value");
            }
        }

        const bool wasLoading = loadingState.exchange (true);
        parameterState.replaceState (juce::ValueTree::fromXml (*xml));
        loadingState.store (wasLoading);
    }

    lastTargetIndex.store (juce::roundToInt (getRawValue (ids::loudnessTarget)));

    setStageOrder (parseStageOrderText (parameterState.state.getProperty (stageOrderProperty).toString()));

    const auto base = parameterState.state.getProperty (loudnessBaseProperty);
    const double baseValue = base.isVoid() ? 0.0 : (double) base;
    if (base.isVoid() || std::isfinite (baseValue))
    {
        loudnessBaseLufs.store ((float) baseValue);
        baseKnown.store (! base.isVoid());
    }
    measuring.store (false);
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

void Tessara::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != ids::loudnessTarget)
        return;

    const int index = juce::roundToInt (newValue);
    const int previous = lastTargetIndex.exchange (index);
    if (index == audiobookTarget && previous != audiobookTarget && ! loadingState.load())
    {
        audiobookCeilingPending.exchange (true);
        triggerAsyncUpdate();
    }
}

void Tessara::handleAsyncUpdate()
{
    // Audiobook rules want 3 dB of true-peak headroom: choosing the target
    // moves the ceiling to -3 dBTP as one host gesture.
    if (! audiobookCeilingPending.exchange (false))
        return;

    auto* ceiling = parameterState.getParameter (ids::loudnessCeiling);
    if (ceiling == nullptr)
        return;

    const float wanted = ceiling->convertTo0to1 (1.0f);
    if (juce::roundToInt (getRawValue (ids::loudnessTarget)) != audiobookTarget)
        return;

    if (std::abs (ceiling->getValue() - wanted) > 1.0e-4f)
    {
        ceiling->beginChangeGesture();
        ceiling->setValueNotifyingHost (wanted);
        ceiling->endChangeGesture();
    }
}

float Tessara::getRawValue (const char* id) const
{
    if (auto* value = parameterState.getRawParameterValue (id))
        return value->load (std::memory_order_relaxed);

    for (const auto& [fixedId, value] : fallbackValues)
        if (fixedId == id)
            return value;

    return 0.0f;
}

//==============================================================================
bool Tessara::isValidStageOrder (const StageOrder& order) noexcept
{
    bool seen[5] {};
    for (const int id : order)
    {
        if ((unsigned int) id > 4u || seen[id])
            return false;
        seen[id] = true;
    }
    return true;
}

int Tessara::packStageOrder (const StageOrder& order) noexcept
{
    int code = 0;
    for (int k = 0; k < 5; ++k)
        code |= (order[(size_t) k] & 7) << (3 * k);
    return code;
}

Tessara::StageOrder Tessara::unpackStageOrder (int code) noexcept
{
    StageOrder order {};
    for (int k = 0; k < 5; ++k)
        order[(size_t) k] = (code >> (3 * k)) & 7;
    return order;
}

juce::String Tessara::stageOrderText (const StageOrder& order)
{
    juce::String text;
    for (int k = 0; k < 5; ++k)
        text << (k > 0 ? "," : "") << order[(size_t) k];
    return text;
}

bool Tessara::setStageOrder (const StageOrder& order)
{
    if (! isValidStageOrder (order))
        return false;

    stageOrderCode.exchange (packStageOrder (order));
    setStateProperty (stageOrderProperty, stageOrderText (order));
    return true;
}

void Tessara::notifyNonParameterStateChanged()
{
    updateHostDisplay (juce::AudioProcessor::ChangeDetails {}.withNonParameterStateChanged (true));
}

void Tessara::setStateProperty (const juce::Identifier& name, const juce::var& value)
{
    const juce::ScopedLock lock (stateLock);
    parameterState.state.setProperty (name, value, nullptr);
}

//==============================================================================
Tessara::MeterReadings Tessara::readMeterReadings()
{
    MeterReadings r;
    for (int ch = 0; ch < 2; ++ch)
    {
        r.inputPeak[ch] = inputPeakOut[ch].exchange (0.0f);
        r.inputStagePeak[ch] = inputStagePeakOut[ch].exchange (0.0f);
        r.outputPeak[ch] = outputPeakOut[ch].exchange (0.0f);
    }
    for (int s = 0; s < 5; ++s)
        r.stageReduction[s] = stageReductionOut[s].exchange (0.0f);
    r.clarifyReduction = clarifyReductionOut.exchange (0.0f);

    r.limiterLevel = limiterLevelOut.load();
    r.shortTermLufs = shortTermLufsOut.load();
    r.integratedLufs = integratedLufsOut.load();
    r.riderLufs = riderLufsOut.load();
    r.loudnessGainDb = loudnessGainOut.load();
    r.truePeakDbtp = truePeakOut.load();
    r.riderHolding = riderHoldingOut.load();
    r.ceilingLimited = ceilingLimitedOut.load();
    r.recordingHold = recordingHoldOut.load();
    r.measuredSeconds = measuredSecondsOut.load();
    r.acxRunning = acxRunning.load();
    r.acxRmsDb = acxRmsOut.load();
    r.acxNoiseFloorDb = acxNoiseFloorOut.load();
    r.acxProgress = acxProgressOut.load();
    r.ceilingDbtp = ceilingDb();
    return r;
}

Tessara::StageViewReadings Tessara::readCaptureSnapshot()
{
    StageViewReadings r;
    for (int s = 0; s < 5; ++s)
        r.stageReduction[s] = viewStageReduction[s].exchange (0.0f);
    r.inputPeak = viewInputPeak.exchange (0.0f);
    r.outputPeak = viewOutputPeak.exchange (0.0f);
    for (int b = 0; b < 4; ++b)
        r.clarifyBands[b] = viewClarifyBands[b].load();
    return r;
}

void Tessara::publishChunkMeters (const ChunkMeters& chunk, bool feedOn) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        raiseMax (inputPeakOut[ch], chunk.inputPeak[ch]);
        raiseMax (inputStagePeakOut[ch], chunk.inputStagePeak[ch]);
        raiseMax (outputPeakOut[ch], chunk.outputPeak[ch]);
    }
    for (int s = 0; s < 5; ++s)
        raiseMax (stageReductionOut[s], chunk.stageMax[s]);
    raiseMax (clarifyReductionOut, chunk.clarifyReduction);

    if (feedOn)
    {
        for (int s = 0; s < 5; ++s)
            raiseMax (viewStageReduction[s], chunk.stageMax[s]);
        for (int b = 0; b < 4; ++b)
            viewClarifyBands[b].store (chunk.clarifyRan ? chunk.clarifyBands[b] : 0.0f);
        raiseMax (viewInputPeak, std::max (chunk.inputPeak[0], chunk.inputPeak[1]));
        raiseMax (viewOutputPeak, std::max (chunk.outputPeak[0], chunk.outputPeak[1]));
    }
}

void Tessara::publishLatestValues() noexcept
{
    loudnessGainOut.store (loudnessGain);
    truePeakOut.store (truePeakMaximum > 0.0 ? (float) (20.0 * std::log10 (std::max (truePeakMaximum, 1.0e-6))) : -100.0f);
    acxRmsOut.store ((float) acx.rmsDb());
    acxNoiseFloorOut.store ((float) acx.noiseFloorDb());
    acxProgressOut.store ((float) acx.progress());
}

//==============================================================================
float Tessara::targetLufs() const
{
    const int index = juce::roundToInt (getRawValue (ids::loudnessTarget));
    if (index >= 0 && index <= 3)
        return targetTable[index];
    return getRawValue (ids::loudnessCustom);
}

float Tessara::ceilingDb() const
{
    return juce::roundToInt (getRawValue (ids::loudnessCeiling)) <= 0 ? -1.0f : -3.0f;
}

float Tessara::loudnessOffset() const
{
    if (! baseKnown.load())
        return 0.0f;
    return juce::jlimit (-24.0f, 24.0f, targetLufs() - loudnessBaseLufs.load());
}

void Tessara::startMeasurement() noexcept
{
    measureResetRequest.exchange (true);
    measuring.exchange (true);
}

bool Tessara::captureLoudnessBase()
{
    const float measured = integratedLufsOut.load();
    if (! measuring.load() || measured <= -100.0f)
        return false;

    const float applied = loudnessOffset();
    const float target = targetLufs();

    // How far the loudness moved per dB of offset since the previous capture:
    // processing after the gain (a compressor, the ceiling) can make the
    // offset act less than one to one, so the next correction is scaled up.
    float ratio = 1.0f;
    if (learnKnown.load() && std::abs (applied - learnOffset) > 0.3f)
        ratio = juce::jlimit (0.5f, 1.0f, (measured - learnMeasured) / (applied - learnOffset));

    learnKnown.store (true);
    learnOffset = applied;
    learnMeasured = measured;

    const float base = target - ((target - measured) / ratio + applied);
    loudnessBaseLufs.store (base);
    baseKnown.store (true);
    measuring.store (false);
    measureResetRequest.exchange (true);

    setStateProperty (loudnessBaseProperty, (double) base);
    notifyNonParameterStateChanged();
    return true;
}

void Tessara::startAcxCheck() noexcept
{
    acxResetRequest.exchange (true);
    acxRunning.exchange (true);
}

void Tessara::updateLoudnessSettings()
{
    const int mode = juce::roundToInt (getRawValue (ids::loudnessMode));
    const float target = targetLufs();

    // An offline render in Auto starts the rider from 0 dB, not from where playback left it.
    const bool offline = isNonRealtime();
    if (offline && ! wasNonRealtime && mode == 0)
    {
        restartRider (0.0f);
        loudnessGain = 0.0f;
    }
    wasNonRealtime = offline;

    if (mode != lastMode || target != lastTarget)
    {
        const bool firstUpdate = lastMode == -1;
        if (mode == measureMode)
        {
            if (mode != lastMode)
                learnKnown.store (false);
        }
        else if (mode != lastMode)
        {
            // Auto picks up from the gain in force, so the level does not jump.
            restartRider (firstUpdate ? 0.0f : juce::jlimit (-18.0f, 18.0f, loudnessGain));
            learnKnown.store (false);
        }

        if (! firstUpdate)
            measureResetRequest.exchange (true);

        lastTarget = target;
        lastMode = mode;
    }

    if (measureResetRequest.exchange (false))
        clearIntegration();

    const float ceiling = ceilingDb();
    if (ceiling != lastCeiling)
    {
        if (lastCeiling != 0.0f)
            clearTruePeakMaximum();
        lastCeiling = ceiling;
    }

    if (ceiling - 0.1f != ceilingThresholdDb)
        setCeilingThreshold (ceiling - 0.1f);

    // Without a base, Measure mode applies no gain and no ceiling.
    ceilingEnableRamp.setTargetValue (mode == measureMode && ! baseKnown.load() ? 0.0f : 1.0f);

    const bool hold = mode == 0 && juce::roundToInt (getRawValue (ids::loudnessTarget)) == audiobookTarget && recording;
    if (hold != holdActive)
    {
        if (! hold)
            restartRider (0.0f);
        holdActive = hold;
    }
    recordingHoldOut.exchange (hold);

    if (mode == measureMode)
        loudnessGainTarget = loudnessOffset();
    else if (holdActive)
        loudnessGainTarget = 0.0f;
    else
        loudnessGainTarget = riderGainDb();
}

void Tessara::restartRider (float gainDb) noexcept
{
    riderGain = gainDb;
}

float Tessara::riderGainDb() const noexcept
{
    return riderGain;
}

void Tessara::clearIntegration() noexcept
{
    integratedLufsOut.store (-100.0f);
    measuredSecondsOut.store (0.0f);
    clearTruePeakMaximum();
}

void Tessara::clearTruePeakMaximum() noexcept
{
    truePeakMaximum = 0.0;
}

void Tessara::setCeilingThreshold (float thresholdDb) noexcept
{
    ceilingThresholdDb = thresholdDb;
    ceilingThresholdLinear = std::pow (10.0f, thresholdDb / 20.0f);
    ceilingReleaseThresholdLinear = std::pow (10.0f, (thresholdDb - 0.2f) / 20.0f);
}

//==============================================================================
void Tessara::setGraphFeed (bool on) noexcept
{
    if (on)
    {
        graphInputTap.drain();
        graphOutputTap.drain();
    }
    graphFeedOn.store (on);
}
