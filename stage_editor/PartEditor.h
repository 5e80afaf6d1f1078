#pragma once

#include "stage_editor/PartContent.h"
#include "stage_editor/PartSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The editor of a one-stage build: its content drawn at the natural size and
// scaled to the window by the zoom (0.5 to 2) that the build remembers.
// Neither the host nor a corner resizes it: only setScale does.
class PartEditor : public juce::AudioProcessorEditor
{
public:
    PartEditor (Tessara& processor, const k76::PartSettings& settings);
    ~PartEditor() override;

    void resized() override;

    // Clamps the scale to 0.5..2 and sizes the window to the content times it.
    void setScale (double scale);
    // The window width over the content's natural width.
    double getScale() const;

    PartContent& getContent() noexcept { return content; }

private:
    juce::String settingsId;
    PartContent content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartEditor)
};
