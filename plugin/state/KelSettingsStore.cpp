#include "KelSettingsStore.h"

#include "state/KelNumberText.h"
#include "state/KelXmlGate.h"

namespace
{
// The framework's XML properties format: <PROPERTIES><VALUE name=".." val=".."/>...
const juce::String settingsRootTag{"PROPERTIES"};

juce::File defaultFile (bool commonToAllUsers)
{
    auto options = KelSettingsStore::options();
    options.commonToAllUsers = commonToAllUsers;
    return options.getDefaultFile();
}
} // namespace

juce::PropertiesFile::Options KelSettingsStore::options()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Murel";
    options.filenameSuffix = ".settings";
    options.folderName = "Tarvo/Murel";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.processLock = nullptr;
    return options;
}

KelSettingsStore::KelSettingsStore() : KelSettingsStore (defaultFile (false), defaultFile (true)) {}

KelSettingsStore::KelSettingsStore (const juce::File& userSettingsFile, const juce::File& commonSettingsFile) :
    userFile (userSettingsFile)
{
    if (KelXmlGate::checkFile (commonSettingsFile, settingsRootTag) == KelXmlGate::FileVerdict::accepted)
    {
        auto commonOptions = options();
        commonOptions.commonToAllUsers = true;
        commonOptions.doNotSave = true; // not ours to write
        common = std::make_unique<juce::PropertiesFile> (commonSettingsFile, commonOptions);
    }

    if (KelXmlGate::checkFile (userFile, settingsRootTag) != KelXmlGate::FileVerdict::refused)
        openUserFile();
}

void KelSettingsStore::openUserFile()
{
    user = std::make_unique<juce::PropertiesFile> (userFile, options());
    user->setFallbackPropertySet (common.get());
}

juce::var KelSettingsStore::load (const juce::String& key, const juce::var& defaultValue) const
{
    const juce::PropertySet* source = user != nullptr ? user.get() : common.get();

    if (source == nullptr)
        return defaultValue;

    return source->getValue (key, defaultValue.toString());
}

juce::File KelSettingsStore::damagedFileKeptAs (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".damaged");
}

bool KelSettingsStore::keepDamagedFile (const juce::File& file)
{
    const auto keep = damagedFileKeptAs (file);

    if (keep.exists() && ! keep.deleteRecursively())
        return false;

    return file.moveFileTo (keep);
}

void KelSettingsStore::save (const juce::String& key, const juce::var& value)
{
    if (user == nullptr)
    {
        // The user asked to save, so the damaged file makes way, but is kept.
        if (KelXmlGate::checkFile (userFile, settingsRootTag) == KelXmlGate::FileVerdict::refused
            && ! keepDamagedFile (userFile))
            return;

        openUserFile();
    }

    user->setValue (key, value);
    user->saveIfNeeded();
}

KelSettingsStore::Startup KelSettingsStore::loadStartup() const
{
    Startup startup;
    startup.windowWidth = KelNumberText::toInt (load (windowSizeKey, EditorSize::defaultWidth).toString());
    startup.designMode = Utils::designModeFromText (load (designModeKey, Utils::lightDesignText).toString());
    return startup;
}
