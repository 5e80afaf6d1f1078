/*
 * Raises blocks to four times the rate and brings them back through chains of first-order allpass
 * sections, with left, right and both filter paths computed together in one vector. prepare must
 * run first: it turns the JUCE filter designs into coefficients and sizes the buffers. processUp
 * fills those buffers, the caller may work on them in place, and processDown reads them back.
 * Filter states carry over from block to block, separately for each direction, until reset clears
 * them.
 */
#include "engine/dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace k76
{
namespace
{
// The transition widths and stopband attenuations of JUCE's two-stage
// half-band IIR oversampler at maximum quality.
struct StageDesign
{
    float widthUp, stopbandUp, widthDown, stopbandDown;
};
// The second stage runs at twice the rate, where the audio band fills half as much of the
// spectrum, so its transition may be twice as wide (0.10 against 0.05 going up).
constexpr std::array<StageDesign, 2> stageDesigns { { { 0.10f * 0.5f, -90.0f, 0.12f * 0.5f, -75.0f },
                                                      { 0.10f, -90.0f + 10.0f, 0.12f, -75.0f + 10.0f } } };
} // namespace

void HalfBandOversampler::Cascade::design (float transitionWidth, float stopbandDb)
{
    auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth,
                                                                                                     stopbandDb);
    // The direct path's sections, then the delayed path's after its delay.
    std::vector<float> direct, delayed;
    for (int i = 0; i < structure.directPath.size(); ++i)
        direct.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        delayed.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

    // JUCE splits the list of sections as numStages - numStages / 2 direct.
    const int total = (int) (direct.size() + delayed.size());
    // An odd count leaves the extra section on the direct path: 5 sections split into 3 direct and
    // 2 delayed.
    const int directCount = total - total / 2;
    std::vector<float> all (direct);
    all.insert (all.end(), delayed.begin(), delayed.end());
    direct.assign (all.begin(), all.begin() + directCount);
    delayed.assign (all.begin() + directCount, all.end());
    jassert (direct.size() == delayed.size() || direct.size() == delayed.size() + 1);
    jassert ((int) direct.size() <= maxSections);

    paired = (int) delayed.size();
    extraDirect = direct.size() > delayed.size();
    sections = total;
    for (int n = 0; n < (int) direct.size(); ++n)
    {
        const float d = direct[(size_t) n];
        // An unpaired section has no delayed partner; its zero only fills lanes whose result run
        // discards.
        const float e = n < paired ? delayed[(size_t) n] : 0.0f;
        alpha[(size_t) n] = Lanes { d, d, e, e };
    }
    state.fill (Lanes {});
}

inline HalfBandOversampler::Lanes HalfBandOversampler::Cascade::run (Lanes v) noexcept
{
    // Each section: out = alpha * in + s; s = in - alpha * out.
    for (int n = 0; n < paired; ++n)
    {
        const Lanes a = alpha[(size_t) n];
        const Lanes out = a * v + state[(size_t) n];
        state[(size_t) n] = v - a * out;
        v = out;
    }
    if (extraDirect)
    {
        const Lanes a = alpha[(size_t) paired];
        const Lanes out = a * v + state[(size_t) paired];
        state[(size_t) paired] = v - a * out;
        // The delayed lanes skip this section and keep their values from before it.
        v = Lanes { out[0], out[1], v[2], v[3] };
    }
    return v;
}

void HalfBandOversampler::Cascade::snapToZero() noexcept
{
    const int count = paired + (extraDirect ? 1 : 0);
    for (int n = 0; n < count; ++n)
        for (int lane = 0; lane < 4; ++lane)
        {
            float x = state[(size_t) n][lane];
            // The negated test is also true for NaN, so a NaN state is cleared at the end of the
            // block instead of circulating from then on.
            if (! (x < -1.0e-8f || x > 1.0e-8f))
                state[(size_t) n][lane] = 0.0f;
        }
}

void HalfBandOversampler::prepare (int numChannels, int maxBlockSize)
{
    preparedChannels = std::clamp (numChannels, 1, maxChannels);
    maxBlock = std::max (1, maxBlockSize);
    for (size_t s = 0; s < stages.size(); ++s)
    {
        stages[s].up.design (stageDesigns[s].widthUp, stageDesigns[s].stopbandUp);
        stages[s].down.design (stageDesigns[s].widthDown, stageDesigns[s].stopbandDown);
    }
    // Both buffers are sized even for one channel, since processUp writes the second one too.
    for (auto& b : buffers)
        b.assign ((size_t) (maxBlock * factor), 0.0f);

    // Built only to read its latency. The 2 is the number of doubling stages, and the last
    // argument turns off the extra delay for a whole-sample latency.
    juce::dsp::Oversampling<float> reference ((size_t) preparedChannels, 2,
                                              juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    latency = reference.getLatencyInSamples();
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& s : stages)
    {
        s.up.state.fill (Lanes {});
        s.down.state.fill (Lanes {});
        s.downDelay = Lanes {};
    }
}

void HalfBandOversampler::processUp (const float* const* channels, int numChannels, int numSamples) noexcept
{
    // Samples beyond the prepared block are dropped, because each buffer holds no more than 4 *
    // maxBlock.
    numSamples = std::min (numSamples, maxBlock);
    const bool stereo = numChannels >= 2 && preparedChannels >= 2;
    const float* left = channels[0];
    const float* right = stereo ? channels[1] : channels[0];
    float* outLeft = buffers[0].data();
    float* outRight = buffers[1].data();
    auto& first = stages[0].up;
    auto& second = stages[1].up;

    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i], r = right[i];
        const Lanes y = first.run (Lanes { l, r, l, r });
        // y holds two successive samples per channel, the direct path's first. The second stage
        // must take them in that order because its state advances with each run; input sample i
        // ends up at 4 * i to 4 * i + 3.
        const Lanes z0 = second.run (Lanes { y[0], y[1], y[0], y[1] });
        const Lanes z1 = second.run (Lanes { y[2], y[3], y[2], y[3] });
        float* a = outLeft + 4 * i;
        float* b = outRight + 4 * i;
        a[0] = z0[0];
        a[1] = z0[2];
        a[2] = z1[0];
        a[3] = z1[2];
        b[0] = z0[1];
        b[1] = z0[3];
        b[2] = z1[1];
        b[3] = z1[3];
    }
    first.snapToZero();
    second.snapToZero();
}

void HalfBandOversampler::processDown (float* const* channels, int numChannels, int numSamples) noexcept
{
    numSamples = std::min (numSamples, maxBlock);
    const bool stereo = numChannels >= 2 && preparedChannels >= 2;
    const float* inLeft = buffers[0].data();
    const float* inRight = buffers[1].data();
    auto& first = stages[0];
    auto& second = stages[1];
    Lanes firstDelay = first.downDelay, secondDelay = second.downDelay;
    const Lanes half { 0.5f, 0.5f, 0.5f, 0.5f };

    for (int i = 0; i < numSamples; ++i)
    {
        const float* a = inLeft + 4 * i;
        const float* b = inRight + 4 * i;
        // Second stage: four samples to two, the delayed path's output one
        // sample late.
        const Lanes p = second.down.run (Lanes { a[0], b[0], a[1], b[1] });
        // Only the first two lanes count here: they average this direct output with the delayed
        // output kept from the previous pair.
        const Lanes u0 = (secondDelay + p) * half;
        secondDelay = Lanes { p[2], p[3], p[2], p[3] };
        const Lanes q = second.down.run (Lanes { a[2], b[2], a[3], b[3] });
        const Lanes u1 = (secondDelay + q) * half;
        secondDelay = Lanes { q[2], q[3], q[2], q[3] };
        // First stage: two samples to one.
        const Lanes w = first.down.run (Lanes { u0[0], u0[1], u1[0], u1[1] });
        const Lanes out = (firstDelay + w) * half;
        firstDelay = Lanes { w[2], w[3], w[2], w[3] };
        channels[0][i] = out[0];
        // With one channel, channels[1] is neither read nor written.
        if (stereo)
            channels[1][i] = out[1];
    }
    second.down.snapToZero();
    first.down.snapToZero();

    // The local delays go back to the stages so that the next block continues without a break.
    first.downDelay = firstDelay;
    second.downDelay = secondDelay;
}
} // namespace k76
