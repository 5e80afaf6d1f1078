#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace k76test
{
// What the program writes to its standard error while one of these lives:
// JUCE's debug output (assertions, the leak detector) and sanitizer reports
// go there. The text is also passed on to the real standard error when
// text() is called, so that CTest still sees it.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();

    // Ends the capture (once) and returns everything written meanwhile.
    juce::String text();

private:
    int saved = -1;
    juce::File file;
    juce::String captured;
};

// The bytes the program's allocator hands out now (the heap in use, not
// counting what the address sanitizer holds back in its quarantine).
std::size_t allocatedBytes();

// Whether a file (a plug-in's binary) is mapped into this process.
bool isMapped (const juce::File& binary);

// Complaints in a stretch of output: JUCE's assertions and leaked objects,
// sanitizer reports (tests/support/failure-patterns.txt).
bool hasJuceComplaint (const juce::String& output);
} // namespace k76test
