#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#if ! JUCE_WINDOWS
    #include <stdlib.h>
#endif

namespace
{
juce::File makeHome()
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
#if JUCE_WINDOWS
    // The folders it stands in for are one per user, so the Windows tests run one at a time.
    auto home = temp.getNonexistentChildFile ("murel-test-home", "", false);
    home.createDirectory();
    return home;
#else
    auto pattern = temp.getChildFile ("murel-test-home-XXXXXX").getFullPathName().toStdString();

    if (mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("murel tests: cannot make a throw-away home");
        std::exit (1);
    }

    return juce::File (pattern);
#endif
}
} // namespace

// The one main of the unit and the hosted tests. The plug-in reads and writes
// per-user settings, and tests must never touch the real user's: the process
// gets a throw-away home before any instance is made. A suite that must let go
// of something while the framework still runs does it in a gtest Environment.
int main (int argc, char** argv)
{
    // ctest -j starts many of these at once: the home is made in one step
    // (a name first found free could be taken by another before it is made).
    const auto home = makeHome();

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
