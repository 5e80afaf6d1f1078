// The four-lane tanh against the C library's tanhf it stands in for: the same
// bits over a dense sweep of all floats and around every branch of the
// algorithm (an exhaustive run over all 2^32 inputs matched as well).
#include "engine/dsp/FloatTanh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
float fromBits (std::uint32_t b)
{
    float f;
    std::memcpy (&f, &b, sizeof f);
    return f;
}

bool sameResult (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0 || (a != a && b != b);
}

int countMismatches (const std::vector<std::uint32_t>& patterns)
{
    int mismatches = 0;
    for (size_t i = 0; i + 4 <= patterns.size(); i += 4)
    {
        const k76::floattanh::F4 x { fromBits (patterns[i]), fromBits (patterns[i + 1]), fromBits (patterns[i + 2]),
                                     fromBits (patterns[i + 3]) };
        const auto y = k76::tanh4 (x);
        for (int lane = 0; lane < 4; ++lane)
            if (! sameResult (y[lane], std::tanh (x[lane])))
                ++mismatches;
    }
    return mismatches;
}
} // namespace

TEST (FloatTanh, SameBitsAsTheLibraryOverASweepOfAllFloats)
{
    std::vector<std::uint32_t> patterns;
    for (std::uint64_t b = 0; b < (1ull << 32); b += 257)
        patterns.push_back ((std::uint32_t) b);
    patterns.resize (patterns.size() / 4 * 4);
    EXPECT_EQ (countMismatches (patterns), 0);
}

TEST (FloatTanh, SameBitsAsTheLibraryAroundEveryBranch)
{
    // |x| limits of the vector path (2^-20, 22), tanh's switch at 1, and the
    // arguments 2|x| where the exponential's reduction changes: ln 2 / 2,
    // 1.5 ln 2 and every whole multiple of ln 2 up to 44.
    std::vector<float> edges { 0x1p-20f, 22.0f, 1.0f, 0.5f * 0.34657359f, 0.5f * 1.03972077f };
    for (int k = 1; k <= 64; ++k)
        edges.push_back (0.5f * 0.69314718f * (float) k + 0.25f * 0.69314718f);
    for (int k = 1; k <= 64; ++k)
        edges.push_back (0.25f * 0.69314718f * (float) k);
    std::vector<std::uint32_t> patterns;
    for (std::uint32_t special : { 0u, 0x80000000u, 0x7f800000u, 0xff800000u, 0x7fc00000u, 1u, 0x7f7fffffu,
                                   0x24000000u, 0x33000000u })
        patterns.push_back (special);
    for (float e : edges)
    {
        std::uint32_t b;
        std::memcpy (&b, &e, sizeof b);
        for (std::uint32_t d = 0; d < 2048; ++d)
            for (std::uint32_t sign : { 0u, 0x80000000u })
                patterns.push_back (((b - 1024 + d) & 0x7fffffffu) | sign);
    }
    patterns.resize (patterns.size() / 4 * 4);
    EXPECT_EQ (countMismatches (patterns), 0);
}

// The clipper on four lanes against SoftClipper::process, for clippers of
// the shapes the units use (a knee 1 dB under the limit, the limiter's
// output clipper, a narrow 0.2 dB span): the same bits over a sweep of all
// floats, and around each knee and limit.
TEST (FloatTanh, ClipperOnLanesGivesTheScalarClippersBits)
{
    const k76::SoftClipper clippers[] = { { 1.74f, 1.55f }, { 1.25892541f, 1.12201845f }, { 0.87096358f, 0.85113806f } };
    for (const auto& clip : clippers)
    {
        std::vector<std::uint32_t> patterns;
        for (std::uint64_t b = 0; b < (1ull << 32); b += 1021)
            patterns.push_back ((std::uint32_t) b);
        for (float edge : { clip.knee, clip.limit, 2.0f * clip.limit - clip.knee })
        {
            std::uint32_t b;
            std::memcpy (&b, &edge, sizeof b);
            for (std::uint32_t d = 0; d < 4096; ++d)
                for (std::uint32_t sign : { 0u, 0x80000000u })
                    patterns.push_back ((b - 2048 + d) | sign);
        }
        int mismatches = 0;
        for (size_t i = 0; i + 4 <= patterns.size(); i += 4)
        {
            const k76::floattanh::F4 x { fromBits (patterns[i]), fromBits (patterns[i + 1]), fromBits (patterns[i + 2]),
                                         fromBits (patterns[i + 3]) };
            const auto y = k76::clip4 (clip, x);
            for (int lane = 0; lane < 4; ++lane)
                if (! sameResult (y[lane], clip.process (x[lane])))
                    ++mismatches;
        }
        EXPECT_EQ (mismatches, 0) << clip.limit;
    }
}
