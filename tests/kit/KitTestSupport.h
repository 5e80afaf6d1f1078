#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kittest
{
// What reaches the host from a processor: gesture starts and ends, value
// changes (and how many came inside a gesture), non-parameter notices.
struct HostLog : juce::AudioProcessorListener
{
    int begins = 0, ends = 0, changes = 0, openWhenChanged = 0, open = 0, stateNotices = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        ++changes;
        openWhenChanged += open > 0 ? 1 : 0;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        stateNotices += details.nonParameterStateChanged ? 1 : 0;
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override
    {
        ++begins;
        ++open;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override
    {
        ++ends;
        --open;
    }

    // Something changed, and every change came inside a gesture.
    bool allChangesInsideGestures() const { return changes > 0 && openWhenChanged == changes; }
    void clear() { *this = HostLog(); }
};

// Renders a component on a transparent image, unscaled.
inline juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}

// Compares premultiplied channels: faint pixels keep little colour precision.
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    const auto pa = a.getPixelARGB(), pb = b.getPixelARGB();
    return std::abs ((int) pa.getAlpha() - (int) pb.getAlpha()) <= tolerance
           && std::abs ((int) pa.getRed() - (int) pb.getRed()) <= tolerance
           && std::abs ((int) pa.getGreen() - (int) pb.getGreen()) <= tolerance
           && std::abs ((int) pa.getBlue() - (int) pb.getBlue()) <= tolerance;
}

inline bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace kittest

namespace juce
{
// JUCE's own message-queue step (modal loops are off in these builds).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kittest
{
// Runs the message loop for a while, so that window-system events arrive.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (2);
    }
}

inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition,
                                    juce::ModifierKeys mods, int clicks, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downPosition, now,
                             clicks, dragged);
}
} // namespace kittest

namespace kittest
{
// CTest runs test processes side by side on one virtual display: tests that
// move the pointer take this lock so they do not move it under each other,
// and so do tests that take a picture of the display, so that no other
// test's window lies over theirs.
struct PointerLock
{
    int fd = ::open ("/tmp/k76-kit-tests-pointer.lock", O_CREAT | O_RDWR, 0666);
    PointerLock()
    {
        if (fd >= 0)
            ::flock (fd, LOCK_EX);
    }
    ~PointerLock()
    {
        if (fd >= 0)
        {
            ::flock (fd, LOCK_UN);
            ::close (fd);
        }
    }
    PointerLock (const PointerLock&) = delete;
    PointerLock& operator= (const PointerLock&) = delete;
};
} // namespace kittest
