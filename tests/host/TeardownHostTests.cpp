// A host deletes a plug-in's editor whenever it likes: the user closes the
// plug-in's window or the project while one of the editor's menus, dialogs or
// windows is still open. For each such state, opened as a person opens it
// (real clicks and keys through the X server), the host deletes the editor,
// then the plug-in, and unloads the module: nothing JUCE or a sanitizer
// prints may hold a complaint, the module must be gone and no preset file
// may have been written by the deletion (an open dialog goes as by Cancel).
#include "HostScreens.h"
#include "PartBinaries.h"
#include "tests/support/Desktop.h"
#include "tests/support/ProcessChecks.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>

namespace
{
using namespace k76test;

juce::File configFolder() { return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})); }

// Every preset file of every build, with its contents.
std::map<juce::String, juce::String> presetFiles()
{
    std::map<juce::String, juce::String> files;
    for (const auto& f : configFolder().findChildFiles (juce::File::findFiles, true, "*.tspreset"))
        files[f.getFullPathName()] = f.loadFileAsString();
    return files;
}

// The newest viewable window with this title, 0 for none.
unsigned long viewableWindowNamed (const juce::String& title)
{
    const auto windows = desktop::windowsNamed (title);
    for (int i = windows.size(); --i >= 0;)
        if (desktop::isViewable (windows[i]))
            return windows[i];
    return 0;
}

bool waitForWindow (const juce::String& title)
{
    return desktop::waitUntil ([&] { return viewableWindowNamed (title) != 0; });
}

const juce::String stageViewTitle = juce::String::fromUTF8 ("K-76 \xc2\xb7 Stage View");

// One editor in its host window, on the screen.
struct Session
{
    juce::AudioPluginInstance& plugin;
    juce::AudioProcessorEditor& editor;
    juce::Point<int> origin; // the editor's top left corner on the screen

    bool click (juce::Point<int> inEditor)
    {
        const bool done = desktop::click (origin + inEditor);
        desktop::pump (300);
        return done;
    }
    int width() const { return editor.getWidth(); }
    int height() const { return editor.getHeight(); }
};

// Where a person clicks, by build: the full strip's FULL view and a
// one-stage editor lay their buttons out differently.
struct Layout
{
    std::function<juce::Point<int> (const Session&)> zoom, presetName, presetSave;
};

const Layout fullStrip {
    [] (const Session& s) { return juce::Point<int> (s.width() - 48, s.height() - 20); },
    [] (const Session& s) { return juce::Point<int> ((s.width() - 350) / 2 + 10 + 120, 15 + 14); },
    [] (const Session& s) { return juce::Point<int> ((s.width() - 350) / 2 + 10 + 330 - 16, 15 + 14); },
};

const Layout oneStage {
    [] (const Session& s) { return juce::Point<int> (s.width() - 56, s.height() - 20); },
    [] (const Session&) { return juce::Point<int> (14 + 60, 61 + 14); },
    [] (const Session& s) { return juce::Point<int> (s.width() - 14 - 16, 61 + 14); },
};

// Types into a dialog once it has the keyboard, as a person does when it shows.
bool typeInto (const juce::String& title, const juce::String& keys)
{
    const auto dialog = viewableWindowNamed (title);
    if (dialog == 0)
        return false;
    desktop::waitUntil ([dialog] { return desktop::hasKeyboardFocus (dialog); }, 4000);
    desktop::pump (250);
    if (keys.isNotEmpty() && ! desktop::type (keys))
        return false;
    desktop::pump (200);
    return true;
}

// Saves the strip as "Take 7" through the Save dialog, so that it has a user
// preset loaded (for Rename, Delete and Replace).
bool saveTake (Session& s, const Layout& l)
{
    if (! s.click (l.presetSave (s)) || ! waitForWindow ("Save Preset") || ! typeInto ("Save Preset", "Take 7"))
        return false;
    desktop::key ("Return");
    return desktop::waitUntil ([] { return viewableWindowNamed ("Save Preset") == 0; });
}

// The preset menu's items counted from its end: 1 Show My Presets Folder,
// 2 Delete, 3 Rename. The Up key from no selection goes to the last item.
bool chooseFromEndOfPresetMenu (Session& s, const Layout& l, int fromEnd)
{
    if (! s.click (l.presetName (s)))
        return false;
    desktop::pump (500);
    for (int i = 0; i < fromEnd; ++i)
        desktop::key ("Up");
    desktop::pump (200);
    return desktop::key ("Return");
}

struct State
{
    const char* name;
    bool fullStripOnly;
    std::function<bool (Session&, const Layout&)> open; // false: it could not be opened
};

const std::vector<State>& states()
{
    static const std::vector<State> table {
        { "ZoomMenu", false, [] (Session& s, const Layout& l) { return s.click (l.zoom (s)); } },
        { "PresetMenu", false, [] (Session& s, const Layout& l) { return s.click (l.presetName (s)); } },
        { "SaveDialog", false, [] (Session& s, const Layout& l) { return s.click (l.presetSave (s)) && waitForWindow ("Save Preset"); } },
        { "RenameDialog", false,
          [] (Session& s, const Layout& l) {
              return saveTake (s, l) && chooseFromEndOfPresetMenu (s, l, 3) && waitForWindow ("Rename Preset");
          } },
        { "DeleteQuestion", false,
          [] (Session& s, const Layout& l) {
              return saveTake (s, l) && chooseFromEndOfPresetMenu (s, l, 2) && waitForWindow ("Delete Preset");
          } },
        { "ReplaceQuestion", false,
          [] (Session& s, const Layout& l) {
              if (! saveTake (s, l) || ! s.click (l.presetSave (s)) || ! waitForWindow ("Save Preset") || ! typeInto ("Save Preset", {}))
                  return false;
              desktop::key ("Return"); // the name shown is "Take 7", which exists
              return waitForWindow ("Replace Preset");
          } },
        { "StageView", true,
          [] (Session& s, const Layout&) { return s.click ({ s.width() - 108, s.height() - 20 }) && waitForWindow (stageViewTitle); } },
        { "SlimPopup", true,
          [] (Session& s, const Layout&) {
              // SLIM, then the COMPRESSOR tile's header (x 702, default order).
              return s.click ({ s.width() - 160, s.height() - 20 }) && desktop::waitUntil ([&] { return s.editor.getWidth() == 1420; })
                     && s.click ({ 702 + 60, 14 + 12 }) && waitForWindow (juce::String::fromUTF8 ("COMPRESSOR \xc2\xb7 K-76"));
          } },
        { "StageViewAndSaveDialog", true,
          [] (Session& s, const Layout& l) {
              return s.click ({ s.width() - 108, s.height() - 20 }) && waitForWindow (stageViewTitle) && s.click (l.presetSave (s))
                     && waitForWindow ("Save Preset") && viewableWindowNamed (stageViewTitle) != 0;
          } },
    };
    return table;
}

struct Case
{
    juce::String binary;
    const Layout* layout;
    const State* state;
};

void PrintTo (const Case& c, std::ostream* os) { *os << juce::File (c.binary).getFileName() << ", " << c.state->name; }

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const auto& state : states())
    {
        all.push_back ({ K76_VST3_BINARY, &fullStrip, &state });
        if (! state.fullStripOnly) // one one-stage build stands for the seven: they share their editor
            for (const char* part : partBinaries)
                if (juce::File (part).getFileNameWithoutExtension() == "K-76 EQ")
                    all.push_back ({ part, &oneStage, &state });
    }
    return all;
}

class EditorDeletedWhileOpen : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (EditorDeletedWhileOpen, LeavesNothingBehind)
{
    ASSERT_EQ (desktop::windowManagerRunning(), desktop::windowManagerAsked()) << "a window manager asked for but not running, or the reverse";
    const auto& param = GetParam();
    const juce::File binary (param.binary);
    ignoreXErrors();
    // A first start: the FULL view at zoom 1.
    configFolder().getChildFile ("brindell").getChildFile ("Window.settings").deleteFile();

    StderrCapture output;
    std::map<juce::String, juce::String> presetsBefore;
    {
        juce::AudioPluginFormatManager formats;
        formats.addFormat (new juce::VST3PluginFormat());
        juce::String error;
        auto plugin = loadPlugin (formats, binary, error);
        ASSERT_NE (plugin, nullptr) << error;
        auto editor = openEditor (*plugin);
        ASSERT_NE (editor, nullptr);
        auto window = std::make_unique<HostWindow> (*editor, juce::Point<int> (40, 300));
        const auto id = desktop::windowOf (*window);
        ASSERT_TRUE (desktop::waitUntil ([id] { return desktop::isViewable (id); }));
        if (desktop::windowManagerRunning())
        {
            ASSERT_TRUE (desktop::waitForFrameExtents (id).has_value());
        }
        desktop::pump (500);
        const auto client = desktop::clientArea (id);
        ASSERT_TRUE (client.has_value());

        Session session { *plugin, *editor, client->getPosition() };
        const bool opened = param.state->open (session, *param.layout);
        desktop::pump (400);
        presetsBefore = presetFiles();
        const auto picture = screenshotFile ((desktop::windowManagerRunning() ? "wm-" : "bare-") + juce::String ("teardown-")
                                             + juce::File (param.binary).getFileNameWithoutExtension().removeCharacters (" -") + "-"
                                             + param.state->name + ".png");
        desktop::screenshot ({ 0, 0, 1920, 1080 }, picture);
        ASSERT_TRUE (opened) << param.state->name << " did not open (see " << picture.getFullPathName() << ")";

        // The host closes the plug-in's window and the plug-in, as it is.
        editor.reset();
        window.reset();
        plugin->releaseResources();
        plugin.reset();
        desktop::pump (300);
    }
    EXPECT_EQ (viewableWindowNamed ("Save Preset"), 0u);
    EXPECT_EQ (viewableWindowNamed (stageViewTitle), 0u);
    // JUCE's VST3 host keeps a module it opened until its own shutdown.
    juce::shutdownJuce_GUI();
    juce::initialiseJuce_GUI();

    EXPECT_FALSE (isMapped (binary)) << "the module stayed loaded";
    EXPECT_TRUE (presetFiles() == presetsBefore) << "a preset file was written or removed as the editor went";
    const auto text = output.text();
    EXPECT_FALSE (hasJuceComplaint (text)) << text;
}

INSTANTIATE_TEST_SUITE_P (EveryState, EditorDeletedWhileOpen, ::testing::ValuesIn (cases()), [] (const ::testing::TestParamInfo<Case>& named) {
    const auto& c = named.param;
    auto build = juce::File (c.binary).getFileNameWithoutExtension().removeCharacters (" -");
    return (build + "_" + c.state->name).toStdString();
});
