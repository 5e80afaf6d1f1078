#pragma once

#include "editor/VoiceContent.h"
#include "engine/Tessara.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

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
    //
    // In the standalone program the host is the program's own window, whose
    // layout hands the editor whatever size the window system reports. Under
    // a window manager that can be a size the window had before: the program
    // has already asked for the next one, and the manager has not applied it
    // yet. There only a drag (a mouse button held: the window's border or the
    // window manager's resize) may change the editor's size; any other size
    // the window reports leaves the editor as its zoom made it.
    struct ZoomConstrainer : juce::ComponentBoundsConstrainer
    {
        // The content's aspect ratio (width / height); 0 for none.
        double naturalAspect = 0.0;
        // Set in the standalone program: sizes come from a drag only.
        bool resizedByDragOnly = false;
        // Called when a size offered without a drag was turned down.
        std::function<void()> onSizeKept;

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
    // The standalone window's layout offered the editor another size than its
    // own and was turned down: once the layout pass is over, the window is
    // asked again to fit the editor (a window manager under load can also
    // leave the window at the earlier size for good). A few times in a row
    // at most, so that a window manager that insists on a size keeps it.
    void askWindowToFitLater();
    int windowFitAsks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceEditor)
};
