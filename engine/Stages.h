#pragma once

#include "engine/ParameterIds.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

// What a stage of the strip is, in one place: INPUT, the five stages whose
// order the user can change, OUTPUT, and OUTPUT's loudness section where a
// layer shows it as a stage of its own. Every layer that lists, numbers or
// colours the stages reads this table.
namespace k76
{
// A stage's identity, its position in the table. The table runs in chain
// order with the movable stages in their default order: the order of the
// stage switches for solo and highlights.
enum class StageKey
{
    input,
    deEsser,
    expander,
    compressor,
    eq,
    limiter,
    output,
    loudness
};

struct StageInfo
{
    StageKey key;
    // The stage id of a movable stage (its value in a stage order, its slot
    // in the reductions of the meter readings), -1 for the others.
    int stageId;
    // Every parameter id of the stage starts with it; a one-stage build's prefix.
    const char* prefix;
    // The stage's name in capitals: tile, popup and header titles, Stage View boxes.
    const char* title;
    // The stage's name as its panel's header gives it.
    const char* name;
    const char* switchId;
    // The stage's accent colour (32-bit ARGB), wherever it is shown in its colour.
    juce::uint32 accent;

    bool isMovable() const noexcept { return stageId >= 0; }
    // True for an id of this stage's parameters.
    bool owns (const char* id) const noexcept { return std::strncmp (id, prefix, std::strlen (prefix)) == 0; }
};

namespace stages
{
inline constexpr int numStages = 8;
inline constexpr int numMovable = 5;
// The stages of the signal chain, each a panel of the chain and a box of the
// Stage View: INPUT, the movable stages, OUTPUT (whose loudness section is no
// stage of its own there).
inline constexpr int numChainStages = numMovable + 2;

inline constexpr std::array<StageInfo, numStages> table { {
    { StageKey::input, -1, "input", "INPUT", "Input", ids::inputOn, 0xff9e8ed5 }, // also Clarify's colour
    { StageKey::deEsser, 0, "deEsser", "DE-ESSER", "De-Esser", ids::deEsserOn, 0xffc3a152 },
    { StageKey::expander, 1, "expander", "EXPANDER", "Expander", ids::expanderOn, 0xff63b482 },
    { StageKey::compressor, 2, "compressor", "COMPRESSOR", "Compressor", ids::compressorOn, 0xff5da8cd },
    { StageKey::eq, 3, "eq", "3-BAND EQ", "3-Band EQ", ids::eqOn, 0xffd390af },
    { StageKey::limiter, 4, "limiter", "LIMITER", "Limiter", ids::limiterOn, 0xffd29366 },
    { StageKey::output, -1, "output", "OUTPUT", "Output", ids::outputOn, 0xff54b0a4 },
    { StageKey::loudness, -1, "loudness", "LOUDNESS", "Loudness", ids::loudnessOn, 0xff54b0a4 }, // OUTPUT's section
} };

// A stage order: the movable stages by stage id, in chain order.
using Order = std::array<int, numMovable>;

// The default order: the movable stages as the table lists them.
inline constexpr Order defaultOrder = [] {
    Order order {};
    std::size_t slot = 0;
    for (const auto& s : table)
        if (s.stageId >= 0)
            order[slot++] = s.stageId;
    return order;
}();

static_assert (table[numChainStages - 1].key == StageKey::output, "the chain ends at OUTPUT");

// An order's code, as the processor holds and saves it: slot k in bits 3k..3k+2.
constexpr int orderCode (const Order& order) noexcept
{
    int code = 0;
    for (std::size_t k = 0; k < order.size(); ++k)
        code |= (order[k] & 7) << (3 * (int) k);
    return code;
}

constexpr const StageInfo& of (StageKey key) noexcept { return table[(std::size_t) key]; }

// The movable stage of a stage id (0..4); the table keeps them at 1..5 in id order.
constexpr const StageInfo& movable (int stageId) noexcept { return table[(std::size_t) stageId + 1]; }

constexpr int stageId (StageKey key) noexcept { return of (key).stageId; }
constexpr juce::uint32 accent (StageKey key) noexcept { return of (key).accent; }

// The stage whose switch is the id, or null.
inline const StageInfo* withSwitch (const char* switchId) noexcept
{
    if (switchId != nullptr)
        for (const auto& s : table)
            if (std::strcmp (s.switchId, switchId) == 0)
                return &s;
    return nullptr;
}

// The table index of the stage with the prefix, -1 when none. A constant
// expression: a one-stage build's generated entry point checks its row's
// prefix with it when it compiles.
constexpr int indexWithPrefix (std::string_view prefix) noexcept
{
    for (std::size_t i = 0; i < table.size(); ++i)
        if (prefix == table[i].prefix)
            return (int) i;
    return -1;
}

// The stage with the prefix (a one-stage build's), or null.
inline const StageInfo* withPrefix (const char* prefix) noexcept
{
    const int index = prefix != nullptr ? indexWithPrefix (prefix) : -1;
    return index >= 0 ? &table[(std::size_t) index] : nullptr;
}

// The stage that owns a parameter id, or null ("bypass" belongs to none).
inline const StageInfo* owning (const char* id) noexcept
{
    if (id != nullptr)
        for (const auto& s : table)
            if (s.owns (id))
                return &s;
    return nullptr;
}

// Calls f (id) for each parameter id of the stage, in layout order.
template <typename Function>
void forEachParameter (StageKey key, Function&& f)
{
    for (const char* id : ids::all)
        if (of (key).owns (id))
            f (id);
}
} // namespace stages

namespace ids
{
// Stage switch ids, in the order used for solo and highlights: the table's.
inline constexpr std::array<const char*, stages::numStages> stageSwitches = [] {
    std::array<const char*, stages::numStages> switches {};
    for (std::size_t i = 0; i < switches.size(); ++i)
        switches[i] = stages::table[i].switchId;
    return switches;
}();
} // namespace ids
} // namespace k76
