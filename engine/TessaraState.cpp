// Saved state: the parameter tree in the block format, what a restore
// re-reads into the processor, the stage order and its text form.
#include "engine/ParameterIds.h"
#include "engine/StateKeys.h"
#include "engine/Tessara.h"
#include "kit/qev/XmlText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace ids = k76::ids;

namespace
{
const juce::Identifier stageOrderProperty (k76::stateKeys::stageOrder);
const juce::Identifier loudnessBaseProperty (k76::stateKeys::loudnessBase);

// True when the value stays finite as a float: "1e300" is finite as a double
// but would restore as an infinite float.
bool isFiniteAsFloat (double value)
{
    return std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max();
}

// True when the text reads as a number that is finite as a float (the C
// library's reading, so "nan" and "inf" are caught).
bool isFiniteText (const juce::String& text)
{
    return isFiniteAsFloat (std::strtod (text.toRawUTF8(), nullptr));
}

// The saved block's XML: magic, little-endian length, UTF-8 text. Text that
// is not valid UTF-8 counts as no XML (JUCE's decoder would read past the
// end of a truncated sequence), and so does text the XML reader cannot
// safely read.
std::unique_ptr<juce::XmlElement> decodeStateBlock (const void* data, int sizeInBytes)
{
    constexpr uint32_t magic = 0x21324356;
    if (data == nullptr || sizeInBytes < 9 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto length = (int32_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4);
    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const int bytes = std::min (length, sizeInBytes - 8);
    if (! juce::CharPointer_UTF8::isValidString (text, bytes))
        return {};

    const auto xmlText = juce::String::fromUTF8 (text, bytes);
    if (qev::isUnreadableXml (xmlText))
        return {};

    return juce::parseXML (xmlText);
}

} // namespace

Tessara::StageOrder Tessara::parseStageOrderText (const juce::String& text)
{
    const StageOrder fallback = k76::stages::defaultOrder;
    juce::StringArray pieces;
    pieces.addTokens (text, ",", {});
    if (text.isEmpty() || pieces.size() != k76::stages::numMovable)
        return fallback;

    StageOrder order {};
    for (int i = 0; i < k76::stages::numMovable; ++i)
    {
        // Leading blanks, a sign, digits; anything else after them is ignored.
        errno = 0;
        const long v = std::strtol (pieces[i].toRawUTF8(), nullptr, 10);
        order[(size_t) i] = errno == ERANGE || v < INT_MIN || v > INT_MAX ? -1 : (int) v;
    }
    return isValidStageOrder (order) ? order : fallback;
}

void Tessara::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state;
    {
        const juce::ScopedLock lock (stateLock);
        state = parameterState.copyState();
    }

    destData.reset();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void Tessara::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (stateLock);

    auto xml = decodeStateBlock (data, sizeInBytes);
    if (xml != nullptr && xml->getTagName().equalsIgnoreCase (parameterState.state.getType().toString()))
    {
        xml->setTagName (parameterState.state.getType());

        // A value that does not read as a finite number keeps the current one.
        for (auto* child : xml->getChildIterator())
        {
            if (! child->hasAttribute ("value") || isFiniteText (child->getStringAttribute ("value")))
                continue;
            const auto id = child->getStringAttribute ("id");
            if (parameterState.getParameter (id) != nullptr)
                child->setAttribute ("value", (double) getRawValue (id.toRawUTF8()));
            else
                child->removeAttribute ("value");
        }
        if (xml->hasAttribute (loudnessBaseProperty) && ! isFiniteText (xml->getStringAttribute (loudnessBaseProperty)))
        {
            if (hasLoudnessBase())
                xml->setAttribute (loudnessBaseProperty, (double) getLoudnessBase());
            else
                xml->removeAttribute (loudnessBaseProperty);
        }

        const bool wasLoading = loadingState.exchange (true);
        parameterState.replaceState (juce::ValueTree::fromXml (*xml));
        loadingState.store (wasLoading);
    }

    loudness.rememberTargetIndex (juce::roundToInt (getRawValue (ids::loudnessTarget)));

    // A state saved without an order (a fresh processor's) restores the
    // default order without gaining the property, so saving it again gives
    // the same bytes and a host does not see the project as changed.
    const auto order = parseStageOrderText (parameterState.state.getProperty (stageOrderProperty).toString());
    if (parameterState.state.hasProperty (stageOrderProperty) || packStageOrder (order) != defaultStageOrderCode)
        setStageOrder (order);
    else
        stageOrderCode.exchange (defaultStageOrderCode);

    const auto base = parameterState.state.getProperty (loudnessBaseProperty);
    const double baseValue = base.isVoid() ? 0.0 : (double) base;
    loudness.restoreBase (! base.isVoid() && isFiniteAsFloat (baseValue), isFiniteAsFloat (baseValue) ? (float) baseValue : 0.0f);
}

//==============================================================================
bool Tessara::isValidStageOrder (const StageOrder& order) noexcept
{
    bool seen[k76::stages::numMovable] {};
    for (const int id : order)
    {
        if (id < 0 || id >= k76::stages::numMovable || seen[id])
            return false;
        seen[id] = true;
    }
    return true;
}

int Tessara::packStageOrder (const StageOrder& order) noexcept
{
    return k76::stages::orderCode (order);
}

Tessara::StageOrder Tessara::unpackStageOrder (int code) noexcept
{
    StageOrder order {};
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = (code >> (3 * (int) k)) & 7;
    return order;
}

juce::String Tessara::stageOrderText (const StageOrder& order)
{
    juce::String text;
    for (size_t k = 0; k < order.size(); ++k)
        text << (k > 0 ? "," : "") << order[k];
    return text;
}

bool Tessara::setStageOrder (const StageOrder& order)
{
    if (! isValidStageOrder (order))
        return false;

    stageOrderCode.exchange (packStageOrder (order));
    setStateProperty (stageOrderProperty, stageOrderText (order));
    return true;
}

void Tessara::notifyNonParameterStateChanged()
{
    updateHostDisplay (juce::AudioProcessor::ChangeDetails {}.withNonParameterStateChanged (true));
}

void Tessara::setStateProperty (const juce::Identifier& name, const juce::var& value)
{
    const juce::ScopedLock lock (stateLock);
    parameterState.state.setProperty (name, value, nullptr);
}

//==============================================================================
bool Tessara::captureLoudnessBase()
{
    const auto base = loudness.captureBase();
    if (! base.has_value())
        return false;

    setStateProperty (loudnessBaseProperty, (double) *base);
    notifyNonParameterStateChanged();
    return true;
}
