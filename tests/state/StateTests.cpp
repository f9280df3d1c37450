#include "support/HostileXml.h"
#include "state/KelStateBlob.h"
#include "support/TestHelpers.h"

#include <cmath>
#include <limits>
#include <utility>

using namespace TestHelpers;

namespace
{
juce::MemoryBlock saveState (MurelAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** Wraps XML text the way the framework does: magic, length, text, zero byte. */
juce::MemoryBlock wrapBytes (const char* text, size_t length)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (length));
    out.write (text, length);
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock wrap (const juce::String& xmlText)
{
    const auto utf8 = xmlText.toUTF8();
    return wrapBytes (utf8.getAddress(), utf8.sizeInBytes() - 1);
}

/** The processor's answer, as the formats' wrappers pass it to their hosts. */
bool restore (MurelAudioProcessor& processor, const juce::MemoryBlock& block)
{
    return processor.restoreState (block.getData(), static_cast<int> (block.getSize()));
}

float valueOf (MurelAudioProcessor& processor, const char* id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

juce::String blobWithRoot (const juce::String& rootAttributes, const juce::String& children = {})
{
    const auto params = children.isNotEmpty() ? children
                                              : juce::String ("<PARAM id=\"frontier\" value=\"-12.5\"/>"
                                                              "<PARAM id=\"deviance\" value=\"3.0\"/>"
                                                              "<PARAM id=\"dissolve\" value=\"2.0\"/>");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><murelparameters " + rootAttributes + ">" + params
           + "</murelparameters>";
}

/** Everything a restore may change, to prove that a rejected blob changed nothing. */
struct Snapshot
{
    explicit Snapshot (MurelAudioProcessor& p) :
        frontier (valueOf (p, KelParameters::frontier.id)), deviance (valueOf (p, KelParameters::deviance.id)),
        dissolve (valueOf (p, KelParameters::dissolve.id)), width (p.getWindowWidth()), mode (p.getDesignMode()),
        dark (soundsDark (p))
    {
    }

    bool operator== (const Snapshot& o) const
    {
        return frontier == o.frontier && deviance == o.deviance && dissolve == o.dissolve && width == o.width
               && mode == o.mode && dark == o.dark;
    }

    float frontier, deviance, dissolve;
    int width;
    DesignMode mode;
    bool dark;
};

void makeDistinct (MurelAudioProcessor& p)
{
    setParameter (p, KelParameters::frontier.id, -20.0f);
    setParameter (p, KelParameters::deviance.id, 4.0f);
    setParameter (p, KelParameters::dissolve.id, 3.0f);
    p.setWindowWidth (321);
    setDark (p, true);
}
} // namespace

TEST (PluginState, FreshInstanceWritesTheDocumentedEnvelopeAndContent)
{
    MurelAudioProcessor processor;
    const auto block = saveState (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (block.getData()), 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text =
        juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "murelparameters");
    EXPECT_EQ (xml->getStringAttribute ("windowWidth"), "200");
    EXPECT_EQ (xml->getStringAttribute ("designMode"), "Light");

    std::map<juce::String, double> values;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");

    EXPECT_EQ (values, (std::map<juce::String, double>{{"frontier", 0.0}, {"deviance", 1.0}, {"dissolve", 0.5}}));
}

TEST (PluginState, RoundTripsIntoASecondInstanceAndResavesIdentically)
{
    MurelAudioProcessor source;
    makeDistinct (source);
    const auto saved = saveState (source);
    EXPECT_EQ (saved, saveState (source)) << "saving twice gives the same bytes";

    MurelAudioProcessor target;
    EXPECT_TRUE (restore (target, saved));
    EXPECT_TRUE (Snapshot (target) == Snapshot (source));
    EXPECT_TRUE (soundsDark (target));
    EXPECT_EQ (saveState (target), saved);
}

TEST (PluginState, RootTagIsMatchedIgnoringCaseAndKeptAsWritten)
{
    MurelAudioProcessor processor;
    restore (
        processor,
        wrap (blobWithRoot ("windowWidth=\"250\" designMode=\"Dark\"").replace ("murelparameters", "MurelParameters")));
    EXPECT_EQ (processor.getWindowWidth(), 250);
    EXPECT_FLOAT_EQ (valueOf (processor, KelParameters::frontier.id), -12.5f);

    const auto saved = saveState (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "MurelParameters");

    MurelAudioProcessor other;
    const Snapshot before (other);
    restore (other, wrap (blobWithRoot ("windowWidth=\"250\"").replace ("murelparameters", "otherplugin")));
    EXPECT_TRUE (Snapshot (other) == before);
}

TEST (PluginState, DesignAndWidthAttributesAreReadStrictly)
{
    struct Row
    {
        const char* attributes;
        int width;
        DesignMode mode;
    };

    const Row rows[] = {
        {"windowWidth=\"345\" designMode=\"Dark\"", 345, DesignMode::Dark},
        {"windowWidth=\"345\" designMode=\"dark\"", 345, DesignMode::Light},
        {"windowWidth=\"345\" designMode=\"DARK\"", 345, DesignMode::Light},
        {"windowWidth=\"345\" designMode=\"Purple\"", 345, DesignMode::Light},
        {"windowWidth=\"345\"", 345, DesignMode::Light},
        {"windowWidth=\"abc\" designMode=\"Dark\"", 0, DesignMode::Dark},
        {"windowWidth=\"345px\" designMode=\"Dark\"", 345, DesignMode::Dark},
        // No width, as in a preset: the instance keeps its own.
        {"designMode=\"Dark\"", 321, DesignMode::Dark},
        {"WindowWidth=\"345\" designMode=\"Dark\"", 321, DesignMode::Dark},
    };

    for (const auto& row : rows)
    {
        MurelAudioProcessor processor;
        makeDistinct (processor);
        restore (processor, wrap (blobWithRoot (row.attributes)));
        EXPECT_EQ (processor.getWindowWidth(), row.width) << row.attributes;
        EXPECT_EQ (processor.getDesignMode(), row.mode) << row.attributes;
        EXPECT_EQ (soundsDark (processor), row.mode == DesignMode::Dark) << row.attributes;
    }
}

TEST (PluginState, MalformedBlobsChangeNothing)
{
    const auto good = wrap (blobWithRoot ("windowWidth=\"250\" designMode=\"Light\""));
    const auto* goodBytes = static_cast<const char*> (good.getData());

    std::vector<std::pair<const char*, juce::MemoryBlock>> rows;
    rows.emplace_back ("empty", juce::MemoryBlock());
    rows.emplace_back ("header only", juce::MemoryBlock (goodBytes, 8));
    rows.emplace_back ("not xml", wrap ("this is not xml at all"));
    rows.emplace_back ("truncated xml", juce::MemoryBlock (goodBytes, 40));
    rows.emplace_back ("other root", wrap ("<?xml version=\"1.0\"?><PROPERTIES windowWidth=\"250\"/>"));

    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    rows.emplace_back ("wrong magic", wrongMagic);

    auto zeroLength = good;
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    rows.emplace_back ("length 0", zeroLength);

    const char truncatedSequence[] = "<?xml version=\"1.0\"?><murelparameters windowWidth=\"250\"/>\xf0";
    rows.emplace_back ("malformed UTF-8", wrapBytes (truncatedSequence, sizeof (truncatedSequence) - 1));

    // Found by fuzzing: the XML parser never returns from this one.
    rows.emplace_back (
        "processing instruction inside an element",
        wrap ("<?xml version=\"1.0\"?><murelparameters windowWidth=\"250\"><?pi?>text</murelparameters>"));

    auto negativeLength = good;
    std::memset (static_cast<char*> (negativeLength.getData()) + 4, 0xff, 4);
    rows.emplace_back ("negative length", negativeLength);

    for (const auto& [what, blob] : rows)
    {
        MurelAudioProcessor processor;
        makeDistinct (processor);
        const Snapshot before (processor);
        EXPECT_FALSE (restore (processor, blob)) << what << " reported as taken";
        EXPECT_TRUE (Snapshot (processor) == before) << what;
    }
}

TEST (PluginState, LengthFieldLargerThanTheDataReadsWhatIsThere)
{
    auto blob = wrap (blobWithRoot ("windowWidth=\"250\""));
    const auto bigger = static_cast<juce::uint32> (blob.getSize() + 1000);
    std::memcpy (static_cast<char*> (blob.getData()) + 4, &bigger, 4);

    MurelAudioProcessor processor;
    restore (processor, blob);
    EXPECT_EQ (processor.getWindowWidth(), 250);
    EXPECT_FLOAT_EQ (valueOf (processor, KelParameters::deviance.id), 3.0f);
}

TEST (PluginState, MissingParamKeepsCurrentValueAndParamWithoutValueGetsDefault)
{
    MurelAudioProcessor processor;
    makeDistinct (processor);
    restore (processor,
             wrap (blobWithRoot ("windowWidth=\"250\"",
                                 "<PARAM id=\"frontier\" value=\"-6.0\"/><PARAM id=\"dissolve\" value=\"1.5\"/>")));
    EXPECT_FLOAT_EQ (valueOf (processor, KelParameters::frontier.id), -6.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, KelParameters::deviance.id), 4.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, KelParameters::dissolve.id), 1.5f);

    restore (
        processor,
        wrap (blobWithRoot (
            "windowWidth=\"250\"",
            "<PARAM id=\"frontier\" value=\"-6.0\"/><PARAM id=\"deviance\"/><PARAM id=\"dissolve\" value=\"1.5\"/>")));
    EXPECT_FLOAT_EQ (valueOf (processor, KelParameters::deviance.id), 1.0f);
}

TEST (PluginState, ExtraRootAttributesSurviveTheNextSave)
{
    MurelAudioProcessor processor;
    restore (processor, wrap (blobWithRoot ("futureSetting=\"42\" windowWidth=\"250\" designMode=\"Dark\"")));
    processor.setWindowWidth (400);

    const auto saved = saveState (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("futureSetting"), "42");
    EXPECT_EQ (xml->getStringAttribute ("windowWidth"), "400");
    EXPECT_EQ (xml->getStringAttribute ("designMode"), "Dark");
    EXPECT_EQ (xml->getAttributeName (0), "futureSetting") << "attributes keep their places";
}

TEST (PluginState, HostileBlobsChangeNothing)
{
    const auto documents =
        HostileXml::documents ("<murelparameters windowWidth=\"345\" designMode=\"Light\">",
                               "</murelparameters>",
                               "<PARAM id=\"frontier\" value=\"-6.0\"/><PARAM id=\"deviance\" value=\"9.0\"/>");
    MurelAudioProcessor processor;

    for (const auto& document : documents)
    {
        makeDistinct (processor);
        const Snapshot before (processor);
        EXPECT_FALSE (restore (processor, wrapBytes (document.bytes.data(), document.bytes.size()))) << document.name;
        EXPECT_TRUE (Snapshot (processor) == before) << document.name;
        EXPECT_FALSE (saveState (processor).isEmpty());
    }
}

TEST (PluginState, ARealBlobCutShortAnywhereChangesNothing)
{
    MurelAudioProcessor source;
    setParameter (source, KelParameters::deviance.id, 9.0f);
    source.setWindowWidth (345);
    const auto blob = saveState (source);

    // Cut the text (and fix the length field, as a careless writer would) or
    // just the bytes.
    MurelAudioProcessor processor;
    const auto* bytes = static_cast<const char*> (blob.getData());
    const auto textLength = blob.getSize() - 9;

    for (size_t length = 0; length < textLength; ++length)
    {
        for (const auto& cut : {wrapBytes (bytes + 8, length), juce::MemoryBlock (bytes, 8 + length)})
        {
            makeDistinct (processor);
            const Snapshot before (processor);
            restore (processor, cut);
            ASSERT_TRUE (Snapshot (processor) == before) << "cut after " << length << " bytes";
        }
    }

    restore (processor, blob);
    EXPECT_EQ (processor.getWindowWidth(), 345);
    EXPECT_FLOAT_EQ (valueOf (processor, KelParameters::deviance.id), 9.0f);
}

TEST (PluginState, ManyParametersAndAbsurdWidthsAreHarmlessData)
{
    std::string manyText;
    for (int i = 0; i < 5000; ++i)
        manyText += "<PARAM id=\"p" + std::to_string (i) + "\" value=\"" + std::to_string (i) + "\"/>";
    manyText += "<PARAM id=\"deviance\" value=\"2.0\"/>";
    const auto many = juce::String::fromUTF8 (manyText.data(), (int) manyText.size());

    MurelAudioProcessor processor;
    restore (processor, wrap (blobWithRoot ("windowWidth=\"-99999999999\" designMode=\"Dark\"", many)));
    EXPECT_FLOAT_EQ (valueOf (processor, KelParameters::deviance.id), 2.0f);
    EXPECT_EQ (processor.getDesignMode(), DesignMode::Dark);
    EXPECT_FALSE (saveState (processor).isEmpty());

    restore (processor, wrap (blobWithRoot ("windowWidth=\"1000000000\"")));
    EXPECT_EQ (processor.getWindowWidth(), 1000000000) << "the stored value is kept; the editor clamps it";
}

TEST (PluginState, AbsurdExponentsSaturateAtTheRange)
{
    // Each of these overflowed a signed int inside the framework's own number
    // reading: undefined behaviour in the user's host.
    const std::pair<const char*, float> rows[] = {
        {"1e9999999999", 6.0f},
        {"-06.999999e9999999999999", -60.0f},
        {"1e-9999999999", 0.0f},
        {"-12.5e0000000000000000000001", -60.0f},
    };

    for (const auto& [text, expected] : rows)
    {
        MurelAudioProcessor processor;
        makeDistinct (processor);
        restore (processor,
                 wrap (blobWithRoot ("windowWidth=\"345\"",
                                     juce::String ("<PARAM id=\"frontier\" value=\"") + text + "\"/>")));
        EXPECT_FLOAT_EQ (valueOf (processor, KelParameters::frontier.id), expected) << text;
        EXPECT_EQ (processor.getWindowWidth(), 345) << text;
        EXPECT_FLOAT_EQ (valueOf (processor, KelParameters::deviance.id), 4.0f)
            << "a parameter the blob leaves out keeps its value";
    }
}

TEST (PluginState, NaNFromTheHostIsNeitherHeldNorSaved)
{
    // A host that sets Deviance and Dissolve to NaN hears the last good values;
    // the parameters keep them, and the saved project holds what was playing.
    // Both ways a wrapper hands a host's value over are tried.
    for (const auto notifying : {false, true})
    {
        SCOPED_TRACE (notifying ? "setValueNotifyingHost" : "setValue, then the listeners");
        MurelAudioProcessor processor;
        setParameter (processor, KelParameters::deviance.id, 8.0f);
        setParameter (processor, KelParameters::dissolve.id, 3.0f);

        for (const auto* id : {KelParameters::deviance.id, KelParameters::dissolve.id})
        {
            auto* parameter = processor.getParameterTree().getParameter (id);
            const auto nan = std::numeric_limits<float>::quiet_NaN();

            if (notifying)
                parameter->setValueNotifyingHost (nan);
            else
            {
                static_cast<juce::AudioProcessorParameter*> (parameter)->setValue (nan);
                parameter->sendValueChangedMessageToListeners (nan);
            }

            EXPECT_TRUE (std::isfinite (parameter->getValue())) << id;
        }

        EXPECT_EQ (valueOf (processor, KelParameters::deviance.id), 8.0f);
        EXPECT_EQ (valueOf (processor, KelParameters::dissolve.id), 3.0f);

        const auto saved = saveState (processor);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getChildByAttribute ("id", "deviance")->getStringAttribute ("value"), "8.0");
        EXPECT_EQ (xml->getChildByAttribute ("id", "dissolve")->getStringAttribute ("value"), "3.0");

        MurelAudioProcessor reopened;
        restore (reopened, saved);
        EXPECT_EQ (valueOf (reopened, KelParameters::deviance.id), 8.0f);
        EXPECT_EQ (valueOf (reopened, KelParameters::dissolve.id), 3.0f);
    }
}

TEST (PluginState, RandomlyMutatedBlobsNeverCrashAndRejectedOnesChangeNothing)
{
    MurelAudioProcessor source;
    makeDistinct (source);
    const std::vector<juce::MemoryBlock> seeds{
        saveState (source),
        wrap (blobWithRoot ("windowWidth=\"250\" designMode=\"Dark\"")),
        wrap (blobWithRoot ("designMode=\"Light\"", "<PARAM id=\"deviance\"/>"))};

    juce::Random random (20261213);
    MurelAudioProcessor processor;

    for (int iteration = 0; iteration < 20000; ++iteration)
    {
        auto blob = seeds[(size_t) random.nextInt ((int) seeds.size())];
        auto* bytes = static_cast<juce::uint8*> (blob.getData());

        for (int edits = 1 + random.nextInt (4); --edits >= 0 && ! blob.isEmpty();)
        {
            const auto size = (int) blob.getSize();
            switch (random.nextInt (5))
            {
                case 0:
                    bytes[random.nextInt (size)] ^= (juce::uint8) (1 << random.nextInt (8));
                    break;
                case 1:
                    bytes[random.nextInt (size)] = (juce::uint8) random.nextInt (256);
                    break;
                case 2:
                    blob.setSize ((size_t) random.nextInt (size), false);
                    break;
                case 3:
                    blob.insert ("<>\"=/", 1 + (size_t) random.nextInt (4), (size_t) random.nextInt (size));
                    break;
                default:
                    if (size >= 8)
                    {
                        const auto length = (juce::uint32) random.nextInt();
                        std::memcpy (bytes + 4, &length, 4);
                    }
                    break;
            }
            bytes = static_cast<juce::uint8*> (blob.getData());
        }

        makeDistinct (processor);
        const Snapshot before (processor);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

        // The framework's own reader overruns malformed UTF-8; ask the guarded one.
        const auto xml = KelStateBlob::parse (blob.getData(), (int) blob.getSize());
        if (xml == nullptr || ! xml->hasTagName (KelParameters::treeType))
        {
            ASSERT_TRUE (Snapshot (processor) == before) << "iteration " << iteration;
        }
    }
}
