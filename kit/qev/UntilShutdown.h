#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace qev
{
// One object of type Contents per module, made on first use and deleted at
// JUCE's shutdown: in the standalone when it quits, in a plug-in when the host
// has deleted the module's last instance (a host may unload the module after
// that). The first use after a shutdown makes a fresh one. Use it for the
// interface's process-wide objects (typefaces, parsed drawings), so that
// nothing they own is still alive when JUCE has shut down or the module is
// gone. Contents is made once even when two threads ask at the same moment.
template <typename Contents>
class UntilShutdown
{
public:
    // The live object; valid until JUCE shuts down.
    static const Contents& get()
    {
        const std::lock_guard<std::mutex> lock (mutex());
        auto*& live = instance();
        if (live == nullptr)
            live = new Holder();
        return live->contents;
    }

private:
    struct Holder final : private juce::DeletedAtShutdown
    {
        ~Holder() override
        {
            const std::lock_guard<std::mutex> lock (mutex());
            instance() = nullptr;
        }

        const Contents contents;
    };

    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }

    static Holder*& instance()
    {
        static Holder* live = nullptr;
        return live;
    }
};
} // namespace qev
