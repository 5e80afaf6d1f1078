/*
 * Turns embedded font and SVG data into juce::Font objects and logo drawings. The font sets and
 * the drawings are held by qev::UntilShutdown, and callers only read them through const
 * references. The mono, label, bold and caption variants all go through condensedFont with their
 * own size factor and weight. LogoPainter measures the shared drawings and recolours a copy.
 */
#include "kit/kast/ThemeFonts.h"

#include "kit/qev/UntilShutdown.h"

#include <KastBinaryData.h>

#include <cmath>
#include <limits>

namespace kast
{
namespace
{
juce::Typeface::Ptr load (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}

struct CondensedSet
{
    bool licencePresent = ThemeFonts::licenceText().isNotEmpty();
    // The order is the weight index that condensedFont uses.
    juce::Typeface::Ptr faces[3] {
        load (KastBinaryData::IBMPlexSansCondensedRegular_ttf, KastBinaryData::IBMPlexSansCondensedRegular_ttfSize),
        load (KastBinaryData::IBMPlexSansCondensedMedium_ttf, KastBinaryData::IBMPlexSansCondensedMedium_ttfSize),
        load (KastBinaryData::IBMPlexSansCondensedSemiBold_ttf, KastBinaryData::IBMPlexSansCondensedSemiBold_ttfSize)
    };
};

struct DisplaySet
{
    bool licencePresent = ThemeFonts::licenceText().isNotEmpty();
    juce::Typeface::Ptr light = load (KastBinaryData::UnboundedLight_ttf, KastBinaryData::UnboundedLight_ttfSize);
    juce::Typeface::Ptr extraBold = load (KastBinaryData::UnboundedExtraBold_ttf, KastBinaryData::UnboundedExtraBold_ttfSize);
};

// Null both when the text is not valid XML and when no drawing can be made from it, so users of
// the result have to test it.
std::unique_ptr<juce::Drawable> parse (const char* data, int size)
{
    if (auto xml = juce::parseXML (juce::String::fromUTF8 (data, size)))
        return juce::Drawable::createFromSVG (*xml);
    return nullptr;
}

struct Drawings
{
    std::unique_ptr<juce::Drawable> wordmark = parse (KastBinaryData::Norvalewordmark_svg, KastBinaryData::Norvalewordmark_svgSize);
    std::unique_ptr<juce::Drawable> block = parse (KastBinaryData::Norvaleblockwordmark_svg, KastBinaryData::Norvaleblockwordmark_svgSize);
    std::unique_ptr<juce::Drawable> icon = parse (KastBinaryData::K76icon_svg, KastBinaryData::K76icon_svgSize);
};

const Drawings& drawings()
{
    return qev::UntilShutdown<Drawings>::get();
}

// The drawable's own transform is applied, so two drawings with different transforms can be
// compared by size.
juce::Rectangle<float> boundsOf (const juce::Drawable& d)
{
    return d.getDrawableBounds().transformedBy (d.getTransform());
}

bool isNonZero (float v)
{
    // The limit lies far below the smallest float above zero, so this is an exact test for
    // non-zero; NaN counts as zero.
    return std::abs ((double) v) > std::numeric_limits<double>::min();
}
} // namespace

juce::String ThemeFonts::licenceText()
{
    return juce::String::fromUTF8 (KastBinaryData::IBMPlexSansCondensedOFL_txt, KastBinaryData::IBMPlexSansCondensedOFL_txtSize)
           + "\n\n"
           + juce::String::fromUTF8 (KastBinaryData::UnboundedOFL_txt, KastBinaryData::UnboundedOFL_txtSize);
}

juce::Font ThemeFonts::condensedFont (float height, int weight)
{
    // Weights outside the range take the nearest face: -1 gives Regular and 5 gives SemiBold.
    const auto& set = qev::UntilShutdown<CondensedSet>::get();
    return juce::Font (set.faces[juce::jlimit (0, 2, weight)]).withHeight (height);
}

juce::Font ThemeFonts::displayFont (float height, int weight)
{
    const auto& set = qev::UntilShutdown<DisplaySet>::get();
    return juce::Font (weight == 1 ? set.extraBold : set.light).withHeight (height);
}

juce::Font ThemeFonts::monoFont (float height, bool bold)
{
    // A height of 10 becomes 11.2; the extra spacing is a fraction of the font height.
    return condensedFont (1.12f * height, bold ? 2 : 1).withExtraKerningFactor (0.02f);
}

juce::Font ThemeFonts::labelFont (float height)
{
    return condensedFont (1.12f * height, 1).withExtraKerningFactor (0.08f);
}

juce::Font ThemeFonts::boldFont (float height)
{
    return condensedFont (1.16f * height, 2);
}

juce::Font ThemeFonts::captionFont (float height)
{
    return condensedFont (1.14f * height, 1).withExtraKerningFactor (0.1f);
}

juce::Rectangle<float> LogoPainter::draw (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto& d = drawings();

    // The plain wordmark is not drawn, but its height is needed for the ratio.
    if (d.wordmark == nullptr || d.block == nullptr)
        return area;

    const auto bw = boundsOf (*d.wordmark);
    const auto bb = boundsOf (*d.block);
    const auto ratio = bb.getHeight() / bw.getHeight();

    auto placed = bb;

    if (isNonZero (bb.getWidth()) && isNonZero (bb.getHeight()))
    {
        // e is the block's height at which the plain wordmark's height would equal the area's.
        // With a block 200 x 60, a wordmark 40 high and an area 100 x 20 at y 0, the ratio is 1.5,
        // e is 30 and the scale 0.5. The block is then 100 x 30 at y -5, so it reaches 5 above and
        // below the area.
        const auto e = area.getHeight() * ratio;
        const auto scale = juce::jmin (e / bb.getHeight(), ratio * area.getWidth() / bb.getWidth());
        const auto w = bb.getWidth() * scale;
        const auto h = bb.getHeight() * scale;
        placed = { area.getX(), area.getY() + (area.getHeight() - e) / 2.0f + (e - h) / 2.0f, w, h };
    }

    // The drawings are shared, so recolouring the original would change it for later calls and
    // leave no black to replace.
    auto copy = d.block->createCopy();
    copy->replaceColour (juce::Colours::black, colour);
    copy->drawWithin (g, placed, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);

    const auto h = placed.getHeight();
    // In the example above, 30 / 1.5 gives a band 20 high starting at -5 + 5 = 0, which is the
    // area itself.
    return { placed.getX(), placed.getY() + (h - h / ratio) / 2.0f, placed.getWidth(), h / ratio };
}

void LogoPainter::drawIcon (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (const auto& icon = drawings().icon)
        icon->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}
} // namespace kast
