// The loudness section as a unit of its own, fed by a parameter source of
// the test's and driven the way the processor drives it per chunk.
#include "engine/LoudnessSection.h"
#include "engine/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
struct FixedParameters final : k76::ParameterSource
{
    std::map<std::string, float> values;
    float value (const char* id) const noexcept override
    {
        const auto it = values.find (id);
        return it == values.end() ? 0.0f : it->second;
    }
};

constexpr double fs = 48000.0;
constexpr int chunkSize = 480;

// Prepared and switched on, as the processor leaves it after preparation.
void prepareOn (k76::LoudnessSection& section)
{
    section.prepare (fs, chunkSize);
    section.setOnTarget (1.0f);
    section.snapRamps();
    section.updateSettings (false);
    section.settleGain();
}

// A 997 Hz tone on both channels through the section, OUTPUT at unity and no
// order fade; returns the left channel as it leaves.
std::vector<float> runTone (k76::LoudnessSection& section, float amplitude, int chunks, std::vector<float>* input = nullptr)
{
    std::vector<float> left (chunkSize), right (chunkSize), share (chunkSize, 1.0f), fade (chunkSize, 1.0f), out;
    long long t = 0;
    for (int c = 0; c < chunks; ++c)
    {
        for (int i = 0; i < chunkSize; ++i, ++t)
            left[(size_t) i] = right[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * 997.0 * (double) t / fs);
        if (input != nullptr)
            input->insert (input->end(), left.begin(), left.end());
        section.updateSettings (false);
        section.process (left.data(), right.data(), 2, chunkSize, share.data(), fade.data());
        section.publish();
        out.insert (out.end(), left.begin(), left.end());
    }
    return out;
}
} // namespace

TEST (LoudnessSection, MeasureModeWithoutBaseOnlyDelaysByTheLookAhead)
{
    FixedParameters parameters;
    parameters.values[k76::ids::loudnessMode] = 1.0f;
    k76::LoudnessSection section (parameters);
    prepareOn (section);

    std::vector<float> input;
    const auto out = runTone (section, 0.5f, 20, &input);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], i < (size_t) k76::LoudnessSection::lookAhead ? 0.0f : input[i - k76::LoudnessSection::lookAhead]) << i;
    EXPECT_EQ (section.read().loudnessGainDb, 0.0f);
}

TEST (LoudnessSection, MeasuredTakeBecomesTheBaseAndTheOffsetApplies)
{
    FixedParameters parameters;
    parameters.values[k76::ids::loudnessMode] = 1.0f;
    parameters.values[k76::ids::loudnessTarget] = 0.0f; // Podcast, -16 LUFS
    k76::LoudnessSection section (parameters);
    prepareOn (section);

    EXPECT_FALSE (section.captureBase().has_value()); // no measurement runs

    section.startMeasurement();
    runTone (section, 0.1f, 200);
    const float integrated = section.read().integratedLufs;
    ASSERT_GT (integrated, -100.0f);

    const auto base = section.captureBase();
    ASSERT_TRUE (base.has_value());
    EXPECT_FLOAT_EQ (*base, integrated);
    EXPECT_TRUE (section.hasBase());
    EXPECT_FALSE (section.isMeasuring());
    EXPECT_FLOAT_EQ (section.loudnessOffset(), -16.0f - integrated);

    // The offset is what the section now applies: the take comes out at the target.
    runTone (section, 0.1f, 300);
    EXPECT_NEAR (section.read().loudnessGainDb, -16.0f - integrated, 0.01f);
    EXPECT_NEAR (section.read().shortTermLufs, -16.0f, 0.2f); // the integration counts in 0.05 LU bins
}

TEST (LoudnessSection, AutoRiderRaisesAQuietVoiceTowardTheTarget)
{
    FixedParameters parameters;
    parameters.values[k76::ids::loudnessTarget] = 0.0f; // Podcast, -16 LUFS
    k76::LoudnessSection section (parameters);
    prepareOn (section);

    runTone (section, 0.03f, 300); // about -30 LUFS, three seconds
    const auto r = section.read();
    EXPECT_GT (r.loudnessGainDb, 3.0f);
    EXPECT_LT (r.loudnessGainDb, 18.0f);
    EXPECT_FALSE (r.riderHolding);
}
