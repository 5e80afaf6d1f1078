#include "engine/Tessara.h"

#include "engine/LoudnessTargets.h"
#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "kit/qev/XmlText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ids = k76::ids;

namespace
{
constexpr auto& targetTable = k76::targets::fixedLufs;
constexpr int audiobookTarget = k76::targets::audiobook;
constexpr int measureMode = 1;
const juce::Identifier stageOrderProperty ("stageOrder");
const juce::Identifier loudnessBaseProperty ("loudnessBase");

// True when the value stays finite as a float: "1e300" is finite as a double
// but would restore as an infinite float.
bool isFiniteAsFloat (double value)
{
    return std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max();
}

// True when the text reads as a number that is finite as a float (the C
// library's reading, so "nan" and "inf" are caught).
bool isFiniteText (const juce::String& text)
{
    return isFiniteAsFloat (std::strtod (text.toRawUTF8(), nullptr));
}

// The saved block's XML: magic, little-endian length, UTF-8 text. Text that
// is not valid UTF-8 counts as no XML (JUCE's decoder would read past the
// end of a truncated sequence), and so does text the XML reader cannot
// safely read.
std::unique_ptr<juce::XmlElement> decodeStateBlock (const void* data, int sizeInBytes)
{
    constexpr uint32_t magic = 0x21324356;
    if (data == nullptr || sizeInBytes < 9 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto length = (int32_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4);
    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const int bytes = std::min (length, sizeInBytes - 8);
    if (! juce::CharPointer_UTF8::isValidString (text, bytes))
        return {};

    const auto xmlText = juce::String::fromUTF8 (text, bytes);
    if (qev::isUnreadableXml (xmlText))
        return {};

    return juce::parseXML (xmlText);
}

} // namespace

Tessara::StageOrder Tessara::parseStageOrderText (const juce::String& text)
{
    const StageOrder fallback { 0, 1, 2, 3, 4 };
    juce::StringArray pieces;
    pieces.addTokens (text, ",", {});
    if (text.isEmpty() || pieces.size() != 5)
        return fallback;

    StageOrder order {};
    for (int i = 0; i < 5; ++i)
    {
        // Leading blanks, a sign, digits; anything else after them is ignored.
        errno = 0;
        const long v = std::strtol (pieces[i].toRawUTF8(), nullptr, 10);
        order[(size_t) i] = errno == ERANGE || v < INT_MIN || v > INT_MAX ? -1 : (int) v;
    }
    return isValidStageOrder (order) ? order : fallback;
}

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
    static_assert (std::tuple_size_v<decltype (rawValuesById)> == k76::ids::all.size());
    for (size_t i = 0; i < rawValuesById.size(); ++i)
        rawValuesById[i] = parameterState.getRawParameterValue (k76::ids::all[i]);

    setCeilingThreshold (-1.1f);

    // The latency at the default rate is known before the first preparation:
    // a host that reads it right after activation places the track right.
    colour.prepare (sampleRate, 512, 2);
    inputLatency = juce::jlimit (0, maxInputLatency, colour.getLatencySamples());
    setLatencySamples (reportedLatency());

    lastTargetIndex.store (juce::roundToInt (getRawValue (ids::loudnessTarget)));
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

    // The colour unit builds its oversampler and rounds its latency.
    colour.prepare (fs, maxBlock, 2);
    inputLatency = juce::jlimit (0, maxInputLatency, colour.getLatencySamples());

    clarify.prepare (fs);
    deEsser.prepare (fs);
    expander.prepare (fs);
    compressor.prepare (fs);
    eq.prepare (fs);
    limiter.prepare (fs);

    for (auto& f : phaseAlign.filters)
    {
        f.setup (724.0, 1.0f, fs);
        f.reset();
    }
    phaseAlign.statesZero = true;

    loudnessMeter.prepare (fs);
    acx.prepare (fs);
    acx.reset();
    truePeak.reset();
    ceilingLimiter.prepare (fs);
    ceilingLimiter.reset();
    loudnessGainCoeff = (float) std::exp (-1.0 / (0.1 * fs));

    inputDry.setSize (2, maxBlock);
    dryBuffer.setSize (2, maxBlock);
    scratch.setSize ((int) numScratch, maxBlock);
    scratch.clear();
    inputDry.clear();
    dryBuffer.clear();

    dryRing = {};
    dryRing.length = reportedLatency();
    inputDelay = {};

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
    for (auto* r : { &inputOnRamp, &outputOnRamp, &listenRamp, &phaseAlignRamp, &loudnessOnRamp, &ceilingEnableRamp, &bypassRamp })
        r->reset (fs, 0.02);
    trimGain.reset (fs, 0.05);
    outputGain.reset (fs, 0.05);

    updateDspFromParameters();

    for (auto* r : { &inputOnRamp, &outputOnRamp, &listenRamp, &phaseAlignRamp, &loudnessOnRamp, &ceilingEnableRamp, &bypassRamp })
        r->setCurrentAndTargetValue (r->getTargetValue());

    updateLoudnessSettings();
    loudnessGain = loudnessGainTarget;

    for (auto& r : stageRamps)
        r.setCurrentAndTargetValue (r.getTargetValue());
    trimGain.setCurrentAndTargetValue (trimGain.getTargetValue());
    outputGain.setCurrentAndTargetValue (outputGain.getTargetValue());

    colour.snapToParameters (value (ids::inputColour), value (ids::inputDrive));

    inputActive = false;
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
    colour.reset();
    clarify.reset();
    deEsser.reset();
    expander.reset();
    compressor.reset();
    eq.reset();
    limiter.reset();
    for (auto& f : phaseAlign.filters)
        f.reset();
    phaseAlign.statesZero = true;
    ceilingLimiter.reset();
}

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

    auto xml = decodeStateBlock (data, sizeInBytes);
    if (xml != nullptr && xml->getTagName().equalsIgnoreCase (parameterState.state.getType().toString()))
    {
        xml->setTagName (parameterState.state.getType());

        // A value that does not read as a finite number keeps the current one.
        for (auto* child : xml->getChildIterator())
        {
            if (! child->hasAttribute ("value") || isFiniteText (child->getStringAttribute ("value")))
                continue;
            const auto id = child->getStringAttribute ("id");
            if (parameterState.getParameter (id) != nullptr)
                child->setAttribute ("value", (double) getRawValue (id.toRawUTF8()));
            else
                child->removeAttribute ("value");
        }
        if (xml->hasAttribute (loudnessBaseProperty) && ! isFiniteText (xml->getStringAttribute (loudnessBaseProperty)))
        {
            if (baseKnown.load())
                xml->setAttribute (loudnessBaseProperty, (double) loudnessBaseLufs.load());
            else
                xml->removeAttribute (loudnessBaseProperty);
        }

        const bool wasLoading = loadingState.exchange (true);
        parameterState.replaceState (juce::ValueTree::fromXml (*xml));
        loadingState.store (wasLoading);
    }

    lastTargetIndex.store (juce::roundToInt (getRawValue (ids::loudnessTarget)));

    // A state saved without an order (a fresh processor's) restores the
    // default order without gaining the property, so saving it again gives
    // the same bytes and a host does not see the project as changed.
    const auto order = parseStageOrderText (parameterState.state.getProperty (stageOrderProperty).toString());
    if (parameterState.state.hasProperty (stageOrderProperty) || packStageOrder (order) != defaultStageOrderCode)
        setStageOrder (order);
    else
        stageOrderCode.exchange (defaultStageOrderCode);

    const auto base = parameterState.state.getProperty (loudnessBaseProperty);
    const double baseValue = base.isVoid() ? 0.0 : (double) base;
    loudnessBaseLufs.store (isFiniteAsFloat (baseValue) ? (float) baseValue : 0.0f);
    baseKnown.store (! base.isVoid() && isFiniteAsFloat (baseValue));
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
    if (index == audiobookTarget && previous != audiobookTarget && ! loadingState.load() && ! isApplyingPreset())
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
    if (juce::roundToInt (value (ids::loudnessTarget)) != audiobookTarget)
        return;

    if (std::abs (ceiling->getValue() - wanted) > 1.0e-4f)
    {
        ceiling->beginChangeGesture();
        ceiling->setValueNotifyingHost (wanted);
        ceiling->endChangeGesture();
    }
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
    limiterLevelOut.store (limiter.getLevelAboveThreshold());
    shortTermLufsOut.store (loudnessMeter.shortTerm());
    integratedLufsOut.store (loudnessMeter.integratedLoudness());
    riderLufsOut.store (rider.level());
    const double tp = truePeak.maximum();
    truePeakOut.store (tp > 0.0 ? (float) (20.0 * std::log10 (std::max (tp, 1.0e-6))) : -100.0f);
    riderHoldingOut.store (! rider.isActive());
    ceilingLimitedOut.store (rider.isAtLimit());
    measuredSecondsOut.store ((float) loudnessMeter.secondsMeasured());
    acxRmsOut.store ((float) acx.rmsDb());
    acxNoiseFloorOut.store ((float) acx.noiseFloorDb());
    acxProgressOut.store ((float) acx.progress());
}

//==============================================================================
float Tessara::targetLufs() const
{
    const int index = juce::roundToInt (value (ids::loudnessTarget));
    if (index >= 0 && index <= 3)
        return targetTable[index];
    return value (ids::loudnessCustom);
}

float Tessara::ceilingDb() const
{
    return juce::roundToInt (value (ids::loudnessCeiling)) <= 0 ? -1.0f : -3.0f;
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
    const int mode = juce::roundToInt (value (ids::loudnessMode));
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

    const bool hold = mode == 0 && juce::roundToInt (value (ids::loudnessTarget)) == audiobookTarget && recording;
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
    rider.reset (gainDb);
}

float Tessara::riderGainDb() const noexcept
{
    return rider.gainDb();
}

void Tessara::clearIntegration() noexcept
{
    loudnessMeter.resetIntegration();
    integratedLufsOut.store (-100.0f);
    measuredSecondsOut.store (0.0f);
    clearTruePeakMaximum();
}

void Tessara::clearTruePeakMaximum() noexcept
{
    truePeak.resetMaximum();
}

void Tessara::setCeilingThreshold (float thresholdDb) noexcept
{
    ceilingThresholdDb = thresholdDb;
    ceilingThresholdLinear = std::pow (10.0f, thresholdDb / 20.0f);
    ceilingReleaseThresholdLinear = std::pow (10.0f, (thresholdDb - 0.2f) / 20.0f);
    ceilingLimiter.setCeiling (thresholdDb + 0.1f);
}

//==============================================================================
void Tessara::setGraphFeed (bool on) noexcept
{
    if (on)
    {
        graphInputTap.drain();
        graphOutputTap.drain();

        // Maxima left from an earlier Stage View are not shown to the next one.
        for (auto& v : viewStageReduction)
            v.exchange (0.0f);
        viewInputPeak.exchange (0.0f);
        viewOutputPeak.exchange (0.0f);
    }
    graphFeedOn.store (on);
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
    inputOnRamp.setTargetValue (on (ids::inputOn));
    outputOnRamp.setTargetValue (on (ids::outputOn));
    listenRamp.setTargetValue (on (ids::deEsserListen) * on (ids::deEsserOn));
    phaseAlignRamp.setTargetValue (on (ids::outputPhaseAlign));
    loudnessOnRamp.setTargetValue (on (ids::loudnessOn));
    bypassRamp.setTargetValue (on (ids::bypass));
    trimGain.setTargetValue (std::pow (10.0f, v (ids::inputTrim) / 20.0f));
    outputGain.setTargetValue (std::pow (10.0f, v (ids::outputLevel) / 20.0f));
}

void Tessara::readTransport() noexcept
{
    recording = false;
    transportRunning = true;
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            recording = position->getIsRecording();
            transportRunning = position->getIsPlaying() || recording || isNonRealtime();
        }
    }
}

void Tessara::processInputStage (juce::AudioBuffer<float>& chunk, int numChannels, int n, ChunkMeters& meters) noexcept
{
    float* ch[2] = { chunk.getWritePointer (0), chunk.getWritePointer (numChannels > 1 ? 1 : 0) };

    // The dry side runs through INPUT's latency in every chunk, so switching
    // INPUT on or off never moves the signal in time.
    const bool inputMoving = inputOnRamp.isSmoothing();
    if (inputMoving || inputOnRamp.getTargetValue() <= 0.0f)
    {
        for (int c = 0; c < numChannels; ++c)
            inputDry.copyFrom (c, 0, chunk, c, 0, n);
        if (inputLatency > 0)
        {
            for (int i = 0; i < n; ++i)
            {
                auto& frame = inputDelay.frames[inputDelay.position];
                for (int c = 0; c < numChannels; ++c)
                {
                    float* d = inputDry.getWritePointer (c);
                    std::swap (frame[c], d[i]);
                }
                inputDelay.position = (inputDelay.position + 1) % inputLatency;
            }
        }
    }
    else
    {
        // Keep the delay filled with what INPUT receives.
        for (int i = std::max (0, n - inputLatency); i < n; ++i)
        {
            auto& frame = inputDelay.frames[inputDelay.position];
            for (int c = 0; c < numChannels; ++c)
                frame[c] = ch[c][i];
            inputDelay.position = (inputDelay.position + 1) % inputLatency;
        }
    }

    if (! inputMoving && inputOnRamp.getTargetValue() <= 0.0f)
    {
        inputActive = false;
        for (int c = 0; c < numChannels; ++c)
            chunk.copyFrom (c, 0, inputDry, c, 0, n);
        return;
    }

    if (! inputActive)
    {
        colour.reset();
        clarify.reset();
        inputActive = true;
    }

    if (trimGain.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = trimGain.getNextValue();
            for (int c = 0; c < numChannels; ++c)
                ch[c][i] *= g;
        }
    }
    else if (trimGain.getTargetValue() != 1.0f)
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (ch[c], trimGain.getTargetValue(), n);
    }

    clarify.setAmount (juce::jlimit (0.0f, 1.0f, value (ids::inputClarify) * 0.01f));
    for (int i = 0; i < n; ++i)
    {
        float l = ch[0][i];
        float r = numChannels > 1 ? ch[1][i] : l;
        clarify.processSample (l, r);
        ch[0][i] = l;
        if (numChannels > 1)
            ch[1][i] = r;
    }

    if (! clarify.isIdle())
    {
        meters.clarifyRan = true;
        for (int b = 0; b < 4; ++b)
        {
            meters.clarifyBands[b] = clarify.getBandReduction (b);
            meters.clarifyReduction = std::max (meters.clarifyReduction, meters.clarifyBands[b]);
        }
    }

    colour.update (value (ids::inputColour), value (ids::inputDrive));
    colour.process (chunk.getArrayOfWritePointers(), numChannels, n);

    if (inputMoving)
    {
        for (int i = 0; i < n; ++i)
        {
            const float e = inputOnRamp.getNextValue();
            for (int c = 0; c < numChannels; ++c)
            {
                const float dry = inputDry.getSample (c, i);
                ch[c][i] = dry + e * (ch[c][i] - dry);
            }
        }
    }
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

    if (getMainBusNumInputChannels() == 1 && numChannels == 2 && ! markedSilent)
        chunk.copyFrom (1, 0, chunk, 0, 0, n);

    readTransport();
    updateDspFromParameters();
    updateLoudnessSettings();

    ChunkMeters meters;

    const bool feedOn = graphFeedOn.load();
    if (feedOn)
        graphInputTap.pushMixdown (chunk.getArrayOfReadPointers(), numChannels, n);

    for (int c = 0; c < numChannels; ++c)
    {
        if (markedSilent)
            dryBuffer.clear (c, 0, n);
        else
            dryBuffer.copyFrom (c, 0, chunk, c, 0, n);
        meters.inputPeak[c] = markedSilent ? 0.0f : chunk.getMagnitude (c, 0, n);
    }

    processInputStage (chunk, numChannels, n, meters);

    for (int c = 0; c < numChannels; ++c)
        meters.inputStagePeak[c] = chunk.getMagnitude (c, 0, n);

    Signal signal { chunk.getWritePointer (0), nullptr, n, numChannels };
    if (numChannels > 1)
    {
        signal.right = chunk.getWritePointer (1);
    }
    else
    {
        signal.right = scratchFor (monoRight);
        juce::FloatVectorOperations::copy (signal.right, signal.left, n);
    }

    const bool tapsOn = panelTapsOn.load() && (int) eqCapture.size() >= n;
    processStages (signal, meters, tapsOn);
    processListen (signal);
    processOutputStage (signal);
    processLoudness (signal);
    processBypass (signal, meters);

    if (feedOn)
        graphOutputTap.pushMixdown (chunk.getArrayOfReadPointers(), numChannels, n);

    if (tapsOn)
    {
        eqTap.pushSamples (eqCapture.data(), n);
        deEsserTap.pushSamples (deEsserCapture.data(), n);
    }

    if (numChannels == 1)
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
template <typename ProcessFrame, typename Reset>
void runStage (juce::SmoothedValue<float>& ramp, bool& active, Reset&& reset, ProcessFrame&& processFrame, float* left,
               float* right, int from, int to, float& meterMax, float* tapBefore, float* tapAfter) noexcept
{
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

    switch (key)
    {
        case StageKey::deEsser:
        {
            float* listenL = scratchFor (listenLeft);
            float* listenR = scratchFor (listenRight);
            runStage (
                ramp, active, [this] { deEsser.reset(); },
                [&] (float& l, float& r, int i) {
                    const float reading = deEsser.processSample (l, r);
                    listenL[i] = deEsser.getListenLeft();
                    listenR[i] = deEsser.getListenRight();
                    return reading;
                },
                L, R, from, to, meterMax, tapBefore, tapAfter);
            break;
        }
        case StageKey::expander:
            runStage (
                ramp, active, [this] { expander.reset(); }, [this] (float& l, float& r, int) { return expander.processSample (l, r); },
                L, R, from, to, meterMax, tapBefore, tapAfter);
            break;
        case StageKey::compressor:
            runStage (
                ramp, active, [this] { compressor.reset(); },
                [this] (float& l, float& r, int) {
                    compressor.processSample (l, r);
                    return compressor.getReduction();
                },
                L, R, from, to, meterMax, tapBefore, tapAfter);
            break;
        case StageKey::eq:
            runStage (
                ramp, active, [this] { eq.reset(); },
                [this] (float& l, float& r, int) {
                    eq.processSample (l, r);
                    return 0.0f;
                },
                L, R, from, to, meterMax, tapBefore, tapAfter);
            break;
        case StageKey::limiter:
            runStage (
                ramp, active, [this] { limiter.reset(); },
                [this] (float& l, float& r, int) {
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
            signal.right[i] = signal.right[i] + c * (listenR[i] - signal.right[i]);
        }
    }
}

// OUTPUT: the phase align all-pass, and the level's share of the output gain
// (applied by the loudness section in the same multiply as its own gain).
void Tessara::processOutputStage (Signal signal) noexcept
{
    float* share = scratchFor (outputShare);
    for (int i = 0; i < signal.numSamples; ++i)
    {
        const float level = outputGain.getNextValue();
        const float outputOn = outputOnRamp.getNextValue();
        const float p = phaseAlignRamp.getNextValue() * outputOn;
        if (p > 0.0f)
        {
            phaseAlign.statesZero = false;
            const float xl = signal.left[i], xr = signal.right[i];
            const float apL = xl - 2.0f * phaseAlign.filters[0].tick (xl).bp;
            const float apR = xr - 2.0f * phaseAlign.filters[1].tick (xr).bp;
            signal.left[i] = xl + p * (apL - xl);
            signal.right[i] = xr + p * (apR - xr);
        }
        else if (! phaseAlign.statesZero)
        {
            for (auto& f : phaseAlign.filters)
                f.reset();
            phaseAlign.statesZero = true;
        }
        share[i] = outputOn * (level - 1.0f) + 1.0f;
    }
}

// The loudness section: gain, ceiling limiter, meters and rider. It runs in
// runs that end where the loudness meter completes a block (the rider's new
// gain acts from the next frame on) or where the meters start again (the
// ceiling limiter's reduction is cleared after that frame).
void Tessara::processLoudness (Signal signal) noexcept
{
    for (int from = 0; from < signal.numSamples;)
    {
        const int to = applyLoudnessGain (signal, from, signal.numSamples);
        ceilingLimiter.process (signal.left + from, signal.right + from, scratchFor (ceilingMix) + from, to - from);
        meterLoudness (signal, from, to);
        from = to;
    }
}

// The output gain over frames from..: OUTPUT's level, the loudness gain and
// the order fade in one multiply. Returns where the run ends.
int Tessara::applyLoudnessGain (Signal signal, int from, int to) noexcept
{
    if (metersRunning)
        to = std::min (to, from + loudnessMeter.samplesToBlockEnd());

    const float* share = scratchFor (outputShare);
    const float* fade = scratchFor (fadeGain);
    float* mix = scratchFor (loudnessMix);
    float* amount = scratchFor (ceilingMix);
    bool running = metersRunning;

    for (int i = from; i < to; ++i)
    {
        const float w = loudnessOnRamp.getNextValue();
        const float a = ceilingEnableRamp.getNextValue();
        loudnessGain = (loudnessGain - loudnessGainTarget) * loudnessGainCoeff + loudnessGainTarget;
        const float g = w * loudnessGain;
        if (std::abs (g - appliedGainDb) > 1.0e-4f)
        {
            appliedGainDb = g;
            appliedGain = std::pow (10.0f, g / 20.0f);
        }

        const float o = share[i];
        const float total = (o + w * (1.0f - o)) * appliedGain * fade[i];
        float& L = signal.left[i];
        float& R = signal.right[i];
        L *= total;
        R *= total;

        if (w > 0.0f)
            energyAfterGain += (double) L * L + (double) R * R;

        mix[i] = w;
        amount[i] = w * w * a;

        if (w > 0.0f && ! running)
            return i + 1;
        running = w > 0.0f;
    }
    return to;
}

// The meters after the ceiling over frames [from, to): true peak, the ACX
// check, the loudness meter and, at the end of each of its blocks, the rider.
void Tessara::meterLoudness (Signal signal, int from, int to) noexcept
{
    const float* mix = scratchFor (loudnessMix);
    const float* L = signal.left;
    const float* R = signal.right;
    const int numChannels = signal.numChannels;

    // The true-peak meter takes the frames it measures as runs.
    int peakFrom = -1;
    const auto measurePeaks = [&] (int end) {
        if (peakFrom >= 0 && end > peakFrom)
            truePeak.process (L + peakFrom, R + peakFrom, end - peakFrom, numChannels);
        peakFrom = -1;
    };

    for (int i = from; i < to; ++i)
    {
        const float w = mix[i];
        if (w <= 0.0f)
        {
            measurePeaks (i);
            metersRunning = false;
            continue;
        }

        if (! metersRunning)
        {
            ceilingLimiter.clearReduction();
            loudnessMeter.reset();
            truePeak.reset();
            learnKnown.store (false);
            energyAfterGain = energyAfterCeiling = 0.0;
            metersRunning = true;
        }

        if (peakFrom < 0)
            peakFrom = i;
        if (acxResetRequest.load (std::memory_order_relaxed) && acxResetRequest.exchange (false))
        {
            measurePeaks (i + 1);
            acx.reset();
            truePeak.resetMaximum();
        }
        if (acxRunning.load (std::memory_order_relaxed) && transportRunning)
            acx.push (L[i], R[i], numChannels);
        energyAfterCeiling += (double) L[i] * L[i] + (double) R[i] * R[i];

        if (loudnessMeter.push (L[i], R[i], numChannels))
        {
            if (juce::roundToInt (value (ids::loudnessMode)) == 0 && w >= 1.0f && ! holdActive)
            {
                rider.update (loudnessMeter.momentary(), appliedGainDb, targetLufs(), energyAfterGain, energyAfterCeiling);
                loudnessGainTarget = rider.gainDb();
            }
            energyAfterGain = energyAfterCeiling = 0.0;
        }
    }
    measurePeaks (to);
}

// Bypass against the input delayed by the reported latency, and the output meters.
void Tessara::processBypass (Signal signal, ChunkMeters& meters) noexcept
{
    const int numChannels = signal.numChannels;
    const float* dry[2] = { dryBuffer.getReadPointer (0), dryBuffer.getReadPointer (numChannels > 1 ? 1 : 0) };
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
