#pragma once

#include "engine/Tessara.h"
#include "kit/kast/LayerCache.h"
#include "kit/kast/LookAndFeel.h"
#include "panels/LoudnessStrip.h"
#include "panels/PresetBar.h"
#include "panels/StagePanel.h"
#include "stage_editor/PartSettings.h"

#include <functional>
#include <memory>

// The one column of a one-stage editor, always laid out at the build's
// natural size: header (wordmark, "K-76", the stage label), the preset bar,
// the build's panel in a rounded box, and BYPASS and the window-size button
// at the foot. Its 33 ms timer feeds the panel with the processor's meters.
class PartContent : public juce::Component,
                    public kast::LayerCache::Owner,
                    private juce::Timer
{
    // Declared before every child: the children's layers reach it while they
    // are taken away, so it must outlive them.
    kast::LayerCache layerCache { *this, true };

public:
    PartContent (Tessara& processor, const k76::PartSettings& settings);
    ~PartContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The root of the layer caches of the panel and its knobs.
    kast::LayerCache& getLayerCache() noexcept override { return layerCache; }
    juce::uint64 getLayerKey() override;
    void paintLayer (juce::Graphics&) override;

    // Installed by the editor: the current window scale, and a way to set it.
    std::function<double()> getScale;
    std::function<void (double)> setScale;

    int getNaturalWidth() const noexcept { return settings.contentWidth; }
    int getNaturalHeight() const noexcept { return settings.contentHeight; }

    // The window-size menu: the "100%" button's click action.
    void showZoomMenu();
    // The menu it shows: 50% to 200%, the current size ticked.
    juce::PopupMenu createZoomMenu() const;

    juce::Rectangle<int> getHeaderBounds() const noexcept { return headerBounds; }
    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }
    // The build's panel: its stage panel, or the loudness strip in the Loudness build.
    juce::Component* getPanel() const noexcept;
    StagePanel* getStagePanel() const noexcept { return stagePanel.get(); }
    LoudnessStrip* getLoudnessStrip() const noexcept { return loudnessStrip.get(); }
    juce::TextButton& getZoomButton() noexcept { return zoomButton; }
    juce::TextButton& getBypassButton() noexcept { return bypassButton; }
    PresetBar& getPresetBar() noexcept { return presetBar; }

    // One tick of the meter timer, as the timer runs it.
    void tick() { timerCallback(); }
    // A tick's work with a given elapsed time in seconds (the timer measures it; tests give it).
    void tickBy (float seconds);

private:
    void timerCallback() override;

    int layerTicks = 0;
    Tessara& processor;
    const k76::PartSettings& settings;
    kast::LookAndFeel lookAndFeel;
    std::unique_ptr<StagePanel> stagePanel;
    std::unique_ptr<LoudnessStrip> loudnessStrip;
    juce::TextButton zoomButton { "100%" };
    PresetBar presetBar { processor };
    juce::TextButton bypassButton { "BYPASS" };
    std::unique_ptr<juce::ButtonParameterAttachment> bypassAttachment;
    juce::Rectangle<int> headerBounds, panelBounds;
    double lastTickMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartContent)
};
