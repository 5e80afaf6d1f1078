#pragma once

#include "editor/VoiceContent.h"
#include "engine/Tessara.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The editor of the full strip: the content at its natural size, shown
// scaled to the window. The host may resize it between half and double size
// at the content's aspect ratio; the zoom of each view is remembered.
class VoiceEditor : public juce::AudioProcessorEditor
{
public:
    explicit VoiceEditor (Tessara& processor);
    ~VoiceEditor() override;

    void resized() override;

    // Sets the window to the content's natural size times s (0.5..2).
    void setScale (double s);
    // The window-settings id of the current view's zoom.
    juce::String zoomSettingsId() const;
    // Limits, aspect and window size for the current view from its stored zoom.
    void applyZoom();

    // The zoom the window gets for stored zoom z when the content is
    // w x h and the display area is the given one: the stored zoom when the
    // window fits, else the first of 1, 0.9, 0.75 and 0.5 that fits (0.5
    // when none does); an empty area keeps z.
    static double fitZoomToDisplay (double z, int w, int h, juce::Rectangle<int> displayArea);

    // The product name, also the window-settings id of the full strip.
    static constexpr const char* settingsId = "K-76";

    VoiceContent content;
    juce::ComponentBoundsConstrainer constrainer;
    bool applyingZoom = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceEditor)
};
