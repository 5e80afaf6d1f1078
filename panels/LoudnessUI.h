#pragma once

#include "engine/LoudnessTargets.h"
#include "engine/Tessara.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The two pieces of the loudness strip that are components of their own: the
// screen at its foot and the list of loudness targets.
namespace LoudnessUI
{
// The ladder of the last 3 seconds' loudness against the target, the large
// number and the target line. Draws only what the strip's update stores here.
class Display : public juce::Component
{
public:
    Display();
    ~Display() override;

    void paint (juce::Graphics&) override;

    float ladderLufs = -100.0f;
    float shownLufs = -100.0f; // -99 or below: no number
    float targetLufs = -16.0f;
    float numberCountdown = 0.0f; // seconds until the number may change again
    bool autoMode = true;

    // The ladder's segment values t = 2i - 40 for i = 1..17 (-38 .. -6).
    static constexpr int segmentCount = 17;
    static float segmentValue (int i) noexcept { return 2.0f * (float) i - 40.0f; }
    bool isSegmentLit (int i) const noexcept { return ladderLufs >= segmentValue (i) - 1.0f; }
    juce::Colour segmentColour (int i) const;
    juce::String numberText() const;
    juce::Colour numberColour() const;
    juce::String captionText() const { return autoMode ? "LIVE LEVEL" : "LUFS"; }
    juce::String targetText() const;
    // Everything the screen draws from its values (segments, number, caption, target), as one text:
    // it repaints when this changes.
    juce::String drawnState() const;

    // The ladder area's geometry, for drawing and for tests.
    struct Geometry
    {
        float ladderX, ladderWidth, ladderTop, ladderBottom, ladderHeight, labelX, labelWidth, numberX, numberWidth;
        juce::Rectangle<float> segment (int i) const;
        float yOf (float lufs) const; // the scale's line for a value
    };
    Geometry geometry() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Display)
};

// The five targets as 25 px rows; a click picks one, the CUSTOM row's number
// can be typed. Choosing AUDIOBOOK also moves the ceiling to -3 dBTP.
class TargetList : public juce::Component
{
public:
    explicit TargetList (Tessara& processor);
    ~TargetList() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int rowHeight = 25;
    static constexpr int rowCount = k76::targets::count;
    static constexpr int customRow = k76::targets::custom;
    static constexpr int audiobookRow = k76::targets::audiobook;

    int getSelectedRow() const noexcept { return selectedRow; }
    juce::Label& getCustomLabel() noexcept { return customLabel; }
    // The row under a point of the list, -1 for none.
    int rowAt (juce::Point<int> position) const noexcept;

private:
    void onTargetChanged (float value);
    void onCustomChanged (float value);
    void onCeilingChanged (float value);
    void onCustomEdited();
    void onCustomActivated();
    void placeTypedNumber();
    void selectCustom();

    Tessara& processor;
    // The targets' names in capitals, in row order.
    const juce::StringArray rowNames = [] {
        juce::StringArray names;
        for (const char* name : k76::targets::names)
            names.add (juce::String (name).toUpperCase());
        return names;
    }();
    int selectedRow = 0;
    juce::Label customLabel;
    int ceilingIndex = 0;
    bool ready = false;
    int hoveredRow = -1;
    std::unique_ptr<juce::ParameterAttachment> targetAttachment, customAttachment, ceilingAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TargetList)
};
} // namespace LoudnessUI
