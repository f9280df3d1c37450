// Feeds arbitrary bytes to the per-user settings file as it is read when a new
// instance starts (and when a host scans its plug-ins). Reading must always
// succeed, and the file must never be rewritten without an explicit save.
#include "KelSettingsStore.h"

#include <cstdlib>

namespace
{
struct Fixture
{
    Fixture()
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("murel-fuzz-settings");
        folder.createDirectory();
        userFile = folder.getChildFile ("Murel.settings");
        commonFile = folder.getChildFile ("common.settings");
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File userFile, commonFile;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    // Never destroyed: JUCE's shutdown must not race the fuzzer's own exit handlers.
    static auto& fixture = *new Fixture();

    // The same bytes as the user's file and as the all-users fallback.
    if (! fixture.userFile.replaceWithData (data, size) || ! fixture.commonFile.replaceWithData (data, size))
        std::abort();

    {
        KelSettingsStore store (fixture.userFile, fixture.commonFile);
        (void) store.load ("windowSizeGlobal", 200).toString().getIntValue();
        (void) store.load ("designModeGlobal", "Light").toString();
    }

    // An empty file is written as no file at all.
    juce::MemoryBlock after;
    if (size == 0 ? fixture.userFile.exists()
                  : (! fixture.userFile.loadFileAsData (after) || after != juce::MemoryBlock (data, size)))
        std::abort();

    return 0;
}
