/*
 * Generates repeatable test signals and measures signals held as vectors of samples. The
 * measurements that take a range treat it as half-open, from up to but not including to, and share
 * endOf() to settle its end. The noise generators draw from one small seeded generator, so equal
 * seeds give equal signals. The noise and speech generators also use the measurements here to
 * scale their results.
 */
#include "tests/support/Signals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace k76test
{
namespace
{
// A negative end means the whole signal, and one past the end is cut back: for 100 samples, -1 and
// 250 both give 100, while 40 stays 40.
int endOf (const std::vector<float>& x, int to) { return to < 0 ? (int) x.size() : std::min (to, (int) x.size()); }

struct Lcg
{
    uint32_t state;
    float next() // -1..1
    {
        // The unsigned product wraps modulo 2^32, which is part of the generator. Dividing by 2^31
        // then maps state 0 to -1 and state 2^31 to 0.
        state = state * 1664525u + 1013904223u;
        return (float) ((double) state / 2147483648.0 - 1.0);
    }
};
} // namespace

std::vector<float> sine (double frequency, double amplitude, double sampleRate, int length, double phase)
{
    std::vector<float> x ((size_t) length);
    for (int n = 0; n < length; ++n)
        x[(size_t) n] = (float) (amplitude * std::sin (2.0 * pi * frequency * n / sampleRate + phase));
    return x;
}

std::vector<float> whiteNoise (double amplitude, int length, uint32_t seed)
{
    Lcg rng { seed };
    std::vector<float> x ((size_t) length);
    for (auto& v : x)
        v = (float) amplitude * rng.next();
    return x;
}

std::vector<float> pinkNoise (double targetRms, int length, uint32_t seed)
{
    Lcg rng { seed };
    std::vector<float> x ((size_t) length);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (auto& v : x)
    {
        const double w = rng.next();
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        // b6 still holds the previous sample's value here; it is renewed only after the sum, which
        // makes it a one-sample delay.
        v = (float) (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362);
        b6 = w * 0.115926;
    }
    // The level is measured over the finished signal, so the target holds for the whole length,
    // not for each stretch of it: a measured 0.5 with a target of 0.1 scales by 0.2.
    const double r = rms (x);
    for (auto& v : x)
        v = (float) (v * targetRms / r);
    return x;
}

std::vector<float> speech (double sampleRate, float peakAmplitude, const char* text)
{
    auto wav = juce::File::createTempFile (".wav");
    juce::ChildProcess espeak;
    juce::StringArray args { "espeak-ng", "-w", wav.getFullPathName(), text };
    if (! espeak.start (args) || ! espeak.waitForProcessToFinish (30000) || ! wav.existsAsFile())
        return {};

    juce::WavAudioFormat format;
    // The reader takes over the released stream, and true has the format delete it if no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    if (reader == nullptr)
    {
        wav.deleteFile();
        return {};
    }

    juce::AudioBuffer<float> raw (1, (int) reader->lengthInSamples);
    reader->read (&raw, 0, raw.getNumSamples(), 0, true, false);
    const double sourceRate = reader->sampleRate;
    // The reader holds the file open, so it goes before the file is deleted; its sample rate was
    // copied out above.
    reader.reset();
    wav.deleteFile();

    // Input samples used per output sample: from 22050 Hz to 44100 Hz the ratio is 0.5, so 1000
    // samples become 2000.
    const double ratio = sourceRate / sampleRate;
    const int outLength = (int) (raw.getNumSamples() / ratio);
    std::vector<float> out ((size_t) outLength);
    juce::WindowedSincInterpolator interpolator;
    interpolator.process (ratio, raw.getReadPointer (0), out.data(), outLength, raw.getNumSamples(), 0);

    // Normalising follows the resampling, because interpolation can change the peak. A silent
    // result is left as it is, which avoids dividing by zero.
    const double p = peak (out);
    if (p > 0.0)
        for (auto& v : out)
            v = (float) (v * peakAmplitude / p);
    return out;
}

double rms (const float* x, int length)
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += (double) x[i] * x[i];
    return length > 0 ? std::sqrt (sum / length) : 0.0;
}

double rms (const std::vector<float>& x, int from, int to)
{
    const int end = endOf (x, to);
    return end > from ? rms (x.data() + from, end - from) : 0.0;
}

double peak (const std::vector<float>& x, int from, int to)
{
    double p = 0.0;
    for (int i = from; i < endOf (x, to); ++i)
        p = std::max (p, (double) std::abs (x[(size_t) i]));
    return p;
}

double toneAmplitude (const std::vector<float>& x, double frequency, double sampleRate, int from, int to)
{
    const int end = endOf (x, to);
    double re = 0.0, im = 0.0;
    for (int n = from; n < end; ++n)
    {
        // The phase counts from sample 0 and not from the start of the range; this turns the angle
        // of (re, im) but not its length.
        const double w = 2.0 * pi * frequency * n / sampleRate;
        re += x[(size_t) n] * std::cos (w);
        im += x[(size_t) n] * std::sin (w);
    }
    const int count = end - from;
    // A sine of amplitude A over whole cycles sums to A * count / 2, hence the factor 2: 0.5 over
    // 1000 samples sums to 250 and gives 0.5 again. A range that cuts a cycle gives only an
    // approximation.
    return count > 0 ? 2.0 * std::sqrt (re * re + im * im) / count : 0.0;
}

int bestLag (const std::vector<float>& x, const std::vector<float>& y, int maxLag)
{
    int best = 0;
    // Starts below any real score, so that a negative correlation can still win. The strict
    // comparison below keeps the smallest lag on a tie.
    double bestScore = -1.0e300;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double score = 0.0;
        // Only the overlap is summed, so the lengths may differ. A lone click at x[10] and y[13]
        // lines up at lag 3.
        for (size_t n = (size_t) lag; n < y.size() && n - (size_t) lag < x.size(); ++n)
            score += (double) y[n] * x[n - (size_t) lag];
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

double largestStep (const std::vector<float>& x, int from, int to)
{
    double step = 0.0;
    // Each sample is compared with the one before it, so sample 0 is skipped, and a range starting
    // later includes the step into its first sample.
    for (int i = std::max (1, from); i < endOf (x, to); ++i)
        step = std::max (step, (double) std::abs (x[(size_t) i] - x[(size_t) i - 1]));
    return step;
}

juce::AudioBuffer<float> toStereo (const std::vector<float>& x)
{
    juce::AudioBuffer<float> b (2, (int) x.size());
    for (int ch = 0; ch < 2; ++ch)
        b.copyFrom (ch, 0, x.data(), (int) x.size());
    return b;
}
} // namespace k76test
