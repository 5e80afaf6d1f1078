/*
 * Keeps one on/off setting in step between strips and processes, and shows help for the control
 * under the mouse. A strip's timer finds that control, showHelpOf takes its texts and repaints
 * only on a change, and paint draws them or a general hint. A click on the button writes the
 * setting to the shared InfoSettings, whose change message then updates the listening strips.
 * InfoSettings also polls its file, so a change written elsewhere arrives by the same message.
 */
#include "kit/qev/InfoStrip.h"

#include "kit/qev/ComponentProperties.h"
#include "kit/qev/UiFonts.h"
#include "kit/qev/UserFolders.h"
#include "kit/qev/WindowEvents.h"
#include "kit/qev/WindowSettings.h"
#include "kit/qev/XmlText.h"

namespace qev
{
namespace detail
{
InfoSettings::InfoSettings()
    : properties (std::make_unique<juce::PropertiesFile> (WindowSettings::readableFile (platform::settingsFile ("brindell", "Settings.settings")),
                                                          WindowSettings::options ("Settings")))
{
    infoStripOn = properties->getBoolValue ("infoStrip", true);
    // Taken before the timer starts, so the first poll reloads only if the file has changed since.
    lastModification = platform::modificationTimeNs (properties->getFile());
    startTimer (1000);
}

InfoSettings::~InfoSettings()
{
    stopTimer();
}

// Holds only a weak pointer, so the settings and their timer go when the last strip lets go, and a
// later strip reads the file afresh. The lock spans the check and the creation, so two callers
// can't each make an instance.
std::shared_ptr<InfoSettings> InfoSettings::shared()
{
    static juce::SpinLock lock;
    static std::weak_ptr<InfoSettings> instance;

    const juce::SpinLock::ScopedLockType sl (lock);
    if (auto live = instance.lock())
        return live;

    auto fresh = std::make_shared<InfoSettings>();
    instance = fresh;
    return fresh;
}

void InfoSettings::setInfoStripOn (bool on)
{
    if (on == infoStripOn)
        return;

    infoStripOn = on;
    properties->setValue ("infoStrip", on);
    properties->saveIfNeeded(); // creates the folder; writes nothing without one
    // Read after the save, so the next poll doesn't take this write for one from outside.
    lastModification = platform::modificationTimeNs (properties->getFile());
    sendChangeMessage();
}

void InfoSettings::timerCallback()
{
    const auto t = platform::modificationTimeNs (properties->getFile());
    // Any difference counts, not just a later time, so a file replaced by an older copy is read
    // too.
    if (t == lastModification)
        return;

    // Noted before the file is checked, so an unreadable one is skipped until it changes again
    // instead of being tried at every poll.
    lastModification = t;
    // Text the XML reader cannot safely read keeps what was read before, as
    // any other file that does not parse does.
    if (isUnreadableXmlFile (properties->getFile()))
        return;

    properties->reload();
    const auto on = properties->getBoolValue ("infoStrip", true);
    if (on == infoStripOn)
        return;

    infoStripOn = on;
    sendChangeMessage();
}
} // namespace detail

// Keeps only the address of the root, which must stay valid while the strip's timer runs.
InfoStrip::InfoStrip (juce::Component& rootComponent)
    : root (&rootComponent),
      settings (detail::InfoSettings::shared()),
      titleColour (0xff9b7fe8),
      descriptionColour (0xff85878f),
      dividerColour (0xff2f3137),
      glyphColour (0xffe8e8ec)
{
    infoButton.setTitle ("Info");
    // Sets only the shared value; the button's own lit state follows in changeListenerCallback.
    infoButton.onClick = [this] { settings->setInfoStripOn (! settings->isInfoStripOn()); };
    infoButton.setToggleState (settings->isInfoStripOn(), juce::dontSendNotification);
    setHelp (infoButton, "Info", "Shows what the control under the mouse does. Click to switch it off or on in every plugin that has it.");
    addAndMakeVisible (infoButton);

    settings->addChangeListener (this);
    setInterceptsMouseClicks (false, true);
    startTimer (66);
}

InfoStrip::~InfoStrip()
{
    // Other strips may keep the settings alive after this one, so the listener has to be removed
    // before the pointer is dropped.
    settings->removeChangeListener (this);
    settings.reset();
    stopTimer();
}

void InfoStrip::setColours (juce::Colour title, juce::Colour description, juce::Colour divider, juce::Colour glyph, bool glyphIsI)
{
    titleColour = title;
    descriptionColour = description;
    dividerColour = divider;
    glyphColour = glyph;
    glyphFlag = glyphIsI;
    repaint();
}

void InfoStrip::resized()
{
    const auto w = getWidth(), h = getHeight();
    // At width 300 the button starts at 0 and the text at 34, 266 wide. At width 10 the button
    // starts at -6, half its overhang on either side, and the text gets no width, which ends paint
    // early.
    const auto side = juce::jmin (w, 22);
    infoButton.setBounds ((side - 22) / 2, (h - 22) / 2, 22, 22);
    const auto x = side + juce::jmin (w - side, 12);
    textArea = { x, 0, w - x, h };
}

juce::Component* InfoStrip::helpComponentUnderMouse() const
{
    if (! root->isShowing())
        return nullptr;

    auto& desktop = juce::Desktop::getInstance();
    const auto screen = desktop.getMainMouseSource().getScreenPosition().roundToInt();
    auto* under = desktop.findComponentAt (screen);

    // Also covers a null result, and a window lying over the root: neither is the root or inside
    // it.
    if (under != root && ! root->isParentOf (under))
        return nullptr;

    const auto local = root->getLocalPoint (nullptr, screen);
    if (! root->getLocalBounds().contains (local))
        return nullptr;

    return helpComponentAt (*root, local);
}

void InfoStrip::timerCallback()
{
    showHelpOf (helpComponentUnderMouse());
    // The hit test asked the window system where the pointer is.
    wakeQueuedWindowEvents();
}

void InfoStrip::showHelpOf (juce::Component* candidate)
{
    // The button's own help appears even with the strip off, so the user can learn how to switch
    // it on again.
    const bool nowShowing = settings->isInfoStripOn() || candidate == &infoButton;
    juce::String title, description;

    if (candidate != nullptr && nowShowing)
    {
        title = props::getString (*candidate, props::helpName);
        description = props::getString (*candidate, props::helpDescription);
    }

    if (title != shownTitle || description != shownDescription || nowShowing != showing)
    {
        shownTitle = title;
        shownDescription = description;
        showing = nowShowing;
        repaint (textArea);
    }
}

void InfoStrip::paint (juce::Graphics& g)
{
    const auto left = infoButton.getRight() + 12;
    g.setColour (dividerColour);
    g.fillRect (left, 0, juce::jmax (getWidth() - left, 0), 1);

    if (textArea.isEmpty() || ! showing)
        return;

    if (shownTitle.isNotEmpty())
    {
        auto layout = buildHelpText (shownTitle, shownDescription, (float) textArea.getWidth(), 11.0f, 12.5f, titleColour, descriptionColour);
        // Text that wraps at the normal size is laid out once more, a point smaller, and then kept
        // however many lines it takes.
        if (layout.getNumLines() > 1)
            layout = buildHelpText (shownTitle, shownDescription, (float) textArea.getWidth(), 10.0f, 11.5f, titleColour, descriptionColour);

        const auto h = juce::jmin ((float) textArea.getHeight(), layout.getHeight());
        layout.draw (g, juce::Rectangle<float> ((float) textArea.getX(), (float) textArea.getY() + ((float) textArea.getHeight() - h) / 2.0f,
                                                (float) textArea.getWidth(), h));
        return;
    }

    g.setColour (descriptionColour.withAlpha ((juce::uint8) 0x8c));
    const auto font12 = UiFonts::font (12.0f, 0);

    if (font12.getStringWidthFloat (hint) <= (float) textArea.getWidth())
    {
        g.setFont (font12);
        g.drawText (hint, textArea, juce::Justification::centredLeft, false);
        return;
    }

    g.setFont (UiFonts::font (11.0f, 0));
    g.drawFittedText (hint, textArea, juce::Justification::centredLeft, 2, 1.0f);
}

void InfoStrip::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Sent silently, because a click notification would run onClick and flip the setting back.
    infoButton.setToggleState (settings->isInfoStripOn(), juce::dontSendNotification);
    // Runs a tick at once, since paint goes by the showing flag that showHelpOf sets.
    timerCallback();
    repaint();
}

void InfoStrip::HelpButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    getLookAndFeel().drawButtonBackground (g, *this, juce::Colours::transparentBlack, highlighted, down);

    juce::Colour title (0xff9b7fe8), glyph (0xffe8e8ec);
    bool glyphIsI = false;

    // Outside a strip the default colours and the question mark stay in use.
    if (auto* strip = findParentComponentOfClass<InfoStrip>())
    {
        title = strip->titleColour;
        glyph = strip->glyphColour;
        glyphIsI = strip->glyphFlag;
    }

    g.setColour (getToggleState() ? title.brighter (0.3f) : glyph.withAlpha (highlighted ? 0.9f : 0.6f));
    g.setFont (juce::Font (UiFonts::typeface (2)).withHeight (13.0f));
    g.drawText (glyphIsI ? "i" : "?", getLocalBounds(), juce::Justification::centred, false);
}
} // namespace qev
