#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

// Turns a stream of mono samples into 240 band powers on a logarithmic axis
// from 20 Hz to 20 kHz (80 bands per decade). Two FFT lengths run side by
// side: a long window (0.17 s) that resolves the low frequencies and a short
// one (0.043 s) that follows the highs quickly, blended per band between 1 and
// 2 kHz. Message thread only; it knows nothing of the processor.
class VoiceAnalyser
{
public:
    static constexpr int ringSize = 65536;
    static constexpr int numBands = 240;

    class FftWindow
    {
    public:
        void configure (double seconds, double sampleRate);
        void perform (const VoiceAnalyser& analyser);
        float bandPower (float lo, float hi, double sampleRate) const;

        int getLength() const noexcept { return length; }
        const juce::dsp::FFT* getTransform() const noexcept { return fft.get(); }

    private:
        std::unique_ptr<juce::dsp::FFT> fft;
        std::vector<float> window;
        std::vector<float> buffer; // after perform, element k holds the magnitude of bin k (k up to length / 2)
        int length = 0;
    };

    // Appends samples to the history; the first call allocates it.
    void push (const float* samples, int count);

    // Recomputes bands from the newest samples; nothing happens for a rate of
    // 0 or less or before the first push.
    void analyse (double rate);

    const FftWindow& getLongWindow() const noexcept { return longWindow; }
    const FftWindow& getShortWindow() const noexcept { return shortWindow; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Linear power per band of the last analysis, band 0 lowest.
    std::array<float, numBands> bands {};

private:
    // A band's edges as the windows take them and its share of the short
    // window, the same for every analysis at one rate.
    struct BandLaw
    {
        float lo = 0.0f, hi = 0.0f;
        double mix = 0.0;
    };

    std::vector<float> ring;
    int writePosition = 0;
    double sampleRate = 0.0;
    FftWindow longWindow, shortWindow;
    std::array<BandLaw, numBands> laws {};
};
