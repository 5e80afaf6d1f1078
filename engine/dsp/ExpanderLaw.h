#pragma once

// The expander's circuit laws: the diode law that turns the control voltage
// into gain reduction, the side-chain node and the static curve. Their
// tables are built once per process on first use and shared.
namespace k76
{
// Control voltage to gain reduction in dB (0 for zero and negative volts, at most 100).
double reductionFromControl (double volts);
// The same, the law's table search starting from hint (kept by the caller).
double reductionFromControl (double volts, int& hint) noexcept;

// Side-chain node voltage for the level voltage u, coupling current i and threshold term theta.
double expanderSidechainNode (double u, double i, double theta);

// Level in dB to side-chain volts: (L + 42.3) * 0.0061, the sum formed in single precision.
inline double expanderLevelVolts (float levelDb)
{
    const float sum = levelDb + 42.3f;
    return static_cast<double> (sum) * 0.0061;
}

// Static reduction in dB at a steady detector level for threshold term theta and slope scale sigma.
double expanderStaticReduction (float levelDb, double theta, double sigma);

// The detector level (dB) at which the static reduction is 0.5 dB with theta = 0.
double expanderOnset (double sigma);

// The model's reduction per dB at slope scale 1 (about 0.8629446); computed once.
double expanderSlopeConstant();
} // namespace k76
