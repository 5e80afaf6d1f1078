#include "editor/VoiceContent.h"

#include "editor/StageWindow.h"

namespace
{
// Closes the Stage View window it was posted for, when the content and that
// window still exist: a window opened after this message was posted stays.
struct StageWindowCloseMessage : juce::MessageManager::MessageBase
{
    StageWindowCloseMessage (VoiceContent& c, juce::Component* w) : content (&c), window (w) {}

    void messageCallback() override
    {
        if (content != nullptr && window != nullptr && content->stageWindow.get() == window.getComponent())
            content->setStageWindowOpen (false);
    }

    juce::Component::SafePointer<VoiceContent> content;
    juce::Component::SafePointer<juce::Component> window;
};
} // namespace

void VoiceContent::setStageWindowOpen (bool open)
{
    if (! open)
        stageWindow.reset();
    else if (stageWindow == nullptr)
    {
        auto* top = getTopLevelComponent();
        const auto editorBounds = top->isOnDesktop() ? top->getScreenBounds() : juce::Rectangle<int>();
        auto window = std::make_unique<StageWindow> (processor, &lookAndFeel, top, editorBounds);
        window->onClose = [this] { stageWindowClosedByUser(); };
        stageWindow = std::move (window);
    }

    stageButton.setToggleState (open && stageWindow != nullptr, juce::dontSendNotification);
}

void VoiceContent::stageWindowClosedByUser()
{
    if (stageWindow == nullptr)
        return;

    stageWindow->setVisible (false);
    (new StageWindowCloseMessage (*this, stageWindow.get()))->post();
}
