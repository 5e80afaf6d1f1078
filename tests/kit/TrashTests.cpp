// The desktop trash: a deleted file and its information land where the file
// manager looks for them, so it can be put back.
#include "kit/qev/UserFolders.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Returns the text after the first "=" of the first line that starts with the key and "=", so a
// value may itself contain "=". A missing key or an unreadable file gives an empty string.
juce::String infoLine (const juce::File& info, const juce::String& key)
{
    juce::StringArray lines;
    lines.addLines (info.loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith (key + "="))
            return line.fromFirstOccurrenceOf ("=", false, false);
    return {};
}
} // namespace

TEST (Trash, FileAndInformationLandInTheDataHomeTrash)
{
    const auto home = k76test::freshHome ("trash");
    const auto trash = home.getChildFile ("data/Trash");
    EXPECT_EQ (qev::platform::trashFolder(), trash);
    ASSERT_FALSE (trash.exists());

    const auto folder = home.getChildFile ("config/Norvale/K-76/Presets");
    folder.createDirectory();
    // The space, the "#" and the two UTF-8 bytes of the accented letter all need escaping in the
    // information file, while the name in the trash keeps them as they are.
    const auto file = folder.getChildFile ("Take #1 \xc3\xa9.tspreset");
    ASSERT_TRUE (file.replaceWithText ("first"));

    const auto before = juce::Time::getCurrentTime();
    ASSERT_TRUE (qev::platform::moveToTrash (file));
    EXPECT_FALSE (file.exists());

    const auto trashed = trash.getChildFile ("files").getChildFile (file.getFileName());
    const auto info = trash.getChildFile ("info").getChildFile (file.getFileName() + ".trashinfo");
    EXPECT_EQ (trashed.loadFileAsString(), "first");
    ASSERT_TRUE (info.existsAsFile());
    EXPECT_TRUE (info.loadFileAsString().startsWith ("[Trash Info]\n"));
    // Escaping works on bytes: space becomes %20, "#" becomes %23 and the accented letter becomes
    // %C3%A9. The slashes stay plain.
    EXPECT_EQ (infoLine (info, "Path"), folder.getFullPathName() + "/Take%20%231%20%C3%A9.tspreset");
    EXPECT_EQ (juce::URL::removeEscapeChars (infoLine (info, "Path")), file.getFullPathName());

    // Local time, to the second, without a zone.
    const auto date = infoLine (info, "DeletionDate");
    // Four year digits, five two-digit fields and five separators make 19 characters; the
    // substrings below step over the separators.
    ASSERT_EQ (date.length(), 19) << date;
    // juce::Time counts months from 0, hence the minus 1, and the last argument reads the fields
    // as local time. The stamp has no milliseconds, so it can lie slightly before the time taken
    // above; the difference is therefore compared without its sign.
    const auto stamp = juce::Time (date.substring (0, 4).getIntValue(), date.substring (5, 7).getIntValue() - 1,
                                   date.substring (8, 10).getIntValue(), date.substring (11, 13).getIntValue(),
                                   date.substring (14, 16).getIntValue(), date.substring (17, 19).getIntValue(), 0, true);
    EXPECT_LE (std::abs ((stamp - before).inSeconds()), 2.0);

    // A second file of the same name keeps the first one in the trash.
    ASSERT_TRUE (file.replaceWithText ("second"));
    ASSERT_TRUE (qev::platform::moveToTrash (file));
    // The number goes before the extension, and the information file follows the numbered name.
    const auto second = trash.getChildFile ("files/Take #1 \xc3\xa9.2.tspreset");
    EXPECT_EQ (second.loadFileAsString(), "second");
    EXPECT_TRUE (trash.getChildFile ("info/Take #1 \xc3\xa9.2.tspreset.trashinfo").existsAsFile());
    EXPECT_EQ (trashed.loadFileAsString(), "first");
}

TEST (Trash, DefaultFolderAndFailures)
{
    const auto home = k76test::freshHome ("trashdefault");
    ::unsetenv ("XDG_DATA_HOME");
    EXPECT_EQ (qev::platform::trashFolder(), home.getChildFile (".local/share/Trash"));

    const auto file = home.getChildFile ("note.txt");
    file.replaceWithText ("x");
    EXPECT_TRUE (qev::platform::moveToTrash (file));
    EXPECT_TRUE (home.getChildFile (".local/share/Trash/files/note.txt").existsAsFile());
    EXPECT_TRUE (home.getChildFile (".local/share/Trash/info/note.txt.trashinfo").existsAsFile());

    // Nothing to move, a folder, or a trash that cannot be made.
    EXPECT_FALSE (qev::platform::moveToTrash (file));
    home.getChildFile ("folder").createDirectory();
    EXPECT_FALSE (qev::platform::moveToTrash (home.getChildFile ("folder")));
    home.getChildFile (".local").deleteRecursively();
    // A plain file where a folder is needed makes creating the trash fail whatever the user's
    // permissions.
    home.getChildFile (".local").replaceWithText ("");
    file.replaceWithText ("y");
    EXPECT_FALSE (qev::platform::moveToTrash (file));
    EXPECT_TRUE (file.existsAsFile());

    // Environment changes outlast a test, so later tests in this process get a new home.
    k76test::freshHome ("trashrestored");
}
