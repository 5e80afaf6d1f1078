/*
 * Selects factory presets on a Tessara processor, or on a PresetSelector built over its parameter
 * state, and checks parameter values, the selection saved in the state tree and the notices a host
 * receives. HostView listens to the parameters and counts, by index, gestures and value changes,
 * so a test clears it, selects, then reads the counts. Program 0 is "Default", which puts every
 * parameter but bypass back to its default. Values are in real units when read through getRawValue
 * and normalised to 0..1 when read from the parameter itself.
 */
#include "engine/ParameterIds.h"
#include "engine/PresetSelector.h"
#include "engine/Tessara.h"
#include "tests/engine/TessaraTestAccess.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Counts what the host would see of each parameter: gestures and values.
struct HostView : juce::AudioProcessorParameter::Listener
{
    // The parameters keep a plain pointer to this listener, so a HostView must be declared after
    // its processor. It is then destroyed first and can still unregister from live parameters.
    explicit HostView (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* param : processor.getParameters())
            param->addListener (this);
    }

    ~HostView() override
    {
        for (auto* param : processor.getParameters())
            param->removeListener (this);
    }

    void parameterValueChanged (int index, float) override
    {
        // operator[] creates a missing entry as 0, so an index needs no setup before its first
        // notice.
        ++changes[index];
        // Exactly one gesture must be open. A change before its begin finds 0 here and one inside
        // a doubled begin finds 2, and both are counted as outside.
        if (open[index] != 1)
            ++changesOutsideGesture;
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        if (starting)
        {
            ++begins[index];
            ++open[index];
        }
        else
        {
            ++ends[index];
            --open[index];
        }
    }

    int total (const std::map<int, int>& counts) const
    {
        int n = 0;
        for (const auto& [index, count] : counts)
            n += count;
        return n;
    }

    // Call this only between gestures: it also forgets the open ones, so an end arriving
    // afterwards would leave that index at -1 and spoil the following counts.
    void clear()
    {
        changes.clear();
        begins.clear();
        ends.clear();
        open.clear();
        changesOutsideGesture = 0;
    }

    juce::AudioProcessor& processor;
    std::map<int, int> changes, begins, ends, open;
    int changesOutsideGesture = 0;
};

using k76test::HostNotices;

bool atDefault (juce::AudioProcessorParameter* param)
{
    return std::abs (param->getValue() - param->getDefaultValue()) <= 1.0e-6f;
}

// A property that is absent comes back as a void var, whose toString is empty. Comparing with ""
// therefore accepts a removed property as well as an empty one.
const juce::var& property (Tessara& p, const char* name)
{
    return p.getParameterState().state.getProperty (name);
}

const k76::BuildSettings& oneStage (const char* name, const char* prefix)
{
    // Static storage keeps the returned reference valid for the whole run, and std::map does not
    // move its entries when others are added. A second call with the same prefix rewrites the same
    // entry.
    static std::map<juce::String, k76::BuildSettings> builds;
    auto& settings = builds[prefix];
    settings.pluginName = name;
    settings.stagePrefix = prefix;
    return settings;
}
} // namespace

TEST (Programs, NamesAndCount)
{
    Tessara p;
    ASSERT_EQ (p.getNumPrograms(), 45);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getProgramName (1), "Podcast Warm Male");
    EXPECT_EQ (p.getProgramName (27), "Deeper Voice S's");
    EXPECT_EQ (p.getProgramName (42), "Audiobook (ACX) Level Check");
    EXPECT_EQ (p.getProgramName (44), "Broadcast Level Check");
    // Names outside 0..44 read as "Default" at both ends. Selecting is different: there an index
    // that is too high goes to the last preset.
    EXPECT_EQ (p.getProgramName (45), "Default");
    EXPECT_EQ (p.getProgramName (-1), "Default");

    p.changeProgramName (3, "Renamed");
    EXPECT_EQ (p.getProgramName (3), "Podcast Bright & Close");

    // A processor that nothing has touched reports "Default" and saves no selection.
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FALSE (p.getParameterState().state.hasProperty ("preset"));
}

TEST (Programs, ValveWarmthLeavesOnlyInputOn)
{
    Tessara p;
    // Bypass and output level are moved off their defaults first. Output level must then come back
    // to 0, which shows that values the preset doesn't list are reset, while bypass must stay at
    // 1.
    k76test::setParameter (p, k76::ids::bypass, 1.0f);
    k76test::setParameter (p, k76::ids::outputLevel, 6.0f);
    p.setCurrentProgram (22);

    const std::pair<const char*, float> expected[] = {
        { "inputOn", 1 },
        { "deEsserOn", 0 },
        { "expanderOn", 0 },
        { "compressorOn", 0 },
        { "eqOn", 0 },
        { "limiterOn", 0 },
        { "outputOn", 0 },
        { "loudnessOn", 0 },
        { "inputColour", 1 },
        { "inputDrive", 40 },
        { "inputTrim", 0 },
        { "outputLevel", 0 },
        { "bypass", 1 },
        { "compressorRatio", 2.5f },
    };
    for (auto [id, value] : expected)
        EXPECT_NEAR (p.getRawValue (id), value, 1.0e-5f) << id;

    EXPECT_EQ (p.getCurrentProgram(), 22);
    EXPECT_EQ (property (p, "presetName").toString(), "Valve Warmth");
    EXPECT_EQ ((int) property (p, "preset"), 22);

    // Unlisted switches take their defaults again.
    p.setCurrentProgram (1);
    // The values 3.8 for makeup, 1 for the high-pass switch and 70 for its frequency come from
    // preset 1 itself, as the defaults are 6, 0 and 80. The loudness switch is off because that is
    // its default.
    for (auto [id, value] : { std::pair<const char*, float> { "deEsserOn", 1 }, { "expanderOn", 1 }, { "compressorOn", 1 }, { "eqOn", 1 }, { "limiterOn", 1 }, { "outputOn", 1 }, { "loudnessOn", 0 }, { "eqHighPass", 1 }, { "eqHighPassFrequency", 70 }, { "compressorMakeup", 3.8f }, { "bypass", 1 } })
        EXPECT_NEAR (p.getRawValue (id), value, 1.0e-5f) << id;
}

TEST (Programs, DefaultAndIndicesOutOfRange)
{
    Tessara p;
    k76test::setParameter (p, k76::ids::bypass, 1.0f);

    p.setCurrentProgram (99); // beyond N: the last preset
    EXPECT_EQ (p.getCurrentProgram(), 44);
    // Reading two values proves that the last preset was really applied and not just reported as
    // the current index.
    EXPECT_NEAR (p.getRawValue ("loudnessTarget"), 2.0f, 1.0e-6f);
    EXPECT_NEAR (p.getRawValue ("outputOn"), 0.0f, 1.0e-6f);

    p.setCurrentProgram (-5); // negative: "Default"
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (property (p, "presetName").toString(), "Default");
    // Preset 44 left loudnessTarget at 2 and the output switch off, so this loop also shows that
    // "Default" undoes what an earlier preset set.
    for (auto* param : p.getParameters())
    {
        if (param == p.getBypassParameter())
            EXPECT_EQ (param->getValue(), 1.0f);
        else
            EXPECT_TRUE (atDefault (param)) << param->getName (100);
    }
}

TEST (Programs, EachChangeIsOneGestureAndUnchangedValuesSendNothing)
{
    Tessara p;
    HostView host (p);

    // The order matters, because each program must move something relative to the one before it.
    // Program 0 would change nothing on a fresh processor, so it comes after 44.
    for (int program : { 1, 22, 10, 44, 0, 21 })
    {
        // The parameters that will differ from where they are now.
        std::vector<float> before;
        for (auto* param : p.getParameters())
            before.push_back (param->getValue());

        host.clear();
        p.setCurrentProgram (program);

        int differing = 0;
        for (auto* param : p.getParameters())
        {
            const int i = param->getParameterIndex();
            // A move of more than 1e-6 in normalised value counts as a change. It must bring one
            // begin, one value and one end, and a parameter that stays put must bring none of
            // them.
            const bool changed = std::abs (param->getValue() - before[(size_t) i]) > 1.0e-6f;
            differing += changed ? 1 : 0;
            EXPECT_EQ (host.begins[i], changed ? 1 : 0) << "program " << program << ": " << param->getName (100);
            EXPECT_EQ (host.ends[i], host.begins[i]) << param->getName (100);
            EXPECT_EQ (host.changes[i], host.begins[i]) << param->getName (100);
        }
        EXPECT_GT (differing, 0) << "program " << program;
        EXPECT_EQ (host.changesOutsideGesture, 0);

        // Again: nothing moves, but the selection is written again.
        host.clear();
        // Dropping the name and planting a user preset makes the second write visible: the name
        // must return and the user preset must go, although no parameter moves.
        p.getParameterState().state.removeProperty ("presetName", nullptr);
        p.getParameterState().state.setProperty ("userPreset", "Mine", nullptr);
        p.setCurrentProgram (program);
        EXPECT_EQ (host.total (host.changes) + host.total (host.begins) + host.total (host.ends), 0) << "program " << program;
        EXPECT_EQ (property (p, "presetName").toString(), p.getProgramName (program));
        EXPECT_EQ (property (p, "userPreset").toString(), "");
    }
}

TEST (Programs, BypassNeverMoves)
{
    Tessara p;
    HostView host (p);
    const int bypassIndex = p.getBypassParameter()->getParameterIndex();

    for (float bypass : { 0.0f, 1.0f })
    {
        k76test::setParameter (p, k76::ids::bypass, bypass);
        // Cleared after bypass is set, so that the test's own move is not counted against the
        // presets.
        host.clear();
        // The range -1 to 46 takes in all valid programs and indices beyond both ends.
        for (int program = -1; program <= 46; ++program)
        {
            p.setCurrentProgram (program);
            EXPECT_EQ (p.getBypassParameter()->getValue(), bypass) << "program " << program;
        }
        EXPECT_EQ (host.begins[bypassIndex] + host.changes[bypassIndex], 0);
    }

    // Even a selector whose presets list it leaves it alone.
    std::vector<k76::FactoryPreset> table { { "Bypassed", "Test", { { "bypass", 1.0f }, { "inputDrive", 50.0f } } } };
    // Index 0 is the built-in "Default", so apply (1) picks the first entry of the table. Drive
    // reaching 50 proves that the entry was applied while its bypass value was skipped.
    k76::PresetSelector selector (p.getParameterState(), table, { "bypass" });
    k76test::setParameter (p, k76::ids::bypass, 0.0f);
    selector.apply (1);
    EXPECT_EQ (p.getRawValue ("bypass"), 0.0f);
    EXPECT_EQ (p.getRawValue ("inputDrive"), 50.0f);
}

TEST (Programs, PredicateLeavesIdsAlone)
{
    Tessara p;
    auto table = k76::buildFactoryPresets();
    // Ids for which the predicate returns true are neither set nor reset. The low gain keeps 5 and
    // the high-pass switch stays at 0 although preset 1 turns it on; makeup at 3.8 shows that the
    // other ids still follow the preset.
    k76::PresetSelector selector (p.getParameterState(), std::move (table), { "bypass" },
                                  [] (const juce::String& id) { return id.startsWith ("eq"); });
    k76test::setParameter (p, k76::ids::eqLowGain, 5.0f);
    selector.apply (1);
    EXPECT_NEAR (p.getRawValue ("eqLowGain"), 5.0f, 1.0e-5f);
    EXPECT_NEAR (p.getRawValue ("eqHighPass"), 0.0f, 1.0e-6f);
    EXPECT_NEAR (p.getRawValue ("compressorMakeup"), 3.8f, 1.0e-5f);
}

TEST (Programs, CurrentIndexFromTheState)
{
    Tessara p;
    auto& tree = p.getParameterState().state;
    struct Case
    {
        juce::var preset;
        juce::var name;
        int expected;
    };
    // A known name decides first, then the index limited to 0..44, then 0. With index 7 stored,
    // "VO Epic Trailer" gives 9, but an unknown name leaves 7.
    const Case cases[] = {
        { {}, {}, 0 }, // nothing stored
        { 7, {}, 7 }, // no name
        { 7, "VO Corporate Narration", 7 }, // matching name
        { 7, "VO Epic Trailer", 9 }, // the name wins
        { 7, "Default", 0 },
        { 7, "No Such Preset", 7 }, // unknown name: the index
        { 100, {}, 44 }, // clamped
        { -3, "No Such Preset", 0 },
    };
    for (const auto& c : cases)
    {
        // Both properties go first, so a case with a void entry really runs without that property
        // and inherits nothing from the case before it.
        tree.removeProperty ("preset", nullptr);
        tree.removeProperty ("presetName", nullptr);
        if (! c.preset.isVoid())
            tree.setProperty ("preset", c.preset, nullptr);
        if (! c.name.isVoid())
            tree.setProperty ("presetName", c.name, nullptr);
        EXPECT_EQ (p.getCurrentProgram(), c.expected) << c.preset.toString() << " / " << c.name.toString();
    }
}

TEST (Programs, SelectingRestoresTheDefaultStageOrder)
{
    Tessara p;
    HostNotices notices;
    p.addListener (&notices);
    auto& tree = p.getParameterState().state;

    p.selectFactoryPreset (5);
    // The stage order was already the default, so the selection has no change outside the
    // parameters to announce.
    EXPECT_EQ (notices.nonParameterState, 0);

    p.setStageOrder ({ 4, 3, 2, 1, 0 });
    tree.setProperty ("userPreset", "My Voice", nullptr);
    p.selectFactoryPreset (6);
    EXPECT_EQ (tree.getProperty ("stageOrder").toString(), "0,1,2,3,4");
    EXPECT_EQ (p.getStageOrderCode(), Tessara::defaultStageOrderCode);
    EXPECT_EQ (tree.getProperty ("userPreset").toString(), "");
    // One notice in total after the reordering and the selection that restores the order.
    // Selecting again below finds the default order and adds none.
    EXPECT_EQ (notices.nonParameterState, 1);

    p.selectFactoryPreset (6);
    EXPECT_EQ (notices.nonParameterState, 1);

    // The listener object is destroyed before the processor, so it has to be taken off the list
    // here.
    p.removeListener (&notices);
}

TEST (Programs, OneStageBuildsUseTheirReducedTable)
{
    {
        Tessara eq (oneStage ("K-76 EQ", "eq"));
        EXPECT_EQ (eq.getNumPrograms(), 27);
        // An index belongs to its build: 22 is "Valve Warmth" in the full table but another preset
        // here.
        EXPECT_EQ (eq.getProgramName (22), "Remove Boominess");

        // The stage switch is not in the reduced list: applying turns it on.
        k76test::setParameter (eq, k76::ids::eqOn, 0.0f);
        eq.setCurrentProgram (22);
        EXPECT_EQ (eq.getRawValue ("eqOn"), 1.0f);
        EXPECT_NEAR (eq.getRawValue ("eqLowGain"), -4.5f, 1.0e-5f);
        // The compressor is not a host parameter in this build, yet its fixed value can still be
        // read by id.
        EXPECT_EQ (eq.getRawValue ("compressorOn"), 0.0f);
    }
    {
        Tessara loudness (oneStage ("K-76 Loudness", "loudness"));
        const char* names[] = { "Default", "VO Audiobook Even", "Streamer", "Audiobook (ACX) Level Check",
                                "Podcast Level Check", "Broadcast Level Check" };
        ASSERT_EQ (loudness.getNumPrograms(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (loudness.getProgramName (i), names[i]);
    }
}
