#pragma once

#include "engine/AudioTapFifo.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// The live spectrum behind the de-esser's sibilance view and the EQ curve:
// the newest 2048 samples of a voice signal as 64 smoothed band levels on a
// logarithmic axis from 20 Hz to 20 kHz. Cheap enough to run on the message
// thread on every editor tick; it never allocates after construction.
class BandSpectrum
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int size = 1 << fftOrder;
    static constexpr int numBands = 64;
    static constexpr float silentLevel = -100.0f;

    BandSpectrum();

    // Appends samples to the history (only the newest 2048 are kept).
    void push (const float* samples, int count) noexcept;

    // One analysis of the history: new band powers, and the band levels move
    // towards them. Does nothing without a usable sample rate.
    void analyse (double sampleRate) noexcept;

    // The smoothed level in dB at a frequency, interpolated between band centres.
    float levelAt (float frequency) const noexcept;

    // The per-tick routine: drains the tap into the history (or pushes one
    // tick of silence when nothing arrived) and analyses.
    void feed (k76::AudioTapFifo& tap, double sampleRate) noexcept;

    float getBandLevel (int band) const noexcept { return bandLevel[(size_t) band]; }
    float getBandPower (int band) const noexcept { return bandPower[(size_t) band]; }
    const std::array<float, size>& getHistory() const noexcept { return history; }
    const std::array<float, size>& getWindow() const noexcept { return window; }

    // Band edges and centre in Hz.
    static double bandLow (int band) noexcept;
    static double bandHigh (int band) noexcept;
    static double bandCentre (int band) noexcept;

    // The samples one tick of silence adds when no audio arrives.
    static int silenceSamplesPerTick (double sampleRate) noexcept;

    // The magnitudes of bins 0 ... size / 2 of a real signal's transform, in
    // data[0 ... size / 2]: what FFT::performFrequencyOnlyForwardTransform
    // gives there, without the negative frequencies no analyser reads. data
    // holds the signal's fft.getSize() samples and has room for twice as many.
    static void forwardMagnitudes (const juce::dsp::FFT& fft, float* data) noexcept;

private:
    void pushZeros (int count) noexcept;

    juce::dsp::FFT fft { fftOrder };
    std::array<float, size> window {};
    std::array<float, size> history {};
    std::array<float, 2 * size> work {};
    std::array<float, 2 * size> feedBuffer {};
    std::array<float, numBands> bandPower {};
    std::array<float, numBands> bandLevel {};
    // bandLow, bandHigh and bandCentre of every band, worked out once.
    std::array<double, numBands> lowEdge {}, highEdge {}, centre {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandSpectrum)
};
