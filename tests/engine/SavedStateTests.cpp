/*
 * Checks how a processor writes its state to a binary block and reads it back, from blocks of its
 * own and from damaged or handmade ones. A block holds a four-byte magic number, a four-byte
 * little-endian text length, the XML text and a closing zero byte; the helpers build, read and
 * patch that layout directly. The tests of refused input first give the processor values unlike
 * those in the block, then load it and compare, so a refused load can be told from one that was
 * applied. Parameters, stage order and loudness base are all followed through this path.
 */
#include "engine/ParameterIds.h"
#include "tests/engine/TessaraTestAccess.h"

#include <gtest/gtest.h>

#include <cstring>

using k76test::setParameter;

namespace
{
juce::MemoryBlock saveState (Tessara& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Puts the value together byte by byte, so the result does not depend on the byte order of the
// machine. The caller must make sure that four bytes exist at the offset.
uint32_t readLittleEndian (const juce::MemoryBlock& b, size_t offset)
{
    const auto* d = static_cast<const uint8_t*> (b.getData()) + offset;
    return (uint32_t) d[0] | ((uint32_t) d[1] << 8) | ((uint32_t) d[2] << 16) | ((uint32_t) d[3] << 24);
}

void writeLittleEndian (juce::MemoryBlock& b, size_t offset, uint32_t v)
{
    auto* d = static_cast<uint8_t*> (b.getData()) + offset;
    for (int i = 0; i < 4; ++i)
        d[i] = (uint8_t) (v >> (8 * i));
}

// A block holding the given text in the saved format.
juce::MemoryBlock blockWithText (const juce::String& text)
{
    juce::MemoryBlock b;
    const auto utf8 = text.toUTF8();
    const auto n = (uint32_t) std::strlen (utf8.getAddress());
    // Eight header bytes, the text and one terminator. The block is zero-filled here, which
    // supplies the terminator, since only the n text bytes are copied in.
    b.setSize (8 + n + 1, true);
    writeLittleEndian (b, 0, 0x21324356);
    writeLittleEndian (b, 4, n);
    std::memcpy (static_cast<char*> (b.getData()) + 8, utf8.getAddress(), n);
    return b;
}

// Trusts the length in the header, so it suits only blocks whose length field matches their
// content.
juce::String textOf (const juce::MemoryBlock& b)
{
    return juce::String::fromUTF8 (static_cast<const char*> (b.getData()) + 8, (int) readLittleEndian (b, 4));
}

// Every parameter somewhere other than its default, as a normalised value.
void moveEveryParameter (Tessara& p)
{
    for (auto* param : p.getParameters())
    {
        const float current = param->getValue();
        const int steps = param->getNumSteps();
        // Two-step parameters are flipped. The others move by about 0.3 towards the far side,
        // which keeps them within 0 to 1: 0.49 becomes 0.80 and 0.50 becomes 0.21.
        const float moved = steps == 2 ? 1.0f - current : (current < 0.5f ? current + 0.31f : current - 0.29f);
        param->setValueNotifyingHost (moved);
    }
}

// Reads the values in the order of k76::ids::all, so an index into the result also finds the
// parameter's name for a failure message.
std::vector<float> allValues (Tessara& p)
{
    std::vector<float> v;
    for (auto* id : k76::ids::all)
        v.push_back (p.getRawValue (id));
    return v;
}

// Gives the processor a known loudness base without playing audio: the integrated value is planted
// in a started measurement and then captured.
void captureBase (Tessara& p, float integrated)
{
    struct Access : TessaraTestAccess
    {
    };
    p.startMeasurement();
    Access::setIntegrated (p, integrated);
    p.captureLoudnessBase();
}
} // namespace

TEST (SavedState, BlockFormat)
{
    Tessara p;
    const auto block = saveState (p);
    // The smallest possible size: 8 header bytes and the terminator around an empty text.
    ASSERT_GE (block.getSize(), (size_t) 9);
    EXPECT_EQ (readLittleEndian (block, 0), 0x21324356u);
    // The same magic number seen as bytes: stored lowest byte first, 0x56, 0x43, 0x32, 0x21 spell
    // "VC2!".
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
    EXPECT_EQ (readLittleEndian (block, 4), block.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);

    const auto text = textOf (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS"));
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_FALSE (text.containsChar ('\r'));
    // Characters and bytes agree only while the text is pure ASCII; a preset name with an accent
    // would make the byte count larger.
    EXPECT_EQ (text.length(), (int) block.getSize() - 9); // ASCII here

    // Nothing touched, no state properties.
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // Order, base and preset properties become attributes of the root only once they have been
    // set, so an untouched processor writes none.
    EXPECT_EQ (xml->getNumAttributes(), 0);
    EXPECT_EQ (xml->getNumChildElements(), 47);

    // A destination with old content is replaced, not appended to.
    juce::MemoryBlock reused (5000, true);
    // The comparison covers size as well as content, so any remainder of the 5000 old bytes would
    // show.
    p.getStateInformation (reused);
    EXPECT_EQ (reused, block);
}

TEST (SavedState, RoundTripRestoresParametersOrderBaseAndPresetProperties)
{
    Tessara source;
    moveEveryParameter (source);
    source.setStageOrder ({ 3, 1, 4, 0, 2 });
    captureBase (source, -27.25f);
    source.setStateProperty ("userPreset", "Warm Voice");
    source.setStateProperty ("preset", 7);
    source.setStateProperty ("presetName", "Podcast Warm");
    const auto expected = allValues (source);
    const auto block = saveState (source);

    Tessara p;
    p.setStateInformation (block.getData(), (int) block.getSize());
    const auto restored = allValues (p);
    // The tolerance is 1e-5 for values up to 1 and grows with the value above that, so 1000 may
    // differ by 0.01. This leaves room for the trip through text.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (restored[i], expected[i], 1e-5f * std::max (1.0f, std::abs (expected[i]))) << k76::ids::all[i];
    EXPECT_EQ (p.decodeStageOrder(), (Tessara::StageOrder { 3, 1, 4, 0, 2 }));
    EXPECT_TRUE (p.hasLoudnessBase());
    EXPECT_FLOAT_EQ (p.getLoudnessBase(), -27.25f);
    EXPECT_EQ (p.getParameterState().state["userPreset"].toString(), "Warm Voice");
    EXPECT_EQ ((int) p.getParameterState().state["preset"], 7);
    EXPECT_EQ (p.getParameterState().state["presetName"].toString(), "Podcast Warm");

    // Saved again, the same block.
    EXPECT_EQ (saveState (p), block);
}

TEST (SavedState, WithoutABaseNoBaseIsKnown)
{
    Tessara source;
    const auto block = saveState (source);
    Tessara p;
    // The base is captured before loading, so the test shows that a block without one clears it,
    // and not merely that none was ever there.
    captureBase (p, -20.0f);
    ASSERT_TRUE (p.hasLoudnessBase());
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FALSE (p.hasLoudnessBase());
    // Zero is what is returned when no base is known; hasLoudnessBase tells this apart from a real
    // base of 0.
    EXPECT_EQ (p.getLoudnessBase(), 0.0f);
}

TEST (SavedState, MalformedBlocksLeaveTheStateAsItIs)
{
    Tessara source;
    moveEveryParameter (source);
    const auto good = saveState (source);

    auto badMagic = good;
    // Flips one bit of the first magic byte, 0x56 to 0x57, and leaves the rest of the block valid.
    static_cast<uint8_t*> (badMagic.getData())[0] ^= 0x01;
    auto zeroLength = good;
    writeLittleEndian (zeroLength, 4, 0);
    auto negativeLength = good;
    // Read as a signed 32-bit number this is -16.
    writeLittleEndian (negativeLength, 4, 0xfffffff0u);
    // A full header with no text and no terminator, one byte short of the smallest valid block.
    juce::MemoryBlock shortBlock (good.getData(), 8);
    const auto badXml = blockWithText ("<?xml version=\"1.0\"?> <PARAMETERS><PARAM id=\"inputTrim\" value=\"3\"");
    const auto otherRoot = blockWithText ("<OTHER><PARAM id=\"inputTrim\" value=\"3\"/></OTHER>");
    const auto notXml = blockWithText ("inputTrim=3");

    struct Case
    {
        const char* what;
        const juce::MemoryBlock* block;
    };
    const juce::MemoryBlock empty;
    const Case cases[] = {
        { "empty", &empty },
        { "8 bytes", &shortBlock },
        { "bad magic", &badMagic },
        { "length 0", &zeroLength },
        { "negative length", &negativeLength },
        { "broken XML", &badXml },
        { "other root", &otherRoot },
        { "not XML", &notXml },
    };

    for (const auto& c : cases)
    {
        // Parameters, order and base all differ from those of a new processor, so a reader that
        // falls back to defaults is caught as well as one that applies part of the block.
        Tessara p;
        setParameter (p, "inputTrim", -7.0f);
        p.setStageOrder ({ 4, 3, 2, 1, 0 });
        captureBase (p, -30.0f);
        // Started again after the capture, so the last check in this loop can see that loading a
        // refused block still ends a measurement.
        p.startMeasurement();
        const auto before = allValues (p);

        p.setStateInformation (c.block->getData(), (int) c.block->getSize());
        EXPECT_EQ (allValues (p), before) << c.what;
        EXPECT_EQ (p.decodeStageOrder(), (Tessara::StageOrder { 4, 3, 2, 1, 0 })) << c.what;
        EXPECT_TRUE (p.hasLoudnessBase()) << c.what;
        EXPECT_FLOAT_EQ (p.getLoudnessBase(), -30.0f) << c.what;
        EXPECT_FALSE (p.isMeasuring()) << c.what; // the re-read still runs
    }

    Tessara p;
    // A null pointer must be refused even though the size given with it is positive.
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (p.getRawValue ("inputTrim"), 0.0f);
}

TEST (SavedState, LengthPastTheEndReadsToTheEnd)
{
    Tessara source;
    setParameter (source, "inputTrim", 5.5f);
    auto block = saveState (source);
    // States four times the whole block's size, far more than follows the header. The reader must
    // stop at the real end and still find the complete XML.
    writeLittleEndian (block, 4, (uint32_t) block.getSize() * 4);

    Tessara p;
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (p.getRawValue ("inputTrim"), 5.5f);
}

TEST (SavedState, RootTagInAnyCase)
{
    const auto block = blockWithText ("<parameters stageOrder=\"1,0,2,3,4\"><PARAM id=\"inputTrim\" value=\"2.5\"/></parameters>");
    Tessara p;
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (p.getRawValue ("inputTrim"), 2.5f);
    EXPECT_EQ (p.decodeStageOrder(), (Tessara::StageOrder { 1, 0, 2, 3, 4 }));
    // The lower-case root is accepted on reading, but the live tree keeps its own type name, so
    // later saves are not affected by the spelling.
    EXPECT_EQ (p.getParameterState().state.getType().toString(), "PARAMETERS");
}

// Values that are not finite, or would not be as a float, keep what was there.
TEST (SavedState, ValuesThatAreNotFiniteAreIgnored)
{
    // "nan" is no number at all, while 1e300 is finite as a double but too large for a float.
    // -3.5e38 lies just beyond the float limit of about 3.4e38.
    for (const char* base : { "nan", "1e300", "-3.5e38" })
    {
        const auto block = blockWithText (juce::String ("<PARAMETERS loudnessBase=\"") + base + "\">"
                                                                                                "<PARAM id=\"inputTrim\" value=\"nan\"/>"
                                                                                                "<PARAM id=\"outputLevel\" value=\"inf\"/>"
                                                                                                "<PARAM id=\"compressorRatio\" value=\"-inf\"/>"
                                                                                                "<PARAM id=\"eqLowGain\" value=\"1e999\"/>"
                                                                                                "<PARAM id=\"eqHighGain\" value=\"1e300\"/>"
                                                                                                "<PARAM id=\"eqMidGain\" value=\"3.5\"/>"
                                                                                                "</PARAMETERS>");
        Tessara p;
        setParameter (p, "inputTrim", -4.0f);
        setParameter (p, "outputLevel", 2.0f);
        setParameter (p, "eqLowGain", 1.0f);
        setParameter (p, "eqHighGain", -2.0f);
        captureBase (p, -25.0f);
        p.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_FLOAT_EQ (p.getRawValue ("inputTrim"), -4.0f) << base;
        EXPECT_FLOAT_EQ (p.getRawValue ("outputLevel"), 2.0f) << base;
        // Not set above, so this is the value a new processor starts with.
        EXPECT_FLOAT_EQ (p.getRawValue ("compressorRatio"), 2.5f) << base;
        EXPECT_FLOAT_EQ (p.getRawValue ("eqLowGain"), 1.0f) << base;
        EXPECT_FLOAT_EQ (p.getRawValue ("eqHighGain"), -2.0f) << base;
        // The one valid value in the block is applied, which shows that values are judged one by
        // one and a bad neighbour does not reject the whole block.
        EXPECT_FLOAT_EQ (p.getRawValue ("eqMidGain"), 3.5f) << base;
        EXPECT_TRUE (p.hasLoudnessBase()) << base;
        EXPECT_FLOAT_EQ (p.getLoudnessBase(), -25.0f) << base;

        // And audio stays finite afterwards.
        p.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> b (2, 256);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), 0.1f, 256);
        juce::MidiBuffer midi;
        p.processBlock (b, midi);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (b.getSample (0, i)) && std::isfinite (b.getSample (1, i))) << base;
    }
}

TEST (SavedState, TextThatIsNotUtf8IsIgnored)
{
    Tessara source;
    setParameter (source, "inputTrim", 4.0f);
    const auto block = saveState (source);
    // The text length, needed to place one of the damaged bytes on the very last character.
    const auto n = readLittleEndian (block, 4);

    struct Damage
    {
        size_t offset; // into the text
        uint8_t byte;
    };
    // A byte that starts no sequence, and a lead byte of four at the text's end.
    const Damage cases[] = { { 60, 0xff }, { n - 1, 0xf4 }, { 100, 0xc3 } };
    for (const auto& d : cases)
    {
        auto broken = block;
        // The offsets count from the start of the text, so the 8 header bytes are added. The
        // length stays the same and only the encoding is broken.
        static_cast<uint8_t*> (broken.getData())[8 + d.offset] = d.byte;
        Tessara p;
        setParameter (p, "inputTrim", -2.0f);
        p.setStateInformation (broken.getData(), (int) broken.getSize());
        EXPECT_FLOAT_EQ (p.getRawValue ("inputTrim"), -2.0f) << d.offset;
    }
}

// A processing instruction past the declaration, followed by text inside an
// element, used to keep the state reader busy for ever. The block is refused
// and the state stays as it was; the same instruction before the root, or
// the declaration alone, still reads.
TEST (SavedState, InstructionsInsideTheDocumentAreRefused)
{
    struct Case
    {
        const char* text;
        bool reads;
    };
    // A second instruction is refused even between the declaration and the root, and so is a
    // declaration that is never closed. White space before the declaration, a line break after it,
    // or no declaration at all is accepted.
    const Case cases[] = {
        { "<PARAMETERS><?pi x?> text<PARAM id=\"inputTrim\" value=\"3\"/></PARAMETERS>", false },
        { "<?xml version=\"1.0\"?> <PARAMETERS><X/><?xml version=\"1.0\"?>  id=\"bypass\"</PARAMETERS>", false },
        { "<?xml version=\"1.0\"?><?other?><PARAMETERS><PARAM id=\"inputTrim\" value=\"3\"/></PARAMETERS>", false },
        { "<?xml version=\"1.0\"", false },
        { "  <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMETERS><PARAM id=\"inputTrim\" value=\"3\"/></PARAMETERS>", true },
        { "<PARAMETERS><PARAM id=\"inputTrim\" value=\"3\"/></PARAMETERS>", true },
    };
    for (const auto& c : cases)
    {
        const auto block = blockWithText (c.text);
        Tessara p;
        setParameter (p, "inputTrim", -6.0f);
        p.setStateInformation (block.getData(), (int) block.getSize());
        // The text carries 3 and the processor holds -6, so the value alone tells whether the
        // block was read.
        EXPECT_FLOAT_EQ (p.getRawValue ("inputTrim"), c.reads ? 3.0f : -6.0f) << c.text;
    }
}

// Elements nested a hundred thousand deep used to run the state reader out of
// stack. Such a block is refused; nesting well past anything we write (but
// within the limit) still reads.
TEST (SavedState, DeepNestingIsRefused)
{
    // The root counts as the first level, so depth - 1 inner elements are added: depth 128 is the
    // root and 127 nested ones. The parameter comes before them, so a reader that applied values
    // as it went would show it.
    const auto nested = [] (int depth) {
        juce::String text = "<PARAMETERS><PARAM id=\"inputTrim\" value=\"3\"/>";
        text << juce::String::repeatedString ("<a>", depth - 1) << juce::String::repeatedString ("</a>", depth - 1);
        return text << "</PARAMETERS>";
    };
    const struct
    {
        int depth;
        // 128 and 129 pin both sides of the limit; the other two lie well away from it.
        bool reads;
    } cases[] = { { 100000, false }, { 129, false }, { 128, true }, { 20, true } };

    for (const auto& c : cases)
    {
        const auto block = blockWithText (nested (c.depth));
        Tessara p;
        setParameter (p, "inputTrim", -6.0f);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (p.getRawValue ("inputTrim"), c.reads ? 3.0f : -6.0f) << c.depth;
    }
}
