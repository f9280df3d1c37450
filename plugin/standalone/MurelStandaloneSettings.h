#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

/** The Standalone app's settings file: the audio device setup, the user's
    input-mute choice and the plug-in's last state.

    The file is the one earlier versions of the app wrote (the framework's XML
    properties format, in the same place), so a user's setup carries over. It
    is outside input: the file, and the device setup stored in it as XML text,
    pass KelXmlGate before the framework reads them. A file that is refused,
    in whole or in part, is moved aside to "<name>.damaged" and whatever it
    held that could not be read starts from its default.
*/
class MurelStandaloneSettings
{
public:
    /** The keys. Users' settings files hold them: never rename. */
    static constexpr const char* audioSetupKey = "audioSetup";
    static constexpr const char* muteInputKey = "shouldMuteInput";
    static constexpr const char* pluginStateKey = "filterState";

    /** Marks shouldMuteInput as the user's own choice. Earlier versions wrote
        "1" there for everyone, so a "1" without this mark is no choice.
    */
    static constexpr const char* muteInputChosenKey = "muteInputChosen";

    /** What the file holds; each part empty when absent or unreadable. */
    struct Contents
    {
        /** The audio device manager's state (a DEVICESETUP element). */
        std::unique_ptr<juce::XmlElement> audioSetup;

        /** Set only when the user ticked or unticked "Mute input". */
        std::optional<bool> muteInputChoice;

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

    /** The user's file: ~/.config/Murel.settings on Linux. */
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
