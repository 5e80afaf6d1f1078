#pragma once

// Test signals and measurements shared by the test programs.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace k76test
{
constexpr double pi = 3.14159265358979323846;

// The values a unit must survive as a sample or a setting.
inline constexpr float nonFiniteValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity() };

// amplitude * sin(2 pi f n / fs + phase), n = 0..length-1
std::vector<float> sine (double frequency, double amplitude, double sampleRate, int length, double phase = 0.0);

// Uniform white noise in -amplitude..amplitude, repeatable from the seed.
std::vector<float> whiteNoise (double amplitude, int length, uint32_t seed = 1);

// Pink-ish noise (Paul Kellet's filter on white noise), scaled to the given RMS.
std::vector<float> pinkNoise (double rms, int length, uint32_t seed = 1);

// Speech spoken by espeak-ng, resampled to sampleRate, peak-normalised to
// peakAmplitude. Empty when espeak-ng is not available.
std::vector<float> speech (double sampleRate, float peakAmplitude = 0.5f,
                           const char* text = "The quick brown fox jumps over the lazy dog. "
                                              "She sells sea shells by the sea shore.");

double rms (const float* x, int length);
double rms (const std::vector<float>& x, int from = 0, int to = -1);
double peak (const std::vector<float>& x, int from = 0, int to = -1);
inline double toDb (double linear) { return 20.0 * std::log10 (std::max (linear, 1.0e-30)); }
inline double fromDb (double db) { return std::pow (10.0, db / 20.0); }

// Amplitude of the frequency component in x[from, to) (a single-bin DFT).
double toneAmplitude (const std::vector<float>& x, double frequency, double sampleRate, int from = 0, int to = -1);

// The lag (0..maxLag) at which y best matches x delayed (cross-correlation).
int bestLag (const std::vector<float>& x, const std::vector<float>& y, int maxLag);

// Largest absolute difference between neighbouring samples.
double largestStep (const std::vector<float>& x, int from = 0, int to = -1);

// Copies a mono signal into both channels of a buffer.
juce::AudioBuffer<float> toStereo (const std::vector<float>& x);
} // namespace k76test
