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

    // The host's constrainer. Width and height of a zoomed window are each
    // rounded on their own, so a zoomed size is up to a pixel off the exact
    // aspect: such a size passes as it is, while a size further off (a
    // user's drag) is brought to the aspect.
    struct ZoomConstrainer : juce::ComponentBoundsConstrainer
    {
        // The content's aspect ratio (width / height); 0 for none.
        double naturalAspect = 0.0;

        // True when w x h lies within a pixel of the natural aspect.
        bool onAspect (int w, int h) const noexcept;

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds, const juce::Rectangle<int>& limits,
                          bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight) override;
    };

    // The aspect ratio to hand the host for a window of w x h: a VST3 host
    // re-derives one side from the other with the fixed aspect ratio in
    // single precision and rounds up, so the exact w / h would not always
    // give w x h back. This is the ratio nearest to w / h that does.
    static double hostAspectFor (int w, int h);

    VoiceContent content;
    ZoomConstrainer constrainer;
    bool applyingZoom = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceEditor)
};
