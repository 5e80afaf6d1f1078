// The audio thread allocates nothing and takes no lock: this test program
// replaces the global allocation functions and (outside sanitizer builds)
// pthread_mutex_lock, and counts calls made while processBlock runs.
#include "tests/engine/TessaraTestAccess.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// With 0 the override of pthread_mutex_lock is not compiled, so the lock count stays at zero and
// the lock assertions hold trivially; only allocations are really tested. The self-check at the
// start of the test is left out as well.
#define K76_COUNT_LOCKS 0
#else
#define K76_COUNT_LOCKS 1
#endif

namespace
{
// Set per thread, so allocations and locks on other threads are not counted while the audio call
// is watched. The counters themselves are shared and therefore atomic.
thread_local bool watching = false;
std::atomic<int> allocations { 0 };
std::atomic<int> locks { 0 };

void* countedAlloc (std::size_t size)
{
    if (watching)
        allocations.fetch_add (1);
    // malloc may return null for size 0, but operator new must return a usable pointer, so one
    // byte is asked for instead.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc (std::size_t size, std::align_val_t align)
{
    if (watching)
        allocations.fetch_add (1);
    const auto a = std::max ((std::size_t) align, sizeof (void*));
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 100 bytes
    // at alignment 64 become (100 + 63) / 64 * 64 = 128.
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
// The nothrow forms do not go through countedAlloc, because they must report failure as null and
// not by an exception.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (watching)
        allocations.fetch_add (1);
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    if (watching)
        allocations.fetch_add (1);
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t align) { return countedAlignedAlloc (size, align); }
void* operator new[] (std::size_t size, std::align_val_t align) { return countedAlignedAlloc (size, align); }
// Memory from both malloc and aligned_alloc is released by free, so every delete form can share
// it. Deletes are not counted.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

#if K76_COUNT_LOCKS
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    // Looked up once, at the first call. RTLD_NEXT skips this definition and finds the library's
    // own; a direct call by name would recurse for ever.
    static const Lock next = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (watching)
        locks.fetch_add (1);
    return next (mutex);
}
#endif

namespace
{
using k76test::setParameter;

// Counts within a scope. The counters are cleared before watching starts, and they keep their
// values after the scope ends so that the assertions can read them.
struct Watch
{
    Watch()
    {
        allocations = 0;
        locks = 0;
        watching = true;
    }
    ~Watch() { watching = false; }
};

struct Case
{
    const char* what;
    int blockSize;
    bool mono;
    std::vector<std::pair<const char*, float>> settings;
};
} // namespace

TEST (RealtimeSafety, ProcessBlockAllocatesNothingAndTakesNoLock)
{
#if K76_COUNT_LOCKS
    // The counting itself works.
    {
        // Built before the watch, so only taking the lock is counted and not setting up the mutex.
        juce::CriticalSection cs;
        Watch watch;
        const juce::ScopedLock sl (cs);
        auto* p = new int (3);
        delete p;
        // Watching ends before the expectations, whose own work in gtest must not add to the
        // counts.
        watching = false;
        EXPECT_EQ (locks.load(), 1);
        EXPECT_EQ (allocations.load(), 1);
    }
#endif

    const Case cases[] = {
        { "defaults", 512, false, {} },
        { "every stage, taps, feed", 512, false, { { "loudnessOn", 1 }, { "inputColour", 1 }, { "inputClarify", 60 }, { "outputPhaseAlign", 1 }, { "eqHighPass", 1 }, { "deEsserListen", 1 } } },
        { "solid state, mono, loudness Measure", 256, true, { { "loudnessOn", 1 }, { "loudnessMode", 1 }, { "inputColour", 2 } } },
        { "bypass and Audiobook", 512, false, { { "loudnessOn", 1 }, { "loudnessTarget", 3 }, { "bypass", 1 } } },
    };

    for (const auto& c : cases)
    {
        Tessara p;
        if (c.mono)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            ASSERT_TRUE (p.setBusesLayout (layout));
        }
        for (auto [id, value] : c.settings)
            setParameter (p, id, value);
        // Preparation and the requests below run outside any watch, so they are free to allocate.
        p.prepareToPlay (48000.0, c.blockSize);
        p.setPanelTaps (true);
        p.setGraphFeed (true);
        p.startAcxCheck();
        p.startMeasurement();

        auto signal = k76test::toStereo (k76test::pinkNoise (0.1, 48000, 5));
        juce::MidiBuffer midi;
        int step = 0;
        for (int start = 0; start < signal.getNumSamples(); start += c.blockSize, ++step)
        {
            // Parameter moves, order changes and requests between blocks.
            if (step == 20)
                setParameter (p, "compressorOn", 0.0f);
            if (step == 30)
                p.setStageOrder ({ 4, 2, 0, 3, 1 });
            if (step == 40)
                setParameter (p, "inputOn", 0.0f);
            if (step == 50)
                setParameter (p, "outputLevel", 6.0f);

            // Every third block is twice the prepared size, so oversized blocks are covered too.
            // At 512 the steps advance by 1024, 512, 512 and so on, and 48000 samples take 70
            // blocks, enough to reach the change at step 50.
            const int n = std::min (c.blockSize * (step % 3 == 0 ? 2 : 1), signal.getNumSamples() - start);
            // Refers to the signal's own samples, so the processing happens in place.
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, n);
            {
                Watch watch;
                p.processBlock (block, midi);
            }
            ASSERT_EQ (allocations.load(), 0) << c.what << ", block " << step;
            ASSERT_EQ (locks.load(), 0) << c.what << ", block " << step;
            // Corrects the loop's fixed increment to the n samples used: after 1024 samples at
            // block size 512 this adds 512 and the loop adds the other 512.
            start += n - c.blockSize;
        }
    }
}
