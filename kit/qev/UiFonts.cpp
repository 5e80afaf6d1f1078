/*
 * Turns the font files embedded in the binary into JUCE typefaces and hands out fonts of a given
 * height made from them. The faces sit in three sets, each held by its own UntilShutdown, so
 * asking for a mono font does not load Inter. A returned typeface pointer shares ownership, but
 * should not be kept past JUCE's shutdown.
 */
#include "kit/qev/UiFonts.h"

#include "kit/qev/UntilShutdown.h"

#include <QevBinaryData.h>

namespace qev
{
namespace
{
juce::Typeface::Ptr load (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}

struct InterSet
{
    // licenceText must not call inter(): this runs while UntilShutdown holds its mutex for
    // InterSet, and asking for the set again from here would deadlock.
    bool licencePresent = UiFonts::licenceText().isNotEmpty();
    juce::Typeface::Ptr faces[4] { load (QevBinaryData::InterRegular_ttf, QevBinaryData::InterRegular_ttfSize),
                                   load (QevBinaryData::InterMedium_ttf, QevBinaryData::InterMedium_ttfSize),
                                   load (QevBinaryData::InterSemiBold_ttf, QevBinaryData::InterSemiBold_ttfSize),
                                   load (QevBinaryData::InterBold_ttf, QevBinaryData::InterBold_ttfSize) };
};

const InterSet& inter()
{
    return UntilShutdown<InterSet>::get();
}

struct MonoSet
{
    juce::Typeface::Ptr regular = load (QevBinaryData::JetBrainsMonoRegular_ttf, QevBinaryData::JetBrainsMonoRegular_ttfSize);
    juce::Typeface::Ptr bold = load (QevBinaryData::JetBrainsMonoBold_ttf, QevBinaryData::JetBrainsMonoBold_ttfSize);
};

struct DisplayFace
{
    juce::Typeface::Ptr michroma = load (QevBinaryData::MichromaRegular_ttf, QevBinaryData::MichromaRegular_ttfSize);
};
} // namespace

juce::String UiFonts::licenceText()
{
    juce::String text;

    for (auto [data, size] : { std::pair { QevBinaryData::InterOFL_txt, QevBinaryData::InterOFL_txtSize },
                               std::pair { QevBinaryData::JetBrainsMonoOFL_txt, QevBinaryData::JetBrainsMonoOFL_txtSize },
                               std::pair { QevBinaryData::MichromaOFL_txt, QevBinaryData::MichromaOFL_txtSize },
                               std::pair { QevBinaryData::ChakraPetchOFL_txt, QevBinaryData::ChakraPetchOFL_txtSize } })
        text << juce::String::fromUTF8 (data, size) << "\n\n";

    return text;
}

bool UiFonts::hasLicenceText()
{
    // Asking this builds the four Inter faces if they do not exist yet.
    return inter().licencePresent;
}

juce::Typeface::Ptr UiFonts::typeface (int style)
{
    const auto& set = inter();
    // The index is checked before use: 4 or -1 gives face 0.
    return set.faces[style >= 0 && style < 4 ? style : 0];
}

juce::Font UiFonts::font (float height, int style)
{
    return juce::Font (typeface (style)).withHeight (height);
}

juce::Font UiFonts::headingFont (float height)
{
    // SemiBold, with extra space between letters of 0.12 of the font height.
    return font (height, 2).withExtraKerningFactor (0.12f);
}

juce::Font UiFonts::monoFont (float height, bool bold)
{
    const auto& set = UntilShutdown<MonoSet>::get();
    return juce::Font (bold ? set.bold : set.regular).withHeight (height);
}

juce::Font UiFonts::displayFont (float height)
{
    return juce::Font (UntilShutdown<DisplayFace>::get().michroma).withHeight (height);
}
} // namespace qev
