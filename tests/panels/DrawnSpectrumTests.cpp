// What a spectrum view draws and when: the picture it takes of a band
// spectrum, and the feed that rests while only silence arrives.
#include "panels/DrawnSpectrum.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace
{
// One tick's worth of audio: nothing, zeros, or a piece of noise.
enum class Tick
{
    nothing,
    zeros,
    sound
};
} // namespace

TEST (DrawnSpectrum, TheRestingFeedEndsWhereThePlainFeedDoes)
{
    BandSpectrum plain, resting;
    k76::AudioTapFifo plainTap, restingTap;
    const auto noise = k76test::pinkNoise (0.2, 1600, 3);
    const std::vector<float> zeros (1600, 0.0f);

    std::vector<Tick> ticks (10, Tick::nothing);
    ticks.insert (ticks.end(), 5, Tick::zeros);
    ticks.insert (ticks.end(), 6, Tick::sound);
    ticks.insert (ticks.end(), 200, Tick::zeros); // long enough to come back to rest
    ticks.insert (ticks.end(), 3, Tick::nothing);
    ticks.insert (ticks.end(), 2, Tick::sound);
    ticks.insert (ticks.end(), 200, Tick::nothing);

    int i = 0;
    for (auto t : ticks)
    {
        for (auto* tap : { &plainTap, &restingTap })
            if (t != Tick::nothing)
                tap->pushSamples ((t == Tick::sound ? noise : zeros).data(), 1600);
        plain.feed (plainTap, 48000.0);
        feedUnlessAtRest (resting, restingTap, 48000.0);
        for (int k = 0; k < BandSpectrum::numBands; ++k)
            ASSERT_EQ (plain.getBandLevel (k), resting.getBandLevel (k)) << "tick " << i << ", band " << k;
        ASSERT_EQ (plainTap.getNumReady(), restingTap.getNumReady());
        ++i;
    }
    EXPECT_EQ (plain.getBandLevel (30), BandSpectrum::silentLevel); // at rest again at the end
}

TEST (DrawnSpectrum, APictureChangesByATenthOfAPixelOrWhenItSinksOutOfSight)
{
    BandSpectrum spectrum;
    k76::AudioTapFifo tap;
    // A plot of 72 dB on 72 pixels: a tenth of a pixel is 0.1 dB.
    DrawnSpectrum picture (-84.0f);
    EXPECT_FALSE (picture.take (spectrum, 72.0f, 72.0f)); // silence is the picture it starts with

    const auto noise = k76test::pinkNoise (0.2, 2048, 9);
    tap.pushSamples (noise.data(), 2048);
    spectrum.feed (tap, 48000.0);
    EXPECT_TRUE (picture.take (spectrum, 72.0f, 72.0f));
    EXPECT_FALSE (picture.take (spectrum, 72.0f, 72.0f));
    for (int k = 1; k < BandSpectrum::numBands - 1; ++k)
        if (spectrum.getBandLevel (k) > -84.0f)
        {
            EXPECT_EQ (picture.getLevel (k), spectrum.getBandLevel (k)) << k;
        }

    // Sinking at 0.7 dB a tick moves the picture every tick, until every band is below the floor.
    int ticks = 0;
    while (picture.take ((spectrum.feed (tap, 48000.0), spectrum), 72.0f, 72.0f) && ticks < 1000)
        ++ticks;
    EXPECT_GT (ticks, 10);
    EXPECT_LT (ticks, 1000);
    for (int k = 0; k < BandSpectrum::numBands; ++k)
        EXPECT_EQ (picture.getLevel (k), -84.0f) << k;
    for (int n = 0; n < 5; ++n)
    {
        spectrum.feed (tap, 48000.0);
        EXPECT_FALSE (picture.take (spectrum, 72.0f, 72.0f));
    }
    // Between band centres the picture reads as the spectrum does.
    EXPECT_FLOAT_EQ (picture.levelAt (1000.0f), -84.0f);
}
