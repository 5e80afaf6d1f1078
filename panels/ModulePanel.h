#pragma once

#include "kit/kast/LayerCache.h"
#include "kit/kast/Switches.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The common frame of every stage panel: a rounded dark body with its own
// cached drop shadow, a 40-pixel header with the stage's title, a grip for
// dragging and the stage's on/off LED, and a body area that the stage fills
// with its controls (layoutContent). A bypassed stage is veiled but stays
// usable. The owner (an editor content) decides what a header drag does.
class ModulePanel : public juce::Component,
                    public juce::Button::Listener,
                    public kast::LayerCache::Owner
{
public:
    enum class DragPhase
    {
        press = 0,
        drag = 1,
        release = 2
    };

    ~ModulePanel() override;

    // Header drag callback, installed by the owner: called on press, on every
    // move and on release of a drag that started in the header's drag zone.
    std::function<void (ModulePanel*, const juce::MouseEvent&, DragPhase)> onDrag;

    void setMovable (bool shouldBeMovable);
    void setRaised (bool shouldBeRaised);
    // Top margin 6 and the given side margin.
    void setMargins (int side);
    void setHighlighted (bool shouldBeHighlighted);
    void setRightReserve (int pixels);

    bool isMovable() const noexcept { return movable; }
    bool isRaised() const noexcept { return raised; }
    bool isHighlighted() const noexcept { return highlighted; }
    bool isDragging() const noexcept { return dragging; }
    int getTopMargin() const noexcept { return topMargin; }
    int getSideMargin() const noexcept { return sideMargin; }
    int getRightReserve() const noexcept { return rightReserve; }
    juce::Colour getAccent() const noexcept { return juce::Colour (accent); }
    const juce::String& getTitle() const noexcept { return title; }
    bool hasDropShadower() const noexcept { return dropShadower != nullptr; }
    const juce::DropShadower* getDropShadower() const noexcept { return dropShadower.get(); }

    // The stage's on/off LED; its onAltClick is the owner's solo hook.
    kast::LedSwitch& getLed() noexcept { return led; }
    // The transparent header strip left of the LED that carries the header's help.
    juce::Component& getHeaderArea() noexcept { return headerArea; }

    // True when a press at this point (local coordinates) starts a header drag.
    bool isInDragZone (juce::Point<int> point) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    // The frame, then the stage's own static drawing (paintContent), kept
    // in a layer cache with what lies beneath the panel.
    void paint (juce::Graphics&) final;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    kast::LayerCache& getLayerCache() noexcept override { return layerCache; }
    juce::uint64 getLayerKey() override;
    void paintLayer (juce::Graphics&) override;

    // The body rectangle in which the stage lays out its controls.
    virtual void layoutContent (juce::Rectangle<int> body) = 0;

    void buttonClicked (juce::Button*) override;

protected:
    ModulePanel (juce::AudioProcessorValueTreeState& state, const juce::String& onParameterId, const juce::String& title,
                 juce::uint32 accent);

    // What a stage draws on its frame below its controls, from its layout
    // only (captions); nothing by default.
    virtual void paintContent (juce::Graphics&) {}

    // The width the frame uses: the panel less the right reserve.
    int contentWidth() const noexcept { return juce::jmax (0, getWidth() - rightReserve); }

private:
    void paintFrame (juce::Graphics&);

    kast::LayerCache layerCache { *this };
    int topMargin = 0;
    int sideMargin = 0;
    juce::uint32 accent;
    juce::Component headerArea;
    bool movable = false;
    bool raised = false;
    bool dragging = false;
    int rightReserve = 0;
    juce::Image shadowCache;
    bool highlighted = false;
    std::unique_ptr<juce::DropShadower> dropShadower;
    kast::LedSwitch led;
    juce::String title;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> ledAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulePanel)
};
