#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qev
{
namespace detail
{
// The machine-wide "infoStrip" setting in brindell/Settings.settings,
// shared by every strip of the process and polled each second so that a
// change made by another process is followed.
class InfoSettings : public juce::ChangeBroadcaster,
                     private juce::Timer
{
public:
    InfoSettings();
    ~InfoSettings() override;

    static std::shared_ptr<InfoSettings> shared();

    bool isInfoStripOn() const noexcept { return infoStripOn; }
    void setInfoStripOn (bool on);

    // One poll of the file (the timer runs it every second).
    void timerCallback() override;

    juce::File getFile() const { return properties->getFile(); }

private:
    std::unique_ptr<juce::PropertiesFile> properties;
    juce::int64 lastModification = 0; // nanoseconds since 1970, finer than one second
    bool infoStripOn = true;

    JUCE_DECLARE_NON_COPYABLE (InfoSettings)
};
} // namespace detail

// A one-line strip that explains the control under the mouse, with a round
// Info button that switches it on and off everywhere.
class InfoStrip : public juce::Component,
                  private juce::Timer,
                  private juce::ChangeListener
{
public:
    class HelpButton : public juce::Button
    {
    public:
        HelpButton() : juce::Button ("Info") {}
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    explicit InfoStrip (juce::Component& root);
    ~InfoStrip() override;

    void setColours (juce::Colour title, juce::Colour description, juce::Colour divider, juce::Colour glyph, bool glyphIsI);

    juce::Component* helpComponentUnderMouse() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    // One tick: finds the control under the mouse and takes its texts.
    void timerCallback() override;
    // The texts step of a tick for a given candidate.
    void showHelpOf (juce::Component* candidate);

    const juce::String& getShownTitle() const noexcept { return shownTitle; }
    const juce::String& getShownDescription() const noexcept { return shownDescription; }
    bool isShowingHelp() const noexcept { return showing; }
    HelpButton& getInfoButton() noexcept { return infoButton; }
    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }

    static constexpr const char* hint = "Point at any control to see what it does. Double-click a knob to reset it.";

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::Component* root = nullptr;
    std::shared_ptr<detail::InfoSettings> settings;
    juce::Colour titleColour, descriptionColour, dividerColour, glyphColour;
    bool glyphFlag = false;
    HelpButton infoButton;
    juce::Rectangle<int> textArea;
    juce::String shownTitle, shownDescription;
    bool showing = true;

    friend class HelpButton;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoStrip)
};
} // namespace qev
