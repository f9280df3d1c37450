#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// The one main of the unit and the hosted tests. The plug-in reads and writes
// per-user settings, and tests must never touch the real user's: the process
// gets a throw-away home before any instance is made. A suite that must let go
// of something while the framework still runs does it in a gtest Environment.
int main (int argc, char** argv)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("murel-test-home", "", false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
