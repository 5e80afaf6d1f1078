#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace kittest
{
// Renders a component on a transparent image, unscaled.
inline juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}

// Compares premultiplied channels: faint pixels keep little colour precision.
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    const auto pa = a.getPixelARGB(), pb = b.getPixelARGB();
    return std::abs ((int) pa.getAlpha() - (int) pb.getAlpha()) <= tolerance
           && std::abs ((int) pa.getRed() - (int) pb.getRed()) <= tolerance
           && std::abs ((int) pa.getGreen() - (int) pb.getGreen()) <= tolerance
           && std::abs ((int) pa.getBlue() - (int) pb.getBlue()) <= tolerance;
}

inline bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace kittest
