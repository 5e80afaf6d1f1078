#include "kit/kast/LookAndFeel.h"
#include "kit/qev/ComponentProperties.h"
#include "kit/qev/InfoStrip.h"
#include "kit/qev/UserFolders.h"
#include "kit/qev/WindowSettings.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
juce::File brindell() { return k76test::temporaryHome().getChildFile ("config").getChildFile ("brindell"); }

// The saved value of a key, read from the file itself.
juce::String savedValue (const juce::File& file, const juce::String& key, bool* present = nullptr)
{
    if (present != nullptr)
        *present = false;
    auto xml = juce::parseXML (file);
    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return {};
    for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
        if (e->getStringAttribute ("name") == key)
        {
            if (present != nullptr)
                *present = true;
            return e->getStringAttribute ("val");
        }
    return {};
}
} // namespace

TEST (UserFolders, ConfigFolderAndFineModificationTimes)
{
    ASSERT_FALSE (k76test::temporaryHome().getFullPathName().isEmpty());
    EXPECT_EQ (qev::platform::applicationDataFolder().getFullPathName(), k76test::temporaryHome().getFullPathName() + "/config");
    EXPECT_EQ (qev::platform::settingsFile ("brindell", "Window.settings"), brindell().getChildFile ("Window.settings"));
    // A backslash is an ordinary character in a Linux file name.
    EXPECT_EQ (qev::platform::settingsFile ("a\\b", "c").getParentDirectory().getFileName(), "a\\b");

    const auto f = k76test::temporaryHome().getChildFile ("stamp.txt");
    EXPECT_EQ (qev::platform::modificationTimeNs (f), 0);
    f.replaceWithText ("x");
    const auto t = qev::platform::modificationTimeNs (f);
    EXPECT_GT (t, 0);
    EXPECT_EQ (t / 1000000000, f.getLastModificationTime().toMilliseconds() / 1000); // the same second, finer
}

TEST (UserFolders, NoFolderMeansNothingIsWritten)
{
    const auto savedXdg = juce::String (std::getenv ("XDG_CONFIG_HOME")), savedHome = juce::String (std::getenv ("HOME"));
    ::setenv ("XDG_CONFIG_HOME", "relative/not/allowed", 1);
    ::setenv ("HOME", "/", 1);
    EXPECT_EQ (qev::platform::applicationDataFolder(), juce::File());
    EXPECT_EQ (qev::platform::settingsFile ("brindell", "Window.settings"), juce::File());

    {
        juce::PropertiesFile memoryOnly (qev::platform::settingsFile ("brindell", "Settings.settings"), qev::WindowSettings::options ("Settings"));
        memoryOnly.setValue ("infoStrip", false);
        EXPECT_FALSE (memoryOnly.saveIfNeeded());
        EXPECT_FALSE (memoryOnly.getBoolValue ("infoStrip", true)); // kept in memory
    }
    EXPECT_FALSE (juce::File ("/brindell").exists());

    ::setenv ("XDG_CONFIG_HOME", savedXdg.toRawUTF8(), 1);
    ::setenv ("HOME", savedHome.toRawUTF8(), 1);
}

TEST (WindowSettings, KeysValuesAndBoundsText)
{
    using qev::WindowSettings;
    const auto file = brindell().getChildFile ("Window.settings");
    EXPECT_EQ (WindowSettings::file().getFile(), file);
    EXPECT_EQ (WindowSettings::key ("K-76", "slimView"), "slimView.K-76");

    // -1 is the fallback compared with: a first-ever -1 writes nothing.
    WindowSettings::setZoom ("K-76", -1.0);
    bool present = true;
    savedValue (file, "zoom.K-76", &present);
    EXPECT_FALSE (present);

    WindowSettings::setZoom ("K-76", 1.25);
    EXPECT_EQ (savedValue (file, "zoom.K-76"), "1.25");
    WindowSettings::setZoom ("K-76 Slim", 0.75);
    WindowSettings::setZoom ("K-76 EQ", 2.0);
    EXPECT_EQ (WindowSettings::getZoom ("K-76", 1.0), 1.25);
    EXPECT_EQ (WindowSettings::getZoom ("K-76 Slim", 1.0), 0.75);
    EXPECT_EQ (WindowSettings::getZoom ("K-76 Limiter", 1.0), 1.0);

    // An absent flag is always written, even with the usual default.
    WindowSettings::setFlag ("K-76", "slimView", false);
    EXPECT_EQ (savedValue (file, "slimView.K-76", &present), "0");
    EXPECT_TRUE (present);
    WindowSettings::setFlag ("K-76", "stageViewFine", true);
    EXPECT_EQ (savedValue (file, "stageViewFine.K-76"), "1");
    EXPECT_TRUE (WindowSettings::getFlag ("K-76", "stageViewFine", false));

    WindowSettings::setBounds ("K-76", "stageView", { 10, 20, 300, 200 });
    EXPECT_EQ (savedValue (file, "stageView.bounds.K-76"), "10 20 300 200");
    EXPECT_EQ (WindowSettings::getBounds ("K-76", "stageView"), juce::Rectangle<int> (10, 20, 300, 200));
    WindowSettings::setBounds ("K-76", "stageView", { -40, 5, 640, 480 });
    EXPECT_EQ (savedValue (file, "stageView.bounds.K-76"), "-40 5 640 480");

    WindowSettings::setBounds ("K-76", "stageView", { 5, 5, 0, 100 }); // zero size removes the key
    savedValue (file, "stageView.bounds.K-76", &present);
    EXPECT_FALSE (present);
    EXPECT_EQ (WindowSettings::getBounds ("K-76", "stageView"), juce::Rectangle<int>());
}

TEST (WindowSettings, BoundsTextIsReadFieldByField)
{
    struct Case
    {
        const char* text;
        juce::Rectangle<int> expected;
    };
    const Case cases[] {
        { "10,20,300,200", { 10, 20, 300, 200 } },
        { "10, 20, 300, 200", { 10, 0, 20, 0 } }, // each comma-space pair leaves an empty field
        { "  1 2 3 4", { 1, 2, 3, 4 } },
        { "7;8\t9\n10", { 7, 8, 9, 10 } },
        { "", {} },
    };
    for (const auto& c : cases)
    {
        qev::WindowSettings::file().setValue ("probe.bounds.K-76", juce::String (c.text));
        EXPECT_EQ (qev::WindowSettings::getBounds ("K-76", "probe"), c.expected) << c.text;
    }
    qev::WindowSettings::file().removeValue ("probe.bounds.K-76");
    qev::WindowSettings::file().saveIfNeeded();
}

namespace
{
struct Panel : juce::Component
{
    juce::Component knob, plain, label;
    Panel()
    {
        setBounds (0, 0, 400, 200);
        knob.setBounds (10, 10, 50, 50);
        plain.setBounds (100, 10, 50, 50);
        addAndMakeVisible (knob);
        addAndMakeVisible (plain);
        qev::setHelp (*this, "Panel", "The compressor");
        qev::setHelp (knob, "Ratio", "How strongly loud passages are turned down.");
    }
};

struct Editor : juce::Component
{
    Panel panel;
    qev::InfoStrip strip { *this };
    Editor()
    {
        addAndMakeVisible (panel);
        addAndMakeVisible (strip);
        setSize (420, 260);
        strip.setBounds (0, 230, 420, 30);
        qev::setHelp (*this, "Editor", "never shown");
    }
};
} // namespace

TEST (InfoStrip, TextsForControlsAndBackground)
{
    qev::detail::InfoSettings::shared()->setInfoStripOn (true);
    Editor editor;
    auto& strip = editor.strip;
    EXPECT_EQ (strip.getTextArea(), juce::Rectangle<int> (34, 0, 386, 30));
    EXPECT_EQ (strip.getInfoButton().getBounds(), juce::Rectangle<int> (0, 4, 22, 22));

    struct Case
    {
        juce::Component* candidate;
        const char* title;
    };
    const Case cases[] { { &editor.panel.knob, "Ratio" }, { &editor.panel, "Panel" }, { nullptr, "" } };
    for (const auto& c : cases)
    {
        strip.showHelpOf (c.candidate);
        EXPECT_EQ (strip.getShownTitle(), c.title);
        EXPECT_TRUE (strip.isShowingHelp());
    }
    strip.showHelpOf (&editor.panel.knob);
    EXPECT_EQ (strip.getShownDescription(), "How strongly loud passages are turned down.");

    // The search the strip uses: a control without help inside the panel shows the panel's.
    EXPECT_EQ (qev::helpComponentAt (editor, { 120, 20 }), &editor.panel);
    EXPECT_EQ (qev::helpComponentAt (editor, { 410, 220 }), nullptr); // background: the hint

    // Hidden editor: nothing under the mouse.
    EXPECT_EQ (strip.helpComponentUnderMouse(), nullptr);

    // With the setting off only the Info button explains itself.
    qev::detail::InfoSettings::shared()->setInfoStripOn (false);
    strip.showHelpOf (&editor.panel.knob);
    EXPECT_FALSE (strip.isShowingHelp());
    EXPECT_EQ (strip.getShownTitle(), "");
    strip.showHelpOf (&strip.getInfoButton());
    EXPECT_TRUE (strip.isShowingHelp());
    EXPECT_EQ (strip.getShownTitle(), "Info");
    qev::detail::InfoSettings::shared()->setInfoStripOn (true);
}

TEST (InfoStrip, FollowsTheRealMouseOnTheDisplay)
{
    const kittest::PointerLock pointer;
    Editor editor;
    editor.setTopLeftPosition (50, 50);
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor.setVisible (true);
    kittest::pumpMessages (100);
    juce::Desktop::setMousePosition (editor.panel.knob.getScreenBounds().getCentre());
    kittest::pumpMessages (100);
    if (juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() != editor.panel.knob.getScreenBounds().getCentre())
        GTEST_SKIP() << "no pointer on this display";

    EXPECT_EQ (editor.strip.helpComponentUnderMouse(), &editor.panel.knob);
    editor.strip.timerCallback();
    EXPECT_EQ (editor.strip.getShownTitle(), "Ratio");

    juce::Desktop::setMousePosition (editor.getScreenBounds().getTopLeft().translated (410, 220));
    kittest::pumpMessages (50);
    editor.strip.timerCallback();
    EXPECT_EQ (editor.strip.getShownTitle(), ""); // the editor's background: the hint
    editor.removeFromDesktop();
}

TEST (InfoSettings, SharedWhileHeldAndWrittenAtOnce)
{
    auto a = qev::detail::InfoSettings::shared();
    auto b = qev::detail::InfoSettings::shared();
    EXPECT_EQ (a.get(), b.get());
    const auto file = brindell().getChildFile ("Settings.settings");
    EXPECT_EQ (a->getFile(), file);

    a->setInfoStripOn (false);
    EXPECT_EQ (savedValue (file, "infoStrip"), "0");
    a->setInfoStripOn (true);
    EXPECT_EQ (savedValue (file, "infoStrip"), "1");
}

// Two file objects, as in two processes: each follows the other's writes on
// its next poll, and a strip follows its own object's change message.
TEST (InfoSettings, TwoFileObjectsSwitchEachOthersStrip)
{
    qev::detail::InfoSettings::shared()->setInfoStripOn (true);
    Editor editor;
    auto shared = qev::detail::InfoSettings::shared();
    qev::detail::InfoSettings other; // another process's object on the same file
    EXPECT_TRUE (other.isInfoStripOn());
    EXPECT_TRUE (editor.strip.getInfoButton().getToggleState());

    // Writes land within one second of each other; a short pause only lets the
    // file system's clock tick between them.
    juce::Thread::sleep (15);
    other.setInfoStripOn (false);
    shared->timerCallback();
    EXPECT_FALSE (shared->isInfoStripOn());
    shared->dispatchPendingMessages();
    EXPECT_FALSE (editor.strip.getInfoButton().getToggleState());

    juce::Thread::sleep (15);
    editor.strip.getInfoButton().onClick(); // the Info button of this strip
    EXPECT_TRUE (shared->isInfoStripOn());
    other.timerCallback();
    EXPECT_TRUE (other.isInfoStripOn());

    // Its own write does not come back as a change.
    shared->timerCallback();
    EXPECT_TRUE (shared->isInfoStripOn());

    // A deleted file changes nothing.
    brindell().getChildFile ("Settings.settings").deleteFile();
    other.timerCallback();
    EXPECT_TRUE (other.isInfoStripOn());
}

// A settings file whose text the XML reader cannot safely read (an
// instruction followed by text inside an element never finishes; elements
// nested very deep run it out of stack) reads as unreadable: the fallback at
// start, the values already read while running.
TEST (InfoSettings, FileTheReaderCannotSafelyReadReadsAsUnreadable)
{
    const auto file = brindell().getChildFile ("Settings.settings");
    const juce::String value = "<VALUE name=\"infoStrip\" val=\"0\"/>";
    const juce::String texts[] = {
        "<?xml version=\"1.0\"?>\n<PROPERTIES><?pi?> x" + value + "</PROPERTIES>\n",
        "<PROPERTIES>" + value + juce::String::repeatedString ("<a>", 50000) + "</PROPERTIES>\n",
    };
    for (const auto& text : texts)
    {
        qev::detail::InfoSettings running;
        running.setInfoStripOn (false);
        juce::Thread::sleep (15);
        ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
        running.timerCallback();
        EXPECT_FALSE (running.isInfoStripOn());

        qev::detail::InfoSettings fresh;
        EXPECT_TRUE (fresh.isInfoStripOn());
        EXPECT_EQ (qev::WindowSettings::readableFile (file), juce::File());
        EXPECT_EQ (file.loadFileAsString(), text); // nothing already there is lost by reading

        file.deleteFile();
        EXPECT_EQ (qev::WindowSettings::readableFile (file), file);
    }
}
