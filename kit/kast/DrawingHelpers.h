#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The product's shared drawing conventions: the inset "screen" boxes, the
// segment fill, the dark well and captions that shrink or wrap to fit.
namespace kast
{
void setArcColour (juce::Component& component, juce::uint32 argb);
void fillInsetBox (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);
void drawInsetRim (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);
void drawSegmentFill (juce::Graphics& g, juce::Rectangle<float> area, float inset, juce::Colour colour, bool on, bool hovered);
void drawScreenWell (juce::Graphics& g, juce::Rectangle<float> area);
void drawFittedCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification justification);
} // namespace kast
