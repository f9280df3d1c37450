// Feeds arbitrary bytes to the per-user settings file as it is read when a new
// instance starts (and when a host scans its plug-ins). Reading must always
// succeed, and the file must never be rewritten without an explicit save.
#include "state/KelNumberText.h"
#include "state/KelSettingsStore.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
struct Fixture
{
    Fixture()
    {
        // Two files are written per input: keep them in memory where the system allows.
        const juce::File shm ("/dev/shm");
        const auto base = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
        // One folder per process: parallel runs (-jobs, or two by hand) must not share the file.
        const auto folder = base.getChildFile ("murel-fuzz-settings-" + juce::String (getpid()));
        folder.createDirectory();
        userFile = folder.getChildFile ("Murel.settings");
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File userFile;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    // Never destroyed: JUCE's shutdown must not race the fuzzer's own exit handlers.
    static auto& fixture = *new Fixture();

    if (! fixture.userFile.replaceWithData (data, size))
        std::abort();

    // One file read both as the user's own and as the all-users fallback.
    {
        KelSettingsStore store (fixture.userFile, fixture.userFile);
        (void) store.loadStartup();
        (void) KelNumberText::toDouble (store.load (KelSettingsStore::windowSizeKey, 200).toString()); // as the settings panel reads it
    }

    // An empty file is written as no file at all.
    juce::MemoryBlock after;
    if (size == 0 ? fixture.userFile.exists()
                  : (! fixture.userFile.loadFileAsData (after) || after != juce::MemoryBlock (data, size)))
        std::abort();

    return 0;
}
