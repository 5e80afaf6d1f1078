#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The model behind the draggable EQ dots of the EQ curve and the Stage View
// graph: which parameters a dot moves, the host gestures around a drag,
// wheel steps on a band's bandwidth, the dots' captions, and the pointer on
// the dots of a plot whose axes its owner gives.
// Dots: 0 low, 1 mid, 2 high band, 3 the high-pass; -1 none.
class EqDotControl
{
public:
    static constexpr int noDot = -1;
    static constexpr int highPassDot = 3;
    static constexpr int numDots = 4;

    // The plot the dots lie on, as the pointer meets it.
    class Axes
    {
    public:
        virtual ~Axes() = default;
        // The dot under a point, or noDot.
        virtual int dotAt (juce::Point<float> point) const = 0;
        virtual juce::Point<float> dotPosition (int dot) const = 0;
        // The frequency and gain at a point; false while there is no plot to read.
        virtual bool valuesAt (juce::Point<float> point, float& frequency, float& gainDb) const = 0;
    };

    explicit EqDotControl (juce::AudioProcessorValueTreeState& state);
    // Closes the gestures of a drag still open (an owner destroyed while the
    // mouse button is held), so the host does not keep the parameters latched.
    ~EqDotControl();

    // The parameters a dot moves: a band's frequency and gain, or the high-pass frequency.
    juce::Array<juce::RangedAudioParameter*> parametersOf (int dot) const;

    void beginDrag (int dot);
    void dragTo (float frequency, float gainDb);
    void endDrag();
    int getActiveDot() const noexcept { return activeDot; }

    // One wheel step on a band dot's bandwidth as one complete gesture;
    // a positive delta narrows the band.
    void adjustBandwidth (int dot, float wheelDelta);

    // The pointer on the dots. A press on a dot starts its drag, the dot
    // keeping its offset from the pointer; a drag moves it to the values
    // under the pointer plus that offset (true when it moved); the wheel
    // steps the bandwidth of the dot under the pointer; a double click on a
    // band dot puts its gain back to the default.
    bool pressAt (const Axes& axes, juce::Point<float> point);
    bool dragAt (const Axes& axes, juce::Point<float> point);
    void wheelAt (const Axes& axes, juce::Point<float> point, float wheelDelta);
    void resetGainAt (const Axes& axes, juce::Point<float> point);

    // Clamps to the parameter's range, snaps to a legal value and sets it,
    // telling the host. A value that is not a finite number is dropped.
    static void setParameterReal (juce::RangedAudioParameter* parameter, float value);

    // "120 Hz  +3.0 dB" (with "  1.0 oct" when asked), "HPF  80 Hz" for the high-pass.
    juce::String dotLabel (int dot, bool withBandwidth) const;

    // In order: the three band frequencies, bandwidths and gains (low, mid,
    // high), then the high-pass frequency. Null when the build lacks one.
    juce::RangedAudioParameter* getParameter (int index) const noexcept { return parameters[(size_t) index]; }

private:
    juce::AudioProcessorValueTreeState* state;
    std::array<juce::RangedAudioParameter*, 10> parameters {};
    int activeDot = noDot;
    juce::Point<float> dragOffset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqDotControl)
};
