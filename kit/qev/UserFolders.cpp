#include "kit/qev/UserFolders.h"

#include <cstdlib>
#include <sys/stat.h>

namespace qev::platform
{
juce::File applicationDataFolder()
{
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

    return (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec;
}
} // namespace qev::platform
