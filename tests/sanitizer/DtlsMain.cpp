// The smallest program in which LeakSanitizer's tracer crashes at exit the
// way the plug-in host tests' processes did ("Tracer caught signal 11:
// addr=0xca8", then "LeakSanitizer has encountered a fatal error").
//
// It dlopens a library with a thread-local variable, uses it, dlcloses it
// and exits. glibc allocates a thread's block of a dlopened library's
// thread-local storage with malloc, here AddressSanitizer's. The runtime
// (GCC 12's libasan, the sanitizer_common of LLVM 14) learns the block's
// extent in its __tls_get_addr interceptor by guessing: a block that starts
// 16 bytes into a page is taken for glibc's own allocation with a
// {size, start} header in front of it. An AddressSanitizer chunk of up to
// 48 bytes that starts at a page boundary has its user memory there too,
// and the 16 bytes in front are AddressSanitizer's chunk header, which the
// runtime then reads as that range: beg 0xca8 (the allocation's stack id),
// size 0x100001102 (chunk state, flags, and the requested size of 1 or 8
// bytes). LeakSanitizer scans that range as the thread's dynamic TLS at exit
// and its tracer faults on the first word. In a process that loads a plug-in
// this happens when the block lands on such a chunk: one block in 128 of
// that size, so now and then, more often under load.
//
// Here a thread is started again and again until its block lands on one,
// and that thread stays alive to the exit, so the crash happens every run.
// With --leak the program also leaks one 40-byte block on purpose and holds
// one through the library's thread-local variable, to show which blocks the
// leak checker finds once the runtime's guess is switched off
// (intercept_tls_get_addr=0): the leaked one, and not the held one, which
// LeakSanitizer still reaches as an allocation of the dynamic linker.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{
using Touch = std::uintptr_t (*)();
using Hold = void (*)();

std::mutex lock;
std::condition_variable looked;
bool found = false;

__attribute__ ((noinline)) void loseABlock()
{
    static_cast<char* volatile> (std::malloc (40))[0] = 1;
}

bool startsSixteenBytesIntoAPage (std::uintptr_t block) { return block % 4096 == 16; }
} // namespace

int main (int argc, char** argv)
{
    const bool leak = argc > 1 && std::strcmp (argv[1], "--leak") == 0;
    void* module = dlopen (K76_DTLS_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        std::fprintf (stderr, "dlopen: %s\n", dlerror());
        return 2;
    }
    auto touch = reinterpret_cast<Touch> (dlsym (module, "k76_dtls_touch"));
    auto hold = reinterpret_cast<Hold> (dlsym (module, "k76_dtls_hold"));
    if (touch == nullptr || hold == nullptr)
        return 2;

    int tries = 1;
    if (startsSixteenBytesIntoAPage (touch()))
    {
        found = true;
        if (leak)
            hold();
    }
    for (; ! found && tries < 20000; ++tries)
    {
        // 0 while the thread looks, 1 when its block is elsewhere, 2 when it stays.
        int outcome = 0;
        std::thread looker ([&] {
            const bool thisOne = startsSixteenBytesIntoAPage (touch());
            if (thisOne && leak)
                hold();
            {
                std::lock_guard<std::mutex> guard (lock);
                outcome = thisOne ? 2 : 1;
            }
            looked.notify_all();
            // Alive to the exit, so that the leak checker scans this thread.
            while (thisOne)
                pause();
        });
        std::unique_lock<std::mutex> guard (lock);
        looked.wait (guard, [&] { return outcome != 0; });
        guard.unlock();
        if (outcome == 2)
        {
            found = true;
            looker.detach();
        }
        else
            looker.join();
    }
    if (! found)
    {
        std::fprintf (stderr, "no thread-local block started 16 bytes into a page in %d tries\n", tries);
        return 3;
    }
    std::printf ("a thread-local block 16 bytes into a page after %d tries\n", tries);
    if (leak)
    {
        loseABlock();
    }
    dlclose (module);
    std::fflush (stdout);
    return 0;
}
