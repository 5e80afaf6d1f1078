// The Stage View's frames repaint the LEVEL block and single stage boxes on
// their own: what such a repaint draws there is what a whole paint draws.
#include "tests/editor/StageViewTestSupport.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

using stagetest::Rig;

TEST (StageViewReadingsPaint, APartRepaintedAloneDrawsWhatAWholePaintDraws)
{
    Rig rig;
    StageViewContent content (rig.processor);
    content.setSize (1090, 540);
    const auto tone = k76test::sine (1000.0, 0.5, stagetest::rate, stagetest::frameSamples);
    for (int frame = 0; frame < 20; ++frame)
    {
        rig.run (tone);
        content.advanceFrameBy (1.0 / 60.0);
    }

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto paint = [&] (juce::Image& image, const juce::Rectangle<int>* part) {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            if (part != nullptr)
                g.reduceClipRegion (*part);
            content.paintEntireComponent (g, false);
        };
        juce::Image whole (juce::Image::ARGB, juce::roundToInt (1090 * scale), juce::roundToInt (540 * scale), true,
                           juce::SoftwareImageType());
        paint (whole, nullptr);

        // The right edges of the LEVEL block and the row are the frames' own (a whole paint
        // settles them a frame later): the parts are compared inside them.
        struct Part
        {
            juce::String name;
            juce::Rectangle<int> bounds;
        };
        std::vector<Part> parts { { "LEVEL", content.getLevelBounds() } };
        for (int i = 0; i < StageViewContent::numBoxes - 1; ++i)
            parts.push_back ({ "box " + juce::String (i), content.getBoxBounds (i) });

        for (const auto& part : parts)
        {
            SCOPED_TRACE ((part.name + " at scale " + juce::String (scale)).toStdString());
            auto image = whole.createCopy();
            const auto pixels = (part.bounds.toFloat() * scale).getSmallestIntegerContainer();
            image.clear (pixels, juce::Colours::magenta);
            paint (image, &part.bounds);
            int differing = 0;
            for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
                for (int x = pixels.getX(); x < pixels.getRight() - juce::roundToInt (scale); ++x)
                    differing += image.getPixelAt (x, y) == whole.getPixelAt (x, y) ? 0 : 1;
            EXPECT_EQ (differing, 0);
        }
    }
}
