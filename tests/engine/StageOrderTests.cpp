/*
 * Checks the order of the five stages in its three forms: an array, a packed integer code and the
 * "stageOrder" text property in the saved state. Setting a valid order updates all three, while an
 * invalid one changes nothing. Loading is different: text that does not give a valid order brings
 * back the default order.
 */
#include "tests/engine/TessaraTestAccess.h"

#include <gtest/gtest.h>

namespace
{
// Counts only changes to "stageOrder", so other properties of the tree cannot disturb the result.
struct PropertyCounter : juce::ValueTree::Listener
{
    int changes = 0;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        if (property == juce::Identifier ("stageOrder"))
            ++changes;
    }
};

using k76test::HostNotices;

juce::String orderProperty (Tessara& p) { return p.getParameterState().state.getProperty ("stageOrder").toString(); }

// A saved block whose "stageOrder" property is the given text.
juce::MemoryBlock stateWithOrderText (const juce::String& text)
{
    // Starts from a real saved block, so everything except the order text is as a processor writes
    // it.
    Tessara source;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    xml->setAttribute ("stageOrder", text);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}
} // namespace

TEST (StageOrder, CodesAndTexts)
{
    struct Case
    {
        Tessara::StageOrder order;
        int code;
        const char* text;
    };
    // Each position takes three bits, the first stage lowest, so the weights are 1, 8, 64, 512 and
    // 4096. For 2,0,1,3,4 that gives 2 + 0 + 64 + 1536 + 16384 = 17986.
    const Case cases[] = {
        { { 0, 1, 2, 3, 4 }, 18056, "0,1,2,3,4" },
        { { 4, 3, 2, 1, 0 }, 668, "4,3,2,1,0" },
        { { 2, 0, 1, 3, 4 }, 17986, "2,0,1,3,4" },
        { { 1, 0, 4, 2, 3 }, 1 + 0 + 64 * 4 + 512 * 2 + 4096 * 3, "1,0,4,2,3" },
    };

    Tessara p;
    EXPECT_EQ (p.getStageOrderCode(), 18056);
    EXPECT_FALSE (p.getParameterState().state.hasProperty ("stageOrder"));

    for (const auto& c : cases)
    {
        EXPECT_TRUE (p.setStageOrder (c.order));
        EXPECT_EQ (p.getStageOrderCode(), c.code) << c.text;
        EXPECT_EQ (p.decodeStageOrder(), c.order) << c.text;
        EXPECT_EQ (orderProperty (p), c.text);
    }
}

TEST (StageOrder, RefusesWhatIsNotAPermutation)
{
    // Covers repeated stages and numbers below 0 or above 4.
    const Tessara::StageOrder refused[] = {
        { 0, 1, 2, 3, 3 },
        { 0, 1, 2, 3, 5 },
        { -1, 1, 2, 3, 4 },
        { 0, 0, 0, 0, 0 },
        { 4, 3, 2, 1, 7 },
    };

    Tessara p;
    p.setStageOrder ({ 2, 0, 1, 3, 4 });
    for (const auto& order : refused)
    {
        EXPECT_FALSE (Tessara::isValidStageOrder (order));
        EXPECT_FALSE (p.setStageOrder (order));
        EXPECT_EQ (p.getStageOrderCode(), 17986);
        EXPECT_EQ (orderProperty (p), "2,0,1,3,4");
    }
}

TEST (StageOrder, ListenersSeeAChangeOnlyWhenTheTextDiffers)
{
    Tessara p;
    PropertyCounter counter;
    p.getParameterState().state.addListener (&counter);

    p.setStageOrder ({ 4, 3, 2, 1, 0 });
    p.setStageOrder ({ 4, 3, 2, 1, 0 });
    EXPECT_EQ (counter.changes, 1);
    p.setStageOrder ({ 0, 1, 2, 3, 4 });
    EXPECT_EQ (counter.changes, 2);

    // The counter is destroyed before the processor, so it must be removed while both exist.
    p.getParameterState().state.removeListener (&counter);
}

TEST (StageOrder, SettingTheOrderDoesNotNotifyTheHostButTheNoticeDoes)
{
    Tessara p;
    HostNotices notices;
    p.addListener (&notices);

    p.setStageOrder ({ 4, 3, 2, 1, 0 });
    EXPECT_EQ (notices.nonParameterState, 0);
    p.notifyNonParameterStateChanged();
    EXPECT_EQ (notices.nonParameterState, 1);

    p.removeListener (&notices);
}

TEST (StageOrder, RestoredFromItsText)
{
    struct Case
    {
        const char* text;
        Tessara::StageOrder restored;
    };
    // Spaces, a plus sign and trailing letters are tolerated, so "4x" reads as 4. A repeat, a
    // missing entry or a trailing comma is not.
    const Case cases[] = {
        { "4,3,2,1,0", { 4, 3, 2, 1, 0 } },
        { "2, 0,1,3,4", { 2, 0, 1, 3, 4 } },
        { " 1,+0,4x,2,3", { 1, 0, 4, 2, 3 } },
        { "0,0,1,2,3", { 0, 1, 2, 3, 4 } },
        { "1,2,3,4", { 0, 1, 2, 3, 4 } },
        { "a,b,c,d,e", { 0, 1, 2, 3, 4 } },
        { "1,2,3,4,0,", { 0, 1, 2, 3, 4 } },
        { "", { 0, 1, 2, 3, 4 } },
    };

    for (const auto& c : cases)
    {
        Tessara p;
        // Neither the default nor any order in the cases, so falling back to the default can be
        // told from keeping the old order.
        p.setStageOrder ({ 3, 4, 0, 1, 2 });
        const auto block = stateWithOrderText (c.text);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (p.decodeStageOrder(), c.restored) << "'" << c.text << "'";
        // The property is rewritten in its plain form: "2, 0,1,3,4" is stored as "2,0,1,3,4".
        EXPECT_EQ (orderProperty (p), Tessara::stageOrderText (c.restored));
    }
}
