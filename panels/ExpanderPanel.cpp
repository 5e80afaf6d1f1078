/*
 * Gathers the expander stage's parameter ids, names, help texts and reduction meter wording in one
 * constant table, then passes it with the parameter state and the stage key to the DynamicsPanel
 * constructor.
 */
#include "panels/ExpanderPanel.h"

#include "engine/ParameterIds.h"

namespace
{
namespace ids = k76::ids;

// Filled by position, so the order must follow the members of DynamicsPanel::Texts: five
// parameters as id, name and help, then three strings for the reduction meter. Entries of the same
// shape can be swapped without a compile error, which would put one parameter's id and help in
// another's slot.
const DynamicsPanel::Texts texts {
    { ids::expanderThreshold, "Threshold",
      "Below this level (measured as RMS: how loud it sounds, not its sharpest peaks), the sound is turned "
      "down further - set it just above the room noise and below your quietest words." },
    { ids::expanderRatio, "Ratio",
      "How hard the gaps are turned down. The default, 1.9:1, is gentle and natural. 2:1 = every 1 dB under "
      "THRESHOLD becomes 2 dB under; 10:1 and up acts as a gate." },
    { ids::expanderAttack, "Attack",
      "How quickly it hears the voice come back (its RMS averaging time; 16 ms by default). It opens almost "
      "at once after that." },
    { ids::expanderRelease, "Release",
      "How gently it closes when the voice stops (142 ms by default). Slower sounds more natural; too fast "
      "can cut off word endings." },
    { ids::expanderRange, "Range",
      "The most it will turn the gaps down. FULL = no limit; 10-15 dB keeps a little room sound so it never "
      "sounds gated." },
    "RANGE REDUCTION",
    "Range Reduction",
    "How far the expander is turning the sound down right now (it should rise in the gaps and drop to 0 on "
    "words)."
};
} // namespace

ExpanderPanel::ExpanderPanel (juce::AudioProcessorValueTreeState& state) : DynamicsPanel (state, k76::StageKey::expander, texts) {}

ExpanderPanel::~ExpanderPanel() = default;
