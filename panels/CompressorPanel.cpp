/*
 * Hands DynamicsPanel the compressor's parameter ids, names and help texts, along with its stage
 * key and the parameter state. The constructor only forwards these; no layout or metering code
 * sits here.
 */
#include "panels/CompressorPanel.h"

#include "engine/ParameterIds.h"

namespace
{
namespace ids = k76::ids;

// Filled by position, so the order has to follow the members of DynamicsPanel::Texts: five
// parameters as id, name and help, then three strings for the gain reduction meter. Two swapped
// strings would still compile, but put the wrong words on a control.
const DynamicsPanel::Texts texts {
    { ids::compressorThreshold, "Threshold",
      "The level where compression starts (measured as RMS: how loud it sounds, not its sharpest peaks). "
      "Lower = more of the voice is evened out." },
    { ids::compressorRatio, "Ratio",
      "How firmly it evens out. 3:1 = a word 9 dB over THRESHOLD comes out 3 dB over. 2:1-4:1 suits most "
      "voiceover." },
    { ids::compressorAttack, "Attack",
      "How quickly it clamps down on a loud word (its RMS averaging time; 16 ms by default, which lets the "
      "start of each word through and keeps the voice crisp)." },
    { ids::compressorRelease, "Release",
      "How quickly it lets go afterwards (100 ms by default). After long stretches of heavy compression the "
      "last few dB let go more slowly, which keeps it smooth. Too fast can sound pumpy." },
    { ids::compressorMakeup, "Makeup",
      "Turns the evened-out voice back up to make up for what compression took off." },
    "GAIN REDUCTION",
    "Gain Reduction",
    "How far the compressor is turning the voice down right now. 3-6 dB on loud words is a typical "
    "voiceover setting."
};
} // namespace

CompressorPanel::CompressorPanel (juce::AudioProcessorValueTreeState& state) : DynamicsPanel (state, k76::StageKey::compressor, texts) {}

CompressorPanel::~CompressorPanel() = default;
