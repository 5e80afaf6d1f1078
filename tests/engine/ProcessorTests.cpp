/*
 * Checks what a host sees of the processor: parameter defaults, order, ranges and texts, bus
 * layouts, and the smaller parameter set of builds with a single stage. Values sent the way a host
 * sends them are normalised, and are then read back in real units through getRawValue. In a
 * one-stage build the parameters of the other stages are no longer exposed, but their fixed values
 * can still be read by id.
 */
#include "engine/ParameterIds.h"
#include "engine/Tessara.h"

#include <gtest/gtest.h>

namespace
{
// The layout has exactly one input bus and one output bus; a disabled channel set still counts as
// a bus.
juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}
} // namespace

TEST (Processor, FreshDefaultsInRealUnits)
{
    Tessara p;
    // Several defaults, such as 1.8629446 and 16.293333, do not lie on their parameter's step
    // grid. They must come through unrounded in the full build.
    const std::pair<const char*, float> cases[] = {
        { "inputOn", 1.0f },
        { "inputTrim", 0.0f },
        { "inputColour", 0.0f },
        { "inputDrive", 30.0f },
        { "deEsserFrequency", 5000.0f },
        { "deEsserThreshold", -40.0f },
        { "deEsserListen", 0.0f },
        { "expanderThreshold", -50.0f },
        { "expanderRatio", 1.8629446f },
        { "expanderAttack", 16.293333f },
        { "expanderRelease", 141.47f },
        { "compressorRatio", 2.5f },
        { "compressorAttack", 16.293333f },
        { "compressorRelease", 100.0f },
        { "compressorMakeup", 6.0f },
        { "eqLowFrequency", 120.0f },
        { "eqMidFrequency", 1000.0f },
        { "eqHighFrequency", 8000.0f },
        { "eqHighBandwidth", 1.0f },
        { "eqHighPass", 0.0f },
        { "eqHighPassFrequency", 80.0f },
        { "limiterThreshold", -3.0f },
        { "limiterRelease", 90.0f },
        { "outputPhaseAlign", 0.0f },
        { "limiterKnee", 1.0f },
        { "limiterRatio", 0.7900050f },
        { "loudnessOn", 0.0f },
        { "loudnessTarget", 0.0f },
        { "loudnessCustom", -18.0f },
        { "loudnessCeiling", 0.0f },
        { "bypass", 0.0f },
        { "inputClarify", 0.0f },
        { "expanderRange", 60.0f },
    };
    for (auto [id, value] : cases)
        EXPECT_NEAR (p.getRawValue (id), value, 2e-5) << id;

    // An unknown id reads as 0 instead of failing, so a misspelt id in a table like the one above
    // goes unnoticed where 0 is expected.
    EXPECT_EQ (p.getRawValue ("noSuchId"), 0.0f);
    EXPECT_EQ (p.getParameters().size(), 47);
}

TEST (Processor, ParametersInLayoutOrderWithTheirIds)
{
    Tessara p;
    const auto& params = p.getParameters();
    // Stops here on a size mismatch, since the loop would otherwise index past the shorter list.
    ASSERT_EQ ((size_t) params.size(), k76::ids::all.size());
    for (int i = 0; i < params.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        // The position in the list is the index a host sees, so the order of the ids is as much
        // part of the contract as their names.
        EXPECT_EQ (ranged->getParameterID(), k76::ids::all[(size_t) i]) << "position " << i;
        EXPECT_EQ (ranged->getVersionHint(), 1);
    }
    // Bypass is not the last parameter: with 47 in all, two more follow it.
    EXPECT_EQ (p.getBypassParameter(), params[44]);
}

TEST (Processor, DefaultTextsAndDefaultsKeptByTheHostReset)
{
    Tessara p;
    auto* ratio = p.getParameterState().getParameter ("expanderRatio");
    EXPECT_EQ (ratio->getCurrentValueAsText(), "1.9:1");

    // A host's reset-to-default sends the normalised default back.
    ratio->setValueNotifyingHost (0.8f);
    EXPECT_NE (p.getRawValue ("expanderRatio"), 1.8629446f);
    // The default is exempt from the step grid, so a reset gives back 1.8629446 and not 1.86. The
    // value 2.345 below gets no such exemption and is rounded to 2.35.
    ratio->setValueNotifyingHost (ratio->getDefaultValue());
    EXPECT_NEAR (p.getRawValue ("expanderRatio"), 1.8629446f, 1e-6);

    // Off-default values still land on the step grid.
    ratio->setValueNotifyingHost (ratio->convertTo0to1 (2.345f));
    EXPECT_NEAR (p.getRawValue ("expanderRatio"), 2.35f, 1e-5);

    auto* limiterRatio = p.getParameterState().getParameter ("limiterRatio");
    // The bytes are wrapped as UTF-8 because a juce::String made from a plain char pointer expects
    // ASCII.
    EXPECT_EQ (limiterRatio->getCurrentValueAsText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e:1")));
}

TEST (Processor, CentredRangesPutTheCentreAtHalfTravel)
{
    Tessara p;
    const std::pair<const char*, float> centres[] = {
        { "deEsserFrequency", 2800.0f },
        { "expanderRatio", 3.0f },
        { "expanderAttack", 5.0f },
        { "expanderRelease", 200.0f },
        { "compressorRatio", 4.0f },
        { "compressorAttack", 10.0f },
        { "eqLowFrequency", 90.0f },
        { "eqMidBandwidth", 1.0f },
        { "eqHighFrequency", 3900.0f },
        { "eqHighPassFrequency", 80.0f },
        { "limiterRelease", 160.0f },
        { "expanderRange", 20.0f },
    };
    for (auto [id, centre] : centres)
    {
        auto* param = p.getParameterState().getParameter (id);
        // Half travel must give the listed centre, so the ranges are skewed where the centre is
        // not the midpoint. The tolerance scales with the centre, as the values run from 1 to
        // 3900.
        EXPECT_NEAR (param->getNormalisableRange().convertFrom0to1 (0.5f), centre, centre * 1e-4) << id;
    }
    auto* threshold = p.getParameterState().getParameter ("limiterThreshold");
    // Checked apart with an absolute tolerance: scaling by a negative centre would make the
    // tolerance negative and the check could not pass.
    EXPECT_NEAR (threshold->convertFrom0to1 (0.5f), -32.0f, 1e-4);
}

TEST (Processor, TextEntryLandsOnTheParameter)
{
    Tessara p;
    // Units are turned into the parameter's own, so "1.5 s" becomes 1500 ms and "2.5k" becomes
    // 2500 Hz. Words work as well, with leading spaces ignored: "Full" is 60 and "inf" is the
    // limiter ratio's raw value 0.79.
    const std::tuple<const char*, const char*, float> cases[] = {
        { "deEsserFrequency", "2.5k", 2500.0f },
        { "compressorRelease", "1.5 s", 1500.0f },
        { "compressorRelease", "150ms", 150.0f },
        { "expanderRange", " Full", 60.0f },
        { "limiterRatio", "inf", 0.790f },
        { "inputTrim", "-3.2 dB", -3.2f },
    };
    for (auto [id, text, expected] : cases)
    {
        auto* param = p.getParameterState().getParameter (id);
        // getValueForText already returns a normalised value, so it goes to the parameter without
        // another conversion.
        param->setValueNotifyingHost (param->getValueForText (text));
        EXPECT_NEAR (p.getRawValue (id), expected, 1e-3) << id << " <- " << text;
    }
}

TEST (Processor, BusLayouts)
{
    Tessara p;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (p.isBusesLayoutSupported (layout (mono, mono)));
    EXPECT_TRUE (p.isBusesLayoutSupported (layout (mono, stereo)));
    EXPECT_TRUE (p.isBusesLayoutSupported (layout (stereo, stereo)));
    // Mono may widen to stereo, but stereo is not folded down. A missing input is refused too, and
    // so are three channels, even with equal input and output.
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (stereo, mono)));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (juce::AudioChannelSet::disabled(), stereo)));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR())));

    EXPECT_EQ (p.getName(), "K-76");
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
}

namespace
{
// The ids are listed in the order the host must see them, with bypass included.
struct OneStageCase
{
    const char* prefix;
    std::vector<const char*> hostIds;
};
} // namespace

TEST (Processor, OneStageBuildsExposeOnlyTheirStage)
{
    // Parameters keep their relative order from the full build, which is why bypass comes before
    // inputClarify and expanderRange instead of at the end.
    const OneStageCase cases[] = {
        { "eq", { "eqOn", "eqLowFrequency", "eqLowBandwidth", "eqLowGain", "eqMidFrequency", "eqMidBandwidth", "eqMidGain", "eqHighFrequency", "eqHighBandwidth", "eqHighGain", "eqHighPass", "eqHighPassFrequency", "bypass" } },
        { "deEsser", { "deEsserOn", "deEsserFrequency", "deEsserThreshold", "deEsserListen", "bypass" } },
        { "input", { "inputOn", "inputTrim", "inputColour", "inputDrive", "bypass", "inputClarify" } },
        { "loudness", { "loudnessOn", "loudnessMode", "loudnessTarget", "loudnessCustom", "loudnessCeiling", "bypass" } },
        { "expander", { "expanderOn", "expanderThreshold", "expanderRatio", "expanderAttack", "expanderRelease", "bypass", "expanderRange" } },
    };
    for (const auto& c : cases)
    {
        // Declared before the processor, so the settings outlive it in each pass of the loop.
        const k76::BuildSettings build { "K-76 Test", c.prefix, nullptr };
        Tessara p (build);
        const auto& params = p.getParameters();
        ASSERT_EQ ((size_t) params.size(), c.hostIds.size()) << c.prefix;
        for (size_t i = 0; i < c.hostIds.size(); ++i)
            EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[(int) i])->getParameterID(), c.hostIds[i]) << c.prefix;
        EXPECT_EQ (p.getRawValue ("outputOn"), 0.0f) << c.prefix;
        // The prefix plus "On" forms the id of the stage's own switch, such as "eqOn". The
        // temporary string lives until the call has returned, so the raw pointer into it stays
        // valid.
        EXPECT_EQ (p.getRawValue (juce::String (c.prefix + juce::String ("On")).toRawUTF8()), 1.0f) << c.prefix;
    }
}

TEST (Processor, OneStageFixedValuesAreSnappedDefaults)
{
    const k76::BuildSettings eqBuild { "K-76 EQ", "eq", nullptr };
    Tessara p (eqBuild);
    // Fixed values are rounded to the step grid, unlike the full build's defaults: 1.8629446
    // becomes 1.86, 16.293333 becomes 16.3 and 141.47 becomes 141.5. The switches of the other
    // stages are held at 0, even inputOn, whose usual default is 1.
    const std::pair<const char*, float> cases[] = {
        { "compressorOn", 0.0f },
        { "compressorRatio", 2.5f },
        { "outputLevel", 0.0f },
        { "expanderRatio", 1.86f },
        { "expanderAttack", 16.3f },
        { "compressorAttack", 16.3f },
        { "expanderRelease", 141.5f },
        { "limiterRatio", 0.79f },
        { "limiterThreshold", -3.0f },
        { "limiterKnee", 1.0f },
        { "deEsserListen", 0.0f },
        { "outputPhaseAlign", 0.0f },
        { "inputColour", 0.0f },
        { "loudnessOn", 0.0f },
        { "inputOn", 0.0f },
    };
    for (auto [id, value] : cases)
        EXPECT_NEAR (p.getRawValue (id), value, 1e-5) << id;

    const k76::BuildSettings loudnessBuild { "K-76 Loudness", "loudness", nullptr };
    Tessara loudness (loudnessBuild);
    // The loudness stage is off by default in the full build, but a build made for it alone starts
    // with it on.
    EXPECT_EQ (loudness.getRawValue ("loudnessOn"), 1.0f);
    EXPECT_EQ (loudness.getName(), "K-76 Loudness");
}
