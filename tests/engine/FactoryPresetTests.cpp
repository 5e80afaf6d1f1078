/*
 * Checks the built-in preset table against fixed expectations: names, categories and order,
 * legality of the values on a real processor, the layout of stage switches, and a set of exact
 * values. Each test builds its own table with buildFactoryPresets, so no state passes between
 * tests. The filter tests feed that table through stagePresetFilter with a stage prefix, then map
 * the surviving presets back to their table positions by name. The lookup helpers return pointers
 * into the preset or table they are given, so those objects must outlive any use of the pointer.
 */
#include "engine/FactoryPresets.h"
#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "engine/Tessara.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace
{
using k76::FactoryPreset;

// Matches the name exactly and returns the first hit, or null if there is none. The pointer refers
// to an element of the caller's table.
const FactoryPreset* findPreset (const std::vector<FactoryPreset>& table, const char* name)
{
    for (const auto& p : table)
        if (p.name == name)
            return &p;
    return nullptr;
}

// The structured binding is a reference, so the returned address is that of the float stored in
// the preset and not of a loop copy. Null means the preset does not list the id, which differs
// from listing it with the value 0.
const float* findValue (const FactoryPreset& preset, const char* id)
{
    for (const auto& [listed, value] : preset.values)
        if (listed == id)
            return &value;
    return nullptr;
}

// Table numbers (from 1) of the presets a list holds.
std::vector<int> tableNumbers (const std::vector<FactoryPreset>& kept)
{
    // Matching goes by name, so it relies on names being unique in the full table. The numbers
    // come out in the order of the kept list, which lets a comparison with an ascending list catch
    // reordering as well as wrong members.
    const auto table = k76::buildFactoryPresets();
    std::vector<int> numbers;
    for (const auto& p : kept)
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].name == p.name)
                numbers.push_back ((int) i + 1);
    return numbers;
}

// Expands inclusive ranges into single numbers, in the order given: { 1, 1 } and { 3, 5 } become
// 1, 3, 4, 5. A pair whose last number is below its first adds nothing.
std::vector<int> runs (std::initializer_list<std::pair<int, int>> ranges)
{
    std::vector<int> numbers;
    for (auto [first, last] : ranges)
        for (int n = first; n <= last; ++n)
            numbers.push_back (n);
    return numbers;
}
} // namespace

// Pins the exact sequence, because the other tests address presets by position as well as by name.
TEST (FactoryPresets, NamesAndCategoriesInProgramOrder)
{
    struct Expected
    {
        const char* name;
        const char* category;
    };
    // Row positions, counted from 1, are the numbers used by the filter test's kept lists.
    // Inserting or moving a row shifts those lists, and also the bound of 21 whole-strip presets
    // and the low-band indexes further down.
    const Expected expected[] = {
        { "Podcast Warm Male", "Podcast" },
        { "Podcast Warm Female", "Podcast" },
        { "Podcast Bright & Close", "Podcast" },
        { "Podcast Guest Mic", "Podcast" },
        { "Podcast Radio Voice", "Podcast" },
        { "VO Bright Clean", "Voice-Over" },
        { "VO Corporate Narration", "Voice-Over" },
        { "VO Commercial Punch", "Voice-Over" },
        { "VO Epic Trailer", "Voice-Over" },
        { "VO Audiobook Even", "Voice-Over" },
        { "VO E-Learning Clear", "Voice-Over" },
        { "Streamer", "Streaming & Video" },
        { "Gaming Headset Rescue", "Streaming & Video" },
        { "Video Call Clarity", "Streaming & Video" },
        { "YouTube Voice", "Streaming & Video" },
        { "Live Stream Safe", "Streaming & Video" },
        { "Thin Mic Body", "Repair & Character" },
        { "Boomy Room Tame", "Repair & Character" },
        { "Harsh Mic Smooth", "Repair & Character" },
        { "Noisy Room Gate", "Repair & Character" },
        { "Radio Intercom", "Repair & Character" },
        { "Valve Warmth", "Colour Only" },
        { "Solid State Edge", "Colour Only" },
        { "Driven Hard", "Colour Only" },
        { "Soft Sibilance", "De-Esser Only" },
        { "Strong Sibilance", "De-Esser Only" },
        { "Deeper Voice S's", "De-Esser Only" },
        { "Bright Mic S's", "De-Esser Only" },
        { "Gentle Room Tidy", "Expander Only" },
        { "Noisy Room", "Expander Only" },
        { "Hard Gate", "Expander Only" },
        { "Even It Out", "Compressor Only" },
        { "Steady Read", "Compressor Only" },
        { "Tight & Forward", "Compressor Only" },
        { "Remove Boominess", "EQ Only" },
        { "Clear the Mud", "EQ Only" },
        { "More Presence", "EQ Only" },
        { "Soften Harshness", "EQ Only" },
        { "Add Body", "EQ Only" },
        { "Safety Catch", "Limiter Only" },
        { "Firm Peaks", "Limiter Only" },
        { "Audiobook (ACX) Level Check", "Level Check" },
        { "Podcast Level Check", "Level Check" },
        { "Broadcast Level Check", "Level Check" },
    };

    const auto table = k76::buildFactoryPresets();
    // Fatal on a mismatch, since the loop below indexes both lists with the same counter.
    ASSERT_EQ (table.size(), std::size (expected));
    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ (table[i].name, expected[i].name) << "entry " << i + 1;
        EXPECT_EQ (table[i].category, expected[i].category) << "entry " << i + 1;
    }

    // Each category is one contiguous run: once left, it never comes back.
    std::set<juce::String> finished;
    // Starts at 1 because each entry is compared with the one before it.
    for (size_t i = 1; i < table.size(); ++i)
    {
        if (table[i].category != table[i - 1].category)
        {
            // The category just left is recorded before the new one is looked up, so a sequence A,
            // B, A fails at the second A.
            finished.insert (table[i - 1].category);
            EXPECT_EQ (finished.count (table[i].category), 0u) << table[i].name;
        }
    }
    // The last category is never left and so never enters the set: ten recorded categories plus
    // that one make 11.
    EXPECT_EQ (finished.size() + 1, 11u);
}

// Looks each id up in a live processor, so a renamed parameter or a narrowed range shows up here
// as a failing preset.
TEST (FactoryPresets, EveryValueIsALegalValueOfAParameter)
{
    Tessara processor;
    auto& state = processor.getParameterState();

    for (const auto& preset : k76::buildFactoryPresets())
    {
        // Created afresh for each preset: an id may recur across presets but not within one.
        std::set<juce::String> seen;
        for (const auto& [id, value] : preset.values)
        {
            EXPECT_NE (id, k76::ids::bypass) << preset.name;
            EXPECT_TRUE (seen.insert (id).second) << preset.name << " lists " << id << " twice";

            auto* param = state.getParameter (id);
            // Fatal, because the parameter is dereferenced right after this.
            ASSERT_NE (param, nullptr) << preset.name << ": " << id;
            const auto& range = param->getNormalisableRange();
            EXPECT_GE (value, range.start) << preset.name << ": " << id;
            EXPECT_LE (value, range.end) << preset.name << ": " << id;

            // Applying snaps to the parameter's grid. Every value lies on it
            // except two make-up gains between the 0.1 dB steps.
            const float landed = param->convertFrom0to1 (param->convertTo0to1 (value));
            float expected = value;
            // The table holds 1.35 for this gain, halfway between two steps, and the round trip
            // through the normalised value lands on 1.4.
            if (preset.name == "Even It Out" && id == k76::ids::compressorMakeup)
                expected = 1.4f;
            if (preset.name == "Steady Read" && id == k76::ids::compressorMakeup)
                expected = 2.6f;
            // The tolerance is absolute up to a magnitude of 1 and relative above it: a value of
            // 16.3 may be off by 0.00163, which allows for float rounding but not for a 0.1 step.
            EXPECT_NEAR (landed, expected, 1.0e-4f * std::max (1.0f, std::abs (value))) << preset.name << ": " << id;
        }
    }
}

// Separates two kinds of preset by position. Whole-strip presets leave the stage switches
// unlisted, while single-stage presets begin with a full set of them.
TEST (FactoryPresets, StageSwitchesAndGroups)
{
    const auto table = k76::buildFactoryPresets();
    const juce::String ratioId (k76::ids::limiterRatio);
    // Runs parallel to singleCategories: the index of a category there picks its switch here, so
    // both lists must keep the same order.
    const char* ownSwitch[] = { "inputOn", "deEsserOn", "expanderOn", "compressorOn", "eqOn", "limiterOn", "loudnessOn" };
    const char* singleCategories[] = { "Colour Only", "De-Esser Only", "Expander Only", "Compressor Only", "EQ Only", "Limiter Only", "Level Check" };

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& preset = table[i];
        // Presets may omit the limiter ratio, but those that list it must share this one value.
        if (auto* ratio = findValue (preset, k76::ids::limiterRatio))
        {
            EXPECT_FLOAT_EQ (*ratio, 0.7900050f) << preset.name;
        }

        // The first four categories hold 5 + 6 + 5 + 5 = 21 presets, which are indexes 0 to 20.
        if (i < 21)
        {
            // Whole strip: no switches but Radio Intercom's two, high-pass on.
            for (const auto* id : k76::ids::stageSwitches)
            {
                const bool intercomOff = preset.name == "Radio Intercom" && (juce::String (id) == "deEsserOn" || juce::String (id) == "expanderOn");
                if (intercomOff)
                {
                    EXPECT_EQ (*findValue (preset, id), 0.0f);
                }
                else
                {
                    EXPECT_EQ (findValue (preset, id), nullptr) << preset.name << " lists " << id;
                }
            }
            ASSERT_NE (findValue (preset, k76::ids::eqHighPass), nullptr) << preset.name;
            EXPECT_EQ (*findValue (preset, k76::ids::eqHighPass), 1.0f);
            EXPECT_NE (findValue (preset, k76::ids::limiterThreshold), nullptr) << preset.name;
            // The checks after this point assume a single-stage category, and a whole-strip
            // category would fail them.
            continue;
        }

        // Single stage: all eight switches first, only the category's own one on.
        const auto category = std::find_if (std::begin (singleCategories), std::end (singleCategories),
                                            [&] (const char* c) { return preset.category == c; });
        // Fatal, because the iterator's offset is used as an index into ownSwitch.
        ASSERT_NE (category, std::end (singleCategories)) << preset.name;
        const juce::String own = ownSwitch[category - std::begin (singleCategories)];
        ASSERT_GE (preset.values.size(), 8u);
        for (size_t k = 0; k < 8; ++k)
        {
            EXPECT_EQ (preset.values[k].first, k76::ids::stageSwitches[k]) << preset.name;
            // The expected value follows from the id itself: 1 for the category's own switch and 0
            // for the other seven.
            EXPECT_EQ (preset.values[k].second, preset.values[k].first == own ? 1.0f : 0.0f) << preset.name << ": " << preset.values[k].first;
        }
    }
}

TEST (FactoryPresets, NamedEntries)
{
    const auto table = k76::buildFactoryPresets();
    ASSERT_EQ (table.size(), 44u);
    EXPECT_EQ (table[43].name, "Broadcast Level Check");

    // Presets 3, 6, 7, 10 and 15 leave the low band at its defaults.
    for (size_t i = 0; i < 21; ++i)
    {
        // Indexes count from 0, so preset 3 is index 2. Comparing two booleans tests both
        // directions: these five must omit all three low-band ids, and the other sixteen must list
        // them.
        const bool noLowBand = i == 2 || i == 5 || i == 6 || i == 9 || i == 14;
        for (const char* id : { k76::ids::eqLowFrequency, k76::ids::eqLowBandwidth, k76::ids::eqLowGain })
            EXPECT_EQ (findValue (table[i], id) == nullptr, noLowBand) << table[i].name << ": " << id;
    }

    struct Case
    {
        const char* preset;
        const char* id;
        float value;
    };
    // These are raw table values before any snapping, which is why Even It Out shows 1.35 here and
    // not 1.4.
    const Case cases[] = {
        { "Podcast Warm Male", "compressorMakeup", 3.8f },
        { "Podcast Warm Male", "inputColour", 1.0f },
        { "VO Epic Trailer", "inputClarify", 40.0f },
        { "VO Audiobook Even", "loudnessTarget", 3.0f },
        { "VO Audiobook Even", "loudnessCeiling", 1.0f },
        { "Streamer", "loudnessTarget", 1.0f },
        { "VO Commercial Punch", "limiterKnee", 0.0f },
        { "Radio Intercom", "compressorMakeup", 16.3f },
        { "Radio Intercom", "eqHighBandwidth", 3.0f },
        { "Driven Hard", "inputTrim", 1.7f },
        { "Even It Out", "compressorMakeup", 1.35f },
        { "Podcast Level Check", "loudnessMode", 1.0f },
        { "Podcast Level Check", "outputOn", 0.0f },
        { "Audiobook (ACX) Level Check", "loudnessCeiling", 1.0f },
    };
    for (const auto& c : cases)
    {
        const auto* preset = findPreset (table, c.preset);
        // Fatal for a missing name. The checks after this loop dereference lookups of VO Audiobook
        // Even, Radio Intercom and VO Epic Trailer, and all three appear among the cases.
        ASSERT_NE (preset, nullptr) << c.preset;
        const auto* value = findValue (*preset, c.id);
        ASSERT_NE (value, nullptr) << c.preset << ": " << c.id;
        EXPECT_EQ (*value, c.value) << c.preset << ": " << c.id;
    }

    // Audiobook Even chooses the target but leaves loudness switched off;
    // Radio Intercom lists nothing else of the stages it switches off.
    EXPECT_EQ (findValue (*findPreset (table, "VO Audiobook Even"), "loudnessOn"), nullptr);
    // Ids of these two stages are accepted here only if they end in "On", meaning the switches
    // themselves.
    for (const auto& [id, value] : findPreset (table, "Radio Intercom")->values)
        EXPECT_FALSE ((id.startsWith ("deEsser") || id.startsWith ("expander")) && ! id.endsWith ("On")) << id;

    // The order of a preset's values is the groups' order.
    const auto& epic = *findPreset (table, "VO Epic Trailer");
    // Compares just the first seven ids. Colour comes first, then the high-pass, then the
    // de-esser.
    const char* epicStart[] = { "inputColour", "inputDrive", "inputTrim", "inputClarify", "eqHighPass", "eqHighPassFrequency", "deEsserFrequency" };
    for (size_t k = 0; k < std::size (epicStart); ++k)
        EXPECT_EQ (epic.values[k].first, epicStart[k]);
}

// Other tests build the table several times and match entries between the copies, which needs
// equal results from each call. Values are compared in order and exactly.
TEST (FactoryPresets, EveryCallGivesTheSameTable)
{
    const auto a = k76::buildFactoryPresets();
    const auto b = k76::buildFactoryPresets();
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].name, b[i].name);
        EXPECT_TRUE (a[i].values == b[i].values) << a[i].name;
    }
}

// For each stage prefix, checks which presets survive the filter and what is left inside them.
TEST (StagePresetFilter, KeepsThePresetsOfEachBuild)
{
    struct Build
    {
        const char* prefix;
        // One more than the number of kept presets: the eq row keeps 21 + 5 = 26 and expects 27.
        int programs;
        std::vector<int> kept;
    };
    const Build builds[] = {
        { "eq", 27, runs ({ { 1, 21 }, { 35, 39 } }) },
        { "deEsser", 20, runs ({ { 1, 5 }, { 7, 8 }, { 10, 17 }, { 25, 28 } }) },
        { "limiter", 11, { 1, 3, 4, 5, 8, 10, 16, 19, 21, 41 } },
        { "input", 15, { 1, 2, 3, 5, 8, 9, 13, 15, 17, 19, 21, 22, 23, 24 } },
        { "loudness", 6, { 10, 12, 42, 43, 44 } },
        { "compressor", 25, runs ({ { 1, 21 }, { 32, 34 } }) },
        { "expander", 21, runs ({ { 1, 1 }, { 3, 16 }, { 18, 18 }, { 20, 20 }, { 29, 31 } }) },
    };

    for (const auto& build : builds)
    {
        const auto kept = k76::stagePresetFilter (k76::buildFactoryPresets(), build.prefix);
        EXPECT_EQ ((int) kept.size() + 1, build.programs) << build.prefix;
        // Compares contents and order, so the filter must also preserve the table's sequence.
        EXPECT_EQ (tableNumbers (kept), build.kept) << build.prefix;

        for (const auto& preset : kept)
        {
            EXPECT_FALSE (preset.values.empty()) << build.prefix << ": " << preset.name;
            for (size_t k = 0; k < preset.values.size(); ++k)
            {
                const auto& id = preset.values[k].first;
                EXPECT_TRUE (id.startsWith (build.prefix)) << build.prefix << ": " << preset.name << " keeps " << id;
                EXPECT_FALSE (id.endsWith ("On")) << build.prefix << ": " << preset.name << " keeps " << id;
                // The first id has no predecessor. The comparison is strict, so a repeated id
                // fails just as a misplaced one does.
                if (k > 0)
                {
                    EXPECT_LT (std::strcmp (preset.values[k - 1].first.toRawUTF8(), id.toRawUTF8()), 0) << preset.name;
                }
            }
        }
    }
}

// Spells out the filtered contents for a few presets, including one dropped as a repeat and one
// dropped for having its stage switched off.
TEST (StagePresetFilter, ReducedValues)
{
    const auto loudness = k76::stagePresetFilter (k76::buildFactoryPresets(), "loudness");
    ASSERT_EQ (loudness.size(), 5u);
    EXPECT_EQ (loudness[0].name, "VO Audiobook Even");
    EXPECT_EQ (loudness[0].category, "Voice-Over");
    // Ids are sorted, so the ceiling precedes the target. The extra parentheses keep the macro
    // from splitting its argument at the commas inside the braces.
    EXPECT_TRUE ((loudness[0].values == FactoryPreset::Values { { "loudnessCeiling", 1.0f }, { "loudnessTarget", 3.0f } }));
    EXPECT_EQ (loudness[1].name, "Streamer");
    EXPECT_TRUE ((loudness[1].values == FactoryPreset::Values { { "loudnessTarget", 1.0f } }));
    EXPECT_EQ (loudness[2].name, "Audiobook (ACX) Level Check");
    // The full preset also lists stage switches, loudnessOn among them, and none of them survives
    // the filter.
    EXPECT_TRUE ((loudness[2].values == FactoryPreset::Values { { "loudnessCeiling", 1.0f }, { "loudnessMode", 1.0f }, { "loudnessTarget", 3.0f } }));

    // Safety Catch repeats Podcast Warm Male's limiter; Firm Peaks does not.
    const auto limiter = k76::stagePresetFilter (k76::buildFactoryPresets(), "limiter");
    // The later duplicate is the one dropped: preset 1 stays in the limiter list while preset 40
    // goes.
    EXPECT_EQ (findPreset (limiter, "Safety Catch"), nullptr);
    ASSERT_NE (findPreset (limiter, "Firm Peaks"), nullptr);
    for (const auto& preset : limiter)
    {
        // Fatal, because the next lines index four entries.
        ASSERT_EQ (preset.values.size(), 4u) << preset.name;
        EXPECT_EQ (preset.values[0].first, "limiterKnee");
        EXPECT_EQ (preset.values[1].first, "limiterRatio");
        EXPECT_EQ (preset.values[2].first, "limiterRelease");
        EXPECT_EQ (preset.values[3].first, "limiterThreshold");
    }

    // Radio Intercom switches the de-esser and the expander off.
    EXPECT_EQ (findPreset (k76::stagePresetFilter (k76::buildFactoryPresets(), "deEsser"), "Radio Intercom"), nullptr);
    // Its eq values are still kept. The filtered table is a temporary that lives until the end of
    // this expression, so the pointer is compared with null at once and must not be stored.
    EXPECT_NE (findPreset (k76::stagePresetFilter (k76::buildFactoryPresets(), "eq"), "Radio Intercom"), nullptr);
}
