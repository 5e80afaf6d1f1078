#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Per-control drawing options and help texts travel in each component's own
// property set, so panels, looks and the help strip need no typed interface
// between them. Every read looks at the component's own set only.
namespace qev
{
namespace props
{
inline constexpr const char* helpName = "qevHelpName";
inline constexpr const char* helpDescription = "qevHelpDescription";
inline constexpr const char* bipolar = "qevBipolar";
inline constexpr const char* origin = "qevOrigin";
inline constexpr const char* glow = "qevGlow";
inline constexpr const char* glowColour = "qevGlowColour";
inline constexpr const char* heat = "qevHeat";
inline constexpr const char* arcColour = "qevArcColour";
inline constexpr const char* subText = "qevSubText";
inline constexpr const char* warning = "qevWarning";
inline constexpr const char* voiceStyle = "voiceStyle";

bool has (const juce::Component& c, const char* key);
bool getBool (const juce::Component& c, const char* key, bool fallback = false);
double getDouble (const juce::Component& c, const char* key, double fallback = 0.0);
juce::String getString (const juce::Component& c, const char* key);
// The low 32 bits of the stored integer, as a colour.
juce::Colour getColour (const juce::Component& c, const char* key, juce::Colour fallback);
void setColour (juce::Component& c, const char* key, juce::Colour colour);
} // namespace props

void setHelp (juce::Component& component, const juce::String& name, const juce::String& description);

juce::Colour arcColourOf (const juce::Component& component, juce::Colour fallback);

// Three-stop ramp 0xff5b4bc4 -> accent -> 0xffe86bd8 over 0..1.
juce::Colour heatRamp (float position);
juce::Colour heatPositionAround (float value, float origin, float spanAbove, float spanBelow);

// The deepest visible child under a point (in root's coordinates); children
// that ignore clicks are entered too. Never null: root when nothing is hit.
juce::Component* findHelpTarget (juce::Component& root, juce::Point<int> point);

// The first component with a help name on the way up from findHelpTarget;
// null when the walk reaches root (root's own help is never used).
juce::Component* helpComponentAt (juce::Component& root, juce::Point<int> point);

juce::TextLayout buildHelpText (const juce::String& name, const juce::String& description, float width,
                                float nameHeight, float descriptionHeight,
                                juce::Colour nameColour, juce::Colour descriptionColour);
} // namespace qev
