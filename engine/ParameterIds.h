/*
 * Names each host parameter once as a compile-time string, so that the layout, the stage table and
 * code that reads a value by id share one spelling. The text itself carries meaning: its start
 * ties the parameter to a stage, and the ending "On" marks that stage's main switch. The array at
 * the end lists the same ids for code that walks over them, in the order in which the layout adds
 * the parameters.
 */
#pragma once

#include <array>

// The parameter ids, in layout order (the order of the host's parameter list).
namespace k76::ids
{
inline constexpr const char* inputOn = "inputOn";
inline constexpr const char* inputTrim = "inputTrim";
inline constexpr const char* inputColour = "inputColour";
inline constexpr const char* inputDrive = "inputDrive";
inline constexpr const char* deEsserOn = "deEsserOn";
inline constexpr const char* deEsserFrequency = "deEsserFrequency";
inline constexpr const char* deEsserThreshold = "deEsserThreshold";
inline constexpr const char* deEsserListen = "deEsserListen";
inline constexpr const char* expanderOn = "expanderOn";
inline constexpr const char* expanderThreshold = "expanderThreshold";
inline constexpr const char* expanderRatio = "expanderRatio";
inline constexpr const char* expanderAttack = "expanderAttack";
inline constexpr const char* expanderRelease = "expanderRelease";
inline constexpr const char* compressorOn = "compressorOn";
inline constexpr const char* compressorThreshold = "compressorThreshold";
inline constexpr const char* compressorRatio = "compressorRatio";
inline constexpr const char* compressorAttack = "compressorAttack";
inline constexpr const char* compressorRelease = "compressorRelease";
inline constexpr const char* compressorMakeup = "compressorMakeup";
inline constexpr const char* eqOn = "eqOn";
inline constexpr const char* eqLowFrequency = "eqLowFrequency";
inline constexpr const char* eqLowBandwidth = "eqLowBandwidth";
inline constexpr const char* eqLowGain = "eqLowGain";
inline constexpr const char* eqMidFrequency = "eqMidFrequency";
inline constexpr const char* eqMidBandwidth = "eqMidBandwidth";
inline constexpr const char* eqMidGain = "eqMidGain";
inline constexpr const char* eqHighFrequency = "eqHighFrequency";
inline constexpr const char* eqHighBandwidth = "eqHighBandwidth";
inline constexpr const char* eqHighGain = "eqHighGain";
// A switch without the "On" ending, so the layout does not take it for the EQ's main switch.
inline constexpr const char* eqHighPass = "eqHighPass";
inline constexpr const char* eqHighPassFrequency = "eqHighPassFrequency";
inline constexpr const char* limiterOn = "limiterOn";
inline constexpr const char* limiterThreshold = "limiterThreshold";
inline constexpr const char* limiterRelease = "limiterRelease";
inline constexpr const char* outputOn = "outputOn";
inline constexpr const char* outputLevel = "outputLevel";
inline constexpr const char* outputPhaseAlign = "outputPhaseAlign";
// Limiter ids that follow the output ones: a stage's ids need not be one unbroken run, so pick
// them by prefix, as StageInfo::owns does, not by a first and last index.
inline constexpr const char* limiterKnee = "limiterKnee";
inline constexpr const char* limiterRatio = "limiterRatio";
inline constexpr const char* loudnessOn = "loudnessOn";
inline constexpr const char* loudnessMode = "loudnessMode";
inline constexpr const char* loudnessTarget = "loudnessTarget";
inline constexpr const char* loudnessCustom = "loudnessCustom";
inline constexpr const char* loudnessCeiling = "loudnessCeiling";
// Begins with no stage's prefix, so the layout has to let it through by name in a one-stage build.
inline constexpr const char* bypass = "bypass";
inline constexpr const char* inputClarify = "inputClarify";
inline constexpr const char* expanderRange = "expanderRange";

// The size is deduced from the list, so a new id left out here still compiles, but
// stages::forEachParameter would skip it. Keep the entries in step with the add calls of
// Tessara::createParameterLayout.
inline constexpr std::array all {
    inputOn, inputTrim, inputColour, inputDrive, deEsserOn, deEsserFrequency, deEsserThreshold,
    deEsserListen, expanderOn, expanderThreshold, expanderRatio, expanderAttack, expanderRelease,
    compressorOn, compressorThreshold, compressorRatio, compressorAttack, compressorRelease,
    compressorMakeup, eqOn, eqLowFrequency, eqLowBandwidth, eqLowGain, eqMidFrequency, eqMidBandwidth,
    eqMidGain, eqHighFrequency, eqHighBandwidth, eqHighGain, eqHighPass, eqHighPassFrequency, limiterOn,
    limiterThreshold, limiterRelease, outputOn, outputLevel, outputPhaseAlign, limiterKnee, limiterRatio,
    loudnessOn, loudnessMode, loudnessTarget, loudnessCustom, loudnessCeiling, bypass, inputClarify,
    expanderRange
};
} // namespace k76::ids
