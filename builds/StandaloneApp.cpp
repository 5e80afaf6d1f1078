// The standalone program's application: JUCE's standalone window (the
// editor, the Options menu, the muted-input notice, the saved audio setup)
// with a quit that first closes whatever the user left open.
//
// JUCE's own window quits at once when its close button or the window
// manager's close is pressed: a menu, a dialog or a file chooser still open
// then outlives the window, the editor and the audio device manager it
// points to, and is deleted only when JUCE shuts its GUI down. Here every
// close and every quit request of the system takes the same way: open
// menus are dismissed and modal dialogs dismissed as by their Cancel, and
// the program quits once they are gone, before the window goes.
#include <juce_core/system/juce_TargetPlatform.h>

// The order of JUCE's own standalone application: the system's headers
// before the modules'.
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>

#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace k76
{
namespace
{
// A close of the main window asks the application to quit, as the system does.
class StandaloneWindow final : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    void closeButtonPressed() override
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    }
};

class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        // The same settings file as JUCE's standalone application uses.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#else
        options.folderName = "";
#endif
        settings.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        window = std::make_unique<StandaloneWindow> (getApplicationName(),
                                                     juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                                     settings.getUserSettings(),
                                                     false,
                                                     juce::String(),
                                                     nullptr,
                                                     juce::Array<juce::StandalonePluginHolder::PluginInOuts>());
        window->setVisible (true);
    }

    void shutdown() override
    {
        window = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (quitting)
            return;
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // Dismissed menus and dialogs are deleted by the message loop, and
        // the answer of a menu chosen just before may still be on its way
        // (and open a dialog): the program quits once a round of the loop
        // has found nothing more open. Its windows go off the screen at once,
        // so that none of them keeps the loop busy drawing until then.
        const bool anyOpen = closeWhatIsOpen();
        hideWindows();
        if (anyOpen || ! quietRound)
        {
            quietRound = ! anyOpen;
            quitting = true;
            juce::MessageManager::callAsync ([] {
                if (auto* app = dynamic_cast<StandaloneApp*> (juce::JUCEApplicationBase::getInstance()))
                {
                    app->quitting = false;
                    app->systemRequestedQuit();
                }
            });
            return;
        }
        // A file chooser of the system's own (a separate program) is ended here.
        if (window != nullptr)
            window->pluginHolder->stateFileChooser = nullptr;
        quit();
    }

private:
    // Dismisses every open menu and every modal dialog (with the result of
    // their Cancel); true if there was any, still to be deleted.
    bool closeWhatIsOpen()
    {
        // What stays open after this many rounds (something that opens again
        // as soon as it is dismissed) no longer holds the quit off.
        if (++closingRounds > 100)
            return false;
        auto* modal = juce::ModalComponentManager::getInstance();
        bool anyOpen = modal->getNumModalComponents() > 0;
        if (juce::PopupMenu::dismissAllActiveMenus())
            anyOpen = true;
        modal->cancelAllModalComponents();
        return anyOpen;
    }

    static void hideWindows()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* window = desktop.getComponent (i))
                window->setVisible (false);
    }

    juce::ApplicationProperties settings;
    std::unique_ptr<StandaloneWindow> window;
    bool quitting = false;
    bool quietRound = false;
    int closingRounds = 0;
};
} // namespace
} // namespace k76

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new k76::StandaloneApp();
}
