#include "support/TestHelpers.h"

#include <string>

// Where JUCE 7 and 8 differ in ways a user could meet, both builds of Murel
// must still behave the same: these tests run unchanged against either.
namespace
{
juce::MemoryBlock saveState (MurelAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** The framework's envelope around raw bytes: magic, length, text, zero byte. */
juce::MemoryBlock wrapBytes (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace

TEST (FrameworkDifferences, MalformedUtf8InAStateBlobIsRejectedWithoutHarm)
{
    // A lead byte followed by ASCII inside an attribute, and one at the very end
    // of the text: JUCE 8's own check passes both.
    for (const auto& text : {std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><murelparameters "
                                          "designMode=\"Dark\xc3\" windowWidth=\"300\"/>"),
                             std::string ("<murelparameters designMode=\"Dark\" windowWidth=\"300\"/>\xe2")})
    {
        MurelAudioProcessor processor;
        const auto before = saveState (processor);
        const auto blob = wrapBytes (text);

        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

        EXPECT_EQ (saveState (processor), before);
        EXPECT_EQ (processor.getDesignMode(), DesignMode::Light);
    }
}

TEST (FrameworkDifferences, FreshStateIsTheSameBytesOnEitherFramework)
{
    // What a host stores in a project: a project saved with one build must read
    // the same in the other, so the text is pinned byte for byte.
    MurelAudioProcessor processor;
    const auto block = saveState (processor);
    ASSERT_GT (block.getSize(), 9u);

    const auto text = std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    EXPECT_EQ (text,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
               "<murelparameters windowWidth=\"200\" designMode=\"Light\">"
               "<PARAM id=\"deviance\" value=\"1.0\"/>"
               "<PARAM id=\"dissolve\" value=\"0.5\"/>"
               "<PARAM id=\"frontier\" value=\"0.0\"/>"
               "</murelparameters>");
}
