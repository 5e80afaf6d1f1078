#pragma once

#include "engine/StateKeys.h"
#include "engine/Tessara.h"

#include <juce_audio_processors/juce_audio_processors.h>

// User presets: one .tspreset file per preset (every parameter in real units
// and the stage order), kept in a short list of folders under the user's
// application-data folder. Free functions, message thread only.
//
// A name maps to its file without any rewriting: the names that list()
// returns are the file names found on disk, and fileFor() finds exactly those
// files again. Only what a person types goes through sanitizeName(). A name
// that could not be a file name in a preset folder (a path, an empty text)
// has no file at all, so a name read from elsewhere (a project's
// "userPreset") never reaches a file outside the folders.
namespace PresetStore
{
using Folders = juce::Array<juce::File>;

// The folders searched, in order; the first is the current one (new presets
// go there, a renamed preset moves there, Show Folder shows it). The full
// strip reads Norvale/K-76/Presets, then the two older folders
// CORVALENE/Tessara/Presets and brindell/Tessara/Presets; a one-stage build
// only Norvale/<its plug-in name>/Presets. Empty when there is no
// application-data folder: then nothing is listed and nothing can be saved.
Folders folders (const k76::BuildSettings& build);
inline Folders folders (const Tessara& processor) { return folders (processor.getBuildSettings()); }

// While one exists, folders() gives this list for every build (tests, tools).
class ScopedFolders
{
public:
    explicit ScopedFolders (Folders list);
    ~ScopedFolders();
    ScopedFolders (const ScopedFolders&) = delete;
    ScopedFolders& operator= (const ScopedFolders&) = delete;

private:
    std::unique_ptr<Folders> previous;
};

inline constexpr const char* fileExtension = ".tspreset";
inline constexpr const char* userPresetProperty = k76::stateKeys::userPreset;

// Typed text made into a preset name: trimmed, characters that cannot be in a
// file name on every system removed, at most 128 characters, trimmed again.
// May be empty.
juce::String sanitizeName (const juce::String& typed);

// The file of a preset: the first folder that holds <name>.tspreset as a
// file, else that file in the current folder. An empty File when there are
// no folders, when the name cannot be a file name in a folder (empty, or
// holding a slash), and, for a file still to be made, when the name is not
// one to write (control characters, only dots).
juce::File fileFor (const Folders& folders, const juce::String& name);
bool exists (const Folders& folders, const juce::String& name);

// The path shown when saving a name failed (also for names that have no file).
juce::String describedPathFor (const Folders& folders, const juce::String& name);

// Every preset name once (exact comparison), in natural order ignoring case.
juce::StringArray list (const Folders& folders);

// "userPreset" of the processor's state; empty when none is loaded.
juce::String currentUserPreset (Tessara& processor);

// Writes the processor's parameters and stage order under the name (to the
// file fileFor gives, so a name in an older folder is rewritten there) and
// makes it the loaded user preset. False, with nothing changed, when the file
// cannot be written.
bool save (const juce::String& name, Tessara& processor);

// Applies the file of the name: every parameter but bypass (one host gesture
// each, only where the value really changes; missing ones take their
// defaults), then the stage order, "userPreset" and one host notice. False,
// with nothing changed, when the file does not parse.
bool load (const juce::String& name, Tessara& processor);

// A preset file's tree; invalid when the file is missing or does not parse.
juce::ValueTree readPreset (const juce::File& file);

// The normalised value a preset tree gives a parameter: its PARAM value in
// real units snapped into the parameter's range; the default when the tree
// does not name it; 0 in real units when the value is missing or no number.
float valueOf (const juce::ValueTree& preset, const juce::RangedAudioParameter& parameter);

// The stage order a preset tree holds, or 0,1,2,3,4 when it holds none valid.
Tessara::StageOrder stageOrderOf (const juce::ValueTree& preset);

enum class RenameResult
{
    done,
    nameUsed,
    failed,
    nothingToDo
};

// Gives the preset a new (already sanitised) name; it moves into the current
// folder. Nothing to do for an empty name or the same name.
RenameResult rename (const Folders& folders, const juce::String& oldName, const juce::String& newName);

// Moves the preset's file to the trash. True when there is no such file any
// more; false when it is still there.
bool remove (const Folders& folders, const juce::String& name);

// The current folder, created when missing; an empty File when there is none.
juce::File folderToShow (const Folders& folders);
} // namespace PresetStore
