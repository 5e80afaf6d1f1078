/*
 * Cuts a rectangle into a reduction box and three rows of knobs, limiting each cut to the height
 * left so that a short panel shrinks its lower rows first.
 */
#include "panels/DynamicsLayout.h"

void layoutDynamicsPanel (juce::Rectangle<int> body, juce::Component& threshold, juce::Component& ratio,
                          juce::Component& attack, juce::Component& release, juce::Component& fifth,
                          juce::Component& reductionBox)
{
    // Whole pixels: a width of 301 gives two columns of 150 and leaves one pixel free at the
    // right.
    const int x = body.getX(), w = body.getWidth(), half = w / 2;

    reductionBox.setBounds (body.removeFromBottom (juce::jmin (body.getHeight(), 144)));

    const auto pair = [&] (juce::Component& left, juce::Component& right, int height) {
        const auto row = body.removeFromTop (juce::jmin (body.getHeight(), height));
        left.setBounds (x, row.getY(), juce::jmin (w, half), row.getHeight());
        right.setBounds (x + half, row.getY(), juce::jmin (w - half, half), row.getHeight());
    };

    pair (threshold, ratio, 94);
    body.removeFromTop (juce::jmin (body.getHeight(), 14));
    pair (attack, release, 88);
    body.removeFromTop (juce::jmin (body.getHeight(), 14));
    // A body 430 high has 76 left here, so this knob gets 76 instead of 88.
    fifth.setBounds (body.removeFromTop (juce::jmin (body.getHeight(), 88)));
}
