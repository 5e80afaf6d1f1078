// The host parameters (ids::all), in layout order.
#include "engine/LoudnessTargets.h"
#include "engine/ParameterIds.h"
#include "engine/ParameterText.h"
#include "engine/Tapers.h"
#include "engine/Tessara.h"
#include "engine/dsp/ExpanderLaw.h"
#include "kit/qev/SnappedBool.h"

#include <cmath>

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Range = juce::NormalisableRange<float>;

// Snaps to the interval, but keeps a computed default that lies off the
// grid as a legal value, so a fresh processor (and a host's "reset to
// default") gives the DSP the exact default.
float snapKeepingDefault (float start, float end, float interval, float defaultValue, float v)
{
    // The tolerance of a thousandth of a step absorbs the float error of a trip through 0..1, and
    // returning the default itself restores its exact bits. With start 0.1 and step 0.1, 16.293333
    // stays as it is instead of becoming 16.3.
    if (std::abs (v - defaultValue) <= interval * 1.0e-3f)
        return defaultValue;
    // Steps count from the start of the range, not from zero. The clamp comes last, so neither an
    // input outside the range nor the rounding can leave it.
    const float snapped = start + interval * std::round ((v - start) / interval);
    return juce::jlimit (start, end, snapped);
}

// A centred range: the centre sits at half travel.
Range makeCentredRange (float start, float end, float interval, float centre)
{
    // The range maps a proportion to travel as proportion^skew, so this solves proportion^skew =
    // 0.5 for the centre. For 0..60 with centre 20 the proportion is 1/3 and the skew about 0.63.
    // The centre must lie strictly between start and end, or a logarithm becomes infinite or the
    // divisor zero.
    const float skew = std::log (0.5f) / std::log ((centre - start) / (end - start));
    return Range (start, end, interval, skew, false);
}

// Skew 1 makes travel proportional to the value: in -24..24, 0 sits at half travel.
Range makeLinearRange (float start, float end, float interval)
{
    return Range (start, end, interval, 1.0f, false);
}

// The same mapping as the range, with a snap that keeps the default.
Range withDefaultKept (const Range& plain, float defaultValue)
{
    // Taken out as a plain number because the snap function needs only the step and the default.
    const float interval = plain.interval;
    // The functions hold copies of the plain range, since they live on in the parameter after this
    // call, and addFloat assigns the result over the very range passed in. The skew is applied
    // inside the copy.
    Range kept (
        plain.start, plain.end,
        [plain] (float, float, float p) { return plain.convertFrom0to1 (p); },
        [plain] (float, float, float v) { return plain.convertTo0to1 (v); },
        [interval, defaultValue] (float s, float e, float v) { return snapKeepingDefault (s, e, interval, defaultValue, v); });
    // The constructor that takes functions leaves the interval at 0. Snapping still goes through
    // the function above, but fixedValueOf reads this interval too.
    kept.interval = interval; // hosts still see the step count
    return kept;
}

// Case-sensitive match at the start of the id: "input" also takes inputClarify, although it stands
// near the end of the list.
bool startsWith (const juce::String& id, const char* prefix)
{
    return id.startsWith (juce::String (prefix));
}

// The parameter's default as its own range gives it back in real units,
// snapped to the range's step.
float fixedValueOf (const juce::RangedAudioParameter& p)
{
    // Relies on the parameter being freshly built: nothing has changed it yet, so its current
    // index is its default index.
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p))
        return (float) choice->getIndex();

    const auto& range = p.getNormalisableRange();
    // A range with a step is rounded to its grid here, bypassing its own snap function, so a
    // default kept by withDefaultKept comes out on the grid: 16.293333 gives 16.3. A range without
    // a step, such as the limiter threshold's, uses its own snap.
    auto snapToStep = [&range] (float v) {
        if (range.interval > 0.0f)
            return juce::jlimit (range.start, range.end, range.start + range.interval * std::round ((v - range.start) / range.interval));
        return range.snapToLegalValue (v);
    };

    // getDefaultValue is normalised, so it is first turned back into real units. The further trip
    // through 0..1 follows the path of a host value, and the last snap removes the float error it
    // adds.
    const float def = range.convertFrom0to1 (p.getDefaultValue());
    return snapToStep (range.convertFrom0to1 (range.convertTo0to1 (snapToStep (def))));
}

// Collects the parameters in call order. It only refers to the caller's objects, which must
// outlive it, and it is initialised by position, so the order of the three members matters.
struct LayoutBuilder
{
    Layout& layout;
    const k76::BuildSettings& build;
    // Id and real value of each parameter that the host does not get. Entries are appended and
    // nothing is cleared; a full build adds none.
    std::vector<std::pair<juce::String, float>>& fallbackValues;

    // The add step: in a one-stage build only "bypass" and the stage's own
    // ids become host parameters; every other id gets a fixed value.
    void add (std::unique_ptr<juce::RangedAudioParameter> parameter)
    {
        // A copy of the id, taken before the parameter is moved into the layout.
        const auto id = parameter->getParameterID();
        if (! build.isOneStage() || id == k76::ids::bypass || startsWith (id, build.stagePrefix))
        {
            layout.add (std::move (parameter));
            return;
        }

        // Main switches of the other stages are held off whatever their default, and the rest keep
        // their default. In a compressor build limiterOn becomes 0 and limiterRelease 90. The
        // parameter object itself is dropped on return.
        const float value = id.endsWith ("On") ? 0.0f : fixedValueOf (*parameter);
        fallbackValues.emplace_back (id, value);
    }

    void addSwitch (const char* id, const char* name, bool defaultOn)
    {
        const juce::String idText (id);
        // A one-stage build starts with its stage switched on. This changes loudnessOn, the one
        // main switch that defaults to off; other switches of the stage, such as deEsserListen,
        // keep their default.
        if (build.isOneStage() && startsWith (idText, build.stagePrefix) && idText.endsWith ("On"))
            defaultOn = true;
        add (std::make_unique<qev::SnappedBool> (juce::ParameterID { id, 1 }, name, defaultOn));
    }

    void addFloat (const char* id, const juce::String& name, Range range, float defaultValue,
                   juce::String (*toText) (float), float (*fromText) (const juce::String&))
    {
        // std::remainder gives the signed distance to the nearest step, so a value just below a
        // step counts as close too. The interval test comes first because a remainder by 0 is not
        // a number.
        const bool offGrid = range.interval > 0.0f
                             && std::abs (std::remainder (defaultValue - range.start, range.interval)) > range.interval * 1.0e-3f;
        if (offGrid)
            range = withDefaultKept (range, defaultValue);

        // The text functions are captured as plain function pointers, so they stay valid after
        // this call. The maximum length the host passes is ignored.
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withStringFromValueFunction ([toText] (float v, int) { return toText (v); })
                              .withValueFromStringFunction ([fromText] (const juce::String& t) { return fromText (t); });
        add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, defaultValue, attributes));
    }

    void addChoice (const char* id, const char* name, const juce::StringArray& items, int defaultIndex)
    {
        add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, items, defaultIndex));
    }

    void addBypass()
    {
        add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { k76::ids::bypass, 1 }, "Bypass", false));
    }
};
} // namespace

// The order of the calls below is the host's parameter order and has to match ids::all. The caller
// needs both results: the layout, and in a one-stage build the fixed values for the ids left out
// of it.
juce::AudioProcessorValueTreeState::ParameterLayout
    Tessara::createParameterLayout (const k76::BuildSettings& build, std::vector<std::pair<juce::String, float>>& fallbackValues)
{
    using namespace k76;
    Layout layout;
    LayoutBuilder b { layout, build, fallbackValues };

    b.addSwitch (ids::inputOn, "Input On", true);
    b.addFloat (ids::inputTrim, "Input Trim", makeLinearRange (-24.0f, 24.0f, 0.1f), 0.0f, signedDbText, numberFromText);
    b.addChoice (ids::inputColour, "Input Colour", { "Clean", "Tube", "Solid State" }, 0);
    b.addFloat (ids::inputDrive, "Input Drive", makeLinearRange (0.0f, 100.0f, 1.0f), 30.0f, percentText, numberFromText);

    b.addSwitch (ids::deEsserOn, "De-Esser On", true);
    // The centre shapes the travel and is not the default: 2800 Hz sits at 0.5, while the default
    // of 5000 Hz sits at about 0.70.
    b.addFloat (ids::deEsserFrequency, "De-Esser Frequency", makeCentredRange (800.0f, 10000.0f, 10.0f, 2800.0f), 5000.0f, frequencyText, frequencyFromText);
    b.addFloat (ids::deEsserThreshold, "De-Esser Threshold", makeLinearRange (-52.0f, -22.0f, 0.1f), -40.0f, dbText, numberFromText);
    b.addSwitch (ids::deEsserListen, "De-Esser Listen", false);

    b.addSwitch (ids::expanderOn, "Expander On", true);
    b.addFloat (ids::expanderThreshold, "Expander Threshold", makeLinearRange (-80.0f, 0.0f, 0.1f), -50.0f, dbText, numberFromText);
    // Computed from the expander's law, so it need not be a multiple of 0.01; addFloat then keeps
    // it exactly.
    const float naturalRatio = static_cast<float> (1.0 + expanderSlopeConstant());
    b.addFloat (ids::expanderRatio, "Expander Ratio", makeCentredRange (1.0f, 20.0f, 0.01f, 3.0f), naturalRatio, ratioText, numberFromText);
    b.addFloat (ids::expanderAttack, "Expander Attack", makeCentredRange (0.1f, 100.0f, 0.1f, 5.0f), 16.293333f, timeText, timeFromText);
    b.addFloat (ids::expanderRelease, "Expander Release", makeCentredRange (10.0f, 2000.0f, 0.1f, 200.0f), 141.47f, timeText, timeFromText);

    b.addSwitch (ids::compressorOn, "Compressor On", true);
    b.addFloat (ids::compressorThreshold, "Compressor Threshold", makeLinearRange (-60.0f, 0.0f, 0.1f), -20.0f, dbText, numberFromText);
    b.addFloat (ids::compressorRatio, "Compressor Ratio", makeCentredRange (1.0f, 20.0f, 0.1f, 4.0f), 2.5f, ratioText, numberFromText);
    b.addFloat (ids::compressorAttack, "Compressor Attack", makeCentredRange (0.1f, 200.0f, 0.1f, 10.0f), 16.293333f, timeText, timeFromText);
    b.addFloat (ids::compressorRelease, "Compressor Release", makeCentredRange (10.0f, 2000.0f, 0.1f, 200.0f), 100.0f, timeText, timeFromText);
    b.addFloat (ids::compressorMakeup, "Compressor Makeup", makeLinearRange (0.0f, 24.0f, 0.1f), 6.0f, signedDbText, numberFromText);

    b.addSwitch (ids::eqOn, "EQ On", true);
    struct Band
    {
        const char* name;
        const char *frequencyId, *bandwidthId, *gainId;
        float start, end, interval, centre, defaultFrequency;
    };
    // Filled by position, and the five numbers share one type, so two swapped values would still
    // compile: start, end, step, half-travel frequency, default.
    const Band bands[] = {
        { "Low", ids::eqLowFrequency, ids::eqLowBandwidth, ids::eqLowGain, 16.0f, 500.0f, 1.0f, 90.0f, 120.0f },
        { "Mid", ids::eqMidFrequency, ids::eqMidBandwidth, ids::eqMidGain, 160.0f, 6300.0f, 1.0f, 1000.0f, 1000.0f },
        { "High", ids::eqHighFrequency, ids::eqHighBandwidth, ids::eqHighGain, 680.0f, 22000.0f, 10.0f, 3900.0f, 8000.0f },
    };
    // The array order and the three calls per band together give the order of the EQ ids in
    // ids::all.
    for (const auto& band : bands)
    {
        const juce::String base = juce::String ("EQ ") + band.name;
        b.addFloat (band.frequencyId, base + " Frequency", makeCentredRange (band.start, band.end, band.interval, band.centre), band.defaultFrequency, frequencyText, frequencyFromText);
        b.addFloat (band.bandwidthId, base + " Bandwidth", makeCentredRange (0.3f, 4.0f, 0.01f, 1.0f), 1.0f, octaveText, numberFromText);
        b.addFloat (band.gainId, base + " Gain", makeLinearRange (-15.0f, 15.0f, 0.1f), 0.0f, signedDbText, numberFromText);
    }
    b.addSwitch (ids::eqHighPass, "EQ High-Pass On", false);
    b.addFloat (ids::eqHighPassFrequency, "EQ High-Pass Frequency", makeCentredRange (20.0f, 300.0f, 1.0f, 80.0f), 80.0f, frequencyText, frequencyFromText);

    b.addSwitch (ids::limiterOn, "Limiter On", true);
    {
        // No interval is set, so addFloat leaves this range unwrapped and its own snap stays in
        // force. The two tapers must be inverses of each other, or a value would shift on each
        // trip through 0..1.
        Range thresholdRange (
            -62.0f, -2.0f,
            [] (float, float, float p) { return thresholdTaper (p); },
            [] (float, float, float v) { return thresholdTaperInverse (v); },
            [] (float s, float e, float v) { return snapLimiterThreshold (s, e, v); });
        b.addFloat (ids::limiterThreshold, "Limiter Threshold", thresholdRange, -3.0f, dbText, numberFromText);
    }
    b.addFloat (ids::limiterRelease, "Limiter Release", makeCentredRange (40.0f, 800.0f, 1.0f, 160.0f), 90.0f, timeText, timeFromText);

    b.addSwitch (ids::outputOn, "Output On", true);
    b.addFloat (ids::outputLevel, "Output Level", makeLinearRange (-24.0f, 24.0f, 0.1f), 0.0f, signedDbText, numberFromText);
    b.addSwitch (ids::outputPhaseAlign, "Phase Align", false);

    b.addChoice (ids::limiterKnee, "Limiter Knee", { "Hard", "Soft" }, 1);
    // This parameter's value is a position from 0 to 1, not a ratio, and the text functions work
    // on that position. A default off the 0.001 grid is kept exactly.
    const float infinitePosition = ratioTaperInverse (1.0f);
    b.addFloat (ids::limiterRatio, "Limiter Ratio", makeLinearRange (0.0f, 1.0f, 0.001f), infinitePosition, limiterRatioText, ratioFromText);

    b.addSwitch (ids::loudnessOn, "Loudness On", false);
    b.addChoice (ids::loudnessMode, "Loudness Mode", { "Auto", "Measure" }, 0);
    // Built from the shared table, so the stored index agrees with the constants in k76::targets:
    // 0 is Podcast and 4 is Custom.
    b.addChoice (ids::loudnessTarget, "Loudness Target", juce::StringArray (k76::targets::names.data(), k76::targets::count), 0);
    b.addFloat (ids::loudnessCustom, "Loudness Custom Target", makeLinearRange (-36.0f, -6.0f, 0.1f), -18.0f, lufsText, numberFromText);
    b.addChoice (ids::loudnessCeiling, "Loudness Ceiling", { "-1 dBTP", "-3 dBTP" }, 0);

    b.addBypass();
    b.addFloat (ids::inputClarify, "Input Clarify", makeLinearRange (0.0f, 100.0f, 1.0f), 0.0f, percentText, numberFromText);
    // The default is the top end of the range, at full travel; 20 sits at half travel.
    b.addFloat (ids::expanderRange, "Expander Range", makeCentredRange (0.0f, 60.0f, 0.1f, 20.0f), 60.0f, expanderRangeText, expanderRangeFromText);

    return layout;
}
