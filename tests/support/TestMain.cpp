#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <utility>

// The one main of the unit and the hosted tests. The plug-in reads and writes
// per-user settings, and tests must never touch the real user's: the process
// gets a throw-away home before any instance is made. A suite that must let go
// of something while the framework still runs does it in a gtest Environment.
int main (int argc, char** argv)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("murel-test-home", "", false);
    home.createDirectory();

#if JUCE_WINDOWS
    // Windows finds the user's folders through the shell, not the environment:
    // the plug-in's and the Standalone's settings are moved into the throw-away
    // home for the run, and whatever was there before comes back afterwards.
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    // The folders, and the names they are kept under meanwhile.
    const std::pair<juce::File, const char*> userSettings[] = {
        {appData.getChildFile ("Tarvo").getChildFile ("Murel"), "plug-in"},
        {appData.getChildFile ("Murel"), "standalone"}};
    const auto kept = home.getChildFile ("kept");
    kept.createDirectory();

    for (const auto& [settings, keptName] : userSettings)
        if (settings.exists())
            settings.moveFileTo (kept.getChildFile (keptName));
#else
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
#endif

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

#if JUCE_WINDOWS
    for (const auto& [settings, keptName] : userSettings)
    {
        settings.deleteRecursively();
        const auto original = kept.getChildFile (keptName);

        if (original.exists())
            original.moveFileTo (settings);
    }
#endif

    home.deleteRecursively();
    return result;
}
