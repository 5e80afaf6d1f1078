/*
 * Builds the table of factory presets from small lists of id and value pairs, and cuts such a
 * table down to one stage. The group functions each give the pairs for one part of the strip, join
 * strings them together, and buildFactoryPresets files the result under a name and category.
 * stagePresetFilter keeps the entries whose ids start with the stage's prefix and drops presets
 * that switch the stage off or repeat an earlier one. Table order matters there: of several
 * presets that reduce to the same values, the first survives with its name.
 */
#include "engine/FactoryPresets.h"

#include "engine/LoudnessTargets.h"
#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "engine/Tapers.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace k76
{
namespace
{
using Values = FactoryPreset::Values;

// Appends the groups in the order given without sorting or merging, so an id present in two groups
// would be listed twice.
Values join (std::initializer_list<Values> groups)
{
    Values all;
    for (const auto& group : groups)
        all.insert (all.end(), group.begin(), group.end());
    return all;
}

// The value groups: one small list per stage group, in a fixed order.
Values inputGroup (int colour, float drive, float trim)
{
    // The lists hold floats, so a choice is stored as its index: tube becomes 1.0.
    return { { ids::inputColour, (float) colour }, { ids::inputDrive, drive }, { ids::inputTrim, trim } };
}

Values clarifyGroup (float amount) { return { { ids::inputClarify, amount } }; }

// Writes the filter's switch with its frequency, so a preset that names a frequency also turns the
// filter on.
Values highPassGroup (float frequency)
{
    return { { ids::eqHighPass, 1.0f }, { ids::eqHighPassFrequency, frequency } };
}

Values deEsserGroup (float frequency, float threshold)
{
    return { { ids::deEsserFrequency, frequency }, { ids::deEsserThreshold, threshold } };
}

// Lists the switch alone. stagePresetFilter reads a switch under 0.5 as off and drops the preset
// for that stage.
Values deEsserOffGroup() { return { { ids::deEsserOn, 0.0f } }; }

Values expanderGroup (float threshold, float ratio, float attack, float release)
{
    return { { ids::expanderThreshold, threshold },
             { ids::expanderRatio, ratio },
             { ids::expanderAttack, attack },
             { ids::expanderRelease, release } };
}

Values expanderOffGroup() { return { { ids::expanderOn, 0.0f } }; }

// The floats are positional and a swap would still compile: (-20, 2.5f, 18, 160, 3.8f) is
// threshold -20, ratio 2.5, attack 18, release 160, makeup 3.8.
Values compressorGroup (float threshold, float ratio, float attack, float release, float makeup)
{
    return { { ids::compressorThreshold, threshold },
             { ids::compressorRatio, ratio },
             { ids::compressorAttack, attack },
             { ids::compressorRelease, release },
             { ids::compressorMakeup, makeup } };
}

// band: 0 Low, 1 Mid, 2 High.
Values bandGroup (int band, float frequency, float gain, float bandwidth)
{
    struct BandIds
    {
        // Filled by position, so each row below must keep this order, which differs from that of
        // bandGroup's arguments.
        const char *frequency, *bandwidth, *gain;
    };
    static constexpr BandIds bands[] = {
        { ids::eqLowFrequency, ids::eqLowBandwidth, ids::eqLowGain },
        { ids::eqMidFrequency, ids::eqMidBandwidth, ids::eqMidGain },
        { ids::eqHighFrequency, ids::eqHighBandwidth, ids::eqHighGain },
    };
    // A band outside the table is clamped: 3 gives High, -1 gives Low. In calls the gain comes
    // before the bandwidth, so bandGroup (low, 110, 2, 1.4f) is a gain of 2 with a bandwidth of
    // 1.4.
    const auto& b = bands[juce::jlimit (0, 2, band)];
    return { { b.frequency, frequency }, { b.bandwidth, bandwidth }, { b.gain, gain } };
}

// The ratio is always the infinite position, which is also its default.
Values limiterGroup (float threshold, float release, bool softKnee)
{
    return { { ids::limiterThreshold, threshold },
             { ids::limiterRelease, release },
             { ids::limiterKnee, softKnee ? 1.0f : 0.0f },
             { ids::limiterRatio, ratioFromText ("inf") } };
}

Values targetGroup (int target) { return { { ids::loudnessTarget, (float) target } }; }

// Takes the position of the choice, not a level: ceilingMinus3 is stored as 1.
Values ceilingGroup (int ceiling) { return { { ids::loudnessCeiling, (float) ceiling } }; }

Values measureModeGroup() { return { { ids::loudnessMode, 1.0f } }; }

// All eight stage switches, so a single-stage preset turns every other
// stage off (OUTPUT included).
Values stageSwitchGroup (std::initializer_list<const char*> switchedOn)
{
    Values values;
    for (const auto* id : ids::stageSwitches)
    {
        // Compares the text, since equal ids need not share an address. A name missing from
        // ids::stageSwitches matches nothing and gets no entry.
        const bool on = std::any_of (switchedOn.begin(), switchedOn.end(), [id] (const char* s) { return std::strcmp (s, id) == 0; });
        values.emplace_back (id, on ? 1.0f : 0.0f);
    }
    return values;
}

constexpr int clean = 0, tube = 1, solidState = 2;
// These index the table in bandGroup, so the two must change together.
constexpr int low = 0, mid = 1, high = 2;
constexpr bool soft = true, hard = false;
constexpr int podcastTarget = k76::targets::podcast, streamingTarget = k76::targets::streaming,
              broadcastTarget = k76::targets::broadcast, audiobookTarget = k76::targets::audiobook;
constexpr int ceilingMinus1 = 0, ceilingMinus3 = 1;
} // namespace

std::vector<FactoryPreset> buildFactoryPresets()
{
    const juce::String podcast ("Podcast"), voiceOver ("Voice-Over"), streaming ("Streaming & Video"),
        repair ("Repair & Character"), colourOnly ("Colour Only"), deEsserOnly ("De-Esser Only"),
        expanderOnly ("Expander Only"), compressorOnly ("Compressor Only"), eqOnly ("EQ Only"),
        limiterOnly ("Limiter Only"), levelCheck ("Level Check");

    std::vector<FactoryPreset> table;
    table.reserve (44);
    auto add = [&table] (const char* name, const juce::String& category, Values values) {
        table.push_back ({ name, category, std::move (values) });
    };
    // The switches come first, then the stage's own values: with ids::eqOn, one switch is 1 and
    // the other seven are 0.
    auto single = [&add] (const char* name, const juce::String& category, const char* switchId, Values stage) {
        add (name, category, join ({ stageSwitchGroup ({ switchId }), stage }));
    };

    // Whole strip: every stage at its default switch, high-pass on.
    add ("Podcast Warm Male", podcast,
         join ({ inputGroup (tube, 28, 0), highPassGroup (70), deEsserGroup (5200, -39), expanderGroup (-45, 2, 12, 180),
                 compressorGroup (-20, 2.5f, 18, 160, 3.8f), bandGroup (low, 110, 2, 1.4f), bandGroup (mid, 400, -2.5f, 1.2f),
                 bandGroup (high, 7500, 2, 1.6f), limiterGroup (-3, 120, soft) }));
    // Keeps the expander, limiter and compressor timing of the male preset but moves the high-pass
    // from 70 to 90, the de-esser from 5200 to 6200 and the low boost from 110 to 170.
    add ("Podcast Warm Female", podcast,
         join ({ inputGroup (tube, 25, 0), highPassGroup (90), deEsserGroup (6200, -41), expanderGroup (-45, 2, 12, 180),
                 compressorGroup (-20, 2.5f, 18, 160, 3.6f), bandGroup (low, 170, 1.5f, 1.4f), bandGroup (mid, 350, -2, 1.2f),
                 bandGroup (high, 9000, 2.5f, 1.6f), limiterGroup (-3, 120, soft) }));
    // The low band isn't listed, so the preset says nothing about its gain, unlike the EQ Only
    // presets below, which write 0 for a band they leave flat.
    add ("Podcast Bright & Close", podcast,
         join ({ inputGroup (clean, 30, 0), highPassGroup (85), deEsserGroup (6000, -43), expanderGroup (-44, 2.2f, 10, 160),
                 compressorGroup (-22, 3, 12, 140, 3.8f), bandGroup (mid, 2500, 3, 1.2f), bandGroup (high, 10000, 3, 1.8f),
                 limiterGroup (-3, 100, soft) }));
    // The input values clean, 30 and 0 repeat those of the preset before; a table reduced to the
    // input stage keeps just the first of such repeats.
    add ("Podcast Guest Mic", podcast,
         join ({ inputGroup (clean, 30, 0), highPassGroup (100), deEsserGroup (5800, -46), expanderGroup (-38, 4, 6, 220),
                 compressorGroup (-24, 4, 14, 180, 7.1f), bandGroup (low, 140, 1.5f, 1.3f), bandGroup (mid, 420, -3, 1.1f),
                 bandGroup (high, 8000, 2.5f, 1.6f), limiterGroup (-3, 110, soft) }));
    // The trim leaves 0 only with heavy drive: 55 and 60 take 2, 70 takes 3 and 80 takes 1.7,
    // while drives up to 42 stay at 0.
    add ("Podcast Radio Voice", podcast,
         join ({ inputGroup (tube, 55, 2), highPassGroup (60), deEsserGroup (5000, -42), expanderGroup (-42, 2.5f, 10, 200),
                 compressorGroup (-26, 4, 22, 240, 7.1f), bandGroup (low, 100, 4, 1.5f), bandGroup (mid, 500, -3, 1.3f),
                 bandGroup (high, 6500, 1.5f, 1.8f), limiterGroup (-3, 140, soft) }));

    add ("VO Bright Clean", voiceOver,
         join ({ inputGroup (clean, 30, 0), highPassGroup (80), deEsserGroup (6000, -43), expanderGroup (-46, 2, 10, 170),
                 compressorGroup (-21, 2.5f, 15, 150, 4.1f), bandGroup (mid, 300, -1.5f, 1.2f), bandGroup (high, 9500, 3, 1.8f),
                 limiterGroup (-3, 110, soft) }));
    add ("VO Corporate Narration", voiceOver,
         join ({ inputGroup (clean, 30, 0), highPassGroup (85), deEsserGroup (5800, -42), expanderGroup (-46, 2, 12, 180),
                 compressorGroup (-22, 3, 16, 170, 3.9f), bandGroup (mid, 3000, 2, 1.4f), bandGroup (high, 8500, 1.5f, 1.8f),
                 limiterGroup (-3, 120, soft) }));
    add ("VO Commercial Punch", voiceOver,
         join ({ inputGroup (solidState, 42, 0), highPassGroup (80), deEsserGroup (6000, -45), expanderGroup (-42, 2.5f, 6, 150),
                 compressorGroup (-24, 4, 4, 120, 5.7f), bandGroup (low, 120, 1.5f, 1.3f), bandGroup (mid, 3500, 3.5f, 1.2f),
                 bandGroup (high, 11000, 2, 1.8f), limiterGroup (-3, 90, hard) }));
    // Clarify makes a fourth input entry here, so this preset can't equal one with three when the
    // table is reduced to the input stage.
    add ("VO Epic Trailer", voiceOver,
         join ({ inputGroup (tube, 60, 2), clarifyGroup (40), highPassGroup (45), deEsserGroup (5000, -42),
                 expanderGroup (-42, 2.5f, 8, 200), compressorGroup (-28, 5, 20, 250, 7), bandGroup (low, 90, 4.5f, 1.6f),
                 bandGroup (mid, 2800, 2, 1.3f), bandGroup (high, 10000, 1, 1.8f), limiterGroup (-3, 140, soft) }));
    // Pairs the audiobook target with ceilingMinus3, as the audiobook level check does, and lowers
    // the limiter threshold to -4 where the other voice-over presets use -3.
    add ("VO Audiobook Even", voiceOver,
         join ({ inputGroup (clean, 30, 0), highPassGroup (85), targetGroup (audiobookTarget), ceilingGroup (ceilingMinus3),
                 deEsserGroup (5600, -42), expanderGroup (-48, 1.8f, 14, 220), compressorGroup (-28, 2, 20, 220, 7.2f),
                 bandGroup (mid, 400, -1.5f, 1.2f), bandGroup (high, 8000, 1.5f, 1.8f), limiterGroup (-4, 160, soft) }));
    add ("VO E-Learning Clear", voiceOver,
         join ({ inputGroup (clean, 30, 0), highPassGroup (100), deEsserGroup (5800, -43), expanderGroup (-45, 2.2f, 10, 170),
                 compressorGroup (-22, 3, 14, 150, 5), bandGroup (low, 250, -3, 1.2f), bandGroup (mid, 2000, 2.5f, 1.3f),
                 bandGroup (high, 8500, 2, 1.8f), limiterGroup (-3, 110, soft) }));

    // The five presets of this category set the streaming target and no ceiling. Reduced to the
    // loudness ids they are identical, so stagePresetFilter keeps this one and drops the other
    // four.
    add ("Streamer", streaming,
         join ({ inputGroup (clean, 30, 0), highPassGroup (100), deEsserGroup (6000, -44), expanderGroup (-36, 5, 5, 200),
                 compressorGroup (-24, 4, 8, 130, 4.7f), bandGroup (low, 150, 2, 1.3f), bandGroup (mid, 2800, 2.5f, 1.3f),
                 bandGroup (high, 9000, 2, 1.8f), limiterGroup (-3, 90, hard), targetGroup (streamingTarget) }));
    add ("Gaming Headset Rescue", streaming,
         join ({ inputGroup (tube, 35, 0), highPassGroup (110), deEsserGroup (6500, -47), expanderGroup (-36, 4.5f, 5, 200),
                 compressorGroup (-24, 3.5f, 10, 150, 5.7f), bandGroup (low, 150, 3.5f, 1.3f), bandGroup (mid, 3500, -3, 1),
                 bandGroup (high, 8500, 2.5f, 1.8f), limiterGroup (-3, 100, soft), targetGroup (streamingTarget) }));
    add ("Video Call Clarity", streaming,
         join ({ inputGroup (clean, 30, 0), highPassGroup (120), deEsserGroup (5800, -44), expanderGroup (-38, 4, 6, 200),
                 compressorGroup (-24, 3.5f, 10, 150, 6.6f), bandGroup (low, 300, -2, 1.2f), bandGroup (mid, 1800, 3, 1.3f),
                 bandGroup (high, 7000, 1.5f, 1.8f), limiterGroup (-3, 100, soft), targetGroup (streamingTarget) }));
    add ("YouTube Voice", streaming,
         join ({ inputGroup (clean, 32, 0), highPassGroup (90), deEsserGroup (6200, -45), expanderGroup (-42, 3, 8, 170),
                 compressorGroup (-23, 3, 12, 140, 4.6f), bandGroup (mid, 2800, 2, 1.3f), bandGroup (high, 10500, 3.5f, 1.8f),
                 limiterGroup (-3, 100, soft), targetGroup (streamingTarget) }));
    add ("Live Stream Safe", streaming,
         join ({ inputGroup (clean, 30, 0), highPassGroup (100), deEsserGroup (5800, -45), expanderGroup (-34, 6, 4, 220),
                 compressorGroup (-26, 5, 6, 120, 7), bandGroup (low, 140, 1.5f, 1.3f), bandGroup (mid, 2600, 2, 1.3f),
                 bandGroup (high, 8500, 1.5f, 1.8f), limiterGroup (-2, 80, hard), targetGroup (streamingTarget) }));

    add ("Thin Mic Body", repair,
         join ({ inputGroup (tube, 30, 0), highPassGroup (60), deEsserGroup (5800, -41), expanderGroup (-45, 2, 12, 180),
                 compressorGroup (-21, 2.5f, 16, 160, 2.4f), bandGroup (low, 120, 4.5f, 1.8f), bandGroup (mid, 450, -1, 1.2f),
                 bandGroup (high, 9000, 2, 1.8f), limiterGroup (-3, 120, soft) }));
    add ("Boomy Room Tame", repair,
         join ({ inputGroup (clean, 30, 0), highPassGroup (100), deEsserGroup (5800, -42), expanderGroup (-40, 3.5f, 8, 200),
                 compressorGroup (-22, 3, 14, 160, 6.8f), bandGroup (low, 180, -4, 1.4f), bandGroup (mid, 450, -2.5f, 1.2f),
                 bandGroup (high, 8000, 2.5f, 1.8f), limiterGroup (-3, 110, soft) }));
    add ("Harsh Mic Smooth", repair,
         join ({ inputGroup (tube, 32, 0), highPassGroup (85), deEsserGroup (6500, -47), expanderGroup (-45, 2, 12, 180),
                 compressorGroup (-21, 2.5f, 16, 170, 3.4f), bandGroup (low, 140, 1.5f, 1.4f), bandGroup (mid, 3800, -4, 0.8f),
                 bandGroup (high, 12000, 1.5f, 1.8f), limiterGroup (-3, 130, soft) }));
    // Shares the expander threshold of -34 and ratio of 6 with Live Stream Safe. Attack 3 against
    // 4 and release 250 against 220 keep both in a table reduced to the expander.
    add ("Noisy Room Gate", repair,
         join ({ inputGroup (clean, 30, 0), highPassGroup (110), deEsserGroup (5800, -43), expanderGroup (-34, 6, 3, 250),
                 compressorGroup (-23, 3, 12, 150, 5.7f), bandGroup (low, 300, -2, 1.2f), bandGroup (mid, 2200, 2, 1.3f),
                 bandGroup (high, 8000, 1.5f, 1.8f), limiterGroup (-3, 100, soft) }));
    // The two off groups keep this preset out of a de-esser or expander table. The high-pass at
    // 300, the cuts at 500 and 5000 and the boost at 1800 leave mainly the middle of the voice
    // range.
    add ("Radio Intercom", repair,
         join ({ inputGroup (tube, 70, 3), highPassGroup (300), deEsserOffGroup(), expanderOffGroup(),
                 compressorGroup (-26, 6, 3, 100, 16.3f), bandGroup (low, 500, -6, 1.5f), bandGroup (mid, 1800, 5, 1),
                 bandGroup (high, 5000, -12, 3), limiterGroup (-3, 80, hard) }));

    // Single stage: that stage's switch on, every other stage off.
    single ("Valve Warmth", colourOnly, ids::inputOn, inputGroup (tube, 40, 0));
    // Only the colour index differs from Valve Warmth, 2 instead of 1, which is enough for
    // stagePresetFilter to keep both.
    single ("Solid State Edge", colourOnly, ids::inputOn, inputGroup (solidState, 40, 0));
    single ("Driven Hard", colourOnly, ids::inputOn, inputGroup (tube, 80, 1.7f));

    single ("Soft Sibilance", deEsserOnly, ids::deEsserOn, deEsserGroup (6000, -36));
    single ("Strong Sibilance", deEsserOnly, ids::deEsserOn, deEsserGroup (6000, -46));
    single ("Deeper Voice S's", deEsserOnly, ids::deEsserOn, deEsserGroup (5200, -41));
    single ("Bright Mic S's", deEsserOnly, ids::deEsserOn, deEsserGroup (8500, -39));

    single ("Gentle Room Tidy", expanderOnly, ids::expanderOn, expanderGroup (-48, 2.5f, 10, 250));
    single ("Noisy Room", expanderOnly, ids::expanderOn, expanderGroup (-38, 5, 4, 200));
    single ("Hard Gate", expanderOnly, ids::expanderOn, expanderGroup (-30, 10, 2, 150));

    // Over these three presets the threshold falls from -20 to -26 and the ratio rises from 2 to
    // 4, so compression deepens and the makeup grows with it, from 1.35 to 6.3.
    single ("Even It Out", compressorOnly, ids::compressorOn, compressorGroup (-20, 2, 20, 180, 1.35f));
    single ("Steady Read", compressorOnly, ids::compressorOn, compressorGroup (-22, 2.5f, 15, 150, 2.55f));
    single ("Tight & Forward", compressorOnly, ids::compressorOn, compressorGroup (-26, 4, 8, 120, 6.3f));

    // Bands left flat are still written with a gain of 0, so the preset doesn't lean on their
    // defaults.
    single ("Remove Boominess", eqOnly, ids::eqOn,
            join ({ highPassGroup (100), bandGroup (low, 180, -4.5f, 1.2f), bandGroup (mid, 1000, 0, 1), bandGroup (high, 8000, 0, 1) }));
    single ("Clear the Mud", eqOnly, ids::eqOn,
            join ({ highPassGroup (80), bandGroup (low, 120, 0, 1), bandGroup (mid, 400, -4, 1.3f), bandGroup (high, 8000, 0, 1) }));
    single ("More Presence", eqOnly, ids::eqOn,
            join ({ highPassGroup (80), bandGroup (low, 120, 0, 1), bandGroup (mid, 3200, 3, 1.2f), bandGroup (high, 9000, 1.5f, 2) }));
    single ("Soften Harshness", eqOnly, ids::eqOn,
            join ({ highPassGroup (80), bandGroup (low, 120, 0, 1), bandGroup (mid, 3000, -3.5f, 1.1f), bandGroup (high, 10000, 1, 2) }));
    single ("Add Body", eqOnly, ids::eqOn,
            join ({ highPassGroup (60), bandGroup (low, 150, 3, 1.2f), bandGroup (mid, 1000, 0, 1), bandGroup (high, 8000, 0, 1) }));

    // Podcast Warm Male holds the same limiter values, so a table reduced to the limiter keeps
    // that earlier name and drops this one as a duplicate.
    single ("Safety Catch", limiterOnly, ids::limiterOn, limiterGroup (-3, 120, soft));
    single ("Firm Peaks", limiterOnly, ids::limiterOn, limiterGroup (-6, 60, hard));

    // The mode entry also keeps this apart from VO Audiobook Even in a table reduced to the
    // loudness ids; target and ceiling alone would be equal.
    single ("Audiobook (ACX) Level Check", levelCheck, ids::loudnessOn,
            join ({ measureModeGroup(), targetGroup (audiobookTarget), ceilingGroup (ceilingMinus3) }));
    single ("Podcast Level Check", levelCheck, ids::loudnessOn,
            join ({ measureModeGroup(), targetGroup (podcastTarget), ceilingGroup (ceilingMinus1) }));
    single ("Broadcast Level Check", levelCheck, ids::loudnessOn,
            join ({ measureModeGroup(), targetGroup (broadcastTarget), ceilingGroup (ceilingMinus1) }));

    // The 21 whole-strip and 23 single-stage presets make 44. Adding or removing one means
    // changing this number and the reserve above; the check runs in debug builds only.
    jassert (table.size() == 44);
    return table;
}

// Works on its own copy of the table, so presets can be moved out of it. The result keeps the
// table's order.
std::vector<FactoryPreset> stagePresetFilter (std::vector<FactoryPreset> table, const juce::String& stagePrefix)
{
    using Entry = std::pair<juce::String, float>;
    const auto isSwitch = [] (const Entry& e) { return e.first.endsWith ("On"); };
    // The values must match exactly: thresholds of -3 and -3.01 count as different.
    const auto sameEntry = [] (const Entry& a, const Entry& b) {
        return a.first == b.first && ! (a.second < b.second) && ! (b.second < a.second);
    };

    // Starts with one empty list, so a preset that lists nothing of the
    // stage is dropped as its duplicate.
    std::vector<Values> kept (1);
    std::vector<FactoryPreset> result;

    for (auto& preset : table)
    {
        Values reduced;
        for (const auto& entry : preset.values)
            if (entry.first != ids::bypass && entry.first.startsWith (stagePrefix))
                reduced.push_back (entry);

        // Has to run before the switches are erased below. A preset that lists no switch counts as
        // on, which lets whole-strip presets through.
        const bool stageOff = std::any_of (reduced.begin(), reduced.end(), [&] (const Entry& e) { return isSwitch (e) && e.second < 0.5f; });

        // Presets may list their groups in different orders; sorting by id, then value, lets the
        // comparison below go position by position.
        std::sort (reduced.begin(), reduced.end(), [] (const Entry& a, const Entry& b) {
            const int byId = std::strcmp (a.first.toRawUTF8(), b.first.toRawUTF8());
            return byId != 0 ? byId < 0 : a.second < b.second; });
        // Without the switches, a single-stage preset with its switch at 1 can equal a whole-strip
        // preset that lists none.
        reduced.erase (std::remove_if (reduced.begin(), reduced.end(), isSwitch), reduced.end());

        if (stageOff)
            continue;

        // The size test comes first because this form of std::equal would read past the end of a
        // shorter reduced list.
        const bool duplicate = std::any_of (kept.begin(), kept.end(), [&] (const Values& other) { return other.size() == reduced.size() && std::equal (other.begin(), other.end(), reduced.begin(), sameEntry); });
        if (duplicate)
            continue;

        // Copied before the next line moves reduced away; the preset keeps its name and category.
        kept.push_back (reduced);
        preset.values = std::move (reduced);
        result.push_back (std::move (preset));
    }

    return result;
}
} // namespace k76
