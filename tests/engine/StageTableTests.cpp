// The stage table: each stage's invariants checked once, and the processor
// running each movable stage where the table puts it.
#include "tests/engine/TessaraTestAccess.h"
#include "tests/support/Signals.h"

#include "kit/qev/SnappedBool.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using k76::StageKey;
namespace stages = k76::stages;

// Taking juce::String lets the check below pass a plain const char* id, which converts on the
// call.
bool endsWith (const juce::String& text, const char* end) { return text.endsWith (end); }
} // namespace

// Callers may cast a StageKey to an index because a row's position equals its key's value; the
// lookups by switch, prefix and key must all lead back to that same row.
TEST (StageTable, EachStageHasItsKeySwitchPrefixTitleAndAccent)
{
    Tessara p;
    std::set<juce::String> prefixes, titles, switches;
    for (size_t i = 0; i < stages::table.size(); ++i)
    {
        const auto& s = stages::table[i];
        SCOPED_TRACE (s.title);
        EXPECT_EQ ((size_t) s.key, i);
        // Comparing addresses shows that the lookup hands out the table's own row, not a copy.
        EXPECT_EQ (&stages::of (s.key), &s);
        // The switch id is the prefix plus "On", so "eq" gives "eqOn". The temporary string lives
        // until the end of this statement, long enough for the comparison.
        EXPECT_STREQ (s.switchId, (juce::String (s.prefix) + "On").toRawUTF8());
        EXPECT_TRUE (s.owns (s.switchId));
        EXPECT_EQ (stages::withSwitch (s.switchId), &s);
        EXPECT_EQ (stages::withPrefix (s.prefix), &s);
        EXPECT_EQ (stages::indexWithPrefix (s.prefix), (int) i);
        EXPECT_STREQ (k76::ids::stageSwitches[i], s.switchId);
        // The cast yields null both for an id with no parameter and for a parameter of another
        // type, so one check covers both.
        EXPECT_NE (dynamic_cast<qev::SnappedBool*> (p.getParameterState().getParameter (s.switchId)), nullptr);
        EXPECT_EQ (s.accent >> 24, 0xffu); // opaque
        // insert() reports false in second when the value is already in the set, so a duplicate
        // fails at the later row.
        EXPECT_TRUE (prefixes.insert (s.prefix).second);
        EXPECT_TRUE (titles.insert (s.title).second);
        EXPECT_TRUE (switches.insert (s.switchId).second);
    }
}

TEST (StageTable, TheMovableStagesSitAtTheirStageIds)
{
    // Stage ids 0 De-Esser, 1 Expander, 2 Compressor, 3 EQ, 4 Limiter.
    const StageKey byId[] = { StageKey::deEsser, StageKey::expander, StageKey::compressor, StageKey::eq, StageKey::limiter };
    // byId is indexed by stage id, so it needs an entry for each id below numMovable.
    for (int id = 0; id < stages::numMovable; ++id)
    {
        EXPECT_EQ (stages::movable (id).key, byId[id]);
        EXPECT_EQ (stages::movable (id).stageId, id);
        EXPECT_TRUE (stages::movable (id).isMovable());
    }
    // The loop above proves that the ids lead to movable rows; this count proves that no other row
    // claims to be movable.
    int movable = 0;
    for (const auto& s : stages::table)
        movable += s.isMovable() ? 1 : 0;
    EXPECT_EQ (movable, stages::numMovable);
    for (auto key : { StageKey::input, StageKey::output, StageKey::loudness })
        EXPECT_EQ (stages::stageId (key), -1);
}

TEST (StageTable, TheDefaultOrderIsTheTablesOrderOfTheMovableStages)
{
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ (stages::defaultOrder, (stages::Order { 0, 1, 2, 3, 4 }));
    // 18056 is 0 + 1*8 + 2*64 + 3*512 + 4*4096: the five ids at three bits apiece, the first stage
    // lowest.
    EXPECT_EQ (Tessara::defaultStageOrderCode, 18056);
    EXPECT_EQ (Tessara::unpackStageOrder (Tessara::defaultStageOrderCode), stages::defaultOrder);
}

TEST (StageTable, APrefixTheTableLacksNamesNoStage)
{
    // Checked when a one-stage build's entry point compiles.
    static_assert (stages::indexWithPrefix ("eq") == (int) StageKey::eq);
    // The whole prefix has to match: neither a longer word that starts with "eq" nor an empty one
    // finds a row.
    static_assert (stages::indexWithPrefix ("eqq") < 0 && stages::indexWithPrefix ("") < 0);
    // Matching is case-sensitive, and a null prefix gives null.
    EXPECT_EQ (stages::withPrefix ("Eq"), nullptr);
    EXPECT_EQ (stages::withPrefix (nullptr), nullptr);
}

TEST (StageTable, EveryParameterButBypassBelongsToExactlyOneStage)
{
    for (const char* id : k76::ids::all)
    {
        int owners = 0;
        for (const auto& s : stages::table)
            owners += s.owns (id) ? 1 : 0;
        // Bypass expects no owner, any other id exactly one; an id claimed by two stages would
        // count 2.
        EXPECT_EQ (owners, juce::String (id) == k76::ids::bypass ? 0 : 1) << id;
        if (const auto* s = stages::owning (id))
        {
            EXPECT_TRUE (s->owns (id));
        }
    }

    // A stage's parameters in layout order; the switch is each stage's first.
    struct Case
    {
        StageKey key;
        int count;
    };
    // These counts change with the parameter layout: they add up to 46, and bypass makes 47.
    const Case cases[] = { { StageKey::input, 5 }, { StageKey::deEsser, 4 }, { StageKey::expander, 6 }, { StageKey::compressor, 6 }, { StageKey::eq, 12 }, { StageKey::limiter, 5 }, { StageKey::output, 3 }, { StageKey::loudness, 5 } };
    int total = 0;
    for (const auto& c : cases)
    {
        std::vector<const char*> ids;
        stages::forEachParameter (c.key, [&] (const char* id) { ids.push_back (id); });
        EXPECT_EQ ((int) ids.size(), c.count) << stages::of (c.key).title;
        // Stops here on an empty list, since front() below needs an element.
        ASSERT_FALSE (ids.empty());
        EXPECT_STREQ (ids.front(), stages::of (c.key).switchId);
        // The "On" ending is kept for the stage's switch; another parameter ending that way fails.
        for (const char* id : ids)
            EXPECT_FALSE (endsWith (id, "On") && juce::String (id) != stages::of (c.key).switchId) << id;
        total += (int) ids.size();
    }
    EXPECT_EQ (total + 1, (int) k76::ids::all.size());
}

// Each movable stage alone: its switch brings in its own unit, and a
// dynamics stage's reduction lands in its own slot of the readings.
TEST (StageTable, EachMovableStageRunsItsOwnUnitAndReadsInItsOwnSlot)
{
    struct Case
    {
        StageKey key;
        double frequency, amplitude;
        std::vector<std::pair<const char*, float>> settings;
        bool reduces;
    };
    // Each tone is chosen to make its stage act. The expander works below its threshold, so its
    // tone is very quiet (0.0003 is about -70 dBFS), while the limiter's 0.9 lies far above -20
    // dB. Zero makeup keeps added gain from hiding the compressor's reduction in the level
    // comparison.
    const Case cases[] = {
        { StageKey::deEsser, 7000.0, 0.5, {}, true },
        { StageKey::expander, 1000.0, 0.0003, {}, true },
        { StageKey::compressor, 1000.0, 0.5, { { "compressorMakeup", 0.0f } }, true },
        { StageKey::eq, 1000.0, 0.25, { { "eqMidFrequency", 1000.0f }, { "eqMidGain", 9.0f } }, false },
        { StageKey::limiter, 1000.0, 0.9, { { "limiterThreshold", -20.0f } }, true },
    };

    constexpr double rate = 48000.0;
    // 40 blocks of 512 are 20480 samples, about 0.43 s at 48 kHz.
    constexpr int block = 512, blocks = 40;
    const auto tone = [&] (const Case& c) { return k76test::sine (c.frequency, c.amplitude, rate, block * blocks); };

    for (const auto& c : cases)
    {
        const auto& stage = stages::of (c.key);
        SCOPED_TRACE (stage.title);

        Tessara p;
        // Sets the other switches to off explicitly, so the result doesn't depend on which stages
        // are on by default.
        for (const auto& s : stages::table)
            k76test::setParameter (p, s.switchId, s.key == c.key ? 1.0f : 0.0f);
        for (const auto& [id, v] : c.settings)
            k76test::setParameter (p, id, v);
        p.prepareToPlay (rate, block);

        const auto input = tone (c);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        double inEnergy = 0.0, outEnergy = 0.0;
        // Holds the largest reduction seen per slot over all blocks, so a zero at the end means
        // that no block's reading showed any.
        std::array<float, stages::numMovable> reductions {};
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input.data() + b * block, block);
            p.processBlock (buffer, midi);
            const auto r = p.readMeterReadings();
            for (int id = 0; id < stages::numMovable; ++id)
                reductions[(size_t) id] = std::max (reductions[(size_t) id], r.stageReduction[id]);
            // Only blocks 20 to 39 count, leaving the first 0.21 s for the stage to settle. Input
            // and output aren't aligned for delay: the energy of a steady tone hardly depends on
            // where the window starts.
            if (b >= blocks / 2)
                for (int i = 0; i < block; ++i)
                {
                    inEnergy += (double) input[(size_t) (b * block + i)] * input[(size_t) (b * block + i)];
                    outEnergy += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
                }
        }

        // The idle slots must read exactly zero. For the EQ, which reports no reduction, that
        // includes its own slot.
        for (int id = 0; id < stages::numMovable; ++id)
            if (id == stage.stageId && c.reduces)
                EXPECT_GT (reductions[(size_t) id], 1.0f);
            else
                EXPECT_EQ (reductions[(size_t) id], 0.0f) << "slot " << id;
        // The stage changed the level: down for a reduction, up for the boost.
        const double changeDb = 10.0 * std::log10 (outEnergy / inEnergy);
        // Energies are squares, hence 10 * log10. The limit of -0.5 dB is a ratio of about 0.89; 6
        // dB is about 4, below the 9 dB set at the tone's own frequency, which would give about
        // 7.9.
        if (c.reduces)
            EXPECT_LT (changeDb, -0.5);
        else
            EXPECT_GT (changeDb, 6.0);
    }
}
