#include "support/HostileXml.h"
#include "support/TestHelpers.h"

using namespace TestHelpers;

namespace
{
/** Gives each test an empty settings folder in the throw-away home. */
class StartupSettings : public ::testing::Test
{
protected:
    void SetUp() override { folder().deleteRecursively(); }
    void TearDown() override { folder().deleteRecursively(); }

    static juce::File folder() { return userSettingsFolder(); }
    static juce::File settingsFile() { return folder().getChildFile ("Murel.settings"); }

    static void writeSettings (const juce::String& xml)
    {
        folder().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithText (xml));
    }

    static void writeValues (const juce::String& width,
                             const juce::String& design,
                             const juce::String& widthKey = "windowSizeGlobal")
    {
        writeSettings ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                       "  <VALUE name=\""
                       + widthKey + "\" val=\"" + width + "\"/>\n" + "  <VALUE name=\"designModeGlobal\" val=\""
                       + design + "\"/>\n</PROPERTIES>\n");
    }

    /** A file's bytes (the framework's MemoryBlock comparison passes null to memcmp when empty). */
    static std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block.isEmpty() ? std::string()
                               : std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    static std::map<juce::String, juce::String> storedValues()
    {
        std::map<juce::String, juce::String> values;
        if (const auto xml = juce::parseXML (settingsFile()))
        {
            EXPECT_EQ (xml->getTagName(), "PROPERTIES");
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                values[value->getStringAttribute ("name")] = value->getStringAttribute ("val");
        }
        return values;
    }
};
} // namespace

TEST_F (StartupSettings, WithoutAFileNewInstancesStartAtTwoHundredInLight)
{
    MurelAudioProcessor processor;
    EXPECT_EQ (processor.getWindowWidth(), 200);
    EXPECT_EQ (processor.getDesignMode(), DesignMode::Light);
    EXPECT_FALSE (soundsDark (processor));
    EXPECT_EQ (processor.loadSetting ("windowSizeGlobal", 200).toString(), "200");
    EXPECT_EQ (processor.loadSetting ("designModeGlobal", "Light").toString(), "Light");
    EXPECT_FALSE (settingsFile().exists()) << "reading never creates the file";
}

TEST_F (StartupSettings, StoredValuesDecideWidthDesignAndSound)
{
    struct Row
    {
        const char* width;
        const char* design;
        const char* widthKey;
        int expectedWidth;
        DesignMode expectedMode;
    };

    const Row rows[] = {
        {"345", "Dark", "windowSizeGlobal", 345, DesignMode::Dark},
        {"345", "dark", "windowSizeGlobal", 345, DesignMode::Light},
        {"345", "DARK", "windowSizeGlobal", 345, DesignMode::Light},
        {"345", "Dark", "WindowSizeGlobal", 200, DesignMode::Dark},
        {"wide", "Light", "windowSizeGlobal", 0, DesignMode::Light},
    };

    for (const auto& row : rows)
    {
        writeValues (row.width, row.design, row.widthKey);
        MurelAudioProcessor processor;
        EXPECT_EQ (processor.getWindowWidth(), row.expectedWidth)
            << row.width << " " << row.design << " " << row.widthKey;
        EXPECT_EQ (processor.getDesignMode(), row.expectedMode)
            << row.width << " " << row.design << " " << row.widthKey;
        EXPECT_EQ (soundsDark (processor), row.expectedMode == DesignMode::Dark);
    }

    // The dark startup design is heard: silence comes out as the noise bed.
    writeValues ("345", "Dark");
    MurelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto buffer = constant (2, 256, 0.0f);
    process (processor, buffer);
    EXPECT_GT (peak (buffer), 0.0f);
}

TEST_F (StartupSettings, DamagedFilesGiveTheDefaultsAreLeftAloneAndAreKeptAsideByASave)
{
    std::vector<HostileXml::Document> damaged{
        {"empty", ""},
        {"not xml", "not xml"},
        {"truncated", "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"windowSizeGlobal\""},
        {"other root", "<?xml version=\"1.0\"?><OTHER><VALUE name=\"windowSizeGlobal\" val=\"345\"/></OTHER>"},
        {"binary properties", std::string ("PROP\1\0\0\0", 8)},
        {"UTF-16", std::string ("\xff\xfe<\0P\0/\0>\0", 10)},
    };

    for (auto& document : HostileXml::documents (
             "<PROPERTIES>",
             "</PROPERTIES>",
             "<VALUE name=\"windowSizeGlobal\" val=\"345\"/><VALUE name=\"designModeGlobal\" val=\"Dark\"/>"))
        damaged.push_back (std::move (document));

    const auto kept = settingsFile().getSiblingFile ("Murel.settings.damaged");

    for (const auto& document : damaged)
    {
        folder().deleteRecursively();
        folder().createDirectory();
        ASSERT_TRUE (document.bytes.empty()
                         ? settingsFile().create().wasOk()
                         : settingsFile().replaceWithData (document.bytes.data(), document.bytes.size()));

        {
            MurelAudioProcessor processor;
            EXPECT_EQ (processor.getWindowWidth(), 200) << document.name;
            EXPECT_EQ (processor.getDesignMode(), DesignMode::Light) << document.name;
            EXPECT_EQ (processor.loadSetting ("designModeGlobal", "Light").toString(), "Light") << document.name;
        }

        // Opening and closing instances never rewrites it.
        EXPECT_TRUE (settingsFile().existsAsFile()) << document.name;
        EXPECT_EQ (bytesOf (settingsFile()), document.bytes) << document.name;

        // An explicit save writes a fresh file and keeps the damaged one beside it.
        MurelAudioProcessor processor;
        processor.saveSetting ("windowSizeGlobal", 300);
        processor.saveSetting ("designModeGlobal", "Dark");
        EXPECT_EQ (storedValues(),
                   (std::map<juce::String, juce::String>{{"windowSizeGlobal", "300"}, {"designModeGlobal", "Dark"}}))
            << document.name;

        EXPECT_TRUE (kept.existsAsFile()) << document.name;
        EXPECT_EQ (bytesOf (kept), document.bytes) << document.name;
    }
}

TEST_F (StartupSettings, AFolderInPlaceOfTheFileIsKeptAsideWithItsContent)
{
    const auto inside = settingsFile().getChildFile ("keep.txt");
    ASSERT_TRUE (settingsFile().createDirectory());
    ASSERT_TRUE (inside.replaceWithText ("precious"));

    MurelAudioProcessor processor;
    EXPECT_EQ (processor.getWindowWidth(), 200);
    EXPECT_EQ (inside.loadFileAsString(), "precious");

    processor.saveSetting ("windowSizeGlobal", 300);
    EXPECT_EQ (storedValues().at ("windowSizeGlobal"), "300");
    EXPECT_EQ (settingsFile().getSiblingFile ("Murel.settings.damaged").getChildFile ("keep.txt").loadFileAsString(),
               "precious");
}

TEST_F (StartupSettings, TheAllUsersFileIsOnlyAFallbackAndNeverHidesTheUsersOwn)
{
    const auto common = folder().getChildFile ("common").getChildFile ("Murel.settings");
    const juce::String user = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE "
                              "name=\"windowSizeGlobal\" val=\"345\"/>\n</PROPERTIES>\n";
    const juce::String commonDark =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"designModeGlobal\" val=\"Dark\"/>\n "
        " <VALUE name=\"windowSizeGlobal\" val=\"400\"/>\n</PROPERTIES>\n";
    const juce::String commonDamaged =
        "<?xml version=\"1.0\"?><PROPERTIES>" + juce::String::repeatedString ("<a>", 100000);

    struct Row
    {
        juce::String user, common;
        const char* width;
        const char* design;
    };

    const Row rows[] = {
        {user, commonDark, "345", "Dark"},
        {user, commonDamaged, "345", "Light"},
        {{}, commonDark, "400", "Dark"},
        {"<PROPERTIES", commonDark, "400", "Dark"},
        {{}, commonDamaged, "200", "Light"},
    };

    for (const auto& row : rows)
    {
        folder().deleteRecursively();
        common.getParentDirectory().createDirectory();
        ASSERT_TRUE (common.replaceWithText (row.common));
        const auto commonBefore = common.loadFileAsString();

        if (row.user.isNotEmpty())
            writeSettings (row.user);

        KelSettingsStore store (settingsFile(), common);
        EXPECT_EQ (store.load ("windowSizeGlobal", 200).toString(), row.width)
            << row.user << " / " << row.common.substring (0, 80);
        EXPECT_EQ (store.load ("designModeGlobal", "Light").toString(), row.design)
            << row.user << " / " << row.common.substring (0, 80);

        // A save always reaches the user's own file, and only that one.
        store.save ("windowSizeGlobal", 250);
        EXPECT_EQ (storedValues().at ("windowSizeGlobal"), "250");
        EXPECT_EQ (common.loadFileAsString(), commonBefore);
    }
}

TEST_F (StartupSettings, VeryLongValuesAreReadWithoutHarm)
{
    writeValues (juce::String::repeatedString ("9", 100000), juce::String::repeatedString ("Dark", 50000));
    MurelAudioProcessor processor;
    EXPECT_EQ (processor.getDesignMode(), DesignMode::Light);
    EXPECT_EQ (processor.loadSetting ("designModeGlobal", "Light").toString().length(), 200000);
}

TEST_F (StartupSettings, SaveWritesBothKeysAsXmlAndOnlyWhenSomethingChanged)
{
    {
        MurelAudioProcessor processor;
        processor.saveSetting ("windowSizeGlobal", 345);
        processor.saveSetting ("designModeGlobal", "Dark");
        EXPECT_EQ (storedValues(),
                   (std::map<juce::String, juce::String>{{"windowSizeGlobal", "345"}, {"designModeGlobal", "Dark"}}));

        // Equal values are not written again: the file does not come back.
        ASSERT_TRUE (settingsFile().deleteFile());
        processor.saveSetting ("windowSizeGlobal", 345);
        processor.saveSetting ("designModeGlobal", "Dark");
        EXPECT_FALSE (settingsFile().exists());

        processor.saveSetting ("designModeGlobal", "Light");
        EXPECT_EQ (storedValues().at ("designModeGlobal"), "Light");
        processor.saveSetting ("designModeGlobal", "Dark");
    }

    MurelAudioProcessor next;
    EXPECT_EQ (next.getWindowWidth(), 345);
    EXPECT_EQ (next.getDesignMode(), DesignMode::Dark);
}

TEST_F (StartupSettings, EachInstanceKeepsItsOwnCopyAndNewInstancesSeeTheLastSave)
{
    MurelAudioProcessor first, second;
    first.saveSetting ("windowSizeGlobal", 345);
    first.saveSetting ("designModeGlobal", "Dark");

    EXPECT_EQ (second.loadSetting ("windowSizeGlobal", 200).toString(), "200");
    EXPECT_EQ (second.loadSetting ("designModeGlobal", "Light").toString(), "Light");

    MurelAudioProcessor third;
    EXPECT_EQ (third.getWindowWidth(), 345);
    EXPECT_EQ (third.getDesignMode(), DesignMode::Dark);
}

TEST_F (StartupSettings, AProjectStateWinsOverTheStartupDefaults)
{
    writeValues ("345", "Dark");
    MurelAudioProcessor source;
    source.setWindowWidth (250);
    setDark (source, false);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    MurelAudioProcessor restored;
    ASSERT_EQ (restored.getDesignMode(), DesignMode::Dark);
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getWindowWidth(), 250);
    EXPECT_EQ (restored.getDesignMode(), DesignMode::Light);
    EXPECT_FALSE (soundsDark (restored));
}
