// Each built VST3 through a whole host session, the way a DAW opens and
// closes a project: load it, open its editor in a window on speech, close
// the editor, delete the plug-in and unload the module. JUCE's VST3 host
// keeps every module it opened until its own shutdown, so a session ends by
// shutting the host's JUCE down and starting it again; that closes the
// module, which runs the plug-in's static destructors and its leak detector.
#include "HostScreens.h"
#include "PartBinaries.h"
#include "tests/support/ProcessChecks.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace
{
using namespace k76test;

std::vector<juce::File> everyBinary()
{
    std::vector<juce::File> binaries { juce::File (K76_VST3_BINARY) };
    for (const char* part : partBinaries)
        binaries.emplace_back (part);
    return binaries;
}

void hostOnce (const juce::File& binary, const std::vector<float>& speech)
{
    {
        juce::AudioPluginFormatManager formats;
        formats.addFormat (new juce::VST3PluginFormat());
        juce::String error;
        auto plugin = loadPlugin (formats, binary, error);
        ASSERT_NE (plugin, nullptr) << error;
        auto editor = openEditor (*plugin);
        ASSERT_NE (editor, nullptr);
        {
            HostWindow window (*editor);
            runWithSpeech (*plugin, speech, 400);
        }
        editor.reset();
        plugin->releaseResources();
    }
    juce::shutdownJuce_GUI();
    juce::initialiseJuce_GUI();
}
} // namespace

TEST (HostSession, EveryPluginUnloadsCleanlyAfterItsEditorWasOpen)
{
    ignoreXErrors();
    const auto speech = k76test::speech (48000.0, 0.5f);
    ASSERT_FALSE (speech.empty()) << "espeak-ng is needed";

    for (const auto& binary : everyBinary())
    {
        SCOPED_TRACE (binary.getFileName().toStdString());
        StderrCapture output;
        hostOnce (binary, speech);
        EXPECT_FALSE (isMapped (binary)) << "the module stayed loaded";
        const auto text = output.text();
        EXPECT_FALSE (hasJuceComplaint (text)) << text;
    }
}

TEST (HostSession, TenSessionsNeedNoMoreMemoryThanTheFirst)
{
    ignoreXErrors();
    const auto speech = k76test::speech (48000.0, 0.5f);
    ASSERT_FALSE (speech.empty()) << "espeak-ng is needed";
    const juce::File binary (K76_VST3_BINARY);

    std::vector<std::size_t> after;
    for (int i = 0; i < 10; ++i)
    {
        StderrCapture output;
        hostOnce (binary, speech);
        after.push_back (allocatedBytes());
        const auto text = output.text();
        ASSERT_FALSE (hasJuceComplaint (text)) << "session " << i + 1 << ":\n"
                                               << text;
    }

    juce::String figures;
    for (auto bytes : after)
        figures << juce::String ((double) bytes / 1024.0, 0) << " ";
    std::cout << "heap in use after each session (KiB): " << figures << std::endl;
    RecordProperty ("heapKiB", figures.toStdString());

    // The first sessions fill the host's caches that are made once (under a
    // loaded machine that can take until the third: about 40 KiB in all);
    // from there on a session adds nothing that lasts. Measured: an
    // optimised build then stays within a fraction of a KiB. A Debug build's
    // module registers several hundred more static destructors (JUCE's leak
    // detector keeps one counter per class), and the C library keeps the
    // blocks of its exit-handler list after a module's handlers have run:
    // about 24 KiB per session there, none of it the product's.
#if JUCE_DEBUG
    constexpr double allowedPerSession = 40.0 * 1024.0;
#else
    constexpr double allowedPerSession = 2.0 * 1024.0;
#endif
    const auto growth = (double) after.back() - (double) after[2];
    EXPECT_LT (growth, 7.0 * allowedPerSession) << figures;
}
