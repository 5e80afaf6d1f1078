// User preset files: what a save writes, how a load reads odd files, and
// which file a name reaches across the three folders.
#include "engine/ParameterIds.h"
#include "kit/qev/UserFolders.h"
#include "panels/PresetStore.h"
#include "tests/panels/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace presettest;

namespace
{
// Dispatches messages for 30 ms, so that work which a parameter change leaves to the message
// thread has run before a test reads its result. Without it a check could pass or fail on the
// state before that work.
void runMessageLoop() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

// Builds the expected value for PresetStore::list. StringArray compares element by element, with
// case, so a test that uses this checks the order and the spelling as well as the contents.
juce::StringArray names (std::initializer_list<const char*> list)
{
    juce::StringArray a;
    for (auto* n : list)
        a.add (n);
    return a;
}
} // namespace

TEST (PresetFolders, FullStripReadsThreeFoldersOneStageBuildOne)
{
    PresetHome h ("folders");
    // The position in the list is the priority: the current folder first, then the older, then the
    // oldest. The brackets around the braced list keep its commas from splitting the macro's
    // arguments.
    EXPECT_EQ (h.folders(), (PresetStore::Folders { h.current(), h.older(), h.oldest() }));

    const k76::BuildSettings eq { "K-76 EQ", "eq", nullptr };
    EXPECT_EQ (PresetStore::folders (eq), (PresetStore::Folders { h.config().getChildFile ("Norvale/K-76 EQ/Presets") }));

    Tessara p;
    EXPECT_EQ (PresetStore::folders (p), h.folders());

    const auto elsewhere = h.home.getChildFile ("elsewhere");
    {
        // While this object lives, its folders replace the usual ones for a processor and for
        // build settings alike. The closing brace ends that, which the check after the block
        // relies on.
        const PresetStore::ScopedFolders pointed (PresetStore::Folders { elsewhere });
        EXPECT_EQ (PresetStore::folders (p), (PresetStore::Folders { elsewhere }));
        EXPECT_EQ (PresetStore::folders (eq), (PresetStore::Folders { elsewhere }));
    }
    EXPECT_EQ (PresetStore::folders (p), h.folders());

    // Listing and loading create no folder.
    EXPECT_TRUE (PresetStore::list (h.folders()).isEmpty());
    EXPECT_FALSE (PresetStore::load ("Nothing", p));
    // This has to come before folderToShow, which does create the current folder. Here the whole
    // configuration folder is still absent, so neither the listing nor the failed load has made
    // anything.
    EXPECT_FALSE (h.config().exists());
    EXPECT_EQ (PresetStore::folderToShow (h.folders()), h.current());
    EXPECT_TRUE (h.current().isDirectory());
}

TEST (PresetFolders, NoApplicationDataFolderMeansNoFolders)
{
    PresetHome h ("nofolder");
    ::setenv ("HOME", "", 1);
    ::unsetenv ("XDG_CONFIG_HOME");

    // Built after the two environment changes, so that nothing it looks up can come from the home
    // set up above.
    Tessara p;
    const auto none = PresetStore::folders (p);
    EXPECT_TRUE (none.isEmpty());
    EXPECT_TRUE (PresetStore::list (none).isEmpty());
    // A default juce::File stands for "no file". With no folders there is no place even for a new
    // name, whereas normally an unused name gets a path in the current folder.
    EXPECT_EQ (PresetStore::fileFor (none, "Warm"), juce::File());
    EXPECT_FALSE (PresetStore::save ("Warm", p));
    EXPECT_EQ (PresetStore::currentUserPreset (p), "");
    EXPECT_EQ (PresetStore::folderToShow (none), juce::File());
    // Joining the vendor folder to an empty base path would end up at the root of the file system,
    // so the test looks there for a stray folder.
    EXPECT_FALSE (juce::File ("/Norvale").exists());

    // The environment belongs to the whole process and outlasts this test, so a home is set up
    // again for whatever runs next.
    k76test::freshHome ("restored");
}

TEST (PresetSave, WritesTheParametersAndOnlyTheStageOrder)
{
    PresetHome h ("save");
    Tessara p;
    set (p, k76::ids::compressorRatio, 4.0f);
    set (p, k76::ids::eqMidGain, -3.5f);
    set (p, k76::ids::loudnessTarget, 3.0f);
    // The reverse of the default 0,1,2,3,4, so a save that wrote the default order instead of the
    // current one would be noticed.
    p.setStageOrder ({ 4, 3, 2, 1, 0 });
    for (auto* property : { "userPreset", "preset", "presetName", "loudnessBase" })
        p.setStateProperty (property, "x");

    // The slash, colon and question mark go and the outer blanks are trimmed, while the inner
    // blank stays: "  A/B: test?  " becomes "AB test". Cleaning is a step of its own before the
    // save; save itself refuses some bad names instead of repairing them.
    const auto name = PresetStore::sanitizeName ("  A/B: test?  ");
    EXPECT_EQ (name, "AB test");
    ASSERT_TRUE (PresetStore::save (name, p));
    // The save has replaced the "x" put into the state above, so a successful save also makes its
    // name the current one.
    EXPECT_EQ (PresetStore::currentUserPreset (p), "AB test");

    const auto file = h.current().getChildFile ("AB test.tspreset");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS"));
    // Once the CR LF pairs are taken out no line feed may be left, which shows that every line
    // ends in CR LF and none in a bare LF.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    // One attribute in total means that the four properties set above stayed out of the file. A
    // property newly added to the saved state would fail here too.
    ASSERT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getAttributeName (0), "stageOrder");
    EXPECT_EQ (xml->getStringAttribute ("stageOrder"), "4,3,2,1,0");

    // One PARAM per parameter, in real units.
    EXPECT_EQ (xml->getNumChildElements(), p.getParameters().size());
    juce::StringArray seen;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2);
        const auto id = child->getStringAttribute ("id");
        seen.add (id);
        // Compares with the live parameter, so the file must hold the real value and not the
        // normalised 0..1 one. The comparison is in float because the text is read back as a
        // double.
        EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), get (p, id.toRawUTF8())) << id;
    }
    EXPECT_EQ (seen.size(), p.getParameters().size());
    EXPECT_EQ (xml->getChildByAttribute ("id", "compressorRatio")->getDoubleAttribute ("value"), 4.0);
    EXPECT_EQ (xml->getChildByAttribute ("id", "eqMidGain")->getDoubleAttribute ("value"), -3.5);

    // The file is what JUCE's default text format makes of the tree.
    auto expected = p.getParameterState().copyState();
    // Taken out of a copy, so the processor keeps its own properties. This list has to match the
    // properties that save leaves out, or the two texts differ.
    for (auto* property : { "userPreset", "preset", "presetName", "loudnessBase" })
        expected.removeProperty (property, nullptr);
    EXPECT_EQ (text, expected.createXml()->toString());
}

TEST (PresetSave, AFailedSaveChangesNothing)
{
    PresetHome h ("failedsave");
    Tessara p;
    ASSERT_TRUE (PresetStore::save ("Kept", p));
    const auto kept = h.current().getChildFile ("Kept.tspreset");
    const auto before = kept.loadFileAsString();

    // Moves a parameter away from what "Kept" holds. A save that wrongly overwrote the file would
    // now write different text, and the comparison with the earlier text would show it.
    set (p, k76::ids::eqLowGain, 5.0f);
    p.setStateProperty ("userPreset", "Kept");

    // Names the file system cannot hold, or a folder where the file would be.
    h.current().getChildFile ("Blocked.tspreset").createDirectory();
    // The letter takes two bytes in UTF-8, so 128 of them make 256 bytes. That is over the 255
    // bytes common Linux file systems allow for a name, although 128 characters would look short
    // enough.
    const juce::String tooLong = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 128);
    for (const juce::String& name : { juce::String ("..."), juce::String ("."), juce::String ("tab\there"), juce::String ("Blocked"), tooLong })
    {
        EXPECT_FALSE (PresetStore::save (name, p)) << name;
        EXPECT_EQ (PresetStore::currentUserPreset (p), "Kept") << name;
    }
    // Neither the folder "Blocked.tspreset" nor any leftover of a failed save may show up as a
    // preset.
    EXPECT_EQ (PresetStore::list (h.folders()), names ({ "Kept" }));
    EXPECT_EQ (kept.loadFileAsString(), before);

    // A read-only folder: the old file stays as it was.
    h.current().setReadOnly (true);
    // Asks whether the change took effect, because root may write to a read-only folder. In that
    // case the save would succeed and the checks below would not apply, so they are skipped.
    const bool folderIsReadOnly = ! h.current().hasWriteAccess();
    if (folderIsReadOnly)
    {
        EXPECT_FALSE (PresetStore::save ("Kept", p));
        EXPECT_EQ (kept.loadFileAsString(), before);
    }
    // Makes the folder writable again, since files in a read-only folder cannot be deleted by an
    // ordinary user when the test home is cleared.
    h.current().setReadOnly (false);
}

TEST (PresetLoad, OddFilesAreAppliedInFullBypassNeverMoves)
{
    PresetHome h ("odd");
    // One file text and the state expected after loading it. The file need not be well filled: any
    // readable XML loads, whatever its tags are called, and what it leaves out goes to the
    // default.
    struct Case
    {
        // Serves as the file name, the name passed to load, the expected current preset and the
        // failure text, so it must be a legal file name and differ between cases.
        const char* what;
        const char* text;
        // A missing PARAM gives the default 2.5, but a PARAM with no usable value reads as 0 and
        // is then limited to the range. So "abc" ends at 1, the lowest ratio, and 1e6 ends at 20.
        float ratio; // compressorRatio after the load
        // Of two PARAM entries with the same id the first counts, so 1 followed by 7 gives 1.
        // Values past either end stop at -15 or 15, and "nan" becomes 0.
        float midGain; // eqMidGain after the load
        // An order counts only if it names each stage 0..4 exactly once; otherwise the default
        // 0,1,2,3,4 is used. The pieces are read leniently: " 4,+3, 2,1x,0" gives 4,3,2,1,0, while
        // "4,,2,1,0" is refused.
        Tessara::StageOrder order;
    };
    // compressorRatio defaults to 2.5 (range 1..20); eqMidGain to 0 (-15..15).
    const Case cases[] {
        { "partial", "<PARAMETERS stageOrder=\"4,3,2,1,0\"><PARAM id=\"compressorRatio\" value=\"4\"/></PARAMETERS>", 4.0f, 0.0f, { 4, 3, 2, 1, 0 } },
        { "other tags", "<Foo><Bar id=\"compressorRatio\" value=\"6\"/><Baz id=\"eqMidGain\" value=\"2\"/></Foo>", 6.0f, 2.0f, { 0, 1, 2, 3, 4 } },
        { "no children", "<PARAMETERS stageOrder=\"1,0,2,3,4\"/>", 2.5f, 0.0f, { 1, 0, 2, 3, 4 } },
        { "missing id", "<PARAMETERS><PARAM value=\"9\"/><PARAM id=\"eqMidGain\" value=\"3\"/></PARAMETERS>", 2.5f, 3.0f, { 0, 1, 2, 3, 4 } },
        { "first of two", "<P><PARAM id=\"eqMidGain\" value=\"1\"/><PARAM id=\"eqMidGain\" value=\"7\"/></P>", 2.5f, 1.0f, { 0, 1, 2, 3, 4 } },
        { "above range", "<P><PARAM id=\"compressorRatio\" value=\"1e6\"/><PARAM id=\"eqMidGain\" value=\"1e300\"/></P>", 20.0f, 15.0f, { 0, 1, 2, 3, 4 } },
        { "below range", "<P><PARAM id=\"compressorRatio\" value=\"-50\"/><PARAM id=\"eqMidGain\" value=\"-1e300\"/></P>", 1.0f, -15.0f, { 0, 1, 2, 3, 4 } },
        { "no number", "<P><PARAM id=\"compressorRatio\" value=\"abc\"/><PARAM id=\"eqMidGain\" value=\"nan\"/></P>", 1.0f, 0.0f, { 0, 1, 2, 3, 4 } },
        { "no value", "<P><PARAM id=\"compressorRatio\"/><PARAM id=\"eqMidGain\" value=\"\"/></P>", 1.0f, 0.0f, { 0, 1, 2, 3, 4 } },
        { "order short", "<P stageOrder=\"4,3,2,1\"/>", 2.5f, 0.0f, { 0, 1, 2, 3, 4 } },
        { "order repeats", "<P stageOrder=\"0,0,1,2,3\"/>", 2.5f, 0.0f, { 0, 1, 2, 3, 4 } },
        { "order out of range", "<P stageOrder=\"5,1,2,3,4\"/>", 2.5f, 0.0f, { 0, 1, 2, 3, 4 } },
        { "order huge", "<P stageOrder=\"4294967296,1,2,3,0\"/>", 2.5f, 0.0f, { 0, 1, 2, 3, 4 } },
        { "order blanks and signs", "<P stageOrder=\" 4,+3, 2,1x,0\"/>", 2.5f, 0.0f, { 4, 3, 2, 1, 0 } },
        { "order empty piece", "<P stageOrder=\"4,,2,1,0\"/>", 2.5f, 0.0f, { 0, 1, 2, 3, 4 } },
    };

    for (const auto& c : cases)
    {
        Tessara p;
        // Bypass is on and the other values are away from their defaults before the load. A
        // parameter that load merely skipped would keep 8 or -6 and fail, so the cases prove a
        // real reset.
        set (p, k76::ids::bypass, 1.0f);
        set (p, k76::ids::compressorRatio, 8.0f);
        set (p, k76::ids::eqMidGain, -6.0f);
        p.setStageOrder ({ 2, 0, 1, 4, 3 });
        PresetHome::write (h.current(), c.what, c.text);

        // Created after the set-up, so that it counts what the load does and not the changes just
        // made.
        HostWatch watch (p);
        ASSERT_TRUE (PresetStore::load (c.what, p)) << c.what;
        EXPECT_FLOAT_EQ (get (p, k76::ids::compressorRatio), c.ratio) << c.what;
        EXPECT_FLOAT_EQ (get (p, k76::ids::eqMidGain), c.midGain) << c.what;
        EXPECT_EQ (p.decodeStageOrder(), c.order) << c.what;
        // No case text mentions bypass, yet it stays on while other absent parameters go to their
        // defaults. Loading a preset must not switch the processing back in.
        EXPECT_EQ (get (p, k76::ids::bypass), 1.0f) << c.what;
        EXPECT_EQ (PresetStore::currentUserPreset (p), c.what) << c.what;
        // A load changes the stage order and the preset name, which are not parameters. The host
        // hears of both in a single notice.
        EXPECT_EQ (watch.nonParameterState, 1) << c.what;
        EXPECT_EQ (watch.begins, watch.ends) << c.what;
        for (auto* param : p.getParameters())
            EXPECT_TRUE (std::isfinite (param->getValue())) << c.what;
    }
}

TEST (PresetLoad, UnreadableFilesChangeNothing)
{
    PresetHome h ("unreadable");
    PresetHome::write (h.current(), "empty", "");
    PresetHome::write (h.current(), "not xml", "hello, world");
    PresetHome::write (h.current(), "cut off", "<PARAMETERS><PARAM id=\"eqMidGain\" value=\"3\"");
    // 5000 opening tags inside one another with none closed, so the parser meets extreme depth as
    // well as a missing end.
    PresetHome::write (h.current(), "deep", juce::String::repeatedString ("<a>", 5000));

    // No file was written for "missing", so an absent file is held to the same rule as an
    // unreadable one.
    for (auto* name : { "empty", "not xml", "cut off", "deep", "missing" })
    {
        Tessara p;
        set (p, k76::ids::eqMidGain, -6.0f);
        p.setStageOrder ({ 2, 0, 1, 4, 3 });
        HostWatch watch (p);
        EXPECT_FALSE (PresetStore::load (name, p)) << name;
        EXPECT_EQ (get (p, k76::ids::eqMidGain), -6.0f);
        EXPECT_EQ ((p.decodeStageOrder()), (Tessara::StageOrder { 2, 0, 1, 4, 3 }));
        EXPECT_EQ (PresetStore::currentUserPreset (p), "");
        // The sum is zero only if both counts are, so a failed load sends the host neither a
        // parameter change nor a state notice.
        EXPECT_EQ (watch.changes + watch.nonParameterState, 0) << name;
    }
}

TEST (PresetLoad, OneGesturePerChangedParameterAndNoneForEqualValues)
{
    PresetHome h ("gestures");
    Tessara p;
    // Two parameters leave their defaults here. The fresh processor below starts with the
    // defaults, so the load has exactly two values to change and the gesture counts must be 2.
    set (p, k76::ids::compressorRatio, 4.0f);
    set (p, k76::ids::eqMidGain, 2.0f);
    ASSERT_TRUE (PresetStore::save ("Two", p));

    Tessara q;
    q.setStageOrder ({ 1, 0, 2, 3, 4 });
    {
        // Lives in its own block, so it has stopped watching before the second load is counted.
        HostWatch watch (q);
        ASSERT_TRUE (PresetStore::load ("Two", q));
        EXPECT_EQ (watch.begins, 2);
        EXPECT_EQ (watch.ends, 2);
        EXPECT_EQ (watch.changed.size(), 2);
        EXPECT_EQ (watch.nonParameterState, 1);
    }

    // Loading again: the values are equal, yet order, name and notice still come.
    q.setStageOrder ({ 1, 0, 2, 3, 4 });
    // Puts the name out of step, so that "Two" further down can come only from the second load and
    // not from the first.
    q.setStateProperty ("userPreset", "");
    HostWatch watch (q);
    ASSERT_TRUE (PresetStore::load ("Two", q));
    EXPECT_EQ (watch.begins + watch.ends + watch.changes, 0);
    EXPECT_EQ ((q.decodeStageOrder()), (Tessara::StageOrder { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (PresetStore::currentUserPreset (q), "Two");
    EXPECT_EQ (watch.nonParameterState, 1);
}

TEST (PresetLoad, AudiobookWithItsOwnCeilingKeepsIt)
{
    PresetHome h ("audiobook");
    Tessara p;
    // The ceiling is a choice: 0 is -1 dBTP, 1 is -3 dBTP.
    set (p, k76::ids::loudnessTarget, 3.0f); // AUDIOBOOK
    // The rule that ties the ceiling to the target runs from the message loop, so the ceiling can
    // be relied on to have moved only after this.
    runMessageLoop();
    ASSERT_EQ (get (p, k76::ids::loudnessCeiling), 1.0f); // the rule moved it to -3
    // The person's own choice against the rule: target 3 with ceiling 0. This pair is what the
    // file has to bring back.
    set (p, k76::ids::loudnessCeiling, 0.0f);
    ASSERT_TRUE (PresetStore::save ("Book", p));

    Tessara q;
    ASSERT_EQ (get (q, k76::ids::loudnessTarget), 0.0f);
    // The starting point matters: the load takes the target from 0 to 3, the very change that
    // makes the rule move the ceiling to 1.
    ASSERT_EQ (get (q, k76::ids::loudnessCeiling), 0.0f);
    ASSERT_TRUE (PresetStore::load ("Book", q));
    // Gives the rule its chance to act after the load. Without this the ceiling would still read 0
    // even if the rule were about to overwrite it a moment later.
    runMessageLoop();
    EXPECT_EQ (get (q, k76::ids::loudnessTarget), 3.0f);
    EXPECT_EQ (get (q, k76::ids::loudnessCeiling), 0.0f);
}

TEST (PresetFolders, ListOrderAndDeDuplication)
{
    PresetHome h ("list");
    const char* text = "<PARAMETERS/>";
    PresetHome::write (h.current(), "b1", text);
    PresetHome::write (h.older(), "A10", text);
    PresetHome::write (h.oldest(), "a2", text);
    PresetHome::write (h.current(), "Take 10", text);
    PresetHome::write (h.older(), "Take 2", text);
    PresetHome::write (h.current(), "Warm", text);
    PresetHome::write (h.older(), "Warm", text);
    PresetHome::write (h.oldest(), "warm", text);
    h.current().getChildFile ("folder.tspreset").createDirectory();
    h.current().getChildFile ("sub").createDirectory();
    PresetHome::write (h.current().getChildFile ("sub"), "Inside", text);
    h.current().getChildFile ("notes.txt").replaceWithText ("x");
    // The extension is matched with case, so this file is missing from the expected list although
    // its contents are a valid preset.
    h.current().getChildFile ("upper.TSPRESET").replaceWithText (text);

    // Letter case is ignored for sorting and numbers compare as numbers: "a2" comes before "A10"
    // and "Take 2" before "Take 10". "Warm" lies in two folders and is listed once, but "warm" is
    // a different name and stays.
    EXPECT_EQ (PresetStore::list (h.folders()), names ({ "a2", "A10", "b1", "Take 2", "Take 10", "Warm", "warm" }));

    // The first folder that holds a name wins; case follows the file system.
    EXPECT_EQ (PresetStore::fileFor (h.folders(), "Warm"), h.current().getChildFile ("Warm.tspreset"));
    // The two newer folders hold only "Warm", so the search passes them and finds the lower-case
    // file in the oldest.
    EXPECT_EQ (PresetStore::fileFor (h.folders(), "warm"), h.oldest().getChildFile ("warm.tspreset"));
    EXPECT_EQ (PresetStore::fileFor (h.folders(), "A10"), h.older().getChildFile ("A10.tspreset"));
    // A name found nowhere gets a path in the current folder, where a new preset is to be written.
    // A path returned here is therefore no proof that the file exists; that is what exists is for.
    EXPECT_EQ (PresetStore::fileFor (h.folders(), "New"), h.current().getChildFile ("New.tspreset"));
    EXPECT_FALSE (PresetStore::exists (h.folders(), "New"));
    EXPECT_FALSE (PresetStore::exists (h.folders(), "folder"));
}

TEST (PresetFolders, ListedNamesLeadBackToTheirOwnFiles)
{
    PresetHome h ("listed");
    // JUCE's createLegalFileName drops the "#", which would turn "Take#1" into "Take1", a preset
    // that also exists. The different gains, 1 and 5, show which of the two files a load reached.
    PresetHome::write (h.older(), "Take#1", PresetHome::oneValue ("eqMidGain", 1.0f));
    PresetHome::write (h.current(), "Take1", PresetHome::oneValue ("eqMidGain", 5.0f));
    PresetHome::write (h.current(), "a.b", PresetHome::oneValue ("eqMidGain", 2.0f));
    EXPECT_EQ (PresetStore::list (h.folders()), names ({ "a.b", "Take#1", "Take1" }));

    Tessara p;
    const std::pair<const char*, float> expected[] { { "Take#1", 1.0f }, { "Take1", 5.0f }, { "a.b", 2.0f } };
    for (auto [name, gain] : expected)
    {
        ASSERT_TRUE (PresetStore::load (name, p)) << name;
        EXPECT_EQ (get (p, k76::ids::eqMidGain), gain) << name;
    }

    // Delete takes the listed file, not its legal-name twin.
    EXPECT_TRUE (PresetStore::remove (h.folders(), "Take#1"));
    EXPECT_FALSE (h.older().getChildFile ("Take#1.tspreset").exists());
    EXPECT_TRUE (h.current().getChildFile ("Take1.tspreset").exists());
    // The removed preset can be recovered: the file goes to "files" and its record to "info", the
    // layout of the freedesktop.org trash.
    EXPECT_TRUE (qev::platform::trashFolder().getChildFile ("files/Take#1.tspreset").existsAsFile());
    EXPECT_TRUE (qev::platform::trashFolder().getChildFile ("info/Take#1.tspreset.trashinfo").existsAsFile());

    // A name from outside never reaches a file beyond the folders.
    const auto victim = h.home.getChildFile ("victim.tspreset");
    // A valid preset, so a load that did reach it would succeed and be noticed.
    victim.replaceWithText (PresetHome::oneValue ("eqMidGain", 9.0f));
    // Makes "a" a real folder, so the path that begins with "a/.." can be resolved by the file
    // system and is not refused merely for a missing part.
    h.current().getChildFile ("a/b").createDirectory();
    for (auto* outside : { "../../../../victim", "../../../../victim.tspreset", "/victim", "a/../../../../../victim", "" })
    {
        EXPECT_EQ (PresetStore::fileFor (h.folders(), outside), juce::File()) << outside;
        EXPECT_FALSE (PresetStore::exists (h.folders(), outside)) << outside;
        EXPECT_FALSE (PresetStore::load (outside, p)) << outside;
        // Remove reports whether the preset is gone, not whether it deleted something, so a name
        // that leads to no file gives true. The check on the victim after the loop shows that it
        // was left alone.
        EXPECT_TRUE (PresetStore::remove (h.folders(), outside)) << outside;
        EXPECT_EQ (PresetStore::rename (h.folders(), outside, "Stolen"), PresetStore::RenameResult::failed) << outside;
        EXPECT_FALSE (PresetStore::save (outside, p)) << outside;
    }
    EXPECT_TRUE (victim.existsAsFile());
    EXPECT_FALSE (PresetStore::exists (h.folders(), "Stolen"));
}

TEST (PresetFolders, SavingAndRenamingAcrossFolders)
{
    PresetHome h ("across");
    Tessara p;
    PresetHome::write (h.older(), "My Voice", PresetHome::oneValue ("eqMidGain", 1.0f));

    // Saving a name that lives in an older folder rewrites it there.
    set (p, k76::ids::eqMidGain, 4.0f);
    ASSERT_TRUE (PresetStore::save ("My Voice", p));
    // A second copy here would hide the older file, because the current folder is searched first.
    EXPECT_FALSE (h.current().getChildFile ("My Voice.tspreset").exists());
    // A fresh processor, since the first one already has the gain at 4 and would prove nothing
    // about the file.
    Tessara q;
    ASSERT_TRUE (PresetStore::load ("My Voice", q));
    EXPECT_EQ (get (q, k76::ids::eqMidGain), 4.0f);

    // A rename moves it into the current folder.
    using R = PresetStore::RenameResult;
    EXPECT_EQ (PresetStore::rename (h.folders(), "My Voice", "Her Voice"), R::done);
    EXPECT_FALSE (h.older().getChildFile ("My Voice.tspreset").exists());
    EXPECT_TRUE (h.current().getChildFile ("Her Voice.tspreset").existsAsFile());

    PresetHome::write (h.oldest(), "Used", "<P/>");
    // A name is taken if any of the folders holds it, here the oldest, even though the renamed
    // file would go into the current one.
    EXPECT_EQ (PresetStore::rename (h.folders(), "Her Voice", "Used"), R::nameUsed);
    EXPECT_EQ (PresetStore::rename (h.folders(), "Her Voice", ""), R::nothingToDo);
    EXPECT_EQ (PresetStore::rename (h.folders(), "Her Voice", "Her Voice"), R::nothingToDo);
    EXPECT_EQ (PresetStore::rename (h.folders(), "Gone", "Other"), R::failed);
    EXPECT_EQ (PresetStore::rename (h.folders(), "Her Voice", "..."), R::failed);
    // Linux tells letter cases apart: "her voice" is a free name here.
    EXPECT_EQ (PresetStore::rename (h.folders(), "Her Voice", "her voice"), R::done);
    EXPECT_EQ (PresetStore::list (h.folders()), names ({ "her voice", "Used" }));

    // Removing: only the first of two files of a name goes; a vanished one is no failure.
    PresetHome::write (h.current(), "Twice", "<P/>");
    PresetHome::write (h.older(), "Twice", "<P/>");
    EXPECT_TRUE (PresetStore::remove (h.folders(), "Twice"));
    // The copy in the older folder was hidden by the first and now shows under the same name, so a
    // person may see a preset stay in the list after deleting it.
    EXPECT_TRUE (PresetStore::list (h.folders()).contains ("Twice"));
    EXPECT_TRUE (h.older().getChildFile ("Twice.tspreset").existsAsFile());
    EXPECT_TRUE (PresetStore::remove (h.folders(), "Never There"));
}

TEST (PresetFolders, RemoveFailsWhenTheFileStays)
{
    PresetHome h ("removefails");
    PresetHome::write (h.current(), "Stuck", "<P/>");
    // A trash that cannot be made (a file where its folder would be).
    h.home.getChildFile ("data").replaceWithText ("");
    // With the trash out of reach, remove must report failure and leave the preset in place, not
    // fall back to deleting it for good.
    EXPECT_FALSE (PresetStore::remove (h.folders(), "Stuck"));
    EXPECT_TRUE (h.current().getChildFile ("Stuck.tspreset").existsAsFile());
}
