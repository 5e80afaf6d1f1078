#include "kit/qev/XmlText.h"

#include <cstring>

namespace qev
{
namespace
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

// Counts open tags against close tags on the raw bytes (every marker is
// ASCII). It never counts less than the reader would descend: a '<' inside
// a quoted value counts as a tag here, which can only make it stricter.
bool nestsDeeperThan (const juce::String& xmlText, int limit)
{
    const char* p = xmlText.toRawUTF8();
    const char* const end = p + std::strlen (p);
    int depth = 0;
    while ((p = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)))) != nullptr)
    {
        const char next = p + 1 < end ? p[1] : '\0';
        const auto* close = static_cast<const char*> (std::memchr (p, '>', (size_t) (end - p)));
        if (next == '/')
            depth = juce::jmax (0, depth - 1);
        else if (next != '?' && next != '!' && (close == nullptr || close[-1] != '/'))
            if (++depth > limit)
                return true;

        if (close == nullptr)
            return false;
        p = close + 1;
    }
    return false;
}
} // namespace

bool isUnreadableXml (const juce::String& xmlText)
{
    return hasInstructionAfterDeclaration (xmlText) || nestsDeeperThan (xmlText, maximumXmlDepth);
}

bool isUnreadableXmlFile (const juce::File& file)
{
    return file.existsAsFile() && isUnreadableXml (file.loadFileAsString());
}
} // namespace qev
