#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace kast
{
// A choice parameter as a group of segment buttons; each click sets the
// button's choice as one complete host gesture.
class ChoiceButtons : public juce::Component
{
public:
    ChoiceButtons (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::StringArray& labels,
                   juce::uint32 colour, std::vector<int> values = {});
    ~ChoiceButtons() override;

    void setVertical (bool shouldBeVertical);

    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumButtons() const noexcept { return buttons.size(); }
    juce::TextButton& getButton (int index) { return *buttons[index]; }

private:
    std::vector<int> values;
    bool vertical = false;
    juce::OwnedArray<juce::TextButton> buttons;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceButtons)
};

// The square power LED that switches a stage in and out; an Alt-click runs
// onAltClick instead of toggling (stage solo).
class LedSwitch : public juce::Button
{
public:
    explicit LedSwitch (juce::uint32 colour);
    ~LedSwitch() override;

    std::function<void()> onAltClick;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::uint32 ledColour;
    bool altPressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedSwitch)
};
} // namespace kast
