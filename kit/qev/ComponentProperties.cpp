/*
 * Stores drawing options and help texts in a component's property set and finds the help that
 * belongs to a point. The typed getters share one lookup and give their fallback, or an empty
 * string, when the key is absent. For help, findHelpTarget goes down to the deepest child,
 * helpComponentAt climbs back to the nearest one with a name, and buildHelpText lays out the two
 * strings. The heat functions are plain colour arithmetic.
 */
#include "kit/qev/ComponentProperties.h"

#include "kit/qev/UiFonts.h"

namespace qev
{
namespace props
{
// The pointer leads into the component's own set, so use it before that set is changed.
static const juce::var* find (const juce::Component& c, const char* key)
{
    return c.getProperties().getVarPointer (juce::Identifier (key));
}

bool has (const juce::Component& c, const char* key)
{
    // Only presence counts: a key stored with an empty string is still there, so an empty help
    // name also ends the climb in helpComponentAt.
    return find (c, key) != nullptr;
}

bool getBool (const juce::Component& c, const char* key, bool fallback)
{
    if (auto* v = find (c, key))
        return static_cast<bool> (*v);
    return fallback;
}

double getDouble (const juce::Component& c, const char* key, double fallback)
{
    if (auto* v = find (c, key))
        return static_cast<double> (*v);
    return fallback;
}

juce::String getString (const juce::Component& c, const char* key)
{
    if (auto* v = find (c, key))
        return v->toString();
    return {};
}

juce::Colour getColour (const juce::Component& c, const char* key, juce::Colour fallback)
{
    // The mask also accepts a colour stored as a negative 32-bit integer: -1 reads as 0xffffffff.
    if (auto* v = find (c, key))
        return juce::Colour (static_cast<juce::uint32> (static_cast<juce::int64> (*v) & 0xffffffff));
    return fallback;
}

void setColour (juce::Component& c, const char* key, juce::Colour colour)
{
    // Stored as 64 bits because an opaque colour does not fit a positive 32-bit int.
    c.getProperties().set (juce::Identifier (key), static_cast<juce::int64> (colour.getARGB()));
}
} // namespace props

void setHelp (juce::Component& component, const juce::String& name, const juce::String& description)
{
    auto& p = component.getProperties();
    p.set (juce::Identifier (props::helpName), name);
    p.set (juce::Identifier (props::helpDescription), description);
}

juce::Colour arcColourOf (const juce::Component& component, juce::Colour fallback)
{
    return props::getColour (component, props::arcColour, fallback);
}

juce::Colour heatRamp (float position)
{
    const auto p = juce::jlimit (0.0f, 1.0f, position);
    const juce::Colour low (0xff5b4bc4), mid (0xff9b7fe8), high (0xffe86bd8);

    // Each half of the range is stretched to 0..1: 0.25 is halfway from low to mid, 0.75 halfway
    // from mid to high, and 0.5 is mid itself.
    if (p < 0.5f)
        return low.interpolatedWith (mid, 2.0f * p);

    return mid.interpolatedWith (high, 2.0f * (p - 0.5f));
}

juce::Colour heatPositionAround (float value, float origin, float spanAbove, float spanBelow)
{
    // Each side has its own span, which must not be zero. With origin 0, 12 above and 24 below,
    // both 6 and -12 give 0.5 and so the same colour; heatRamp clamps what lies beyond.
    const auto t = value >= origin ? (value - origin) / spanAbove : (origin - value) / spanBelow;
    return heatRamp (t);
}

juce::Component* findHelpTarget (juce::Component& root, juce::Point<int> point)
{
    auto* c = &root;
    auto q = point;

    for (;;)
    {
        juce::Component* taken = nullptr;
        juce::Point<int> local;

        // JUCE keeps the frontmost child last, so counting down finds the one on top first.
        for (int i = c->getNumChildComponents(); --i >= 0;)
        {
            auto* child = c->getChildComponent (i);

            if (! child->isVisible() || ! child->getBounds().contains (q))
                continue;

            const auto converted = q - child->getPosition();
            bool selfClicks = false, childClicks = false;
            child->getInterceptsMouseClicks (selfClicks, childClicks);

            // A child that takes clicks must also pass its own shape test. One that ignores them
            // is accepted on its bounds alone, as its hitTest would normally refuse the point.
            if (! selfClicks || child->hitTest (converted.x, converted.y))
            {
                taken = child;
                local = converted;
                break;
            }
        }

        if (taken == nullptr)
            return c;

        c = taken;
        q = local;
    }
}

juce::Component* helpComponentAt (juce::Component& root, juce::Point<int> point)
{
    // An unnamed label inside a named knob thus shows the knob's help.
    for (auto* c = findHelpTarget (root, point); c != nullptr && c != &root; c = c->getParentComponent())
        if (props::has (*c, props::helpName))
            return c;

    return nullptr;
}

juce::TextLayout buildHelpText (const juce::String& name, const juce::String& description, float width,
                                float nameHeight, float descriptionHeight,
                                juce::Colour nameColour, juce::Colour descriptionColour)
{
    juce::AttributedString text;
    text.setLineSpacing (0.0f);
    text.setJustification (juce::Justification (juce::Justification::left | juce::Justification::verticallyCentred));
    text.setWordWrap (juce::AttributedString::byWord);
    text.setReadingDirection (juce::AttributedString::natural);
    // Name and description form one text, so the description follows on the same line and wraps
    // with it.
    text.append (name + "   ", UiFonts::headingFont (nameHeight), nameColour);
    text.append (description, UiFonts::font (descriptionHeight, 0), descriptionColour);

    juce::TextLayout layout;
    layout.createLayout (text, width);
    return layout;
}
} // namespace qev
