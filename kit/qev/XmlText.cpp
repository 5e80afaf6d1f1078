#include "kit/qev/XmlText.h"

namespace qev
{
bool hasInstructionAfterDeclaration (const juce::String& xmlText)
{
    const auto body = xmlText.trimStart();
    int from = 0;
    if (body.startsWith ("<?"))
    {
        from = body.indexOf ("?>");
        if (from < 0)
            return true;
        from += 2;
    }
    return body.indexOf (from, "<?") >= 0;
}

bool fileHasInstructionAfterDeclaration (const juce::File& file)
{
    return file.existsAsFile() && hasInstructionAfterDeclaration (file.loadFileAsString());
}
} // namespace qev
