#pragma once

#include <juce_core/juce_core.h>

namespace qev
{
// JUCE's XML reader never returns from a processing instruction ("<?...?>")
// that is followed by text inside an element. Nothing we write carries one
// past the leading declaration, so text or a file that does is treated as
// unreadable instead of being handed to the reader.
bool hasInstructionAfterDeclaration (const juce::String& xmlText);

// The same for a file's text; false when the file does not exist.
bool fileHasInstructionAfterDeclaration (const juce::File& file);
} // namespace qev
