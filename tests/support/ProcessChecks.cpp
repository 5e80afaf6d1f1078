/*
 * Lets a test inspect its own process: standard error output, heap in use and mapped files.
 * StderrCapture points descriptor 2 at a temporary file until text() restores it and loads what
 * was written. That string can go to hasJuceComplaint, which searches it with patterns loaded on
 * the first call.
 */
#include "tests/support/ProcessChecks.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

// Present only in a program that runs under the address sanitizer.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__ ((weak));

namespace k76test
{
StderrCapture::StderrCapture()
    : file (juce::File::createTempFile ("stderr"))
{
    // Text buffered earlier must reach the real stderr, not the file.
    std::fflush (stderr);
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // saved stays -1 here, so text() returns an empty string and leaves descriptor 2 alone.
    if (fd < 0)
        return;
    saved = ::dup (2);
    ::dup2 (fd, 2);
    ::close (fd);
}

StderrCapture::~StderrCapture()
{
    // Restores stderr before the file goes, if no one called text().
    text();
    file.deleteFile();
}

juce::String StderrCapture::text()
{
    if (saved >= 0)
    {
        std::fflush (stderr);
        ::dup2 (saved, 2);
        ::close (saved);
        saved = -1;
        captured = file.loadFileAsString();
        std::fputs (captured.toRawUTF8(), stderr);
    }
    return captured;
}

std::size_t allocatedBytes()
{
    // A weak symbol that nothing defines has a null address.
    if (__sanitizer_get_current_allocated_bytes != nullptr)
        return __sanitizer_get_current_allocated_bytes();
    const auto info = ::mallinfo2();
    // Large blocks that malloc maps separately count only in hblkhd.
    return info.uordblks + info.hblkhd;
}

bool isMapped (const juce::File& binary)
{
    // The kernel's files report no length: read them line by line.
    std::ifstream maps ("/proc/self/maps");
    const auto path = binary.getFullPathName().toStdString();
    for (std::string line; std::getline (maps, line);)
        if (line.find (path) != std::string::npos)
            return true;
    return false;
}

bool hasJuceComplaint (const juce::String& output)
{
    // The same patterns as the test runs' own check of every test's output.
    static const std::vector<std::regex> patterns = [] {
        std::vector<std::regex> read;
        std::ifstream file (K76_FAILURE_PATTERNS_FILE);
        // An empty pattern would match every output, so blank lines are skipped.
        for (std::string line; std::getline (file, line);)
            if (! line.empty())
                read.emplace_back (line, std::regex::extended);
        return read;
    }();
    jassert (! patterns.empty());
    const auto text = output.toStdString();
    for (const auto& pattern : patterns)
        if (std::regex_search (text, pattern))
            return true;
    return false;
}
} // namespace k76test
