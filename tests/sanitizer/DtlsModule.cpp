// A shared library with one thread-local variable, as each plug-in module
// has (JUCE's VST3 wrapper keeps a thread_local bool). Code in a dlopened
// library reaches its thread-local storage through __tls_get_addr, and
// glibc allocates each thread's block of it with malloc on the first access.
#include <cstdint>
#include <cstdlib>

namespace
{
thread_local void* held = nullptr;
}

// Touches this thread's block and returns where it is.
extern "C" __attribute__ ((visibility ("default"))) std::uintptr_t k76_dtls_touch()
{
    return reinterpret_cast<std::uintptr_t> (&held);
}

// Keeps a heap block reachable only through this thread's block.
extern "C" __attribute__ ((visibility ("default"))) void k76_dtls_hold()
{
    held = std::malloc (24);
}
