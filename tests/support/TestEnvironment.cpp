#include "tests/support/TestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace k76test
{
namespace
{
std::string& homePath()
{
    static std::string path;
    return path;
}

void pointHomeAt (const std::string& path)
{
    ::setenv ("HOME", path.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (path + "/data").c_str(), 1);
}

// A bare virtual display has no window manager, so the window-manager atoms
// JUCE looks up (without creating them) do not exist yet and its first window
// fails. Creating them once, before JUCE opens the display, fixes that.
void createWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;
    auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return;
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using CloseDisplay = int (*) (void*);
    auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (::dlsym (x11, "XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return;
    // Kept open until the program ends (atoms live while a client is
    // connected), then closed, so that the leak checker sees nothing left.
    static void* keptOpen = nullptr;
    static CloseDisplay closeDisplay = nullptr;
    closeDisplay = reinterpret_cast<CloseDisplay> (::dlsym (x11, "XCloseDisplay"));
    keptOpen = openDisplay (nullptr);
    if (keptOpen != nullptr && closeDisplay != nullptr)
        std::atexit ([] { closeDisplay (keptOpen); });
    if (auto* display = keptOpen)
        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                            "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_MOTIF_WM_HINTS",
                            "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA" })
            internAtom (display, name, 0);
}

// The part of Xlib's error event a report needs (its layout in Xlib.h).
struct XErrorReport
{
    int type;
    void* display;
    unsigned long resourceid, serial;
    unsigned char error_code, request_code, minor_code;
};

int reportXError (void*, XErrorReport* e)
{
    std::fprintf (stderr, "X error %d of request %d.%d on 0x%lx (serial %lu), carried on\n", (int) e->error_code,
                  (int) e->request_code, (int) e->minor_code, e->resourceid, e->serial);
    return 0;
}

// The framework puts in an X error handler of its own only for an
// application; in a test program (as in a host) Xlib's default one is in
// place, which ends the process at the first error, such as a request about
// a window that went away meanwhile. A test that checks for X errors puts in
// a counting handler of its own.
void reportXErrors()
{
    auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return;
    using Handler = int (*) (void*, XErrorReport*);
    using SetHandler = Handler (*) (Handler);
    if (auto set = reinterpret_cast<SetHandler> (::dlsym (x11, "XSetErrorHandler")))
        set (reportXError);
}

void removeTemporaryHome()
{
    if (! homePath().empty())
        juce::File (juce::String (homePath())).deleteRecursively();
}
} // namespace

juce::File temporaryHome() { return juce::File (juce::String (homePath())); }

juce::File freshHome (const juce::String& name)
{
    auto folder = temporaryHome().getChildFile (name).getNonexistentSibling (false);
    folder.createDirectory();
    pointHomeAt (folder.getFullPathName().toStdString());
    return folder;
}

void prepareTestEnvironment()
{
    char pattern[] = "/tmp/k76-tests-XXXXXX";
    if (const char* made = ::mkdtemp (pattern))
    {
        homePath() = made;
        pointHomeAt (homePath());
        std::atexit (removeTemporaryHome);
    }
    createWindowManagerAtoms();
    if (std::getenv ("DISPLAY") != nullptr)
        reportXErrors();
}
} // namespace k76test
