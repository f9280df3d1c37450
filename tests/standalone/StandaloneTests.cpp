#include "support/HostileXml.h"
#include "support/TestHelpers.h"
#include "support/ComponentLookup.h"
#include "support/FakeAudioDevice.h"
#include "support/MessagePump.h"

#include "standalone/KelWrappedText.h"
#include "standalone/MurelStandaloneContent.h"
#include "standalone/KelDesktopScale.h"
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

juce::String valueXml (const juce::String& name, const juce::String& val)
{
    const auto escaped =
        val.replace ("&", "&amp;").replace ("\"", "&quot;").replace ("<", "&lt;").replace (">", "&gt;");
    return "<VALUE name=\"" + name + "\" val=\"" + escaped + "\"/>";
}

juce::String propertiesXml (const juce::String& values) { return header + "<PROPERTIES>" + values + "</PROPERTIES>\n"; }

juce::String stateText (const juce::String& bytes)
{
    juce::MemoryBlock block (bytes.toRawUTF8(), bytes.getNumBytesAsUTF8());
    return block.toBase64Encoding();
}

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
    void SetUp() override
    {
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    void writeBytes (const std::string& bytes) const
    {
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    juce::File keptAside() const { return folder.getChildFile ("Murel.settings.damaged"); }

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
#elif JUCE_WINDOWS
    // Where the Windows install note says it is: %APPDATA%\Murel\Murel.settings.
    EXPECT_EQ (file,
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("Murel")
                   .getChildFile ("Murel.settings"));
#endif
}

namespace
{
using DevicePair = Settings::DevicePair;

juce::String describe (const std::vector<Settings::MuteChoice>& choices)
{
    juce::StringArray lines;

    for (const auto& choice : choices)
        lines.add (choice.devices.type + " '" + choice.devices.input + "' to '" + choice.devices.output
                   + "': " + (choice.muted ? "muted" : "unmuted"));

    return lines.joinIntoString ("; ");
}

/** The mute choices as this app writes them: <MUTECHOICES><DEVICES .../>... */
juce::String choicesElement (const std::vector<Settings::MuteChoice>& choices)
{
    juce::XmlElement list ("MUTECHOICES");

    for (const auto& choice : choices)
    {
        auto* devices = list.createNewChildElement ("DEVICES");
        devices->setAttribute ("type", choice.devices.type);
        devices->setAttribute ("input", choice.devices.input);
        devices->setAttribute ("output", choice.devices.output);
        devices->setAttribute ("muted", choice.muted ? "1" : "0");
    }

    return list.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

juce::String choicesAsChild (const juce::String& element)
{
    return "<VALUE name=\"inputMuteChoices\">" + element + "</VALUE>";
}

/** One settings file and what reading it gives; a case names only what it
    expects besides nothing at all.
*/
struct FileCase
{
    FileCase (const char* caseName, std::optional<juce::String> fileText) : name (caseName), file (std::move (fileText))
    {
    }

    FileCase& withSetup()
    {
        setup = true;
        return *this;
    }

    FileCase& withChoice (const DevicePair& devices, bool muted)
    {
        choices.push_back ({devices, muted});
        return *this;
    }

    FileCase& withState (const juce::String& bytes)
    {
        state = bytes;
        return *this;
    }

    FileCase& damaged()
    {
        isDamaged = true;
        return *this;
    }

    const char* name;
    std::optional<juce::String> file; // nullopt: no file
    bool setup = false;
    std::vector<Settings::MuteChoice> choices;
    juce::String state;
    bool isDamaged = false;
};
} // namespace

TEST_F (StandaloneSettingsFile, ReadsEachKeyAndRefusesWhatIsDamaged)
{
    const juce::String setupElement =
        "<DEVICESETUP deviceType=\"Fake\" audioOutputDeviceName=\"Speakers\" audioInputDeviceName=\"Microphone\"/>";
    const auto setupAsChild = "<VALUE name=\"audioSetup\">" + setupElement + "</VALUE>";
    const auto setupAsText = valueXml ("audioSetup", setupElement);
    const DevicePair setupPair{"Fake", "Microphone", "Speakers"};

    const DevicePair laptop{"Windows Audio", "Microphone (Realtek Audio)", "Speakers (Realtek Audio)"};
    const DevicePair headset{"ALSA", "USB Headset", "USB Headset"};
    const auto twoChoices = choicesElement ({{laptop, false}, {headset, true}});

    std::vector<Settings::MuteChoice> tooMany;

    for (int i = 0; i <= Settings::maxMuteChoices; ++i)
        tooMany.push_back ({{"ALSA", "In " + juce::String (i), "Out"}, false});

    const FileCase cases[] = {
        FileCase ("absent", std::nullopt),
        FileCase ("empty properties", propertiesXml ("")),
        FileCase ("setup as the framework writes it", propertiesXml (setupAsChild)).withSetup(),
        FileCase ("setup as text", propertiesXml (setupAsText)).withSetup(),
        FileCase ("state", propertiesXml (valueXml ("filterState", stateText ("murel state"))))
            .withState ("murel state"),
        FileCase ("choices as this version writes them", propertiesXml (choicesAsChild (twoChoices)))
            .withChoice (laptop, false)
            .withChoice (headset, true),
        FileCase ("choices as text", propertiesXml (valueXml ("inputMuteChoices", twoChoices)))
            .withChoice (laptop, false)
            .withChoice (headset, true),
        FileCase ("a pair chosen twice: the later choice",
                  propertiesXml (choicesAsChild (choicesElement ({{laptop, false}, {laptop, true}}))))
            .withChoice (laptop, true),
        FileCase (
            "everything",
            propertiesXml (setupAsChild + choicesAsChild (twoChoices) + valueXml ("filterState", stateText ("all"))))
            .withSetup()
            .withChoice (laptop, false)
            .withChoice (headset, true)
            .withState ("all"),
        // An earlier version's one choice holds for the pair it was last used with.
        FileCase ("unmuted by the user of an earlier version",
                  propertiesXml (setupAsChild + valueXml ("shouldMuteInput", "0")))
            .withSetup()
            .withChoice (setupPair, false),
        FileCase ("unmuted by the user of an earlier version, with no setup",
                  propertiesXml (valueXml ("shouldMuteInput", "0"))),
        FileCase ("muted by an earlier version's default",
                  propertiesXml (setupAsChild + valueXml ("shouldMuteInput", "1")))
            .withSetup(),
        FileCase ("muted by the user of an earlier version",
                  propertiesXml (setupAsChild + valueXml ("shouldMuteInput", "1") + valueXml ("muteInputChosen", "1")))
            .withSetup()
            .withChoice (setupPair, true),
        FileCase (
            "unreadable earlier mute",
            propertiesXml (setupAsChild + valueXml ("shouldMuteInput", "maybe") + valueXml ("muteInputChosen", "1")))
            .withSetup(),
        FileCase ("a choice for the pair wins over an earlier version's",
                  propertiesXml (setupAsChild + valueXml ("shouldMuteInput", "0")
                                 + choicesAsChild (choicesElement ({{setupPair, true}}))))
            .withSetup()
            .withChoice (setupPair, true),
        FileCase ("truncated", propertiesXml (setupAsChild).dropLastCharacters (20)).damaged(),
        FileCase ("another root", header + "<SETTINGS>" + valueXml ("shouldMuteInput", "0") + "</SETTINGS>").damaged(),
        FileCase ("binary properties", juce::String ("PROP\x01\x02\x03\x04")).damaged(),
        // A damaged part goes to its default; the rest of the file still counts.
        FileCase ("setup text not XML",
                  propertiesXml (valueXml ("audioSetup", "<DEVICESETUP deviceType=") + choicesAsChild (twoChoices)))
            .withChoice (laptop, false)
            .withChoice (headset, true)
            .damaged(),
        FileCase (
            "setup not XML: an earlier version's choice has no pair",
            propertiesXml (valueXml ("audioSetup", "<DEVICESETUP deviceType=") + valueXml ("shouldMuteInput", "0")))
            .damaged(),
        FileCase ("setup of another kind", propertiesXml (valueXml ("audioSetup", "<MIDISETUP/>"))).damaged(),
        FileCase ("setup text with an entity",
                  propertiesXml (
                      valueXml ("audioSetup", "<!DOCTYPE d [<!ENTITY e \"x\">]><DEVICESETUP deviceType=\"&e;\"/>")))
            .damaged(),
        FileCase ("setup nested too deep",
                  propertiesXml (valueXml ("audioSetup",
                                           "<DEVICESETUP>" + juce::String::repeatedString ("<a>", 40)
                                               + juce::String::repeatedString ("</a>", 40) + "</DEVICESETUP>")))
            .damaged(),
        FileCase ("setup rate NaN", propertiesXml (valueXml ("audioSetup", "<DEVICESETUP audioDeviceRate=\"nan\"/>")))
            .damaged(),
        FileCase ("setup buffer past an int",
                  propertiesXml (valueXml ("audioSetup", "<DEVICESETUP audioDeviceBufferSize=\"99999999999\"/>")))
            .damaged(),
        // Damaged choices are all refused: every pair starts muted again.
        FileCase ("choices text not XML",
                  propertiesXml (valueXml ("inputMuteChoices", "<MUTECHOICES><DEVICES muted=\"0\"")
                                 + valueXml ("filterState", stateText ("kept"))))
            .withState ("kept")
            .damaged(),
        FileCase ("choices of another kind", propertiesXml (choicesAsChild ("<DEVICESETUP/>"))).damaged(),
        FileCase ("a choice without its verdict",
                  propertiesXml (choicesAsChild ("<MUTECHOICES><DEVICES type=\"ALSA\" input=\"a\" output=\"b\"/>"
                                                 "</MUTECHOICES>")))
            .damaged(),
        FileCase ("a choice of maybe",
                  propertiesXml (choicesAsChild ("<MUTECHOICES><DEVICES type=\"ALSA\" input=\"a\" output=\"b\" "
                                                 "muted=\"maybe\"/></MUTECHOICES>")))
            .damaged(),
        FileCase ("a stranger among the choices",
                  propertiesXml (choicesAsChild ("<MUTECHOICES><DEVICES input=\"a\" output=\"b\" muted=\"0\"/>"
                                                 "<SPEAKERS/></MUTECHOICES>")))
            .damaged(),
        FileCase ("choices as text among the choices",
                  propertiesXml (choicesAsChild ("<MUTECHOICES>x<DEVICES input=\"a\" output=\"b\" muted=\"0\"/>"
                                                 "</MUTECHOICES>")))
            .damaged(),
        FileCase ("more choices than this app keeps", propertiesXml (choicesAsChild (choicesElement (tooMany))))
            .damaged(),
        FileCase ("choices with an entity",
                  propertiesXml (valueXml ("inputMuteChoices",
                                           "<!DOCTYPE d [<!ENTITY e \"0\">]><MUTECHOICES><DEVICES input=\"a\" "
                                           "output=\"b\" muted=\"&e;\"/></MUTECHOICES>")))
            .damaged(),
        FileCase ("state without a count",
                  propertiesXml (valueXml ("filterState", "VMjLgTM") + choicesAsChild (twoChoices)))
            .withChoice (laptop, false)
            .withChoice (headset, true)
            .damaged(),
        FileCase ("state count past an int", propertiesXml (valueXml ("filterState", "99999999999.VMjLgTM"))).damaged(),
        FileCase ("state count negative", propertiesXml (valueXml ("filterState", "-1.VMjLgTM"))).damaged(),
        FileCase ("state count beyond its characters", propertiesXml (valueXml ("filterState", "2000000000.VMjLgTM")))
            .damaged(),
        FileCase ("state with foreign characters", propertiesXml (valueXml ("filterState", "3.a=b!"))).damaged(),
    };

    for (const auto& row : cases)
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

        EXPECT_EQ (contents.audioSetup != nullptr, row.setup);

        if (contents.audioSetup != nullptr)
        {
            EXPECT_EQ (contents.audioSetup->getTagName(), "DEVICESETUP");
            EXPECT_EQ (contents.audioSetup->getStringAttribute ("audioOutputDeviceName"), "Speakers");
        }

        EXPECT_EQ (describe (contents.muteChoices.all()), describe (row.choices));
        EXPECT_EQ (contents.pluginState.toString(), row.state);
        EXPECT_EQ (contents.damaged, row.isDamaged);
        EXPECT_TRUE (contents.safeToWrite);

        if (row.isDamaged)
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
    // Each would unmute a pair if it were read.
    const auto unmuting =
        "<VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"Fake\" audioOutputDeviceName=\"Speakers\" "
        "audioInputDeviceName=\"Microphone\"/></VALUE><VALUE name=\"shouldMuteInput\" val=\"0\"/>"
        + choicesAsChild (choicesElement ({{{"Fake", "Microphone", "Speakers"}, false}}));

    for (const auto& document : HostileXml::documents ("<PROPERTIES>", "</PROPERTIES>", unmuting.toStdString()))
    {
        SCOPED_TRACE (document.name);
        file.deleteFile();
        writeBytes (document.bytes);

        const auto contents = Settings::read (file);

        EXPECT_TRUE (contents.damaged);
        EXPECT_TRUE (contents.muteChoices.isEmpty());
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
    written.muteChoices.set ({"Fake", "In \"quotes\" <&>", "Out & about"}, false);
    written.muteChoices.set ({"Fake", juce::String (juce::CharPointer_UTF8 ("Mikrofon (\xc3\xa4)")), "Out & about"},
                             true);
    written.muteChoices.set ({"ALSA", "", "Out"}, true);
    written.pluginState.append ("\0state\xff", 7);

    // An older file is replaced whole.
    writeBytes (
        propertiesXml (valueXml ("lastStateFile", "/somewhere") + valueXml ("shouldMuteInput", "0")).toStdString());
    ASSERT_TRUE (Settings::write (file, written));

    const auto read = Settings::read (file);
    ASSERT_NE (read.audioSetup, nullptr);
    EXPECT_TRUE (read.audioSetup->isEquivalentTo (written.audioSetup.get(), false));
    EXPECT_EQ (describe (read.muteChoices.all()), describe (written.muteChoices.all()));
    EXPECT_EQ (read.muteChoices.all().size(), 3u);
    EXPECT_EQ (read.pluginState, written.pluginState);
    EXPECT_FALSE (read.damaged);

    // The format earlier versions read with the framework's properties file;
    // they find no choice of theirs, so their own default holds.
    juce::PropertiesFile framework (file, Settings::options());
    EXPECT_FALSE (framework.containsKey ("lastStateFile"));
    EXPECT_FALSE (framework.containsKey ("shouldMuteInput"));
    const auto setup = framework.getXmlValue ("audioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("audioOutputDeviceName"), "Out & about");
    const auto choices = framework.getXmlValue ("inputMuteChoices");
    ASSERT_NE (choices, nullptr);
    EXPECT_EQ (choices->getNumChildElements(), 3);
    juce::MemoryBlock state;
    ASSERT_TRUE (state.fromBase64Encoding (framework.getValue ("filterState")));
    EXPECT_EQ (state, written.pluginState);

    // Without a choice nothing is stored for the mute, so the default decides next time.
    written.muteChoices = {};
    ASSERT_TRUE (Settings::write (file, written));
    EXPECT_TRUE (Settings::read (file).muteChoices.isEmpty());
    EXPECT_FALSE (juce::PropertiesFile (file, Settings::options()).containsKey ("inputMuteChoices"));
}

TEST_F (StandaloneSettingsFile, ReadsAFileTheFrameworksPropertiesFileWrote)
{
    {
        juce::PropertiesFile earlier (file, Settings::options());
        const auto setup = juce::parseXML (
            "<DEVICESETUP deviceType=\"Fake\" audioOutputDeviceName=\"Speakers\" audioInputDeviceName=\"Mic\"/>");
        earlier.setValue ("audioSetup", setup.get());
        earlier.setValue ("shouldMuteInput", false);
        earlier.setValue ("filterState", stateText ("earlier"));
        ASSERT_TRUE (earlier.saveIfNeeded());
    }

    const auto contents = Settings::read (file);
    ASSERT_NE (contents.audioSetup, nullptr);
    EXPECT_EQ (contents.audioSetup->getStringAttribute ("audioOutputDeviceName"), "Speakers");
    EXPECT_EQ (contents.muteChoices.find ({"Fake", "Mic", "Speakers"}), std::optional<bool> (false));
    EXPECT_EQ (contents.muteChoices.all().size(), 1u);
    EXPECT_EQ (contents.pluginState.toString(), "earlier");
    EXPECT_FALSE (contents.damaged);
}

TEST (StandaloneMuteChoices, KeepOneChoiceAPairAndForgetTheOldestPastTheLimit)
{
    Settings::MuteChoices choices;
    const DevicePair first{"ALSA", "In 0", "Out"};

    for (int i = 0; i < Settings::maxMuteChoices; ++i)
        choices.set ({"ALSA", "In " + juce::String (i), "Out"}, false);

    // Chosen again, the first pair becomes the newest and keeps its place.
    choices.set (first, true);
    choices.set ({"JACK", "system", "system"}, false);

    EXPECT_EQ (choices.all().size(), static_cast<size_t> (Settings::maxMuteChoices));
    EXPECT_EQ (choices.find (first), std::optional<bool> (true));
    EXPECT_FALSE (choices.find ({"ALSA", "In 1", "Out"}).has_value()) << "the oldest went";
    EXPECT_EQ (choices.find ({"ALSA", "In 2", "Out"}), std::optional<bool> (false));
    EXPECT_FALSE (choices.find ({"ALSA", "in 0", "Out"}).has_value()) << "names are the system's, case and all";
    EXPECT_FALSE (choices.find ({"JACK", "In 0", "Out"}).has_value()) << "another type is another pair";
}

//==============================================================================
TEST (StandaloneMuteRule, MutesEveryOpenInputAndOutputUnlessTheUserChoseForThePair)
{
    struct Rule
    {
        Rule (const char* caseName, const DevicePair& open) : name (caseName), devices (open) {}

        Rule& chosen (bool muted)
        {
            choice = muted;
            return *this;
        }

        Rule& muted()
        {
            expectMuted = true;
            return *this;
        }

        const char* name;
        DevicePair devices;
        std::optional<bool> choice;
        bool expectMuted = false;
    };

    const Rule rules[] = {
        Rule ("one device both ways", {"ALSA", "Built-in Audio", "Built-in Audio"}).muted(),
        Rule ("a laptop's two devices under Windows",
              {"Windows Audio", "Microphone (Realtek Audio)", "Speakers (Realtek Audio)"})
            .muted(),
        Rule ("a USB microphone and the built-in speakers", {"CoreAudio", "USB Microphone", "MacBook Speakers"})
            .muted(),
        Rule ("JACK's system ports", {"JACK", "system", "system"}).muted(),
        Rule ("no input", {"ALSA", "", "Built-in Audio"}),
        Rule ("no output", {"ALSA", "USB Microphone", ""}),
        Rule ("no device", {}),
        Rule ("unmuted by the user", {"Windows Audio", "Microphone", "Speakers"}).chosen (false),
        Rule ("muted by the user with no input", {"ALSA", "", "Built-in Audio"}).chosen (true).muted(),
    };

    for (const auto& rule : rules)
        EXPECT_EQ (MurelStandaloneHolder::resolveMute (rule.choice, rule.devices), rule.expectMuted) << rule.name;
}

namespace
{
/** The app's holder on fake devices, with the settings in the throw-away home. */
class StandaloneHolder : public ::testing::Test
{
protected:
    void SetUp() override { folder.deleteRecursively(); }
    void TearDown() override { folder.deleteRecursively(); }

    std::unique_ptr<MurelStandaloneHolder> startHolder (juce::StringArray inputs = {"Built-in"},
                                                        juce::StringArray outputs = {"Built-in"},
                                                        juce::String openError = {}) const
    {
        auto holder = std::make_unique<MurelStandaloneHolder> (std::make_unique<MurelAudioProcessor>(), file);
        holder->getDeviceManager().addAudioDeviceType (
            std::make_unique<FakeAudioDeviceType> (inputs, outputs, openError));
        holder->start();
        return holder;
    }

    static FakeAudioDevice& deviceOf (MurelStandaloneHolder& holder)
    {
        auto* device = dynamic_cast<FakeAudioDevice*> (holder.getDeviceManager().getCurrentAudioDevice());

        if (device == nullptr)
            throw std::runtime_error ("no fake device is open");

        return *device;
    }

    /** Chooses another input as the settings dialog would. The holder hears
        of it through a change message, which this leaves pending.
    */
    static void chooseInput (MurelStandaloneHolder& holder, const juce::String& input)
    {
        auto setup = holder.getDeviceManager().getAudioDeviceSetup();
        setup.inputDeviceName = input;
        ASSERT_EQ (holder.getDeviceManager().setAudioDeviceSetup (setup, true), "");
    }

    static void useInput (MurelStandaloneHolder& holder, const juce::String& input)
    {
        chooseInput (holder, input);
        TestSupport::pump();
    }

    /** The peak the plug-in puts out for a loud input through the device. */
    static float outputPeak (MurelStandaloneHolder& holder)
    {
        auto input = constant (2, FakeAudioDevice::blockSize, 0.5f);
        juce::AudioBuffer<float> output (2, FakeAudioDevice::blockSize);
        float peak = 0.0f;

        for (int block = 0; block < 8; ++block)
        {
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

TEST_F (StandaloneHolder, EveryPairStartsMutedAndKeepsItsOwnChoice)
{
    // A laptop's microphone and speakers, two devices under Windows' audio APIs.
    const juce::String microphone = "Microphone (Realtek Audio)", speakers = "Speakers (Realtek Audio)";
    auto holder = startHolder ({microphone, "USB Microphone"}, {speakers});
    EXPECT_TRUE (holder->getDeviceError().isEmpty());
    EXPECT_TRUE (holder->getOpenDevices() == (Settings::DevicePair{"Fake", microphone, speakers}));
    EXPECT_TRUE (holder->isInputMuted());
    EXPECT_EQ (outputPeak (*holder), 0.0f) << "the plug-in hears silence";

    holder->setInputMutedByUser (false);
    EXPECT_GT (outputPeak (*holder), 0.1f) << "the input plays through";

    // Another pair is muted from its first block, before the holder hears of the change.
    chooseInput (*holder, "USB Microphone");
    EXPECT_TRUE (holder->isInputMuted());
    EXPECT_EQ (outputPeak (*holder), 0.0f);
    TestSupport::pump();
    EXPECT_TRUE (holder->isInputMuted()) << "no choice was made for this pair";

    useInput (*holder, microphone);
    EXPECT_FALSE (holder->isInputMuted()) << "the choice made for this pair";
    EXPECT_GT (outputPeak (*holder), 0.1f);

    useInput (*holder, "");
    EXPECT_FALSE (holder->isInputMuted()) << "no input, nothing to feed back";
}

TEST_F (StandaloneHolder, TheUsersChoiceAndThePluginsStateComeBackNextTime)
{
    {
        auto holder = startHolder ({"Built-in", "USB Microphone"}, {"Built-in"});
        ASSERT_TRUE (holder->isInputMuted());
        holder->setInputMutedByUser (false);
        EXPECT_FALSE (holder->isInputMuted());
        EXPECT_GT (outputPeak (*holder), 0.1f);

        auto& processor = dynamic_cast<MurelAudioProcessor&> (holder->getProcessor());
        setParameter (processor, KelParameters::frontier.id, -20.0f);
        holder->save();
    }

    auto holder = startHolder ({"Built-in", "USB Microphone"}, {"Built-in"});
    EXPECT_FALSE (holder->isInputMuted()) << "the stored choice for this pair";
    auto& processor = dynamic_cast<MurelAudioProcessor&> (holder->getProcessor());
    EXPECT_FLOAT_EQ (processor.getParameterTree().getRawParameterValue (KelParameters::frontier.id)->load(), -20.0f);

    useInput (*holder, "USB Microphone");
    EXPECT_TRUE (holder->isInputMuted()) << "the choice holds for its own pair only";

    useInput (*holder, "Built-in");
    holder->setInputMutedByUser (true);
    EXPECT_EQ (outputPeak (*holder), 0.0f);
    EXPECT_EQ (Settings::read (file).muteChoices.find ({"Fake", "Built-in", "Built-in"}), std::optional<bool> (true))
        << "the choice is stored at once";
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
    EXPECT_TRUE (holder->isInputMuted()) << "nobody unmuted it";
}

TEST_F (StandaloneHolder, ADeviceThatWillNotOpenIsAStateNotAFailure)
{
    auto holder = startHolder ({"Built-in"}, {"Built-in"}, "the device is busy");
    EXPECT_EQ (holder->getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (holder->getDeviceError().contains ("the device is busy"));

    holder->save();
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (StandaloneHolder, ADamagedFileGivesDefaultsAndIsKept)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto unmuted = choicesAsChild (choicesElement ({{{"Fake", "Built-in", "Built-in"}, false}}));
    ASSERT_TRUE (file.replaceWithText (propertiesXml (unmuted + "<VALUE")));

    auto holder = startHolder();
    EXPECT_TRUE (holder->isInputMuted()) << "the default, not the damaged file's choice";
    EXPECT_TRUE (folder.getChildFile ("Murel.settings.damaged").existsAsFile());

    holder->save();
    EXPECT_FALSE (Settings::read (file).damaged) << "a fresh file is written beside the kept one";
}

//==============================================================================
namespace
{
void collectLabelTexts (juce::Component& parent, juce::StringArray& texts)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            texts.add (label->getText());

        collectLabelTexts (*child, texts);
    }
}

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
        return texts.joinIntoString ("|");
    };

    auto selector = MurelStandaloneContent::createDeviceSelector (deviceManager, 2, 2);
    const auto shown = labelsOf (*selector);
    EXPECT_TRUE (shown.contains ("Output")) << shown;
    EXPECT_FALSE (shown.containsIgnoreCase ("MIDI")) << shown;

    // The same search finds the section where the framework shows it.
    juce::AudioDeviceSelectorComponent withMidi (deviceManager, 0, 2, 0, 2, true, true, true, false);
    EXPECT_TRUE (labelsOf (withMidi).containsIgnoreCase ("MIDI"));
}

TEST_F (StandaloneHolder, TheMuteIsExplainedInFullAtTheNarrowestWidth)
{
    auto holder = startHolder();
    MurelStandaloneContent content (*holder);
    const auto editors = TestSupport::childrenOfType<juce::AudioProcessorEditor> (content);
    ASSERT_EQ (editors.size(), 1u);
    auto* editor = editors.front();

    editor->setSize (EditorSize::minWidth, EditorSize::heightPerWidth * EditorSize::minWidth);
    EXPECT_EQ (content.getWidth(), EditorSize::minWidth) << "the bar follows the editor's width";
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 150, 450)) << "the editor keeps its shape";

    auto* text = visibleTextStarting (content, "Input muted");
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getText(), MurelStandaloneContent::mutedInputText (holder->getOpenDevices()));
    EXPECT_TRUE (text->getText().contains ("\"Built-in\"")) << text->getText();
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

TEST (StandaloneMuteText, NamesTheDevicesAsTheSystemDoes)
{
    struct Text
    {
        const char* name;
        Settings::DevicePair devices;
        juce::StringArray expected;
    };

    const Text texts[] = {
        {"two devices",
         {"Windows Audio", "Microphone (Realtek Audio)", "Speakers (Realtek Audio)"},
         {"\"Microphone (Realtek Audio)\" could pick up what \"Speakers (Realtek Audio)\" plays", "headphones"}},
        {"one device", {"ALSA", "HDA Intel PCH", "HDA Intel PCH"}, {"\"HDA Intel PCH\" could feed", "headphones"}},
        {"no input", {"ALSA", "", "HDA Intel PCH"}, {"Murel hears silence"}},
    };

    for (const auto& row : texts)
    {
        const auto text = MurelStandaloneContent::mutedInputText (row.devices);

        for (const auto& part : row.expected)
            EXPECT_TRUE (text.contains (part)) << row.name << ": " << text;

        EXPECT_TRUE (text.startsWith ("Input muted")) << text;
        EXPECT_TRUE (text.endsWith ("untick \"Mute input\" to hear the input through Murel.")) << text;
    }
}

TEST_F (StandaloneHolder, TheWindowSaysWhyThereIsNoSound)
{
    auto holder = startHolder ({"Built-in"}, {"Built-in"}, "the device is busy");
    MurelStandaloneContent content (*holder);

    auto* text = visibleTextStarting (content, "No sound");
    ASSERT_NE (text, nullptr);
    EXPECT_TRUE (text->getText().contains ("the device is busy")) << text->getText();
    EXPECT_GE (text->getHeight(), text->getHeightForWidth (text->getWidth()));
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
        const auto image = paragraph.createComponentSnapshot (paragraph.getLocalBounds());

        for (int y = image.getHeight(); --y >= 0;)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return y;

        return -1;
    };

    const juce::String longText = "Input muted: the input and output are the same device, so the sound could "
                                  "feed back from a microphone to the speakers.";
    paragraph.setText (longText);
    paragraph.setSize (600, 300);
    const auto wide = lowestInk();
    ASSERT_GE (wide, 0) << "the text is drawn";
    EXPECT_LT (wide, paragraph.getHeightForWidth (600));

    // Narrower, the same text wraps over more lines, and all of them are drawn.
    paragraph.setSize (150, 300);
    const auto narrow = lowestInk();
    EXPECT_GT (narrow, wide + 13) << "wrapped over more lines";
    EXPECT_LT (narrow, paragraph.getHeightForWidth (150));
    EXPECT_GT (narrow, paragraph.getHeightForWidth (150) - 2 * 13) << "down to its last line";

    // A new text is drawn at once, in place of the old one.
    paragraph.setText ("Input muted.");
    const auto shortText = lowestInk();
    EXPECT_GE (shortText, 0);
    EXPECT_LT (shortText, 13 + 4) << "one line";

    paragraph.setText ({});
    EXPECT_EQ (lowestInk(), -1) << "nothing is left of the old text";
}

TEST (StandaloneDesktopScale, TakesTheFirstSourceThatAsksAndKeepsItWithinLimits)
{
    using KelDesktopScale::Sources;
    const struct
    {
        Sources sources;
        std::optional<double> expected;
    } cases[] {
        { { "", std::nullopt, "" }, std::nullopt },
        { { "2", 1, "96" }, 2.0 },
        { { "2.5", std::nullopt, "" }, 2.0 }, // a whole number, as GTK reads it
        { { "0", 2, "" }, 2.0 },              // not a scale: the next source
        { { "two", std::nullopt, "192" }, 2.0 },
        { { "", 3, "96" }, 3.0 },
        { { "", 0, "144" }, 1.5 },
        { { "", std::nullopt, "97" }, 1.0 },  // to the nearest quarter
        { { "", std::nullopt, "120" }, 1.25 },
        { { "", std::nullopt, "72" }, 1.0 },  // never smaller than 1
        { { "", std::nullopt, "nan" }, std::nullopt },
        { { "", std::nullopt, "-192" }, std::nullopt },
        { { "99", std::nullopt, "" }, 4.0 },  // nor larger than 4
        { { "", std::nullopt, "1e400" }, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sources.gdkScale + " | " + (c.sources.windowScalingFactor ? std::to_string (*c.sources.windowScalingFactor) : "-")
                      + " | " + c.sources.xftDpi);
        EXPECT_EQ (KelDesktopScale::fromSources (c.sources), c.expected);
    }
}
