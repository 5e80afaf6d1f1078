/*
 * Checks the properties that components carry for help texts and drawing hints, the colours
 * derived from them, and the search for the help that belongs to a mouse position. The property
 * tests write through the helpers and read the raw keys, or the reverse, so that both stay in
 * step. The help tests share a small component tree: findHelpTarget gives the component under a
 * point, and helpComponentAt the one whose help applies there, which may be a parent or none.
 */
#include "kit/qev/ComponentProperties.h"

#include <gtest/gtest.h>

namespace
{
struct Box : juce::Component
{
    // When true, the box misses at every point while it stays visible and in place.
    bool refuse = false;
    bool hitTest (int x, int y) override { return ! refuse && juce::Component::hitTest (x, y); }
};

// root 200x200 > group (10,10,100,100) > knob (10,10,40,40), label (50,10,40,40, ignores clicks)
struct Tree
{
    // Declared before its children and so destroyed after them. Adding a child does not pass
    // ownership; the members own themselves.
    juce::Component root;
    Box group, knob, label, overlay;

    Tree()
    {
        root.setBounds (0, 0, 200, 200);
        group.setBounds (10, 10, 100, 100);
        knob.setBounds (10, 10, 40, 40);
        label.setBounds (50, 10, 40, 40);
        // JUCE's own getComponentAt passes over a component set up this way, but the label must
        // still show its help. The search therefore cannot be swapped for that call.
        label.setInterceptsMouseClicks (false, false);
        root.addAndMakeVisible (group);
        group.addAndMakeVisible (knob);
        group.addAndMakeVisible (label);
        overlay.setBounds (0, 0, 200, 200);
        root.addChildComponent (overlay); // invisible, frontmost
        qev::setHelp (group, "Group", "The group");
        qev::setHelp (knob, "Knob", "Turns");
        qev::setHelp (label, "Label", "Reads");
        // Given a help text on purpose: a null result over the root's background then shows that
        // the root is excluded, not that it has nothing to say.
        qev::setHelp (root, "Root", "Never shown");
    }
};
} // namespace

TEST (ComponentProperties, SetHelpWritesBothTexts)
{
    juce::Component c;
    qev::setHelp (c, "Ratio", "How hard it squeezes");
    EXPECT_EQ (c.getProperties()["qevHelpName"].toString(), "Ratio");
    EXPECT_EQ (c.getProperties()["qevHelpDescription"].toString(), "How hard it squeezes");
    // A second call replaces both texts; the old description must not survive beside the new name.
    qev::setHelp (c, "Knee", "");
    EXPECT_EQ (qev::props::getString (c, qev::props::helpName), "Knee");
    EXPECT_EQ (qev::props::getString (c, qev::props::helpDescription), "");
}

TEST (ComponentProperties, KeysAndDefaults)
{
    // The two arrays are matched by index and have to keep the same order and length. The literals
    // pin the key texts, which code that sets a property by its plain string depends on.
    const char* keys[] { "qevHelpName", "qevHelpDescription", "qevBipolar", "qevOrigin", "qevGlow", "qevGlowColour",
                         "qevHeat", "qevArcColour", "qevSubText", "qevWarning", "voiceStyle" };
    const char* ours[] { qev::props::helpName, qev::props::helpDescription, qev::props::bipolar, qev::props::origin,
                         qev::props::glow, qev::props::glowColour, qev::props::heat, qev::props::arcColour,
                         qev::props::subText, qev::props::warning, qev::props::voiceStyle };
    for (size_t i = 0; i < std::size (keys); ++i)
        EXPECT_STREQ (keys[i], ours[i]);

    juce::Component c, parent;
    parent.addChildComponent (c);
    parent.getProperties().set ("qevBipolar", true); // parents are not consulted
    EXPECT_FALSE (qev::props::getBool (c, qev::props::bipolar));
    EXPECT_EQ (qev::props::getDouble (c, qev::props::glow), 0.0);
    EXPECT_FALSE (qev::props::has (c, qev::props::helpName));
    c.getProperties().set ("qevbipolar", true); // case matters
    EXPECT_FALSE (qev::props::getBool (c, qev::props::bipolar));
}

TEST (ComponentProperties, ArcColourRoundTripAndFallback)
{
    juce::Component c;
    // Without the property the fallback comes back unchanged, its alpha of 0x12 included.
    EXPECT_EQ (qev::arcColourOf (c, juce::Colour (0x12345678)).getARGB(), 0x12345678u);

    qev::props::setColour (c, qev::props::arcColour, juce::Colour (0xffd390af));
    const auto stored = c.getProperties()["qevArcColour"];
    EXPECT_TRUE (stored.isInt64());
    // Kept as the positive number 4292055215. Passed through a signed 32-bit integer, the same
    // bits would become -2912081.
    EXPECT_EQ (static_cast<juce::int64> (stored), (juce::int64) 0xffd390afLL); // zero-extended
    EXPECT_EQ (qev::arcColourOf (c, juce::Colour (0xff9b7fe8)).getARGB(), 0xffd390afu);
}

TEST (ComponentProperties, HeatRampStops)
{
    struct Case
    {
        float position;
        juce::uint32 expected;
    };
    // The ramp has stops at 0, 0.5 and 1; positions outside are clamped, so -1 gives the colour of
    // 0 and 2 that of 1.
    const Case cases[] { { -1.0f, 0xff5b4bc4 }, { 0.0f, 0xff5b4bc4 }, { 0.5f, 0xff9b7fe8 }, { 1.0f, 0xffe86bd8 }, { 2.0f, 0xffe86bd8 } };
    for (const auto& c : cases)
        EXPECT_EQ (qev::heatRamp (c.position).getARGB(), c.expected) << c.position;

    // A quarter of the ramp is halfway from the first stop to the second: 0.25 / 0.5 = 0.5.
    EXPECT_EQ (qev::heatRamp (0.25f).getARGB(), juce::Colour (0xff5b4bc4).interpolatedWith (juce::Colour (0xff9b7fe8), 0.5f).getARGB());
    // Despite its name the function returns a colour. The value 5, midway between 0 and 10, gives
    // the middle of the ramp; -5 lies 10 lower and gives 0.25.
    EXPECT_EQ (qev::heatPositionAround (5.0f, 0.0f, 10.0f, 20.0f).getARGB(), qev::heatRamp (0.5f).getARGB());
    EXPECT_EQ (qev::heatPositionAround (-5.0f, 0.0f, 10.0f, 20.0f).getARGB(), qev::heatRamp (0.25f).getARGB());
}

TEST (HelpTarget, FindsDeepestAndOwnHelpWins)
{
    Tree t;
    struct Case
    {
        juce::Point<int> p;
        juce::Component* target;
        juce::Component* help;
    };
    // Points are in the root's coordinates, so offsets add up: the knob covers 20 to 59 both ways,
    // and the label 60 to 99 across. The group covers 10 to 109, which puts x = 110 just outside.
    const Case cases[] {
        { { 25, 25 }, &t.knob, &t.knob }, // control inside a group: its own help
        { { 65, 25 }, &t.label, &t.label }, // ignores clicks, still entered
        { { 80, 80 }, &t.group, &t.group }, // group background
        { { 150, 150 }, &t.root, nullptr }, // root's own help is never used
        { { 110, 50 }, &t.root, nullptr }, // right edge is exclusive
        { { 10, 10 }, &t.group, &t.group }, // left/top edges inclusive
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (qev::findHelpTarget (t.root, c.p), c.target) << c.p.toString();
        EXPECT_EQ (qev::helpComponentAt (t.root, c.p), c.help) << c.p.toString();
    }
}

TEST (HelpTarget, RefusingChildFallsThroughAndEmptyNameStops)
{
    Tree t;
    t.knob.refuse = true;
    EXPECT_EQ (qev::findHelpTarget (t.root, { 25, 25 }), &t.group);

    t.knob.refuse = false;
    // The description is still there, so it is the presence of the name that decides whether a
    // component has help of its own.
    t.knob.getProperties().remove ("qevHelpName");
    EXPECT_EQ (qev::helpComponentAt (t.root, { 25, 25 }), &t.group);

    qev::setHelp (t.knob, "", "");
    EXPECT_EQ (qev::helpComponentAt (t.root, { 25, 25 }), &t.knob); // empty name hides the group's help

    t.overlay.setVisible (true); // visible and hit: takes everything
    EXPECT_EQ (qev::findHelpTarget (t.root, { 25, 25 }), &t.overlay);
}

TEST (HelpText, LaysOutOnOneOrMoreLines)
{
    // The same name and font sizes are laid out at widths of 800 and 120. Apart from the single
    // line, the checks compare the two layouts, because exact heights depend on the installed
    // font.
    const auto one = qev::buildHelpText ("Ratio", "Short", 800.0f, 11.0f, 12.5f, juce::Colour (0xff9b7fe8), juce::Colour (0xff85878f));
    EXPECT_EQ (one.getNumLines(), 1);
    const auto many = qev::buildHelpText ("Ratio", "A much longer description that cannot fit in a narrow strip at all", 120.0f,
                                          11.0f, 12.5f, juce::Colour (0xff9b7fe8), juce::Colour (0xff85878f));
    EXPECT_GT (many.getNumLines(), 1);
    EXPECT_GT (many.getHeight(), one.getHeight());
}
