#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kast
{
// The product's embedded fonts: IBM Plex Sans Condensed in three weights and
// Unbounded in two, plus the size-scaled variants of labels and readouts.
// Each typeface, like the wordmark drawings, is made on first use and shared
// by every editor of the module until JUCE shuts down (see qev::UntilShutdown).
struct ThemeFonts
{
    // 0 Regular, 1 Medium, 2 or more SemiBold.
    static juce::Font condensedFont (float height, int weight);
    // 1 ExtraBold, anything else Light.
    static juce::Font displayFont (float height, int weight);
    static juce::Font monoFont (float height, bool bold);
    static juce::Font labelFont (float height);
    static juce::Font boldFont (float height);
    static juce::Font captionFont (float height);

    // IBM Plex Sans Condensed's and Unbounded's licence texts joined.
    static juce::String licenceText();
};

// Draws the maker's wordmark from the embedded drawings.
struct LogoPainter
{
    // Draws the block wordmark fitted into the area's height, left-aligned,
    // in the colour; returns the band of the drawing that has the plain
    // wordmark's height. Leaves the area blank and returns it unchanged when
    // a drawing cannot be read.
    static juce::Rectangle<float> draw (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

    // The program icon, fitted and centred in the area.
    static void drawIcon (juce::Graphics& g, juce::Rectangle<float> area);
};
} // namespace kast
