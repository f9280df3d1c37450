#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "common/DesignMode.h"
#include "common/EditorSize.h"

#include <memory>

/** The per-user settings file that holds the startup preferences for new
    instances, with the all-users file of the same name as its fallback.

    Either file may have been damaged or written by someone else, and a host
    constructs an instance (so reads them) just to scan its plug-ins. So each
    file is read by the framework only after KelXmlGate has accepted it; a
    refused file counts as absent, is never rewritten silently, and is moved
    aside to "<name>.damaged" by the first explicit save. A damaged all-users
    file never hides the user's own file, and is never written.
*/
class KelSettingsStore
{
public:
    /** The startup preferences' keys. Users' settings files hold them: never rename. */
    static constexpr const char* windowSizeKey = "windowSizeGlobal";
    static constexpr const char* designModeKey = "designModeGlobal";

    /** What a new instance starts with. */
    struct Startup
    {
        int windowWidth = EditorSize::defaultWidth;
        DesignMode designMode = DesignMode::Light;
    };

    /** Where and how the settings file is stored; users' existing files are
        found only while these stay as they are. */
    static juce::PropertiesFile::Options options();

    /** Opens the usual per-user and all-users files. */
    KelSettingsStore();

    /** Opens the given files instead, with the same options. */
    KelSettingsStore (const juce::File& userFile, const juce::File& commonFile);

    /** The stored text for a key (the user's file first, then the all-users
        file), or the default's text when neither holds it.
    */
    juce::var load (const juce::String& key, const juce::var& defaultValue) const;

    /** Stores the value's text under the key in the user's file and writes the
        file at once if anything changed. A damaged file is moved aside first.
    */
    void save (const juce::String& key, const juce::var& value);

    /** The startup preferences, each its default when absent. */
    Startup loadStartup() const;

    /** Where a damaged settings file is kept: beside it, as "<name>.damaged". */
    static juce::File damagedFileKeptAs (const juce::File& file);

    /** Moves a damaged settings file aside to damagedFileKeptAs, replacing an
        older damaged copy. False when it could not be moved, so the caller
        must not write over it.
    */
    static bool keepDamagedFile (const juce::File& file);

private:
    void openUserFile();

    const juce::File userFile;
    // The user's file refers to the all-users one as its fallback, so it is
    // declared after it and destroyed first.
    std::unique_ptr<juce::PropertiesFile> common, user;

    JUCE_DECLARE_NON_COPYABLE (KelSettingsStore)
};
