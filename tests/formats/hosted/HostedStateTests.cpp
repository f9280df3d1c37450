#include "support/HostedPlugin.h"

#include "support/HostileXml.h"

// A host's save and restore: a project saved with the plug-in comes back as it was.
namespace
{
class HostedState : public ::testing::TestWithParam<juce::String>
{
};

juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

void restoreState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    plugin.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

/** One block, so that values set on the host's side reach the plug-in. */
void runOneBlock (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (block, midi);
}

std::map<juce::String, float> pluginParameterValues (juce::AudioPluginInstance& plugin)
{
    std::map<juce::String, float> values;

    if (auto xml = Hosted::pluginState (plugin))
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = static_cast<float> (param->getDoubleAttribute ("value"));

    return values;
}

TEST_P (HostedState, SavedStateComesBackAfterChangesAndInAFreshInstance)
{
    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    const float saved[] = {-31.4f, 7.3f, 2.2f};
    const auto parameters = Hosted::ownParameters (*plugin);
    ASSERT_EQ (parameters.size(), 3);

    for (int index = 0; index < 3; ++index)
        Hosted::setReal (*parameters[index], saved[index]);

    runOneBlock (*plugin);
    ASSERT_TRUE (Hosted::editPluginState (*plugin,
                                          [] (juce::XmlElement& xml)
                                          {
                                              xml.setAttribute ("designMode", "Dark");
                                              xml.setAttribute ("windowWidth", 345);
                                          }));

    const auto state = saveState (*plugin);

    const std::map<juce::String, float> expected{{KelParameters::frontier.id, -31.4f},
                                                 {KelParameters::deviance.id, 7.3f},
                                                 {KelParameters::dissolve.id, 2.2f}};
    const auto savedValues = pluginParameterValues (*plugin);
    ASSERT_EQ (savedValues.size(), 3u);

    for (const auto& [id, value] : expected)
        EXPECT_NEAR (savedValues.at (id), value, 1.0e-4f) << id;

    const auto checkRestored = [&] (juce::AudioPluginInstance& restored, const char* what)
    {
        SCOPED_TRACE (what);
        const auto restoredParameters = Hosted::ownParameters (restored);
        ASSERT_EQ (restoredParameters.size(), 3);

        for (int index = 0; index < 3; ++index)
            EXPECT_NEAR (Hosted::realValue (*restoredParameters[index]), saved[index], 0.1f) << index;

        for (const auto& [id, value] : pluginParameterValues (restored))
            EXPECT_NEAR (value, expected.at (id), 0.1f) << id;

        const auto xml = Hosted::pluginState (restored);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("designMode"), "Dark");
        EXPECT_EQ (xml->getIntAttribute ("windowWidth"), 345);

        // Nothing drifts in a save, restore, save cycle: hosts compare blobs
        // to decide whether a project has changed.
        EXPECT_TRUE (saveState (restored) == state);
    };

    // Move everything away, run the changes into the plug-in, then restore.
    juce::Random random (3);

    for (auto* parameter : parameters)
        parameter->setValue (random.nextFloat());

    // A block first: JUCE's LV2 host saves and restores its control ports'
    // values as of the last block, losing any set since.
    runOneBlock (*plugin);
    ASSERT_TRUE (Hosted::setDark (*plugin, false));
    runOneBlock (*plugin);
    ASSERT_NE (pluginParameterValues (*plugin), savedValues);

    restoreState (*plugin, state);
    runOneBlock (*plugin);
    checkRestored (*plugin, "same instance");

    // A project reopened: a new instance given the saved blob.
    auto reopened = Hosted::load (GetParam());
    ASSERT_NE (reopened, nullptr);
    restoreState (*reopened, state);

    reopened->prepareToPlay (48000.0, 256);
    runOneBlock (*reopened);
    checkRestored (*reopened, "fresh instance");
}

TEST_P (HostedState, RestoringAStateTwiceGivesTheSameState)
{
    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    // Two states apart in every field.
    const auto makeState = [&plugin] (float frontier, bool dark, int width)
    {
        Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::frontier.id), frontier);
        runOneBlock (*plugin);
        Hosted::editPluginState (*plugin,
                                 [dark, width] (juce::XmlElement& xml)
                                 {
                                     xml.setAttribute ("designMode", dark ? "Dark" : "Light");
                                     xml.setAttribute ("windowWidth", width);
                                 });
        runOneBlock (*plugin);
        return saveState (*plugin);
    };

    const auto first = makeState (-41.3f, true, 345);
    const auto second = makeState (-7.5f, false, 512);
    ASSERT_FALSE (first == second);

    for (const auto* const state : {&first, &second})
    {
        const auto& other = state == &first ? second : first;
        SCOPED_TRACE (state == &first ? "first" : "second");

        restoreState (*plugin, other);
        runOneBlock (*plugin);
        restoreState (*plugin, *state);
        runOneBlock (*plugin);
        const auto once = saveState (*plugin);

        restoreState (*plugin, *state);
        runOneBlock (*plugin);
        const auto twice = saveState (*plugin);

        EXPECT_TRUE (once == *state);
        EXPECT_TRUE (twice == once);
    }
}

/** The hostile classes that crashed hosts before: hidden nesting and entities. */
std::vector<HostileXml::Document>
    crashingClasses (const std::string& rootStart, const std::string& rootEnd, const std::string& content)
{
    std::vector<HostileXml::Document> result;

    for (auto& document : HostileXml::documents (rootStart, rootEnd, content))
        if (document.name.find ("nesting") != std::string::npos || document.name.find ("entit") != std::string::npos)
            result.push_back (std::move (document));

    return result;
}

TEST_P (HostedState, UnreadableStatesLeaveTheHostRunningAndThePluginAsItWas)
{
    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);

    auto* deviance = Hosted::parameter (*plugin, KelParameters::deviance.id);
    ASSERT_NE (deviance, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    Hosted::setReal (*deviance, 9.0f);
    runOneBlock (*plugin);
    const auto before = saveState (*plugin);

    // A state the plug-in cannot read, carried correctly by the format.
    ASSERT_TRUE (Hosted::editPluginState (*plugin,
                                          [] (juce::XmlElement& xml)
                                          {
                                              xml.setTagName ("somethingelse");
                                              xml.setAttribute ("designMode", "Dark");
                                              xml.deleteAllChildElements();
                                          }));
    runOneBlock (*plugin);

    const auto after = Hosted::pluginState (*plugin);
    ASSERT_NE (after, nullptr);
    EXPECT_TRUE (after->hasTagName ("murelparameters"));
    EXPECT_EQ (after->getStringAttribute ("designMode"), "Light");
    EXPECT_NEAR (Hosted::realValue (*deviance), 9.0f, 1.0e-4f);
    EXPECT_TRUE (saveState (*plugin) == before);

    // Hidden nesting and entities, which once crashed the host.
    const auto sound = Hosted::pluginState (*plugin);
    ASSERT_NE (sound, nullptr);

    const auto deliver = [&plugin] (const std::string& text)
    {
        juce::MemoryOutputStream blob;
        blob.writeInt (0x21324356);
        blob.writeInt (static_cast<int> (text.size()));
        blob.write (text.data(), text.size());
        blob.writeByte (0);
        return Hosted::replacePluginBlob (*plugin, blob.getMemoryBlock());
    };

    const std::string rootStart = "<murelparameters windowWidth=\"345\" designMode=\"Dark\">";
    const std::string rootEnd = "</murelparameters>";
    const std::string content = "<PARAM id=\"deviance\" value=\"2.0\"/>";

    for (const auto& document : crashingClasses (rootStart, rootEnd, content))
    {
        SCOPED_TRACE (document.name);
        ASSERT_TRUE (deliver (document.bytes));
        runOneBlock (*plugin);

        const auto hostileAfter = Hosted::pluginState (*plugin);
        ASSERT_NE (hostileAfter, nullptr);
        EXPECT_TRUE (hostileAfter->isEquivalentTo (sound.get(), false));
        EXPECT_NEAR (Hosted::realValue (*deviance), 9.0f, 1.0e-4f);
    }

    // The same way in, a real state does arrive.
    ASSERT_TRUE (deliver (rootStart + content + rootEnd));
    runOneBlock (*plugin);
    const auto restored = Hosted::pluginState (*plugin);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getStringAttribute ("designMode"), "Dark");
    EXPECT_NEAR (pluginParameterValues (*plugin)[KelParameters::deviance.id], 2.0f, 1.0e-4f);

    // A VST3 host shows the restored value. An LV2 host keeps the control
    // port value it saved beside the blob, which this test left at 9.
    if (GetParam() == "VST3")
    {
        EXPECT_NEAR (Hosted::realValue (*deviance), 2.0f, 1.0e-4f);
    }
}

TEST_P (HostedState, HostileSettingsFilesLetTheHostLoadThePluginAtItsDefaults)
{
    // Where the plug-in keeps the user's settings: its own options, repeated
    // here because this test sees the plug-in only from outside.
    juce::PropertiesFile::Options options;
    options.applicationName = "Murel";
    options.filenameSuffix = ".settings";
    options.folderName = "Tarvo/Murel";
    const auto settings = options.getDefaultFile();
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());

    const std::string content =
        "<VALUE name=\"windowSizeGlobal\" val=\"345\"/><VALUE name=\"designModeGlobal\" val=\"Dark\"/>";

    for (const auto& document : crashingClasses ("<PROPERTIES>", "</PROPERTIES>", content))
    {
        SCOPED_TRACE (document.name);
        ASSERT_TRUE (settings.replaceWithData (document.bytes.data(), document.bytes.size()));

        auto plugin = Hosted::load (GetParam());
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, 256);
        runOneBlock (*plugin);

        const auto xml = Hosted::pluginState (*plugin);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getIntAttribute ("windowWidth"), 200);
        EXPECT_EQ (xml->getStringAttribute ("designMode"), "Light");
        EXPECT_EQ (settings.getSize(), static_cast<juce::int64> (document.bytes.size())) << "left as it was";
    }

    // The same file, when sound, is what a new instance starts from.
    ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                                           + juce::String (content) + "</PROPERTIES>\n"));
    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);
    const auto xml = Hosted::pluginState (*plugin);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("windowWidth"), 345);
    EXPECT_EQ (xml->getStringAttribute ("designMode"), "Dark");

    settings.deleteFile();
}

#if JUCE_PLUGINHOST_LV2
// The LV2's state text with its byte count damaged, as one edited character
// in a session or preset file leaves it: the framework's reader asked for
// every byte there is, and the host ended.
TEST (HostedLv2State, DamagedStateTextLeavesTheHostRunningAndThePluginAsItWas)
{
    auto plugin = Hosted::load ("LV2");
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    auto* deviance = Hosted::parameter (*plugin, KelParameters::deviance.id);
    ASSERT_NE (deviance, nullptr);
    Hosted::setReal (*deviance, 9.0f);
    runOneBlock (*plugin);

    const auto text = Hosted::encodedPluginBlob (*plugin);
    ASSERT_TRUE (text.containsChar ('.'));
    const auto characters = text.fromFirstOccurrenceOf (".", true, false);
    const auto before = Hosted::pluginState (*plugin);
    ASSERT_NE (before, nullptr);

    for (const auto* count : {"-1", "-2147483648", "4294967295", "99999999999"})
    {
        SCOPED_TRACE (count);
        ASSERT_TRUE (Hosted::replaceEncodedPluginBlob (*plugin, count + characters));
        runOneBlock (*plugin);
        const auto after = Hosted::pluginState (*plugin);
        ASSERT_NE (after, nullptr);
        EXPECT_TRUE (after->isEquivalentTo (before.get(), false)) << after->toString();
        EXPECT_NEAR (Hosted::realValue (*deviance), 9.0f, 1.0e-4f);
    }
}
#endif

INSTANTIATE_TEST_SUITE_P (Formats, HostedState, Hosted::formats(), Hosted::formatName);
} // namespace
