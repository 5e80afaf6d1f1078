#pragma once

#include <juce_core/juce_core.h>

namespace qev
{
// Elements nested deeper than this make a text unreadable: JUCE's XML
// reader descends one call per level and would run out of stack on a
// hostile text long before the heap ran short. Nothing we write comes near.
constexpr int maximumXmlDepth = 128;

// True for text that must not be handed to JUCE's XML reader:
// - a processing instruction ("<?...?>") past the leading declaration (the
//   reader never returns from one that is followed by text inside an
//   element; nothing we write carries one);
// - elements nested deeper than maximumXmlDepth.
// Such text counts as unreadable, like any other that does not parse.
bool isUnreadableXml (const juce::String& xmlText);

// The same for a file's text; false when the file does not exist.
bool isUnreadableXmlFile (const juce::File& file);
} // namespace qev
