#include "TestHelpers.h"

using namespace TestHelpers;

namespace
{
/** Gives each test an empty settings folder in the throw-away home. */
class StartupSettings : public ::testing::Test
{
protected:
    // Deleting before as well as after a test means that a run which was cut short leaves nothing
    // behind for the next one. The folder is not created here, so a test starts with no folder at
    // all until it writes something.
    void SetUp() override { folder().deleteRecursively(); }
    void TearDown() override { folder().deleteRecursively(); }

    static juce::File folder() { return juce::File ("~/Tarvo/Murel"); }
    static juce::File settingsFile() { return folder().getChildFile ("Murel.settings"); }

    // ASSERT_TRUE needs a function returning void and on failure leaves just this helper: the test
    // is marked as failed, but the caller carries on with its next line.
    static void writeSettings (const juce::String& xml)
    {
        folder().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithText (xml));
    }

    static void writeValues (const juce::String& width, const juce::String& design, const juce::String& widthKey = "windowSizeGlobal")
    {
        writeSettings ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                       "  <VALUE name=\""
                       + widthKey + "\" val=\"" + width + "\"/>\n"
                       + "  <VALUE name=\"designModeGlobal\" val=\"" + design + "\"/>\n</PROPERTIES>\n");
    }

    // Gives an empty map when the file is missing or is not XML; at() on the result then throws
    // and fails the test. If a name occurs twice, the later value stays.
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
    EXPECT_EQ (processor.windowWidth, 200);
    EXPECT_EQ (processor.designMode, DesignMode::Light);
    EXPECT_FALSE (processor.darkModeActive.load());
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
        { "345", "Dark", "windowSizeGlobal", 345, DesignMode::Dark },
        { "345", "dark", "windowSizeGlobal", 345, DesignMode::Light },
        { "345", "DARK", "windowSizeGlobal", 345, DesignMode::Light },
        { "345", "Dark", "WindowSizeGlobal", 200, DesignMode::Dark },
        { "wide", "Light", "windowSizeGlobal", 0, DesignMode::Light },
    };

    for (const auto& row : rows)
    {
        writeValues (row.width, row.design, row.widthKey);
        MurelAudioProcessor processor;
        EXPECT_EQ (processor.windowWidth, row.expectedWidth) << row.width << " " << row.design << " " << row.widthKey;
        EXPECT_EQ (processor.designMode, row.expectedMode) << row.width << " " << row.design << " " << row.widthKey;
        EXPECT_EQ (processor.darkModeActive.load(), row.expectedMode == DesignMode::Dark);
    }

    // The dark startup design is heard: silence comes out as the noise bed.
    writeValues ("345", "Dark");
    MurelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto buffer = constant (2, 256, 0.0f);
    process (processor, buffer);
    EXPECT_GT (peak (buffer), 0.0f);
}

TEST_F (StartupSettings, UnreadableFilesFallBackToDefaults)
{
    for (const char* content : { "", "not xml", "<?xml version=\"1.0\"?><PROPERTIES><?pi?>text</PROPERTIES>", "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"windowSizeGlobal\"", "<OTHER/>" })
    {
        writeSettings (content);
        MurelAudioProcessor processor;
        EXPECT_EQ (processor.windowWidth, 200) << content;
        EXPECT_EQ (processor.designMode, DesignMode::Light) << content;
    }

    // A folder (with something in it) where the file should be: defaults, and a
    // save that cannot write leaves the folder and its content alone.
    settingsFile().deleteFile();
    const auto inside = settingsFile().getChildFile ("keep.txt");
    settingsFile().createDirectory();
    ASSERT_TRUE (inside.replaceWithText ("precious"));
    MurelAudioProcessor processor;
    EXPECT_EQ (processor.windowWidth, 200);
    processor.saveSetting ("windowSizeGlobal", 300);
    EXPECT_EQ (inside.loadFileAsString(), "precious");
}

TEST_F (StartupSettings, AnUnreadableFileIsNeverOverwrittenWithoutAnExplicitSave)
{
    const juce::String damaged = "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"windowSizeGlobal\" val=\"3";
    writeSettings (damaged);

    {
        MurelAudioProcessor processor;
        EXPECT_EQ (processor.windowWidth, 200);
    }

    EXPECT_EQ (settingsFile().loadFileAsString(), damaged);
}

TEST_F (StartupSettings, MalformedTextIsNotParsedAndAnExplicitSaveKeepsTheDamagedFileAside)
{
    // A lead byte with its continuation bytes missing, right at the end.
    const char damaged[] = "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"windowSizeGlobal\" val=\"345\"/>\xf0";
    folder().createDirectory();
    ASSERT_TRUE (settingsFile().replaceWithData (damaged, sizeof (damaged) - 1));

    MurelAudioProcessor processor;
    EXPECT_EQ (processor.windowWidth, 200);
    EXPECT_EQ (processor.loadSetting ("windowSizeGlobal", 200).toString(), "200");

    processor.saveSetting ("windowSizeGlobal", 300);
    processor.saveSetting ("designModeGlobal", "Dark");
    EXPECT_EQ (storedValues(), (std::map<juce::String, juce::String> { { "windowSizeGlobal", "300" }, { "designModeGlobal", "Dark" } }));

    juce::MemoryBlock kept;
    ASSERT_TRUE (settingsFile().getSiblingFile ("Murel.settings.damaged").loadFileAsData (kept));
    EXPECT_EQ (kept, juce::MemoryBlock (damaged, sizeof (damaged) - 1));
}

TEST_F (StartupSettings, VeryLongValuesAreReadWithoutHarm)
{
    writeValues (juce::String::repeatedString ("9", 100000), juce::String::repeatedString ("Dark", 50000));
    MurelAudioProcessor processor;
    EXPECT_EQ (processor.designMode, DesignMode::Light);
    EXPECT_EQ (processor.loadSetting ("designModeGlobal", "Light").toString().length(), 200000);
}

TEST_F (StartupSettings, SaveWritesBothKeysAsXmlAndOnlyWhenSomethingChanged)
{
    {
        MurelAudioProcessor processor;
        processor.saveSetting ("windowSizeGlobal", 345);
        processor.saveSetting ("designModeGlobal", "Dark");
        EXPECT_EQ (storedValues(), (std::map<juce::String, juce::String> { { "windowSizeGlobal", "345" }, { "designModeGlobal", "Dark" } }));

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
    EXPECT_EQ (next.windowWidth, 345);
    EXPECT_EQ (next.designMode, DesignMode::Dark);
}

TEST_F (StartupSettings, EachInstanceKeepsItsOwnCopyAndNewInstancesSeeTheLastSave)
{
    MurelAudioProcessor first, second;
    first.saveSetting ("windowSizeGlobal", 345);
    first.saveSetting ("designModeGlobal", "Dark");

    EXPECT_EQ (second.loadSetting ("windowSizeGlobal", 200).toString(), "200");
    EXPECT_EQ (second.loadSetting ("designModeGlobal", "Light").toString(), "Light");

    MurelAudioProcessor third;
    EXPECT_EQ (third.windowWidth, 345);
    EXPECT_EQ (third.designMode, DesignMode::Dark);
}

TEST_F (StartupSettings, AProjectStateWinsOverTheStartupDefaults)
{
    writeValues ("345", "Dark");
    MurelAudioProcessor source;
    source.windowWidth = 250;
    setDark (source, false);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    MurelAudioProcessor restored;
    ASSERT_EQ (restored.designMode, DesignMode::Dark);
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.windowWidth, 250);
    EXPECT_EQ (restored.designMode, DesignMode::Light);
    EXPECT_FALSE (restored.darkModeActive.load());
}
