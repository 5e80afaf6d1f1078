#pragma once

#include <juce_core/juce_core.h>

namespace qev::platform
{
// The user's application-data folder: $XDG_CONFIG_HOME when it names an
// absolute folder, else ~/.config. An empty File when none can be found (no
// home): callers then write nothing and keep their defaults in memory.
juce::File applicationDataFolder();

// A settings file under that folder, one folder level at a time: folder/name.
// Empty when there is no application-data folder.
juce::File settingsFile (const juce::String& folder, const juce::String& fileName);

// The file's last-write time in nanoseconds since 1970-01-01 UTC, read to the
// platform's full resolution (two writes within one second must differ); 0
// when the file's attributes cannot be read.
juce::int64 modificationTimeNs (const juce::File& file);

// A number that changes whenever the file is written or replaced, even twice
// within one tick of the file system's clock: its last-write time, size and
// inode folded together. 0 when the file's attributes cannot be read.
juce::int64 fileChangeStamp (const juce::File& file);

// The user's trash folder: $XDG_DATA_HOME/Trash when XDG_DATA_HOME names an
// absolute folder, else ~/.local/share/Trash. Empty when there is no home.
juce::File trashFolder();

// Moves a file into the user's trash the way the desktop does it
// (freedesktop.org trash): the file goes into Trash/files and a matching
// Trash/info/<name>.trashinfo records its old path and the deletion date, so
// the file manager can put it back. Both folders are created when missing; a
// name already in the trash gets a number appended. True once the file has
// left its folder; false (and nothing changed) otherwise.
bool moveToTrash (const juce::File& file);

// Shows a folder in the desktop's file manager, opened on its parent with the
// folder selected where the file manager offers that (its D-Bus ShowItems
// call), else the folder itself.
void revealInFileManager (const juce::File& folder);
} // namespace qev::platform
