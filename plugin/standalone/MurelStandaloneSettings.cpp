#include "MurelStandaloneSettings.h"

#include "state/KelBase64Text.h"
#include "state/KelNumberText.h"
#include "state/KelSettingsStore.h"
#include "state/KelXmlGate.h"

#include <algorithm>

namespace
{
// The framework's XML properties format: <PROPERTIES><VALUE name=".." val=".."/>...
const juce::String rootTag{"PROPERTIES"};
const juce::String valueTag{"VALUE"};
const juce::String nameAttribute{"name"};
const juce::String valueAttribute{"val"};

// The root tag the audio device manager writes and reads, and the attributes
// it names the devices by.
const juce::String deviceSetupTag{"DEVICESETUP"};
const juce::String setupTypeAttribute{"deviceType"};
const juce::String setupInputAttribute{"audioInputDeviceName"};
const juce::String setupOutputAttribute{"audioOutputDeviceName"};

// The mute choices: <MUTECHOICES><DEVICES type=".." input=".." output=".." muted="0|1"/>...
const juce::String muteChoicesTag{"MUTECHOICES"};
const juce::String devicesTag{"DEVICES"};
const juce::String typeAttribute{"type"};
const juce::String inputAttribute{"input"};
const juce::String outputAttribute{"output"};
const juce::String mutedAttribute{"muted"};

/** The text a VALUE holds: the framework writes a value that is itself XML as
    a child element, anything else as the val attribute.
*/
juce::String valueText (const juce::XmlElement& value)
{
    if (const auto* child = value.getFirstChildElement())
        return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    return value.getStringAttribute (valueAttribute);
}

/** True when an attribute is absent, or holds a whole number or a number in
    the range. The device manager reads them with the framework's number
    reading, which is undefined past an int and takes "nan" for a number.
*/
bool numberAttributeFits (const juce::XmlElement& xml, const juce::String& name, double low, double high)
{
    if (! xml.hasAttribute (name))
        return true;

    const auto text = xml.getStringAttribute (name);
    const auto asDouble = KelNumberText::toDouble (text);
    const auto asInt = KelNumberText::toInt (text);
    return asDouble >= low && asDouble <= high && asInt >= static_cast<int> (low) && asInt <= static_cast<int> (high);
}

/** The device setup from its text, or nullptr when it is not one this app
    could have written.
*/
std::unique_ptr<juce::XmlElement> readAudioSetup (const juce::String& text)
{
    auto xml = KelXmlGate::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (xml == nullptr || ! xml->hasTagName (deviceSetupTag))
        return nullptr;

    // The widest any real device goes, with room to spare.
    if (! numberAttributeFits (*xml, "audioDeviceRate", 1000.0, 1.0e6)
        || ! numberAttributeFits (*xml, "audioDeviceBufferSize", 1.0, 65536.0))
        return nullptr;

    return xml;
}

bool readPluginState (const juce::String& text, juce::MemoryBlock& state)
{
    return KelBase64Text::decode (text.toRawUTF8(), text.getNumBytesAsUTF8(), state).wasOk();
}

std::optional<bool> readFlag (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed == "1" || trimmed.equalsIgnoreCase ("true"))
        return true;

    if (trimmed == "0" || trimmed.equalsIgnoreCase ("false"))
        return false;

    return std::nullopt;
}

/** The mute choices from their text, or nothing when they are not a list this
    app could have written: the whole list is refused, so every pair starts
    muted again.
*/
std::optional<MurelStandaloneSettings::MuteChoices> readMuteChoices (const juce::String& text)
{
    const auto xml = KelXmlGate::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (xml == nullptr || ! xml->hasTagName (muteChoicesTag)
        || xml->getNumChildElements() > MurelStandaloneSettings::maxMuteChoices)
        return std::nullopt;

    MurelStandaloneSettings::MuteChoices choices;

    for (const auto* child : xml->getChildIterator())
    {
        if (! child->hasTagName (devicesTag))
            return std::nullopt;

        const auto muted = readFlag (child->getStringAttribute (mutedAttribute));

        if (! muted.has_value())
            return std::nullopt;

        choices.set ({child->getStringAttribute (typeAttribute),
                      child->getStringAttribute (inputAttribute),
                      child->getStringAttribute (outputAttribute)},
                     *muted);
    }

    return choices;
}

MurelStandaloneSettings::DevicePair devicesOfSetup (const juce::XmlElement& setup)
{
    return {setup.getStringAttribute (setupTypeAttribute),
            setup.getStringAttribute (setupInputAttribute),
            setup.getStringAttribute (setupOutputAttribute)};
}
} // namespace

std::optional<bool> MurelStandaloneSettings::MuteChoices::find (const DevicePair& devices) const
{
    for (const auto& choice : choices)
        if (choice.devices == devices)
            return choice.muted;

    return std::nullopt;
}

void MurelStandaloneSettings::MuteChoices::set (const DevicePair& devices, bool muted)
{
    choices.erase (std::remove_if (choices.begin(),
                                   choices.end(),
                                   [&devices] (const MuteChoice& choice) { return choice.devices == devices; }),
                   choices.end());
    choices.push_back ({devices, muted});

    if (choices.size() > static_cast<size_t> (maxMuteChoices))
        choices.erase (choices.begin());
}

juce::PropertiesFile::Options MurelStandaloneSettings::options()
{
    // The plug-in's own settings file's name, suffix and format, in the folder
    // the framework's standalone wrapper always used, so existing files are found.
    auto options = KelSettingsStore::options();
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#else
    options.folderName = "";
#endif
    return options;
}

juce::File MurelStandaloneSettings::defaultFile() { return options().getDefaultFile(); }

MurelStandaloneSettings::Contents MurelStandaloneSettings::read (const juce::File& file)
{
    Contents contents;
    const auto verdict = KelXmlGate::checkFile (file, rootTag);

    if (verdict == KelXmlGate::FileVerdict::absent)
        return contents;

    std::unique_ptr<juce::XmlElement> root;
    juce::MemoryBlock data;

    // The gate reads the bytes again: the file may have changed since the check.
    if (verdict == KelXmlGate::FileVerdict::accepted && file.loadFileAsData (data))
        root = KelXmlGate::parse (data.getData(), data.getSize());

    if (root == nullptr || ! root->hasTagName (rootTag))
    {
        contents.damaged = true;
        contents.safeToWrite = KelSettingsStore::keepDamagedFile (file);
        return contents;
    }

    std::optional<bool> legacyMute, legacyMuteChosen;

    for (const auto* value : root->getChildWithTagNameIterator (valueTag))
    {
        const auto name = value->getStringAttribute (nameAttribute);
        const auto text = valueText (*value);

        if (name == audioSetupKey)
        {
            contents.audioSetup = readAudioSetup (text);
            contents.damaged = contents.damaged || contents.audioSetup == nullptr;
        }
        else if (name == pluginStateKey)
        {
            contents.pluginState.reset();

            if (! readPluginState (text, contents.pluginState))
            {
                contents.pluginState.reset();
                contents.damaged = true;
            }
        }
        else if (name == muteChoicesKey)
        {
            auto choices = readMuteChoices (text);
            contents.muteChoices = choices.value_or (MuteChoices{});
            contents.damaged = contents.damaged || ! choices.has_value();
        }
        else if (name == legacyMuteInputKey)
        {
            legacyMute = readFlag (text);
        }
        else if (name == legacyMuteInputChosenKey)
        {
            legacyMuteChosen = readFlag (text);
        }
    }

    // An earlier version's one choice held for every pair, and the stored
    // setup is the pair it last played with: it keeps holding for that one.
    // Those versions stored the default "1" too, so only a "0" was the user's
    // doing unless the choice was marked.
    const auto legacyChoice = legacyMute.has_value() && (legacyMuteChosen.value_or (false) || ! *legacyMute);

    if (legacyChoice && contents.audioSetup != nullptr)
    {
        const auto devices = devicesOfSetup (*contents.audioSetup);

        if (! contents.muteChoices.find (devices).has_value())
            contents.muteChoices.set (devices, *legacyMute);
    }

    // The rest of the file is used, but the next save would lose the part
    // that could not be read: keep the file as it is.
    if (contents.damaged)
        contents.safeToWrite = KelSettingsStore::keepDamagedFile (file);

    return contents;
}

bool MurelStandaloneSettings::write (const juce::File& file, const Contents& contents)
{
    juce::XmlElement root (rootTag);

    const auto addValue = [&root] (const char* name) -> juce::XmlElement&
    {
        auto* value = root.createNewChildElement (valueTag);
        value->setAttribute (nameAttribute, name);
        return *value;
    };

    if (contents.audioSetup != nullptr)
        addValue (audioSetupKey).addChildElement (new juce::XmlElement (*contents.audioSetup));

    if (! contents.muteChoices.isEmpty())
    {
        auto* choices = new juce::XmlElement (muteChoicesTag);

        for (const auto& choice : contents.muteChoices.all())
        {
            auto* devices = choices->createNewChildElement (devicesTag);
            devices->setAttribute (typeAttribute, choice.devices.type);
            devices->setAttribute (inputAttribute, choice.devices.input);
            devices->setAttribute (outputAttribute, choice.devices.output);
            devices->setAttribute (mutedAttribute, choice.muted ? "1" : "0");
        }

        addValue (muteChoicesKey).addChildElement (choices);
    }

    if (contents.pluginState.getSize() > 0)
        addValue (pluginStateKey).setAttribute (valueAttribute, contents.pluginState.toBase64Encoding());

    if (! file.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary (file);

    return root.writeTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}
