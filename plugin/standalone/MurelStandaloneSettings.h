#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>
#include <vector>

/** The Standalone app's settings file: the audio device setup, the user's
    input-mute choices and the plug-in's last state.

    The file is the one earlier versions of the app wrote (the framework's XML
    properties format, in the same place), so a user's setup carries over. It
    is outside input: the file, and the XML stored in it as text, pass
    KelXmlGate before the framework reads them. A file that is refused, in
    whole or in part, is moved aside to "<name>.damaged" and whatever it held
    that could not be read starts from its default.
*/
class MurelStandaloneSettings
{
public:
    /** The keys. Users' settings files hold them: never rename. */
    static constexpr const char* audioSetupKey = "audioSetup";
    static constexpr const char* pluginStateKey = "filterState";

    /** The mute choices, one for each pair of devices they were made for. */
    static constexpr const char* muteChoicesKey = "inputMuteChoices";

    /** Earlier versions kept one choice for every device: read, never written.
        They also wrote "1" there for everyone, so a "1" without the mark
        muteInputChosen is no choice.
    */
    static constexpr const char* legacyMuteInputKey = "shouldMuteInput";
    static constexpr const char* legacyMuteInputChosenKey = "muteInputChosen";

    /** The most pairs the file remembers; the oldest choice goes first. */
    static constexpr int maxMuteChoices = 32;

    /** An input and an output device, by their type's and their own names. */
    struct DevicePair
    {
        juce::String type, input, output;

        bool operator== (const DevicePair& other) const noexcept
        {
            return type == other.type && input == other.input && output == other.output;
        }
    };

    /** The user ticked or unticked "Mute input" while these devices were open. */
    struct MuteChoice
    {
        DevicePair devices;
        bool muted = true;
    };

    /** The remembered choices, oldest first, one for each pair. */
    class MuteChoices
    {
    public:
        std::optional<bool> find (const DevicePair& devices) const;

        /** Keeps the choice as the newest, forgetting the oldest past maxMuteChoices. */
        void set (const DevicePair& devices, bool muted);

        const std::vector<MuteChoice>& all() const noexcept { return choices; }
        bool isEmpty() const noexcept { return choices.empty(); }

    private:
        std::vector<MuteChoice> choices;
    };

    /** What the file holds; each part empty when absent or unreadable. */
    struct Contents
    {
        /** The audio device manager's state (a DEVICESETUP element). */
        std::unique_ptr<juce::XmlElement> audioSetup;

        /** Only the pairs the user ticked or unticked "Mute input" for. */
        MuteChoices muteChoices;

        /** The plug-in's state, as its getStateInformation wrote it. */
        juce::MemoryBlock pluginState;

        /** True when the file, or a part of it, was refused. */
        bool damaged = false;

        /** False when a damaged file could not be moved aside, so writing
            the file would lose it.
        */
        bool safeToWrite = true;
    };

    /** Where the file lives; users' existing files are found only while these
        stay as they are. */
    static juce::PropertiesFile::Options options();

    /** The user's file: ~/.config/Murel.settings on Linux,
        %APPDATA%\Murel\Murel.settings on Windows.
    */
    static juce::File defaultFile();

    /** Reads the file. A damaged one is moved aside before this returns, so
        the next write cannot lose it.
    */
    static Contents read (const juce::File& file);

    /** Writes the file in full through a temporary file, so a crash or a full
        disk leaves the old file whole. False when it could not be written.
    */
    static bool write (const juce::File& file, const Contents& contents);
};
