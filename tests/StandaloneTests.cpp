#include "HostileXml.h"
#include "TestHelpers.h"
#include "support/ComponentLookup.h"
#include "support/FakeAudioDevice.h"
#include "support/MessagePump.h"

#include "standalone/KelWrappedText.h"
#include "standalone/MurelStandaloneContent.h"
#include "standalone/MurelStandaloneHolder.h"
#include "standalone/MurelStandaloneSettings.h"

#include <optional>

using namespace TestHelpers;
using TestSupport::FakeAudioDevice;
using TestSupport::FakeAudioDeviceType;

namespace
{
using Settings = MurelStandaloneSettings;

const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Builds a value held as attribute text. The name is not escaped, so it must be free of XML's
// special characters.
juce::String valueXml (const juce::String& name, const juce::String& val)
{
    // The ampersand has to be replaced first. Done last, it would hit the entities made by the
    // other steps and turn "&lt;" into "&amp;lt;".
    const auto escaped =
        val.replace ("&", "&amp;").replace ("\"", "&quot;").replace ("<", "&lt;").replace (">", "&gt;");
    return "<VALUE name=\"" + name + "\" val=\"" + escaped + "\"/>";
}

juce::String propertiesXml (const juce::String& values) { return header + "<PROPERTIES>" + values + "</PROPERTIES>\n"; }

// The framework's encoding is not standard Base64: it puts the byte count and a dot before the
// characters. "murel state" has 11 bytes, so its text begins with "11.". The damaged state cases
// further down break this count or the characters after it.
juce::String stateText (const juce::String& bytes)
{
    juce::MemoryBlock block (bytes.toRawUTF8(), bytes.getNumBytesAsUTF8());
    return block.toBase64Encoding();
}

// A missing file and an empty one both give an empty string, so tests that care about the
// difference check for existence separately.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
}

/** A settings file in a folder of its own in the throw-away home. */
class StandaloneSettingsFile : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override
    {
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Writes the bytes as they are. A text write could change line endings, and the tests compare
    // the file byte for byte afterwards.
    void writeBytes (const std::string& bytes) const
    {
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    juce::File keptAside() const { return folder.getChildFile ("Murel.settings.damaged"); }

    // Members are initialised in the order they are declared, and the file's path is built from
    // the folder, so the folder has to stay first.
    const juce::File folder{"~/standalone-settings"};
    const juce::File file = folder.getChildFile ("Murel.settings");
};
} // namespace

TEST (StandaloneSettingsPlace, IsTheFileEarlierVersionsWrote)
{
    const auto file = Settings::defaultFile();
    EXPECT_EQ (file.getFileName(), "Murel.settings");
#if JUCE_LINUX || JUCE_BSD
    EXPECT_EQ (file, juce::File ("~/.config/Murel.settings"));
#endif
}

TEST_F (StandaloneSettingsFile, ReadsEachKeyAndRefusesWhatIsDamaged)
{
    const auto setupAsChild =
        "<VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"Fake\" audioOutputDeviceName=\"Speakers\"/></VALUE>";
    const auto setupAsText =
        valueXml ("audioSetup", "<DEVICESETUP deviceType=\"Fake\" audioOutputDeviceName=\"Speakers\"/>");

    struct Row
    {
        const char* name;
        std::optional<juce::String> file; // nullopt: no file
        bool expectSetup;
        std::optional<bool> expectChoice;
        juce::String expectState;
        bool expectDamaged;
    };

    const Row rows[] = {
        {"absent", std::nullopt, false, std::nullopt, {}, false},
        {"empty properties", propertiesXml (""), false, std::nullopt, {}, false},
        {"setup as the framework writes it", propertiesXml (setupAsChild), true, std::nullopt, {}, false},
        {"setup as text", propertiesXml (setupAsText), true, std::nullopt, {}, false},
        {"state",
         propertiesXml (valueXml ("filterState", stateText ("murel state"))),
         false,
         std::nullopt,
         "murel state",
         false},
        {"unmuted by the user of an earlier version",
         propertiesXml (valueXml ("shouldMuteInput", "0")),
         false,
         false,
         {},
         false},
        {"muted by an earlier version's default",
         propertiesXml (valueXml ("shouldMuteInput", "1")),
         false,
         std::nullopt,
         {},
         false},
        {"muted by the user",
         propertiesXml (valueXml ("shouldMuteInput", "1") + valueXml ("muteInputChosen", "1")),
         false,
         true,
         {},
         false},
        {"unmuted by the user",
         propertiesXml (valueXml ("shouldMuteInput", "0") + valueXml ("muteInputChosen", "1")),
         false,
         false,
         {},
         false},
        {"unreadable mute",
         propertiesXml (valueXml ("shouldMuteInput", "maybe") + valueXml ("muteInputChosen", "1")),
         false,
         std::nullopt,
         {},
         false},
        {"everything",
         propertiesXml (setupAsChild + valueXml ("shouldMuteInput", "0") + valueXml ("filterState", stateText ("all"))),
         true,
         false,
         "all",
         false},
        {"truncated", propertiesXml (setupAsChild).dropLastCharacters (20), false, std::nullopt, {}, true},
        {"another root",
         header + "<SETTINGS>" + valueXml ("shouldMuteInput", "0") + "</SETTINGS>",
         false,
         std::nullopt,
         {},
         true},
        {"binary properties", juce::String ("PROP\x01\x02\x03\x04"), false, std::nullopt, {}, true},
        // A damaged part goes to its default; the rest of the file still counts.
        {"setup text not XML",
         propertiesXml (valueXml ("audioSetup", "<DEVICESETUP deviceType=") + valueXml ("shouldMuteInput", "0")),
         false,
         false,
         {},
         true},
        {"setup of another kind",
         propertiesXml (valueXml ("audioSetup", "<MIDISETUP/>")),
         false,
         std::nullopt,
         {},
         true},
        {"setup text with an entity",
         propertiesXml (valueXml ("audioSetup", "<!DOCTYPE d [<!ENTITY e \"x\">]><DEVICESETUP deviceType=\"&e;\"/>")),
         false,
         std::nullopt,
         {},
         true},
        {"setup nested too deep",
         propertiesXml (valueXml ("audioSetup",
                                  "<DEVICESETUP>" + juce::String::repeatedString ("<a>", 40)
                                      + juce::String::repeatedString ("</a>", 40) + "</DEVICESETUP>")),
         false,
         std::nullopt,
         {},
         true},
        {"setup rate NaN",
         propertiesXml (valueXml ("audioSetup", "<DEVICESETUP audioDeviceRate=\"nan\"/>")),
         false,
         std::nullopt,
         {},
         true},
        {"setup buffer past an int",
         propertiesXml (valueXml ("audioSetup", "<DEVICESETUP audioDeviceBufferSize=\"99999999999\"/>")),
         false,
         std::nullopt,
         {},
         true},
        {"state without a count",
         propertiesXml (valueXml ("filterState", "VMjLgTM") + valueXml ("shouldMuteInput", "0")),
         false,
         false,
         {},
         true},
        {"state count past an int",
         propertiesXml (valueXml ("filterState", "99999999999.VMjLgTM")),
         false,
         std::nullopt,
         {},
         true},
        {"state count negative", propertiesXml (valueXml ("filterState", "-1.VMjLgTM")), false, std::nullopt, {}, true},
        {"state count beyond its characters",
         propertiesXml (valueXml ("filterState", "2000000000.VMjLgTM")),
         false,
         std::nullopt,
         {},
         true},
        {"state with foreign characters",
         propertiesXml (valueXml ("filterState", "3.a=b!")),
         false,
         std::nullopt,
         {},
         true},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        file.deleteFile();
        keptAside().deleteFile();

        std::string original;

        if (row.file.has_value())
        {
            original = row.file->toStdString();
            writeBytes (original);
        }

        const auto contents = Settings::read (file);

        EXPECT_EQ (contents.audioSetup != nullptr, row.expectSetup);

        if (contents.audioSetup != nullptr)
        {
            EXPECT_EQ (contents.audioSetup->getTagName(), "DEVICESETUP");
            EXPECT_EQ (contents.audioSetup->getStringAttribute ("audioOutputDeviceName"), "Speakers");
        }

        EXPECT_EQ (contents.muteInputChoice, row.expectChoice);
        EXPECT_EQ (contents.pluginState.toString(), row.expectState);
        EXPECT_EQ (contents.damaged, row.expectDamaged);
        EXPECT_TRUE (contents.safeToWrite);

        if (row.expectDamaged)
        {
            EXPECT_FALSE (file.exists()) << "a damaged file makes way for the next save";
            EXPECT_EQ (bytesOf (keptAside()), original) << "and is kept as it was";
        }
        else
        {
            EXPECT_EQ (bytesOf (file), original) << "reading never changes a good file";
            EXPECT_FALSE (keptAside().exists());
        }
    }
}

TEST_F (StandaloneSettingsFile, RefusesEveryHostileDocumentAndKeepsIt)
{
    for (const auto& document :
         HostileXml::documents ("<PROPERTIES>", "</PROPERTIES>", "<VALUE name=\"shouldMuteInput\" val=\"0\"/>"))
    {
        SCOPED_TRACE (document.name);
        file.deleteFile();
        writeBytes (document.bytes);

        const auto contents = Settings::read (file);

        EXPECT_TRUE (contents.damaged);
        EXPECT_FALSE (contents.muteInputChoice.has_value());
        EXPECT_EQ (contents.audioSetup, nullptr);
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (bytesOf (keptAside()), document.bytes);
    }
}

TEST_F (StandaloneSettingsFile, WhatIsWrittenReadsBackHereAndInTheFrameworksOwnReader)
{
    Settings::Contents written;
    written.audioSetup = juce::parseXML (
        "<DEVICESETUP deviceType=\"Fake\" audioOutputDeviceName=\"Out &amp; about\" audioDeviceRate=\"48000.0\"/>");
    written.muteInputChoice = true;
    written.pluginState.append ("\0state\xff", 7);

    // An older file is replaced whole.
    writeBytes (propertiesXml (valueXml ("lastStateFile", "/somewhere")).toStdString());
    ASSERT_TRUE (Settings::write (file, written));

    const auto read = Settings::read (file);
    ASSERT_NE (read.audioSetup, nullptr);
    EXPECT_TRUE (read.audioSetup->isEquivalentTo (written.audioSetup.get(), false));
    EXPECT_EQ (read.muteInputChoice, std::optional<bool> (true));
    EXPECT_EQ (read.pluginState, written.pluginState);
    EXPECT_FALSE (read.damaged);

    // The format earlier versions read with the framework's properties file.
    juce::PropertiesFile framework (file, Settings::options());
    EXPECT_FALSE (framework.containsKey ("lastStateFile"));
    const auto setup = framework.getXmlValue ("audioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("audioOutputDeviceName"), "Out & about");
    EXPECT_TRUE (framework.getBoolValue ("shouldMuteInput", false));
    juce::MemoryBlock state;
    ASSERT_TRUE (state.fromBase64Encoding (framework.getValue ("filterState")));
    EXPECT_EQ (state, written.pluginState);

    // Without a choice nothing is stored for the mute, so the default decides next time.
    written.muteInputChoice.reset();
    ASSERT_TRUE (Settings::write (file, written));
    EXPECT_FALSE (Settings::read (file).muteInputChoice.has_value());
    EXPECT_FALSE (juce::PropertiesFile (file, Settings::options()).containsKey ("shouldMuteInput"));
}

TEST_F (StandaloneSettingsFile, ReadsAFileTheFrameworksPropertiesFileWrote)
{
    {
        juce::PropertiesFile earlier (file, Settings::options());
        const auto setup = juce::parseXML ("<DEVICESETUP deviceType=\"Fake\" audioOutputDeviceName=\"Speakers\"/>");
        earlier.setValue ("audioSetup", setup.get());
        earlier.setValue ("shouldMuteInput", false);
        earlier.setValue ("filterState", stateText ("earlier"));
        ASSERT_TRUE (earlier.saveIfNeeded());
    }

    const auto contents = Settings::read (file);
    ASSERT_NE (contents.audioSetup, nullptr);
    EXPECT_EQ (contents.audioSetup->getStringAttribute ("audioOutputDeviceName"), "Speakers");
    EXPECT_EQ (contents.muteInputChoice, std::optional<bool> (false));
    EXPECT_EQ (contents.pluginState.toString(), "earlier");
    EXPECT_FALSE (contents.damaged);
}

//==============================================================================
TEST (StandaloneMuteRule, MutesOnlyOneDeviceUnlessTheUserChose)
{
    struct Row
    {
        std::optional<bool> choice;
        const char* input;
        const char* output;
        bool muted;
    };

    const Row rows[] = {
        {std::nullopt, "Built-in Audio", "Built-in Audio", true},
        {std::nullopt, "USB Microphone", "Built-in Audio", false},
        {std::nullopt, "", "Built-in Audio", false},
        {std::nullopt, "", "", false},
        {std::nullopt, "built-in audio", "Built-in Audio", false},
        {false, "Built-in Audio", "Built-in Audio", false},
        {true, "USB Microphone", "Built-in Audio", true},
    };

    for (const auto& row : rows)
        EXPECT_EQ (MurelStandaloneHolder::resolveMute (row.choice, row.input, row.output), row.muted)
            << "'" << row.input << "' to '" << row.output << "', choice "
            << (row.choice ? (*row.choice ? "mute" : "unmute") : "none");
}

namespace
{
/** The app's holder on fake devices, with the settings in the throw-away home. */
class StandaloneHolder : public ::testing::Test
{
protected:
    // The folder is removed but not made again, so a holder has to cope with its absence and a
    // save has to create it.
    void SetUp() override { folder.deleteRecursively(); }
    void TearDown() override { folder.deleteRecursively(); }

    // Starts a holder the way the app would, but on made-up devices. Without arguments, input and
    // output are both "Built-in", which makes the pair Fake, Built-in, Built-in. A non-empty
    // openError makes the device refuse to open with that text.
    std::unique_ptr<MurelStandaloneHolder> startHolder (juce::StringArray inputs = {"Built-in"},
                                                        juce::StringArray outputs = {"Built-in"},
                                                        juce::String openError = {}) const
    {
        auto holder = std::make_unique<MurelStandaloneHolder> (std::make_unique<MurelAudioProcessor>(), file);
        // The fake type has to be registered before start(), which is where the stored setup is
        // applied and a device opened.
        holder->getDeviceManager().addAudioDeviceType (
            std::make_unique<FakeAudioDeviceType> (inputs, outputs, openError));
        holder->start();
        return holder;
    }

    // Throws when nothing suitable is open, so a test stops with a message instead of using a null
    // pointer. The reference should not be kept across a change of setup, as the device manager
    // may then replace the device.
    static FakeAudioDevice& deviceOf (MurelStandaloneHolder& holder)
    {
        auto* device = dynamic_cast<FakeAudioDevice*> (holder.getDeviceManager().getCurrentAudioDevice());

        if (device == nullptr)
            throw std::runtime_error ("no fake device is open");

        return *device;
    }

    static void useInput (MurelStandaloneHolder& holder, const juce::String& input)
    {
        auto setup = holder.getDeviceManager().getAudioDeviceSetup();
        setup.inputDeviceName = input;
        ASSERT_EQ (holder.getDeviceManager().setAudioDeviceSetup (setup, true), "");
        TestSupport::pump(); // the holder hears of it through a change message
    }

    /** The peak the plug-in puts out for a loud input through the device. */
    static float outputPeak (MurelStandaloneHolder& holder)
    {
        // Takes the highest peak of eight blocks, so sound that arrives some blocks late is still
        // caught, and a result of zero means that all eight were silent.
        auto input = constant (2, FakeAudioDevice::blockSize, 0.5f);
        juce::AudioBuffer<float> output (2, FakeAudioDevice::blockSize);
        float peak = 0.0f;

        for (int block = 0; block < 8; ++block)
        {
            // Cleared for each block, so samples left from the block before cannot count as
            // output.
            output.clear();
            deviceOf (holder).runBlock (input, output);
            peak = std::max (peak, output.getMagnitude (0, output.getNumSamples()));
        }

        return peak;
    }

    const juce::File folder{"~/standalone-holder"};
    const juce::File file = folder.getChildFile ("Murel.settings");
};
} // namespace

TEST_F (StandaloneHolder, OneDeviceMutesTheInputUntilAnotherInputIsChosen)
{
    auto holder = startHolder ({"Built-in", "USB Microphone"}, {"Built-in"});
    EXPECT_TRUE (holder->getDeviceError().isEmpty());
    EXPECT_TRUE (holder->isInputMuted());
    EXPECT_EQ (outputPeak (*holder), 0.0f) << "the plug-in hears silence";

    useInput (*holder, "USB Microphone");
    EXPECT_FALSE (holder->isInputMuted());
    EXPECT_GT (outputPeak (*holder), 0.1f) << "the input plays through";

    useInput (*holder, "Built-in");
    EXPECT_TRUE (holder->isInputMuted());
}

TEST_F (StandaloneHolder, TheUsersChoiceAndThePluginsStateComeBackNextTime)
{
    {
        auto holder = startHolder();
        ASSERT_TRUE (holder->isInputMuted());
        holder->setInputMutedByUser (false);
        EXPECT_FALSE (holder->isInputMuted());
        EXPECT_GT (outputPeak (*holder), 0.1f);

        auto& processor = dynamic_cast<MurelAudioProcessor&> (holder->getProcessor());
        setParameter (processor, "frontier", -20.0f);
        holder->save();
    }

    auto holder = startHolder();
    EXPECT_FALSE (holder->isInputMuted()) << "the stored choice wins over the same device";
    auto& processor = dynamic_cast<MurelAudioProcessor&> (holder->getProcessor());
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("frontier")->load(), -20.0f);

    holder->setInputMutedByUser (true);
    EXPECT_EQ (outputPeak (*holder), 0.0f);
    EXPECT_EQ (Settings::read (file).muteInputChoice, std::optional<bool> (true)) << "the choice is stored at once";
}

TEST_F (StandaloneHolder, TheStoredDeviceSetupIsOpenedAgain)
{
    {
        auto holder = startHolder ({"Built-in", "USB Microphone"}, {"Built-in"});
        useInput (*holder, "USB Microphone");
        holder->save();
    }

    auto holder = startHolder ({"Built-in", "USB Microphone"}, {"Built-in"});
    EXPECT_EQ (holder->getDeviceManager().getAudioDeviceSetup().inputDeviceName, "USB Microphone");
    EXPECT_FALSE (holder->isInputMuted());
}

TEST_F (StandaloneHolder, ADeviceThatWillNotOpenIsAStateNotAFailure)
{
    // start() has to return normally here. The failure is visible afterwards as a missing device
    // together with an error text.
    auto holder = startHolder ({"Built-in"}, {"Built-in"}, "the device is busy");
    EXPECT_EQ (holder->getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (holder->getDeviceError().contains ("the device is busy"));

    // Saving must also work while no device is open.
    holder->save();
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (StandaloneHolder, ADamagedFileGivesDefaultsAndIsKept)
{
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (file.replaceWithText (propertiesXml (valueXml ("shouldMuteInput", "0") + "<VALUE")));

    auto holder = startHolder();
    EXPECT_TRUE (holder->isInputMuted()) << "the same device's default, not the damaged file's choice";
    EXPECT_TRUE (folder.getChildFile ("Murel.settings.damaged").existsAsFile());

    holder->save();
    EXPECT_FALSE (Settings::read (file).damaged) << "a fresh file is written beside the kept one";
}

//==============================================================================
namespace
{
// Searches the whole tree below the parent, labels within labels included, and takes a text
// whether or not its label is visible.
void collectLabelTexts (juce::Component& parent, juce::StringArray& texts)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            texts.add (label->getText());

        collectLabelTexts (*child, texts);
    }
}

// Returns the first match, or null when there is none, which tests use to check that a text has
// gone. isVisible() looks at the component's own flag and not at its parents, so this works
// without a window on screen.
KelWrappedText* visibleTextStarting (juce::Component& parent, const juce::String& start)
{
    for (auto* text : TestSupport::childrenOfType<KelWrappedText> (parent))
        if (text->isVisible() && text->getText().startsWith (start))
            return text;

    return nullptr;
}
} // namespace

TEST_F (StandaloneHolder, DeviceSettingsHaveNoMidiSection)
{
    auto holder = startHolder();
    auto& deviceManager = holder->getDeviceManager();

    const auto labelsOf = [] (juce::Component& selector)
    {
        selector.setSize (500, 450);
        juce::StringArray texts;
        collectLabelTexts (selector, texts);
        // The bar between the texts keeps the words of two labels from running together into a
        // false match.
        return texts.joinIntoString ("|");
    };

    auto selector = MurelStandaloneContent::createDeviceSelector (deviceManager, 2, 2);
    const auto shown = labelsOf (*selector);
    EXPECT_TRUE (shown.contains ("Output")) << shown;
    EXPECT_FALSE (shown.containsIgnoreCase ("MIDI")) << shown;

    // The same search finds the section where the framework shows it.
    juce::AudioDeviceSelectorComponent withMidi (deviceManager, 0, 2, 0, 2, true, true, true, false);
    // If the framework worded its section differently, the check above would pass for the wrong
    // reason; this one would then fail.
    EXPECT_TRUE (labelsOf (withMidi).containsIgnoreCase ("MIDI"));
}

TEST_F (StandaloneHolder, TheMuteIsExplainedInFullAtTheNarrowestWidth)
{
    auto holder = startHolder();
    MurelStandaloneContent content (*holder);
    auto* editor = content.getEditor();
    ASSERT_NE (editor, nullptr);

    editor->setSize (EditorSize::minWidth, EditorSize::heightPerWidth * EditorSize::minWidth);
    EXPECT_EQ (content.getWidth(), EditorSize::minWidth) << "the bar follows the editor's width";
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 150, 450)) << "the editor keeps its shape";

    auto* text = visibleTextStarting (content, "Input muted");
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getText(), MurelStandaloneContent::mutedInputText (true));
    EXPECT_TRUE (text->getText().contains ("same device"));
    EXPECT_TRUE (text->getText().endsWith ("to hear the input through Murel."));
    EXPECT_GT (text->getHeightForWidth (text->getWidth()), 3 * 13) << "it wraps over several lines";
    EXPECT_GE (text->getHeight(), text->getHeightForWidth (text->getWidth())) << "and gets all the height they need";
    EXPECT_TRUE (content.getLocalBounds().contains (text->getBounds()));
    EXPECT_GE (text->getY(), editor->getBottom());

    auto& toggle = TestSupport::buttonCaptioned<juce::ToggleButton> (content, "Mute input");
    EXPECT_TRUE (toggle.getToggleState());

    // Unticked by the user: the input plays and the explanation goes.
    const auto mutedHeight = content.getHeight();
    toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (holder->isInputMuted());
    EXPECT_EQ (visibleTextStarting (content, "Input muted"), nullptr);
    EXPECT_LT (content.getHeight(), mutedHeight) << "the bar gives the room back";

    toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (holder->isInputMuted());
    EXPECT_NE (visibleTextStarting (content, "Input muted"), nullptr);
}

TEST_F (StandaloneHolder, TheWindowSaysWhyThereIsNoSound)
{
    auto holder = startHolder ({"Built-in"}, {"Built-in"}, "the device is busy");
    MurelStandaloneContent content (*holder);

    // The text's beginning tells it apart from the mute explanation, which uses the same kind of
    // component.
    auto* text = visibleTextStarting (content, "No sound");
    ASSERT_NE (text, nullptr);
    EXPECT_TRUE (text->getText().contains ("the device is busy")) << text->getText();
    EXPECT_GE (text->getHeight(), text->getHeightForWidth (text->getWidth()));
    // The lookup is the whole check, since it throws when no button has this caption. The last
    // character is outside ASCII, so it has to be passed as UTF-8 explicitly.
    EXPECT_NO_THROW (TestSupport::buttonCaptioned (content,
                                                   juce::String ("Audio settings")
                                                       + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"))));
}

//==============================================================================
TEST (WrappedText, DrawsTheWholeOfItsCurrentTextAtItsCurrentWidth)
{
    KelWrappedText paragraph;

    // The lowest row with any lettering in it, -1 when nothing is drawn.
    const auto lowestInk = [&paragraph]
    {
        // A snapshot paints the component into an image at its present size, so no window is
        // needed. The lambda holds the paragraph by reference and sees its latest text and width
        // at each call.
        const auto image = paragraph.createComponentSnapshot (paragraph.getLocalBounds());

        // Goes from the bottom row upwards, so the first pixel that is not fully transparent gives
        // the answer. At a height of 300 it begins with row 299.
        for (int y = image.getHeight(); --y >= 0;)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return y;

        return -1;
    };

    const juce::String longText = "Input muted: the input and output are the same device, so the sound could "
                                  "feed back from a microphone to the speakers.";
    paragraph.setText (longText);
    // The height of 300 leaves room below the text, so the lowest ink tells where the text ends
    // and not where the component does.
    paragraph.setSize (600, 300);
    const auto wide = lowestInk();
    ASSERT_GE (wide, 0) << "the text is drawn";
    // Rows count from 0, so the last row of the text must lie below its height as a number.
    EXPECT_LT (wide, paragraph.getHeightForWidth (600));

    // Narrower, the same text wraps over more lines, and all of them are drawn.
    paragraph.setSize (150, 300);
    const auto narrow = lowestInk();
    // More than 13 rows further down means at least one more line.
    EXPECT_GT (narrow, wide + 13) << "wrapped over more lines";
    EXPECT_LT (narrow, paragraph.getHeightForWidth (150));
    // The lowest lettering may end up to 26 rows above the computed height, which allows for the
    // empty space under the last line. A missing block of lines would fall outside that.
    EXPECT_GT (narrow, paragraph.getHeightForWidth (150) - 2 * 13) << "down to its last line";

    // A new text is drawn at once, in place of the old one.
    paragraph.setText ("Input muted.");
    const auto shortText = lowestInk();
    EXPECT_GE (shortText, 0);
    // One line of 13 plus 4 rows of leeway: ink left from the old, longer text would lie lower
    // than row 16.
    EXPECT_LT (shortText, 13 + 4) << "one line";

    paragraph.setText ({});
    EXPECT_EQ (lowestInk(), -1) << "nothing is left of the old text";
}
