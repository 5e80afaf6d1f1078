#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/Knob.h"
#include "kit/kast/LayerCache.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/Meters.h"
#include "kit/qev/ComponentProperties.h"
#include "tests/kit/KitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// A frame with a gradient body and a caption, like a stage panel: its
// gradients and text come out differently at other offsets in the window,
// so a cache drawn anywhere but at the frame's own place would show.
struct Frame : juce::Component, kast::LayerCache::Owner
{
    Frame (bool root) : layer (*this, root), isRoot (root) {}

    kast::LayerCache& getLayerCache() noexcept override { return layer; }
    juce::uint64 getLayerKey() override { return lit ? 1u : 0u; }
    void paint (juce::Graphics& g) override { layer.paint (g); }
    void paintLayer (juce::Graphics& g) override
    {
        if (isRoot || fills)
            g.fillAll (juce::Colour (0xff0f1012));
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff31333a), 0.0f, juce::Colour (0xff26282e), (float) getHeight()));
        g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (2.5f), 4.0f);
        g.setColour (juce::Colour (lit ? 0xffe9e5dc : 0xff8a8c94));
        g.setFont (13.0f);
        g.drawText ("FRAME", getLocalBounds().removeFromTop (20), juce::Justification::centred, false);
    }

    kast::LayerCache layer;
    bool isRoot = false, fills = false, lit = false;
};

// Two frames, knobs in various states, a meter box: the same tree either
// under a layer root (every layer cached) or under a plain frame (none).
struct Rig
{
    explicit Rig (bool cached) : top (cached), inner (false)
    {
        top.fills = true;
        top.setLookAndFeel (&look);
        top.addAndMakeVisible (inner);
        for (auto& k : knobs)
        {
            k = std::make_unique<kast::RotarySlider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            k->setRotaryParameters (3.926991f, 8.63938f, true);
            k->setRange (-10.0, 10.0);
            kast::setArcColour (*k, 0xff5da8cd);
            inner.addAndMakeVisible (*k);
        }
        inner.addAndMakeVisible (box);
        top.setBounds (0, 0, 420, 300);
        // Odd offsets: the gradients' rounding depends on them.
        inner.setBounds (13, 17, 391, 271);
        for (size_t i = 0; i < knobs.size(); ++i)
            knobs[i]->setBounds (7 + 77 * (int) i, 23, 76, 76);
        box.setBounds (9, 111, 120, 150);
        kast::LayerCache::refreshTree (top);
    }
    ~Rig() { top.setLookAndFeel (nullptr); }

    void set (double value, double glow, bool bipolar, bool enabled, float level)
    {
        for (size_t i = 0; i < knobs.size(); ++i)
        {
            auto& k = *knobs[i];
            k.setValue (value - 3.0 * (double) i, juce::dontSendNotification);
            k.getProperties().set (qev::props::bipolar, bipolar);
            k.getProperties().set (qev::props::glow, glow * (double) (i + 1) / (double) knobs.size());
            k.setEnabled (enabled || i != 0);
        }
        meter.setLevels (level, level * 0.5f, 0.033f);
    }

    kast::LookAndFeel look;
    Frame top, inner;
    std::array<std::unique_ptr<kast::RotarySlider>, 5> knobs;
    kast::Meter meter { kast::Meter::level, 2, "OUT" };
    kast::MeterBox box { "LEVELS", { &meter } };
};

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB() ? 1 : 0;
    return n;
}
} // namespace

TEST (LayerCache, CachedLayersPaintTheSamePixelsAsPaintingDirectly)
{
    Rig cached (true), direct (false);
    ASSERT_TRUE (cached.top.layer.isAttached());
    ASSERT_TRUE (cached.knobs[2]->getLayerCache().isAttached());
    ASSERT_TRUE (cached.meter.getLayerCache().isAttached());
    ASSERT_FALSE (direct.knobs[2]->getLayerCache().isAttached());
    ASSERT_FALSE (direct.knobs[2]->isOpaque());

    struct Case
    {
        double value, glow;
        bool bipolar, enabled;
        float level;
        bool lit;
    };
    const Case cases[] {
        { 0.0, 0.0, false, true, 0.0f, false }, // at rest: the whole knobs cached
        { 4.0, 0.6, true, true, 0.5f, false }, // glowing: bodies cached, glows live
        { 9.5, 1.0, false, false, 1.0f, true }, // the frame's caption changed: every layer built again
        { -7.0, 0.02, true, true, 0.02f, true },
        { 4.0, 0.6, true, true, 0.5f, false }, // back to an earlier state
    };
    for (const auto& c : cases)
    {
        for (auto* rig : { &cached, &direct })
        {
            rig->set (c.value, c.glow, c.bipolar, c.enabled, c.level);
            rig->inner.lit = c.lit;
        }
        const auto a = kittest::snapshot (cached.top), b = kittest::snapshot (direct.top);
        EXPECT_EQ (differingPixels (a, b), 0) << "value " << c.value << " glow " << c.glow;

        // A second paint of an unchanged tree builds nothing again.
        const auto built = cached.knobs[1]->getLayerCache().getGeneration();
        const auto again = kittest::snapshot (cached.top);
        EXPECT_EQ (cached.knobs[1]->getLayerCache().getGeneration(), built);
        EXPECT_EQ (differingPixels (again, a), 0);
    }
}

TEST (LayerCache, OnlyAnUnscaledChainUnderARootWithoutSiblingsBeneathAttaches)
{
    Rig rig (true);
    auto& knob = *rig.knobs[1];
    EXPECT_TRUE (knob.isOpaque());

    // Moved over an earlier sibling: what that sibling paints is in no cache.
    knob.setBounds (rig.knobs[0]->getBounds().translated (20, 0));
    EXPECT_FALSE (knob.getLayerCache().isAttached());
    EXPECT_FALSE (knob.isOpaque());
    knob.setBounds (84, 23, 76, 76);
    EXPECT_TRUE (knob.isOpaque());

    // Scaled: painted directly.
    rig.inner.setTransform (juce::AffineTransform::scale (1.5f));
    kast::LayerCache::refreshTree (rig.top);
    EXPECT_FALSE (knob.getLayerCache().isAttached());
    EXPECT_FALSE (knob.isOpaque());
    rig.inner.setTransform ({});
    kast::LayerCache::refreshTree (rig.top);
    EXPECT_TRUE (knob.isOpaque());

    // Taken out of the tree: a knob on its own is no layer.
    rig.inner.removeChildComponent (&knob);
    EXPECT_FALSE (knob.isOpaque());
}
