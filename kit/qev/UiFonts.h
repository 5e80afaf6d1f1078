#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qev
{
// The kit's embedded fonts: Inter in four weights, JetBrains Mono in two and
// Michroma. Each typeface is made on first use and shared by every editor of
// the module until JUCE shuts down (see UntilShutdown).
struct UiFonts
{
    // 0 Regular, 1 Medium, 2 SemiBold, 3 Bold; anything else Regular.
    static juce::Typeface::Ptr typeface (int style);
    static juce::Font font (float height, int style);
    static juce::Font headingFont (float height);
    static juce::Font monoFont (float height, bool bold);
    static juce::Font displayFont (float height);

    // The kit fonts' licence texts joined (Inter, JetBrains Mono, Michroma,
    // Chakra Petch), each followed by two line feeds.
    static juce::String licenceText();
    // Whether that joined text was non-empty when the typefaces were made.
    static bool hasLicenceText();
};
} // namespace qev
