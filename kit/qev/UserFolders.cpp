/*
 * Finds the user's settings and trash folders on Linux, stamps files so that changes can be
 * noticed, moves files to the trash and shows a folder in the file manager. An empty juce::File
 * stands for no usable folder, and a stamp of 0 for a file that cannot be examined; callers must
 * check for both. moveToTrash first claims a name by creating its information file and then moves
 * the file, so the order of those steps matters.
 */
#include "kit/qev/UserFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qev::platform
{
juce::File applicationDataFolder()
{
    // A relative path or the root in XDG_CONFIG_HOME is passed over like an unset variable, and
    // .config in the home folder is used.
    if (const char* xdg = std::getenv ("XDG_CONFIG_HOME"))
    {
        const auto path = juce::String::fromUTF8 (xdg);
        if (juce::File::isAbsolutePath (path) && path != "/")
            return juce::File (path);
    }

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (home == juce::File() || home.getFullPathName().isEmpty() || home.getFullPathName() == "/")
        return {};

    return home.getChildFile (".config");
}

juce::File settingsFile (const juce::String& folder, const juce::String& fileName)
{
    const auto base = applicationDataFolder();
    if (base == juce::File())
        return {};

    // getChildFile would read a slash as a separator; a backslash is an
    // ordinary character in a Linux file name, so each level is one name.
    return base.getChildFile (folder).getChildFile (fileName);
}

juce::int64 modificationTimeNs (const juce::File& file)
{
    if (file == juce::File())
        return 0;

    struct stat info
    {
    };
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;

    // The cast comes first so that the product is computed in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec;
}

juce::int64 fileChangeStamp (const juce::File& file)
{
    if (file == juce::File())
        return 0;

    struct stat info
    {
    };
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;

    // Size, inode and device are mixed into the time, so a file swapped for another with the same
    // time should still get a different stamp. The arithmetic is unsigned because it may wrap.
    // Compare stamps for equality only; they have no order.
    auto stamp = (juce::uint64) info.st_mtim.tv_sec * 1000000000u + (juce::uint64) info.st_mtim.tv_nsec;
    for (const auto part : { (juce::uint64) info.st_size, (juce::uint64) info.st_ino, (juce::uint64) info.st_dev })
        stamp = (stamp ^ part) * 0x100000001b3u + 0x9e3779b97f4a7c15u;
    // 0 is kept for the failure returns above.
    return stamp == 0 ? 1 : (juce::int64) stamp;
}
} // namespace qev::platform

namespace qev::platform
{
namespace
{
// RFC 2396 escaping of a path, as the trash information file wants it: every
// byte but the unreserved ones and the slash becomes %XX.
juce::String escapedPath (const juce::String& path)
{
    static const char* hex = "0123456789ABCDEF";
    juce::String escaped;
    for (const char* c = path.toRawUTF8(); *c != 0; ++c)
    {
        // Bytes, not characters, are escaped, so é in UTF-8 becomes %C3%A9. Unsigned matters: a
        // negative char would index outside hex.
        const auto b = (unsigned char) *c;
        if (juce::CharacterFunctions::isLetterOrDigit ((char) b) && b < 0x80)
            escaped << (char) b;
        else if (b == '/' || b == '-' || b == '_' || b == '.' || b == '~' || b == '!' || b == '*' || b == '\''
                 || b == '(' || b == ')')
            escaped << (char) b;
        else
            escaped << '%' << hex[b >> 4] << hex[b & 15];
    }
    return escaped;
}

bool makePrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    if (! folder.getParentDirectory().createDirectory())
        return false;
    // This last folder alone is given mode 0700. The second check accepts a folder that another
    // process made in the meantime.
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

// Creates the information file only if no such file exists yet, so two
// deletions of the same name never claim the same slot.
bool createExclusively (const juce::File& file, const juce::String& text)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);
    // A short write counts as failure, and the partial file is removed so that its name is free
    // again.
    const bool written = ::write (fd, bytes, size) == (ssize_t) size;
    const bool closed = ::close (fd) == 0;
    if (! (written && closed))
        ::unlink (file.getFullPathName().toRawUTF8());
    return written && closed;
}
} // namespace

juce::File trashFolder()
{
    if (const char* xdg = std::getenv ("XDG_DATA_HOME"))
    {
        const auto path = juce::String::fromUTF8 (xdg);
        if (juce::File::isAbsolutePath (path) && path != "/")
            return juce::File (path).getChildFile ("Trash");
    }

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (home == juce::File() || home.getFullPathName().isEmpty() || home.getFullPathName() == "/")
        return {};

    return home.getChildFile (".local").getChildFile ("share").getChildFile ("Trash");
}

bool moveToTrash (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return false;

    const auto trash = trashFolder();
    if (trash == juce::File())
        return false;

    const auto files = trash.getChildFile ("files"), info = trash.getChildFile ("info");
    if (! (makePrivateFolder (trash) && makePrivateFolder (files) && makePrivateFolder (info)))
        return false;

    char date[32] {};
    const auto now = std::time (nullptr);
    struct tm local
    {
    };
    ::localtime_r (&now, &local);
    std::strftime (date, sizeof (date), "%Y-%m-%dT%H:%M:%S", &local);

    const juce::String text = "[Trash Info]\nPath=" + escapedPath (file.getFullPathName()) + "\nDeletionDate=" + juce::String (date) + "\n";

    // A name already taken gets a number before the extension: Lead.xml, then Lead.2.xml, up to
    // 9999.
    const auto stem = file.getFileNameWithoutExtension(), extension = file.getFileExtension();
    for (int n = 1; n < 10000; ++n)
    {
        const auto name = n == 1 ? file.getFileName() : stem + "." + juce::String (n) + extension;
        const auto target = files.getChildFile (name);
        const auto infoFile = info.getChildFile (name + ".trashinfo");
        // Both places are checked, since a file may lie in the trash without its record.
        if (target.exists() || ! createExclusively (infoFile, text))
            continue;

        if (::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return true;

        // The trash lies on another file system: copy, then remove the original.
        if (errno == EXDEV && file.copyFileTo (target))
        {
            // If the original cannot be deleted, the copy is removed instead, so the file is not
            // left in both places.
            if (file.deleteFile())
                return true;
            target.deleteFile();
        }
        // Without its file the record would be an orphan, so the claim is given up.
        infoFile.deleteFile();
        return false;
    }
    return false;
}
} // namespace qev::platform

namespace qev::platform
{
void revealInFileManager (const juce::File& folder)
{
    if (! folder.exists())
        return;

    // Escaping also turns a comma into %2C, which matters because dbus-send splits array entries
    // at commas.
    const auto uri = "file://" + escapedPath (folder.getFullPathName());
    juce::ChildProcess showItems;
    const juce::StringArray command { "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
                                      "--type=method_call", "/org/freedesktop/FileManager1",
                                      "org.freedesktop.FileManager1.ShowItems", "array:string:" + uri, "string:" };
    // With no stream flags the child's reply is not captured. The call blocks for up to 2 seconds;
    // if the command is missing, late or fails, the folder is opened directly instead.
    if (showItems.start (command, 0) && showItems.waitForProcessToFinish (2000) && showItems.getExitCode() == 0)
        return;

    folder.startAsProcess();
}
} // namespace qev::platform
