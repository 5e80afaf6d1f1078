/*
 * Checks a float ring that hands audio samples from one thread to another: a push stores as many
 * samples as there is room for and returns that count, and a read takes the oldest ones first.
 * Where order matters the sample values are running indices, so a lost, repeated or swapped sample
 * shows as a wrong number. The concurrent test compares what the writer saw accepted with what the
 * reader received. The last test works through the engine object, which exposes several taps, and
 * checks which of them a switch of the graph feed empties.
 */
#include "engine/AudioTapFifo.h"
#include "engine/Tessara.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using k76::AudioTapFifo;

TEST (AudioTap, APushWritesWhatFitsAndDropsTheRest)
{
    struct Case
    {
        int first, second;
        int storedAfterFirst, storedAfterSecond;
    };
    // A fresh tap takes at most 32767 samples. With 30000 already stored, only 2767 of the next
    // 5000 fit.
    const Case cases[] = {
        { 40000, 0, 32767, 32767 },
        { 32767, 1, 32767, 32767 },
        { 30000, 5000, 30000, 32767 },
        { 0, 10, 0, 10 },
    };

    for (const auto& c : cases)
    {
        AudioTapFifo tap;
        std::vector<float> ramp ((size_t) std::max (c.first, c.second));
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = (float) i;

        EXPECT_EQ (tap.pushSamples (ramp.data(), c.first), c.storedAfterFirst);
        EXPECT_EQ (tap.getNumReady(), c.storedAfterFirst);
        tap.pushSamples (ramp.data(), c.second);
        EXPECT_EQ (tap.getNumReady(), c.storedAfterSecond);

        // The oldest samples are kept, in order.
        std::vector<float> out ((size_t) AudioTapFifo::ringSize);
        const int n = tap.read (out.data(), AudioTapFifo::ringSize);
        ASSERT_EQ (n, c.storedAfterSecond);
        // Both pushes start at ramp[0], so the values restart at 0 after the first push; only its
        // part can be compared with the index.
        for (int i = 0; i < std::min (n, c.storedAfterFirst); ++i)
            ASSERT_EQ (out[(size_t) i], (float) i);
    }
}

TEST (AudioTap, MixdownAveragesTheChannels)
{
    struct Case
    {
        std::vector<float> channelValues;
        float expected;
    };
    const Case cases[] = {
        { { 1.0f, -1.0f }, 0.0f },
        { { 0.25f }, 0.25f },
        { { 0.5f, 0.25f }, 0.375f },
        { { 0.3f, 0.6f, 0.9f }, 0.6f },
    };

    for (const auto& c : cases)
    {
        const int numChannels = (int) c.channelValues.size();
        juce::AudioBuffer<float> buffer (numChannels, 100);
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), c.channelValues[(size_t) ch], 100);

        AudioTapFifo tap;
        EXPECT_EQ (tap.pushMixdown (buffer), 100);
        float out[100];
        ASSERT_EQ (tap.read (out, 100), 100);
        // A tolerance is needed because values such as 0.3, 0.6 and 0.9 have no exact float form.
        for (float v : out)
            ASSERT_NEAR (v, c.expected, 1e-6);
    }

    AudioTapFifo tap;
    juce::AudioBuffer<float> none (0, 64);
    EXPECT_EQ (tap.pushMixdown (none), 0);
    EXPECT_EQ (tap.getNumReady(), 0);
}

TEST (AudioTap, WrapsAroundTheRing)
{
    AudioTapFifo tap;
    std::vector<float> chunk (3001), out (5000);
    float next = 0.0f, expected = 0.0f;
    // 40 rounds push 120040 samples, several times the capacity. Reads start smaller than the
    // chunk and grow by 100, so the backlog climbs to 5511 after round 10 and then shrinks.
    for (int round = 0; round < 40; ++round)
    {
        for (auto& v : chunk)
            v = next++;
        ASSERT_EQ (tap.pushSamples (chunk.data(), (int) chunk.size()), 3001);
        const int n = tap.read (out.data(), 2000 + round * 100);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (out[(size_t) i], expected++);
        if (tap.getNumReady() > 20000)
            tap.drain(), expected = next;
    }
}

// One writer and one reader thread: every sample that fitted arrives once, in order.
TEST (AudioTap, ConcurrentWriterAndReaderLoseNothingThatFitted)
{
    AudioTapFifo tap;
    // Below 2^24, so each index survives the trip through float and back to int exactly.
    constexpr int total = 3000000;
    std::atomic<bool> writerDone { false };
    std::vector<int> accepted, received;
    accepted.reserve (total);
    received.reserve (total);

    std::thread writer ([&] {
        std::mt19937 random (7);
        std::vector<float> chunk (4096);
        int next = 0;
        while (next < total)
        {
            const int n = std::min (total - next, 1 + (int) (random() % 4096));
            for (int i = 0; i < n; ++i)
                chunk[(size_t) i] = (float) (next + i);
            // Only the first written samples of a chunk got in. next still advances by n, so
            // dropped samples leave a gap in accepted that received must show too.
            const int written = tap.pushSamples (chunk.data(), n);
            for (int i = 0; i < written; ++i)
                accepted.push_back (next + i);
            next += n;
            if (random() % 8 == 0)
                std::this_thread::yield();
        }
        writerDone.store (true);
    });

    std::thread reader ([&] {
        std::mt19937 random (11);
        std::vector<float> out (8192);
        for (;;)
        {
            // Loaded before the read: if it is true, the last push had already finished, and an
            // empty read after it is final.
            const bool done = writerDone.load();
            const int n = tap.read (out.data(), 1 + (int) (random() % 8192));
            for (int i = 0; i < n; ++i)
                received.push_back ((int) out[(size_t) i]);
            if (done && n == 0 && tap.getNumReady() == 0)
                break;
            if (n == 0)
                std::this_thread::yield();
        }
    });

    // The two vectors are plain data, each filled by one thread; they may be compared only after
    // both joins.
    writer.join();
    reader.join();
    EXPECT_GT (accepted.size(), (size_t) 0);
    ASSERT_EQ (received.size(), accepted.size());
    EXPECT_TRUE (received == accepted);
}

TEST (AudioTap, SwitchingTheGraphFeedOnDrainsOldAudio)
{
    Tessara p;
    const float stale[64] {};
    // The three counts differ so that each tap can be told apart; the sample values play no part.
    p.getGraphInputTap().pushSamples (stale, 64);
    p.getGraphOutputTap().pushSamples (stale, 32);
    p.getEqTap().pushSamples (stale, 16);

    // Off first, so that the next call is a change from off to on. Switching off by itself
    // discards nothing.
    p.setGraphFeed (false);
    EXPECT_EQ (p.getGraphInputTap().getNumReady(), 64);
    p.setGraphFeed (true);
    EXPECT_EQ (p.getGraphInputTap().getNumReady(), 0);
    EXPECT_EQ (p.getGraphOutputTap().getNumReady(), 0);
    EXPECT_EQ (p.getEqTap().getNumReady(), 16); // the panel taps are the panels' to read
}
