#include "engine/dsp/ColourSaturator.h"

#include "engine/dsp/FloatTanh.h"

#include <algorithm>
#include <cmath>

namespace k76
{
namespace
{
// The tube curve is tanh shifted by a bias of 0.3 and renormalised to zero
// and unit slope at rest: (tanh (v + 0.3) - tanh (0.3)) / (1 - tanh^2 (0.3)).
// The bias puts the rest point above the curve's centre, so the positive
// side runs into the top of the tanh first (it is limited at about +0.77
// against -1.41 below) and even harmonics appear.
struct TubeConstants
{
    float t, n;
};

const TubeConstants& tubeConstants() noexcept
{
    static const TubeConstants c = [] {
        const float t = std::tanh (0.3f);
        return TubeConstants { t, 1.0f / (1.0f - t * t) };
    }();
    return c;
}

// As in FloatTanh.h: the eight-lane forms live inside AVX2 functions only
// (GCC reports at the end of the file, so the setting holds to there).
#pragma GCC diagnostic ignored "-Wpsabi"

struct ShaperRun
{
    float* x; // the oversampled samples, four per base sample
    const float *gains, *tube, *solid; // per base sample
    int numSamples; // base samples
};

// The tube and solid-state shapers and the clipper, lanes / 4 base samples
// per step (the four oversampled samples of a base sample share its drive
// and shares), from base sample 'from' on; returns where it stopped.
template <typename F>
[[gnu::always_inline]] inline int shapeLanes (const ShaperRun& run, int from) noexcept
{
    using namespace floattanh;
    using I = decltype (F {} < F {});
    constexpr int lanes = (int) (sizeof (F) / sizeof (float));
    constexpr int perStep = lanes / 4;
    const auto& clip = ColourSaturator::clipper();
    const auto& tube = tubeConstants();
    int i = from;
    for (; i + perStep <= run.numSamples; i += perStep)
    {
        float* at = run.x + 4 * i;
        F x, g, wt, ws;
        __builtin_memcpy (&x, at, sizeof x);
        bool anyTube = false, anySolid = false;
        for (int lane = 0; lane < lanes; ++lane)
        {
            const int j = i + lane / 4;
            g[lane] = run.gains[j];
            wt[lane] = run.tube[j];
            ws[lane] = run.solid[j];
            anyTube = anyTube || run.tube[j] > 0.0f;
            anySolid = anySolid || run.solid[j] > 0.0f;
        }
        const F v = g * x;
        F y {};
        if (anyTube)
        {
            const F shaped = wt * (tanhLanes (v + splat<F> (0.3f)) - splat<F> (tube.t)) * splat<F> (tube.n);
            y = select ((I) (wt > splat<F> (0.0f)), shaped, y);
        }
        if (anySolid)
            for (int lane = 0; lane < lanes; ++lane)
                if (ws[lane] > 0.0f)
                    y[lane] += ws[lane] * v[lane] / std::cbrt (1.0f + std::abs (v[lane] * v[lane] * v[lane]));
        const F out = clipLanes (clip, y / g);
        __builtin_memcpy (at, &out, sizeof out);
    }
    return i;
}

void shapeBaseline (const ShaperRun& run) noexcept
{
    shapeLanes<floattanh::F4> (run, 0);
}

__attribute__ ((target ("avx2"))) void shapeAvx2 (const ShaperRun& run) noexcept
{
    shapeLanes<floattanh::F4> (run, shapeLanes<floattanh::F8> (run, 0));
}

inline int colourIndexOf (float colour) noexcept
{
    if (! std::isfinite (colour) || colour < -0.5f || colour > 2.5f)
        return -1;
    return static_cast<int> (std::lround (colour));
}

inline float driveGainOf (float drive) noexcept
{
    // 0 gives -6 dB, 30 gives +1.2 dB, 100 gives +18 dB.
    return std::pow (10.0f, (0.24f * drive - 6.0f) / 20.0f);
}
} // namespace

bool ColourSaturator::isAvailable (ShaperPath path) noexcept
{
    return path == ShaperPath::baseline || __builtin_cpu_supports ("avx2");
}

void ColourSaturator::setShaperPath (ShaperPath path) noexcept
{
    shaperPath = isAvailable (path) ? path : ShaperPath::baseline;
}

const SoftClipper& ColourSaturator::clipper() noexcept
{
    static const SoftClipper c { std::pow (10.0f, -0.010000038f), std::pow (10.0f, -0.060000040f) };
    return c;
}

ColourSaturator::ColourSaturator()
{
    shaperPath = isAvailable (ShaperPath::avx2) ? ShaperPath::avx2 : ShaperPath::baseline;
    tubeRamp.setCurrentAndTargetValue (0.0f);
    solidRamp.setCurrentAndTargetValue (0.0f);
    driveRamp.setCurrentAndTargetValue (0.0f);
    tubeConstants();
    clipper();
}

ColourSaturator::~ColourSaturator() = default;

void ColourSaturator::prepare (double newSampleRate, int maxBlockSize, int numChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    maxBlock = std::max (1, maxBlockSize);
    preparedChannels = std::clamp (numChannels, 1, maxChannels);

    // Two 2x half-band polyphase IIR stages at maximum quality, without the
    // fractional delay that would round the latency up to whole samples:
    // the clean path is delayed by the rounded latency instead.
    oversampler.prepare (preparedChannels, maxBlock);
    prepared = true;
    latency = std::clamp (static_cast<int> (std::lround (oversampler.getLatencyInSamples())), 0, maxLatency);

    delayed.setSize (maxChannels, maxBlock);
    delayed.clear();
    tubeWeights.assign ((size_t) maxBlock, 0.0f);
    solidWeights.assign ((size_t) maxBlock, 0.0f);
    driveGains.assign ((size_t) maxBlock, 1.0f);

    tubeRamp.reset (static_cast<int> (std::floor (sampleRate * 0.03)));
    solidRamp.reset (static_cast<int> (std::floor (sampleRate * 0.03)));
    driveRamp.reset (static_cast<int> (std::floor (sampleRate * 0.05)));

    // An 8 Hz DC blocker on the saturated path: the tube curve's bias
    // produces an offset that the clean share must not get.
    dcCoefficient = static_cast<float> (std::exp (-2.0 * 3.14159265358979323846 * 8.0 / sampleRate));

    for (auto& ring : delayRing)
        ring.fill (0.0f);
    delayIndex.fill (0);

    clearRunningState();
}

void ColourSaturator::clearRunningState() noexcept
{
    oversampler.reset();
    dcPrevIn.fill (0.0f);
    dcPrevOut.fill (0.0f);
    oversampledActive = false;
}

void ColourSaturator::reset() noexcept
{
    clearRunningState();
}

void ColourSaturator::update (float colour, float drive) noexcept
{
    const int index = colourIndexOf (colour);
    tubeRamp.setTargetValue (index == 1 ? 1.0f : 0.0f);
    solidRamp.setTargetValue (index == 2 ? 1.0f : 0.0f);
    if (std::isfinite (drive))
        driveRamp.setTargetValue (std::clamp (drive, 0.0f, 100.0f));
}

void ColourSaturator::snapToParameters (float colour, float drive) noexcept
{
    const int index = colourIndexOf (colour);
    tubeRamp.setCurrentAndTargetValue (index == 1 ? 1.0f : 0.0f);
    solidRamp.setCurrentAndTargetValue (index == 2 ? 1.0f : 0.0f);
    if (std::isfinite (drive))
        driveRamp.setCurrentAndTargetValue (std::clamp (drive, 0.0f, 100.0f));
}

inline float ColourSaturator::delaySample (int channel, float x) noexcept
{
    if (latency <= 0)
        return x;
    auto& ring = delayRing[(size_t) channel];
    int& index = delayIndex[(size_t) channel];
    const float out = ring[(size_t) index];
    ring[(size_t) index] = x;
    index = index + 1 < latency ? index + 1 : 0;
    return out;
}

void ColourSaturator::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numSamples <= 0 || numChannels <= 0)
        return;

    if (! prepared) // not prepared: the clipper alone keeps peaks in bounds
    {
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                channels[ch][i] = clipper().process (boundedSample (channels[ch][i]));
        return;
    }

    numChannels = std::min (numChannels, preparedChannels);

    // The caller never passes more than the prepared block; if it does, the
    // block is taken in pieces rather than overrunning the buffers.
    std::array<float*, maxChannels> pointers {};
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (maxBlock, numSamples - done);
        for (int ch = 0; ch < numChannels; ++ch)
            pointers[(size_t) ch] = channels[ch] + done;
        processChunk (pointers.data(), numChannels, n);
        done += n;
    }
}

void ColourSaturator::processChunk (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto& clip = clipper();

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            channels[ch][i] = boundedSample (channels[ch][i]);

    float* const wt = tubeWeights.data();
    float* const ws = solidWeights.data();
    float* const gains = driveGains.data();

    float largestShare = 0.0f;
    const bool driveGliding = driveRamp.isSmoothing();
    const float steadyGain = driveGainOf (driveRamp.getTargetValue());
    for (int i = 0; i < numSamples; ++i)
    {
        wt[i] = tubeRamp.getNextValue();
        ws[i] = solidRamp.getNextValue();
        const float drive = driveRamp.getNextValue();
        gains[i] = driveGliding ? driveGainOf (drive) : steadyGain;
        largestShare = std::max (largestShare, wt[i] + ws[i]);
    }

    if (! (largestShare > 0.0f))
    {
        // Clean only: the delayed input, clipped; the oversampler rests.
        oversampledActive = false;
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                channels[ch][i] = clip.process (delaySample (ch, channels[ch][i]));
        return;
    }

    if (! oversampledActive)
    {
        // Start the saturated path from rest, not from whatever it held when
        // it was last used.
        oversampler.reset();
        dcPrevIn.fill (0.0f);
        dcPrevOut.fill (0.0f);
        oversampledActive = true;
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* d = delayed.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            d[i] = delaySample (ch, channels[ch][i]);
    }

    oversampler.processUp (channels, numChannels, numSamples);

    // The shapers, on as many oversampled samples at a time as the processor
    // takes (the same bits on every path).
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const ShaperRun run { oversampler.upsampled (ch), gains, wt, ws, numSamples };
        if (shaperPath == ShaperPath::avx2)
            shapeAvx2 (run);
        else
            shapeBaseline (run);
    }

    oversampler.processDown (channels, numChannels, numSamples);

    const float r = dcCoefficient;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* out = channels[ch];
        const float* d = delayed.getReadPointer (ch);
        float prevIn = dcPrevIn[(size_t) ch];
        float prevOut = dcPrevOut[(size_t) ch];
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = out[i];
            prevOut = r * prevOut + (x - prevIn);
            prevIn = x;
            out[i] = clip.process ((1.0f - wt[i] - ws[i]) * d[i] + prevOut);
        }
        dcPrevIn[(size_t) ch] = prevIn;
        dcPrevOut[(size_t) ch] = prevOut;
    }
}
} // namespace k76
