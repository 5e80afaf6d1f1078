// The built plug-ins' editor windows at the sizes a stored zoom gives them,
// as a VST3 host opens and resizes them: the host's size check must leave a
// zoomed size as it is, and a drag of the host's window still keeps the
// aspect. Each case runs in a process of its own, because a plug-in reads
// its window settings once per process.
#include "HostFixture.h"
#include "HostScreens.h"
#include "PartHostSupport.h"
#include "tests/support/Desktop.h"

namespace
{
using namespace k76test;

// Writes the window settings a user has after choosing this zoom.
void storeWindowSettings (const juce::StringPairArray& values)
{
    const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})).getChildFile ("brindell");
    ASSERT_TRUE (juce::File::isAbsolutePath (folder.getFullPathName()));
    folder.createDirectory();
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n");
    for (const auto& key : values.getAllKeys())
        text << "  <VALUE name=\"" << key << "\" val=\"" << values[key] << "\"/>\n";
    text << "</PROPERTIES>\n";
    ASSERT_TRUE (folder.getChildFile ("Window.settings").replaceWithText (text));
}

struct StoredZoom
{
    bool slim;
    const char* zoom;
    int width, height;
};

std::ostream& operator<< (std::ostream& os, const StoredZoom& z)
{
    return os << (z.slim ? "SLIM " : "FULL ") << z.zoom << " -> " << z.width << "x" << z.height;
}

struct PluginHostZoom : PluginHost, ::testing::WithParamInterface<StoredZoom>
{
};

// The content's natural sizes: FULL 1488 x 632, SLIM 1420 x 150.
bool onAspect (int w, int h, bool slim)
{
    const double aspect = slim ? 1420.0 / 150.0 : 1488.0 / 632.0;
    return std::abs (w - h * aspect) <= 1.0 || std::abs (h - w / aspect) <= 1.0;
}
} // namespace

TEST_P (PluginHostZoom, OpensAtTheStoredZoomsSizeAndADragKeepsTheAspect)
{
    ASSERT_EQ (desktop::windowManagerRunning(), desktop::windowManagerAsked()) << "a window manager asked for but not running, or the reverse";
    const auto& c = GetParam();
    juce::StringPairArray settings;
    settings.set (c.slim ? "zoom.K-76 Slim" : "zoom.K-76", c.zoom);
    if (c.slim)
        settings.set ("slimView.K-76", "1");
    storeWindowSettings (settings);
    ignoreXErrors();

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto editor = openEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    {
        HostWindow window (*editor, { 40, 60 });
        desktop::pump (500);
        // The window the host opened, after its size check and the plug-in's answer.
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);

        // The host's window dragged to a size far off the aspect.
        const int wide = c.slim ? 1300 : 1000, high = c.slim ? 250 : 600;
        editor->setSize (wide, high);
        desktop::pump (300);
        EXPECT_TRUE (onAspect (editor->getWidth(), editor->getHeight(), c.slim)) << editor->getWidth() << "x" << editor->getHeight();
        EXPECT_TRUE (editor->getWidth() == wide || editor->getHeight() == high) << editor->getWidth() << "x" << editor->getHeight();
        editor.reset();
    }
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (StoredZooms, PluginHostZoom,
                          ::testing::Values (StoredZoom { false, "1.2", 1786, 758 }, StoredZoom { true, "0.75", 1065, 112 },
                                             StoredZoom { false, "0.9", 1339, 569 }, StoredZoom { true, "1.25", 1775, 188 },
                                             StoredZoom { false, "1.0", 1488, 632 }));

// The one-stage editors take no size from the host: a stored zoom opens at
// its rounded size.
TEST_F (PartHost, TheEqEditorOpensAtItsStoredZoomsSize)
{
    ASSERT_EQ (desktop::windowManagerRunning(), desktop::windowManagerAsked()) << "a window manager asked for but not running, or the reverse";
    juce::StringPairArray settings;
    settings.set ("zoom.K-76 EQ", "1.37");
    storeWindowSettings (settings);
    ignoreXErrors();

    const auto description = describe ("K-76 EQ");
    ASSERT_FALSE (description.name.isEmpty());
    auto plugin = load (description);
    ASSERT_NE (plugin, nullptr);
    auto editor = openEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    {
        HostWindow window (*editor, { 40, 60 });
        desktop::pump (500);
        EXPECT_EQ (editor->getWidth(), 422); // 308 x 1.37 = 421.96
        EXPECT_EQ (editor->getHeight(), 921); // 672 x 1.37 = 920.64
        editor.reset();
    }
    plugin->releaseResources();
}
