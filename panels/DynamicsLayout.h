#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The shape the expander and compressor panels share: a reduction box at the
// bottom, threshold and ratio, then attack and release side by side, then the
// fifth knob over the full width.
void layoutDynamicsPanel (juce::Rectangle<int> body, juce::Component& threshold, juce::Component& ratio,
                          juce::Component& attack, juce::Component& release, juce::Component& fifth,
                          juce::Component& reductionBox);
