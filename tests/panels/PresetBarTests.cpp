// The preset bar and its menu as a person uses them: stepping, the modified
// mark, the menu's items, and the save, replace, rename and delete dialogs.
#include "engine/ParameterIds.h"
#include "kit/qev/UserFolders.h"
#include "panels/PresetBar.h"
#include "panels/PresetMenu.h"
#include "panels/PresetStore.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/panels/PanelTestSupport.h"
#include "tests/panels/PresetTestSupport.h"

#include <gtest/gtest.h>

using namespace presettest;

namespace
{
// The bar counts "Default" as index 0, the factory presets as 1 to 44 and the user presets from
// 45. Menu item ids are one higher, because a PopupMenu keeps 0 for "nothing chosen". So
// factoryCount + 2 is the second user preset when passed to selectIndex, but the first one when
// passed to onMenuResult.
constexpr int factoryCount = 44;

// Looks among the bar's direct children by component name and gives null if there is no match or
// the match is not a button. The tests use the result directly, so the names here must be those
// the bar gives its buttons.
juce::Button* button (PresetBar& bar, const juce::String& name)
{
    for (auto* child : bar.getChildren())
        if (child->getName() == name)
            return dynamic_cast<juce::Button*> (child);
    return nullptr;
}

// The message an alert window shows (JUCE keeps "title. message" in a label for screen readers).
juce::String messageOf (juce::AlertWindow* window)
{
    // A null window, a window without a label and a label without the title prefix all give an
    // empty string, so a comparison with the expected message fails instead of crashing.
    if (window != nullptr)
        for (auto* child : window->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getText().fromFirstOccurrenceOf (window->getName() + ". ", false, false);
    return {};
}

// Types into the name dialog and presses one of its buttons.
void answer (PresetBar& bar, const juce::String& text, const juce::String& buttonText)
{
    // In a helper, ASSERT_NE leaves only the helper: the test that called it goes on with its next
    // line.
    auto* dialog = bar.getDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText (text);
    dialog->triggerButtonClick (buttonText);
    // JUCE posts the button's click and the end of the modal state as messages, so the bar's
    // answer has not run until the queue is pumped.
    kittest::pumpMessages (30);
}

void press (juce::AlertWindow* box, const juce::String& buttonText)
{
    ASSERT_NE (box, nullptr);
    box->triggerButtonClick (buttonText);
    kittest::pumpMessages (30);
}

// Holds copies of the menu's fields, so a list stays valid after the temporary menu from makeMenu
// has gone. subMenuOf is empty for a top-level line and otherwise holds the text of the line that
// opens the sub-menu.
struct Item
{
    int id;
    juce::String text;
    bool enabled, ticked, header, separator;
    juce::String subMenuOf;
};

// The menu's items in order, sub-menus flattened after their own line.
std::vector<Item> itemsOf (const juce::PopupMenu& menu, const juce::String& parent = {})
{
    std::vector<Item> items;
    // The iterator stays on one level, and the recursive call below adds the deeper ones. The line
    // "Podcast" comes first with id 0, then its presets with "Podcast" as their parent.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        items.push_back ({ i.itemID, i.text, i.isEnabled, i.isTicked, i.isSectionHeader, i.isSeparator, parent });
        if (i.subMenu != nullptr)
            for (auto& sub : itemsOf (*i.subMenu, i.text))
                items.push_back (sub);
    }
    return items;
}

// The pointer leads into the given vector and is valid only until that vector is assigned again.
// Headers are passed over, as they carry no choice.
const Item* findItem (const std::vector<Item>& items, int id)
{
    for (const auto& i : items)
        if (i.id == id && ! i.header)
            return &i;
    return nullptr;
}

// Collects every tick, so comparing with a list of one text also proves that no second item is
// ticked.
juce::StringArray tickedTexts (const std::vector<Item>& items)
{
    juce::StringArray t;
    for (const auto& i : items)
        if (i.ticked)
            t.add (i.text);
    return t;
}
} // namespace

TEST (PresetBarLayout, ButtonsFromTheRightEdge)
{
    PresetHome h ("barlayout");
    Tessara p;
    struct Case
    {
        int width, height;
        bool arrows;
        juce::Rectangle<int> previous, next, name, save;
    };
    // Widths are handed out from the right: 32 for save, 26 for each arrow, a gap of 4, and the
    // rest for the name. At 280 that gives 248, 222, 196 and a name 192 wide; without arrows the
    // name gets 244. The 26-pixel height is centred and may stick out, (20 - 26) / 2 = -3. At a
    // width of 60 the previous arrow gets the last 2 pixels and the name none; at 20 the save
    // button takes everything.
    const Case cases[] {
        { 280, 28, true, { 196, 1, 26, 26 }, { 222, 1, 26, 26 }, { 0, 1, 192, 26 }, { 248, 1, 32, 26 } },
        { 280, 28, false, {}, {}, { 0, 1, 244, 26 }, { 248, 1, 32, 26 } },
        { 400, 34, true, { 316, 4, 26, 26 }, { 342, 4, 26, 26 }, { 0, 4, 312, 26 }, { 368, 4, 32, 26 } },
        { 60, 20, true, { 0, -3, 2, 26 }, { 2, -3, 26, 26 }, { 0, -3, 0, 26 }, { 28, -3, 32, 26 } },
        { 20, 28, true, { 0, 1, 0, 26 }, { 0, 1, 0, 26 }, { 0, 1, 0, 26 }, { 0, 1, 20, 26 } },
    };
    for (const auto& c : cases)
    {
        PresetBar bar (p);
        bar.setSize (c.width, c.height);
        // Called after the size is set, so switching the arrows has to lay the bar out again by
        // itself.
        bar.setShowArrows (c.arrows);
        const auto label = juce::String (c.width) + (c.arrows ? " with arrows" : " without arrows");
        EXPECT_EQ (button (bar, "Save")->getBounds(), c.save) << label;
        EXPECT_EQ (button (bar, "Presets")->getBounds(), c.name) << label;
        EXPECT_EQ (button (bar, "Previous")->isVisible(), c.arrows) << label;
        EXPECT_EQ (button (bar, "Next")->isVisible(), c.arrows) << label;
        if (c.arrows)
        {
            EXPECT_EQ (button (bar, "Previous")->getBounds(), c.previous) << label;
            EXPECT_EQ (button (bar, "Next")->getBounds(), c.next) << label;
        }
    }

    PresetBar bar (p);
    EXPECT_EQ (button (bar, "Previous")->getTooltip(), "Previous preset");
    EXPECT_EQ (button (bar, "Save")->getProperties()["qevHelpName"].toString(), "Save Preset");
}

TEST (PresetBarStepping, WrapsThroughFactoryAndUserPresets)
{
    PresetHome h ("stepping");
    Tessara p;
    {
        PresetBar bar (p);
        EXPECT_EQ (bar.getShownText(), "Default");
        // There are no user presets yet, so the indices run from 0 to 44 and one step back from
        // "Default" lands on 44.
        bar.onPrevious();
        EXPECT_EQ (bar.currentIndex(), factoryCount);
        EXPECT_EQ (bar.getShownText(), p.getPresetSelector().programName (factoryCount));
        bar.onNext();
        EXPECT_EQ (bar.currentIndex(), 0);
        bar.onNext();
        EXPECT_EQ (bar.currentIndex(), 1);
        EXPECT_EQ (bar.getShownText(), p.getPresetSelector().programName (1));
        EXPECT_EQ (p.getCurrentProgram(), 1);
    }

    // With user presets the list runs on into them, and a name that the legal
    // rule would change is stepped past like any other.
    PresetHome::write (h.current(), "Take#1", PresetHome::oneValue ("eqMidGain", 1.0f));
    // The second file also carries a stage order, which lets the checks below tell a preset that
    // moves the stages from one that puts them back.
    PresetHome::write (h.current(), "Take1", PresetHome::oneValue ("eqMidGain", 2.0f, "4,3,2,1,0"));
    PresetBar bar (p);
    // Starts on the last factory preset, so three steps cross both borders: 45 and 46 are the user
    // presets, then the list wraps to 0. The gains show that each step loads the sound and does
    // not only change the name.
    bar.selectIndex (factoryCount);
    const juce::StringArray expected { "Take#1", "Take1", "Default" };
    const float gains[] { 1.0f, 2.0f, 0.0f };
    for (int i = 0; i < 3; ++i)
    {
        bar.onNext();
        EXPECT_EQ (bar.currentName(), expected[i]);
        EXPECT_EQ (bar.getShownText(), expected[i]);
        EXPECT_EQ (get (p, k76::ids::eqMidGain), gains[i]);
    }
    // The last step wrapped to "Default", so going back reaches the end of the longer list, index
    // 46, which is "Take1" with its reversed stages.
    bar.onPrevious();
    EXPECT_EQ (bar.currentIndex(), factoryCount + 2);
    EXPECT_EQ ((p.decodeStageOrder()), (Tessara::StageOrder { 4, 3, 2, 1, 0 }));
    // A factory preset puts the stages back in their default order.
    bar.selectIndex (3);
    EXPECT_EQ ((p.decodeStageOrder()), (Tessara::StageOrder { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (PresetStore::currentUserPreset (p), "");
    bar.selectIndex (factoryCount + 2);
    bar.onPrevious();
    EXPECT_EQ (bar.currentName(), "Take#1");

    // A preset whose file vanished is dropped from the list, without a message.
    h.current().getChildFile ("Take1.tspreset").deleteFile();
    // The bar still lists "Take1" at index 46 when this is called; only the attempt to load it
    // finds the file gone.
    bar.selectIndex (factoryCount + 2);
    EXPECT_EQ (bar.getUserPresets(), juce::StringArray ({ "Take#1" }));
    EXPECT_EQ (bar.getMessageBox(), nullptr);
}

TEST (PresetBarModified, MarksChangesAgainstTheLoadedPreset)
{
    PresetHome h ("modified");
    Tessara p;
    // Set before saving so that the file holds a known ratio, which is edited as text further
    // down.
    set (p, k76::ids::compressorRatio, 4.0f);
    ASSERT_TRUE (PresetStore::save ("Mine", p));
    PresetBar bar (p);
    EXPECT_EQ (bar.getShownText(), "Mine");

    // A knob turned shows the mark within a tick; turned back it goes.
    set (p, k76::ids::eqLowGain, 3.0f);
    // Nothing calls the bar here, so this wait covers its own timer. Most later checks call
    // refresh directly and do not have to wait for a tick.
    kittest::pumpMessages (400);
    EXPECT_EQ (bar.getShownText(), "Mine *");
    set (p, k76::ids::eqLowGain, 0.0f);
    bar.refresh (false);
    EXPECT_EQ (bar.getShownText(), "Mine");

    // A stage moved.
    p.setStageOrder ({ 1, 0, 2, 3, 4 });
    bar.refresh (false);
    EXPECT_EQ (bar.getShownText(), "Mine *");
    p.setStageOrder ({ 0, 1, 2, 3, 4 });
    bar.refresh (false);
    EXPECT_FALSE (bar.isModified());

    // Another instance overwrites the file (within the same second): re-read on the next tick.
    auto text = h.current().getChildFile ("Mine.tspreset").loadFileAsString();
    // Without this check a change in the file's format would make the replacement below do
    // nothing, and the test would fail for a misleading reason.
    ASSERT_TRUE (text.contains ("id=\"compressorRatio\" value=\"4.0\""));
    // Going from 4.0 to 5.0 keeps the file's length, so neither the size nor a time in whole
    // seconds gives the change away. The processor still has 4.0, which now differs from the file
    // and brings the mark.
    h.current().getChildFile ("Mine.tspreset").replaceWithText (text.replace ("id=\"compressorRatio\" value=\"4.0\"", "id=\"compressorRatio\" value=\"5.0\""));
    bar.refresh (false);
    EXPECT_EQ (bar.getShownText(), "Mine *");

    // An unreadable file shows no mark.
    h.current().getChildFile ("Mine.tspreset").replaceWithText ("garbage");
    bar.refresh (false);
    EXPECT_EQ (bar.getShownText(), "Mine");

    // Factory presets: parameters count, the stage order does not.
    bar.selectIndex (3);
    EXPECT_EQ (bar.getShownText(), p.getPresetSelector().programName (3));
    p.setStageOrder ({ 4, 3, 2, 1, 0 });
    bar.refresh (false);
    EXPECT_FALSE (bar.isModified());
    set (p, k76::ids::bypass, 1.0f);
    bar.refresh (false);
    EXPECT_FALSE (bar.isModified());
    // The stages are still reversed and bypass is still on, but the refresh before this showed no
    // mark, so the one below comes from the output level alone.
    set (p, k76::ids::outputLevel, 2.0f);
    bar.refresh (false);
    EXPECT_EQ (bar.getShownText(), p.getPresetSelector().programName (3) + " *");

    // A program change by the host shows within a tick.
    p.setCurrentProgram (7);
    kittest::pumpMessages (300);
    EXPECT_EQ (bar.getShownText(), p.getPresetSelector().programName (7));
}

TEST (PresetBarModified, UserPresetMissingFromTheListAndFromOutside)
{
    PresetHome h ("missing");
    Tessara p;
    p.setCurrentProgram (2);
    // The project names a user preset that has no file. The bar falls back to the name of program
    // 2, while the save dialog still offers the stored name so that the preset can be saved again.
    p.setStateProperty ("userPreset", "Removed By Hand");
    PresetBar bar (p);
    EXPECT_EQ (bar.getShownText(), p.getPresetSelector().programName (2));
    bar.onSave();
    ASSERT_NE (bar.getDialog(), nullptr);
    EXPECT_EQ (bar.getDialog()->getTextEditorContents ("name"), "Removed By Hand");
    bar.getDialog()->triggerButtonClick ("Cancel");
    kittest::pumpMessages (30);
    EXPECT_EQ (bar.getDialog(), nullptr);

    // A project naming a file outside the folders: no mark, and delete leaves that file alone.
    const auto victim = h.home.getChildFile ("victim.tspreset");
    victim.replaceWithText (PresetHome::oneValue ("eqMidGain", 9.0f));
    p.setStateProperty ("userPreset", "../../../../victim");
    bar.refresh (false);
    EXPECT_FALSE (bar.isModified());
    bar.onMenuResult (PresetMenu::kDelete, bar.getUserPresets());
    press (bar.getMessageBox(), "Delete");
    EXPECT_TRUE (victim.existsAsFile());
    // The stored name is cleared although no file was deleted, so the project stops referring to
    // the outside file.
    EXPECT_EQ (PresetStore::currentUserPreset (p), "");
}

TEST (PresetMenuBuild, SubMenusPastThirtyLinesElseFlat)
{
    PresetHome h ("menu");
    Tessara p;
    {
        juce::PopupMenu menu;
        PresetMenu::build (menu, p.getPresetSelector(), 5);
        const auto items = itemsOf (menu);
        EXPECT_EQ (items[0].text, "Default");
        EXPECT_EQ (items[0].id, 1);
        EXPECT_TRUE (items[1].separator);
        juce::StringArray subMenus;
        // Sub-menu lines have id 0, as do separators and headers. There is no header to catch
        // here, because the factory part alone is built and it is long enough for sub-menus.
        for (const auto& i : items)
            if (i.subMenuOf.isEmpty() && ! i.separator && i.id == 0)
                subMenus.add (i.text);
        EXPECT_EQ (subMenus, juce::StringArray ({ "Podcast", "Voice-Over", "Streaming & Video", "Repair & Character", "Colour Only",
                                                  "De-Esser Only", "Expander Only", "Compressor Only", "EQ Only", "Limiter Only", "Level Check" }));
        for (int i = 1; i <= factoryCount; ++i)
        {
            const auto* item = findItem (items, i + 1);
            ASSERT_NE (item, nullptr) << i;
            EXPECT_EQ (item->text, p.getPresetSelector().programName (i));
            // getPresets does not include "Default", so the preset with bar index i is entry i - 1
            // there and has id i + 1 in the menu.
            EXPECT_EQ (item->subMenuOf, p.getPresetSelector().getPresets()[(size_t) i - 1].category);
            EXPECT_EQ (item->ticked, i == 5);
        }
    }

    // A short table: 20 presets in 5 categories make 26 lines, flat with headers.
    std::vector<k76::FactoryPreset> table;
    for (int i = 0; i < 20; ++i)
        table.push_back ({ "P" + juce::String (i + 1), "Cat " + juce::String (i / 4 + 1), {} });
    k76::PresetSelector shortSelector (p.getParameterState(), table);
    juce::PopupMenu menu;
    PresetMenu::build (menu, shortSelector, 0);
    const auto items = itemsOf (menu);
    ASSERT_EQ (items.size(), 26u);
    EXPECT_EQ (items[0].text, "Default");
    EXPECT_TRUE (items[0].ticked);
    EXPECT_TRUE (items[1].header);
    EXPECT_EQ (items[1].text, "Cat 1");
    EXPECT_EQ (items[2].id, 2);
    EXPECT_EQ (items[2].text, "P1");
    EXPECT_TRUE (items[6].header);
    EXPECT_EQ (items[6].text, "Cat 2");
    EXPECT_EQ (items[25].id, 21);
    for (const auto& i : items)
        EXPECT_TRUE (i.subMenuOf.isEmpty());

    // One more line (31) and it takes sub-menus.
    table.push_back ({ "P21", "Cat 6", {} });
    table.push_back ({ "P22", "Cat 6", {} });
    table.push_back ({ "P23", "Cat 6", {} });
    table.push_back ({ "P24", "Cat 6", {} });
    k76::PresetSelector longer (p.getParameterState(), table);
    juce::PopupMenu menu2;
    PresetMenu::build (menu2, longer, -1);
    EXPECT_TRUE (tickedTexts (itemsOf (menu2)).isEmpty());
    EXPECT_EQ (itemsOf (menu2)[2].text, "Cat 1");
    EXPECT_EQ (itemsOf (menu2)[3].subMenuOf, "Cat 1");
}

TEST (PresetMenuBuild, UserPartTicksAndActions)
{
    PresetHome h ("menuuser");
    Tessara p;
    PresetHome::write (h.current(), "b", "<P/>");
    PresetHome::write (h.older(), "a", "<P/>");
    PresetBar bar (p);

    // A factory preset cannot be renamed or deleted, so both items must be greyed while it is
    // loaded. The two files come from different folders but form one sorted list, "a" with id 46
    // and "b" with id 47.
    bar.selectIndex (9);
    auto items = itemsOf (bar.makeMenu());
    EXPECT_EQ (tickedTexts (items), juce::StringArray ({ p.getPresetSelector().programName (9) }));
    EXPECT_FALSE (findItem (items, PresetMenu::kRename)->enabled);
    EXPECT_FALSE (findItem (items, PresetMenu::kDelete)->enabled);
    EXPECT_TRUE (findItem (items, PresetMenu::kSaveAs)->enabled);
    EXPECT_EQ (findItem (items, PresetMenu::kShowFolder)->text, "Show My Presets Folder");
    EXPECT_EQ (findItem (items, factoryCount + 2)->text, "a");
    EXPECT_EQ (findItem (items, factoryCount + 3)->text, "b");
    // The factory part has sub-menus instead of headers, so the first header found is the one
    // above the user presets.
    const auto header = std::find_if (items.begin(), items.end(), [] (const Item& i) { return i.header; });
    ASSERT_NE (header, items.end());
    EXPECT_EQ (header->text, "My Presets");

    bar.onMenuResult (factoryCount + 3, bar.getUserPresets());
    items = itemsOf (bar.makeMenu());
    EXPECT_EQ (tickedTexts (items), juce::StringArray ({ "b" }));
    EXPECT_TRUE (findItem (items, PresetMenu::kRename)->enabled);
    EXPECT_TRUE (findItem (items, PresetMenu::kDelete)->enabled);

    // "Default" is index 0.
    bar.onMenuResult (1, bar.getUserPresets());
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (PresetStore::currentUserPreset (p), "");

    // A file dropped in shows when the menu opens, without waiting for the timer.
    PresetHome::write (h.current(), "c", "<P/>");
    bar.onNameClicked();
    // The click has really opened a menu. It is closed, and the messages are run, before the test
    // calls the bar again.
    juce::PopupMenu::dismissAllActiveMenus();
    kittest::pumpMessages (30);
    EXPECT_EQ (bar.getUserPresets(), juce::StringArray ({ "a", "b", "c" }));

    // The list changes while the menu is open: the choice is what was shown.
    const auto shown = bar.getUserPresets();
    PresetHome::write (h.current(), "0 first", PresetHome::oneValue ("eqMidGain", 7.0f));
    PresetHome::write (h.current(), "b", PresetHome::oneValue ("eqMidGain", 3.0f));
    // The new file sorts to the front, so the bar now lists "0 first", "a", "b", "c" while shown
    // still has "a", "b", "c". Id 47 means position 1, which is "b" in shown but "a" in the new
    // list. Choices must therefore be looked up in the list the menu was built from.
    bar.refresh (true);
    ASSERT_EQ (bar.getUserPresets()[1], "a");
    bar.onMenuResult (factoryCount + 3, shown);
    EXPECT_EQ (PresetStore::currentUserPreset (p), "b");
    EXPECT_EQ (get (p, k76::ids::eqMidGain), 3.0f);
    EXPECT_EQ (bar.getShownText(), "b");
}

TEST (PresetBarDialogs, SaveAndReplace)
{
    PresetHome h ("dialogsave");
    Tessara p;
    PresetBar bar (p);

    set (p, k76::ids::eqHighGain, 2.0f);
    bar.onSave();
    ASSERT_NE (bar.getDialog(), nullptr);
    EXPECT_EQ (bar.getDialog()->getName(), "Save Preset");
    EXPECT_EQ (messageOf (bar.getDialog()), "Save everything as:");
    EXPECT_EQ (bar.getDialog()->getTextEditorContents ("name"), "Default");
    // The outer blanks, the colon and the question mark are dropped before the name is used, and
    // the saved preset becomes the current one.
    answer (bar, "  My: Take?  ", "Save");
    EXPECT_EQ (bar.getDialog(), nullptr);
    EXPECT_TRUE (h.current().getChildFile ("My Take.tspreset").existsAsFile());
    EXPECT_EQ (bar.getShownText(), "My Take");
    EXPECT_EQ (bar.getUserPresets(), juce::StringArray ({ "My Take" }));

    // Blanks only, or Cancel: nothing.
    bar.onSave();
    answer (bar, "   ", "Save");
    bar.onSave();
    answer (bar, "Other", "Cancel");
    EXPECT_EQ (bar.getUserPresets(), juce::StringArray ({ "My Take" }));
    EXPECT_EQ (bar.getMessageBox(), nullptr);

    // The same name again asks first; Cancel keeps the file as it was.
    const auto file = h.current().getChildFile ("My Take.tspreset");
    const auto before = file.loadFileAsString();
    // Moves the sound away from the saved file, so a file written in spite of Cancel would differ
    // from before. It is also why the mark shows after the Cancel.
    set (p, k76::ids::eqHighGain, 5.0f);
    bar.onMenuResult (PresetMenu::kSaveAs, bar.getUserPresets());
    EXPECT_EQ (bar.getDialog()->getTextEditorContents ("name"), "My Take");
    answer (bar, "My Take", "Save");
    ASSERT_NE (bar.getMessageBox(), nullptr);
    EXPECT_EQ (bar.getMessageBox()->getName(), "Replace Preset");
    EXPECT_EQ (messageOf (bar.getMessageBox()), "\"My Take\" already exists. Replace it?");
    press (bar.getMessageBox(), "Cancel");
    EXPECT_EQ (file.loadFileAsString(), before);
    bar.refresh (false);
    EXPECT_EQ (bar.getShownText(), "My Take *");

    bar.onSave();
    answer (bar, "My Take", "Save");
    press (bar.getMessageBox(), "Replace");
    EXPECT_NE (file.loadFileAsString(), before);
    EXPECT_EQ (bar.getShownText(), "My Take");

    // A name the file system cannot hold.
    bar.onSave();
    answer (bar, "...", "Save");
    ASSERT_NE (bar.getMessageBox(), nullptr);
    EXPECT_EQ (bar.getMessageBox()->getName(), "Could Not Save");
    // The four dots are the three typed ones and the one that starts the extension. After the
    // failed save "My Take" stays the current preset.
    EXPECT_EQ (messageOf (bar.getMessageBox()), "The preset could not be written to\n" + h.current().getFullPathName() + "/....tspreset");
    press (bar.getMessageBox(), "OK");
    EXPECT_EQ (bar.getMessageBox(), nullptr);
    EXPECT_EQ (PresetStore::currentUserPreset (p), "My Take");
}

TEST (PresetBarDialogs, RenameAndDelete)
{
    PresetHome h ("dialogrename");
    Tessara p;
    PresetHome::write (h.older(), "Old", PresetHome::oneValue ("eqMidGain", 2.0f));
    PresetHome::write (h.current(), "Taken", "<P/>");
    PresetBar bar (p);
    // "Old" sorts before "Taken", so the first user id, 46, loads it even though it lies in the
    // older folder.
    bar.onMenuResult (factoryCount + 2, bar.getUserPresets());
    ASSERT_EQ (PresetStore::currentUserPreset (p), "Old");

    bar.onMenuResult (PresetMenu::kRename, bar.getUserPresets());
    ASSERT_NE (bar.getDialog(), nullptr);
    EXPECT_EQ (bar.getDialog()->getName(), "Rename Preset");
    EXPECT_EQ (messageOf (bar.getDialog()), "Rename \"Old\" to:");
    EXPECT_EQ (bar.getDialog()->getTextEditorContents ("name"), "Old");
    answer (bar, "Taken", "Rename");
    EXPECT_EQ (bar.getMessageBox()->getName(), "Name Already Used");
    EXPECT_EQ (messageOf (bar.getMessageBox()), "There is already a preset called \"Taken\".");
    press (bar.getMessageBox(), "OK");

    bar.showRenameDialog();
    answer (bar, "  ", "Rename");
    EXPECT_EQ (bar.getMessageBox(), nullptr);
    bar.showRenameDialog();
    // The blanks and the slash are dropped, and the renamed file moves from the older folder to
    // the current one.
    answer (bar, " New/Name ", "Rename");
    EXPECT_EQ (PresetStore::currentUserPreset (p), "NewName");
    EXPECT_TRUE (h.current().getChildFile ("NewName.tspreset").existsAsFile());
    EXPECT_FALSE (h.older().getChildFile ("Old.tspreset").exists());
    EXPECT_EQ (bar.getShownText(), "NewName");

    // The file went away behind the bar's back: the rename fails.
    h.current().getChildFile ("NewName.tspreset").moveFileTo (h.home.getChildFile ("aside.tspreset"));
    // The stored name is still "NewName", so the dialog opens as usual and the missing file shows
    // only when the answer is carried out. The file is put back afterwards for the delete checks.
    bar.showRenameDialog();
    answer (bar, "Newer", "Rename");
    EXPECT_EQ (bar.getMessageBox()->getName(), "Could Not Rename");
    EXPECT_EQ (messageOf (bar.getMessageBox()), "\"NewName\" could not be renamed.");
    press (bar.getMessageBox(), "OK");
    h.home.getChildFile ("aside.tspreset").moveFileTo (h.current().getChildFile ("NewName.tspreset"));

    // Delete: to the trash, "userPreset" cleared, the sound kept.
    bar.onMenuResult (PresetMenu::kDelete, bar.getUserPresets());
    ASSERT_NE (bar.getMessageBox(), nullptr);
    EXPECT_EQ (bar.getMessageBox()->getName(), "Delete Preset");
    EXPECT_EQ (messageOf (bar.getMessageBox()), "Delete \"NewName\"? This cannot be undone.");
    press (bar.getMessageBox(), "Cancel");
    EXPECT_TRUE (h.current().getChildFile ("NewName.tspreset").existsAsFile());

    bar.showDeleteConfirmation();
    press (bar.getMessageBox(), "Delete");
    EXPECT_FALSE (h.current().getChildFile ("NewName.tspreset").exists());
    // The trash keeps the file under files and a matching .trashinfo record under info, the
    // freedesktop.org layout, so both have to be there.
    EXPECT_TRUE (qev::platform::trashFolder().getChildFile ("files/NewName.tspreset").existsAsFile());
    EXPECT_TRUE (qev::platform::trashFolder().getChildFile ("info/NewName.tspreset.trashinfo").existsAsFile());
    EXPECT_EQ (PresetStore::currentUserPreset (p), "");
    EXPECT_EQ (get (p, k76::ids::eqMidGain), 2.0f);
    EXPECT_EQ (bar.getUserPresets(), juce::StringArray ({ "Taken" }));

    // A delete the system refuses says so and keeps the preset.
    bar.onMenuResult (factoryCount + 2, bar.getUserPresets());
    // Removes the trash and its parent folder and puts an empty file in the parent's place. No
    // folder can be created below a plain file, so moving a preset to the trash has to fail.
    qev::platform::trashFolder().deleteRecursively();
    qev::platform::trashFolder().getParentDirectory().deleteRecursively();
    qev::platform::trashFolder().getParentDirectory().replaceWithText ("");
    bar.showDeleteConfirmation();
    press (bar.getMessageBox(), "Delete");
    // The confirmation has closed, and this is a new box that the failed delete opened.
    ASSERT_NE (bar.getMessageBox(), nullptr);
    EXPECT_EQ (bar.getMessageBox()->getName(), "Could Not Delete");
    EXPECT_EQ (messageOf (bar.getMessageBox()), "\"Taken\" could not be deleted.");
    EXPECT_TRUE (h.current().getChildFile ("Taken.tspreset").existsAsFile());
    EXPECT_EQ (PresetStore::currentUserPreset (p), "Taken");
}

TEST (PresetBarDialogs, EachAnswerBelongsToItsOwnDialog)
{
    PresetHome h ("owndialog");
    Tessara p;
    PresetHome::write (h.current(), "Loaded", "<P/>");
    PresetBar bar (p);
    bar.onMenuResult (factoryCount + 2, bar.getUserPresets());

    // The save dialog is answered, but the rename dialog takes its place
    // before the answer arrives: the rename dialog stays, nothing is saved.
    bar.onSave();
    // Opening the rename dialog deletes this one. The SafePointer turns null at that moment, where
    // a plain pointer would be left dangling.
    juce::Component::SafePointer<juce::AlertWindow> first (bar.getDialog());
    first->getTextEditor ("name")->setText ("Saved Name");
    // Ends the modal state at once, but JUCE delivers the result later as a message. That leaves a
    // gap in which the rename dialog can take over before the answer is handled.
    first->exitModalState (1);
    bar.showRenameDialog();
    EXPECT_EQ (first, nullptr);
    auto* second = bar.getDialog();
    // Now the late answer arrives. It must neither close the dialog that is open now nor be taken
    // as that dialog's own answer.
    kittest::pumpMessages (30);
    EXPECT_EQ (bar.getDialog(), second);
    EXPECT_FALSE (PresetStore::exists (PresetStore::folders (p), "Saved Name"));

    answer (bar, "Renamed", "Rename");
    EXPECT_EQ (bar.getDialog(), nullptr);
    EXPECT_EQ (PresetStore::currentUserPreset (p), "Renamed");

    // A bar that goes while its boxes are open: nothing runs afterwards.
    {
        // The bar is destroyed with both its message box and its name dialog open. Pumping
        // afterwards would run any callback that still pointed at it.
        PresetBar gone (p);
        gone.showDeleteConfirmation();
        gone.onSave();
    }
    kittest::pumpMessages (30);
    EXPECT_TRUE (PresetStore::exists (PresetStore::folders (p), "Renamed"));
}

TEST (PresetBarPainting, HoverLightsTheGlyphsAndTheSegment)
{
    PresetHome h ("painting");
    const juce::Colour grey (0xff8a8c94), light (0xffe8e8ec);
    const auto paint = [] (juce::Button& b, bool hovered, bool down) {
        juce::Image image (juce::Image::ARGB, b.getWidth(), b.getHeight(), true);
        juce::Graphics g (image);
        // paintButton is protected in juce::Button, so the cast to the bar's own types is what
        // makes the call possible. Calling it directly sets hover and press without a mouse, and
        // the image starts out transparent, so every pixel found was drawn by the button.
        if (auto* arrow = dynamic_cast<PresetBar::ArrowButton*> (&b))
            arrow->paintButton (g, hovered, down);
        else if (auto* save = dynamic_cast<PresetBar::SaveButton*> (&b))
            save->paintButton (g, hovered, down);
        return image;
    };

    // The right arrow's tip sits at (cx + 2, cy); the disk's shutter at (x0 + 3 .. x0 + 10, y0 .. y0 + 4).
    PresetBar::ArrowButton right ("Next", true);
    right.setSize (26, 26);
    // A pixel on the chevron's upper stroke, (11, 9) to (15, 13): its colour, whatever its coverage.
    const auto stroke = [&] (bool hovered) { return paint (right, hovered, false).getPixelAt (14, 12); };
    EXPECT_GT (stroke (false).getAlpha(), 128);
    // Antialiasing lowers only the alpha of an edge pixel, so the colour is compared with the
    // alpha set to full. The check above makes sure enough of the pixel is covered for its colour
    // to be exact.
    EXPECT_TRUE (kittest::near (stroke (false).withAlpha ((juce::uint8) 255), grey, 4));
    EXPECT_TRUE (kittest::near (stroke (true).withAlpha ((juce::uint8) 255), light, 4));
    // Off and not hovered the segment is invisible; hovered it is a faint white.
    EXPECT_EQ (paint (right, false, false).getPixelAt (5, 5).getAlpha(), 0);
    EXPECT_TRUE (kittest::near (paint (right, true, false).getPixelAt (5, 5), juce::Colours::white.withAlpha (0.06f), 2));
    // Pressed wins over hovered: the grey tint takes the place of the faint white and is not added
    // to it.
    EXPECT_TRUE (kittest::near (paint (right, true, true).getPixelAt (5, 5), grey.withAlpha (0.28f), 2));

    PresetBar::SaveButton save;
    save.setSize (32, 26);
    EXPECT_TRUE (kittest::near (paint (save, false, false).getPixelAt (13, 7), grey, 2));
    EXPECT_TRUE (kittest::near (paint (save, true, false).getPixelAt (13, 7), light, 2));
}

TEST (PresetBarMouse, ClicksOnTheButtons)
{
    // Other test programs move the real pointer over the same display.
    const kittest::PointerLock pointer;
    PresetHome h ("mouse");
    Tessara p;
    PresetHome::write (h.current(), "Mine", PresetHome::oneValue ("eqMidGain", 4.0f));
    PresetBar bar (p);
    // The window copies this size when it is made, and the bar sits at its origin, so the buttons'
    // bounds in the bar can be used as click positions.
    bar.setSize (400, 34);
    paneltest::Window window (bar);
    const auto centre = [&] (const char* name) { return button (bar, name)->getBounds().toFloat().getCentre(); };

    // "Mine" is the only user preset and so the last entry. One click back from "Default" wraps to
    // it, and the next click returns to 0.
    window.click (centre ("Previous"));
    EXPECT_EQ (bar.currentName(), "Mine");
    EXPECT_EQ (get (p, k76::ids::eqMidGain), 4.0f);
    window.click (centre ("Next"));
    EXPECT_EQ (bar.currentIndex(), 0);

    // The name opens the menu; the save button the save dialog.
    PresetHome::write (h.current(), "Dropped In", "<P/>");
    // The file was written after the bar had read its list, so finding it below shows that the
    // click reads the folder again.
    window.click (centre ("Presets"));
    EXPECT_EQ (bar.getUserPresets(), juce::StringArray ({ "Dropped In", "Mine" }));
    juce::PopupMenu::dismissAllActiveMenus();
    kittest::pumpMessages (30);

    window.click (centre ("Save"));
    ASSERT_NE (bar.getDialog(), nullptr);
    EXPECT_EQ (bar.getDialog()->getName(), "Save Preset");
    bar.getDialog()->triggerButtonClick ("Cancel");
    kittest::pumpMessages (30);
}
