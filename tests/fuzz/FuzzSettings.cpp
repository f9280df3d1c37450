// Feeds arbitrary bytes to the per-user settings file as it is read when a new
// instance starts. Start-up must always succeed with a usable width and design,
// and the file must never be rewritten without an explicit save.
#include "PluginProcessor.h"

#include <cstdlib>

namespace
{
struct Fixture
{
    Fixture()
    {
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("murel-fuzz-settings-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        settingsFile = juce::File ("~/Tarvo/Murel/Murel.settings");
        settingsFile.getParentDirectory().createDirectory();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File settingsFile;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    // Never destroyed: JUCE's shutdown must not race the fuzzer's own exit handlers.
    static auto& fixture = *new Fixture();

    if (! fixture.settingsFile.replaceWithData (data, size))
        std::abort();

    {
        MurelAudioProcessor processor;

        if (processor.darkModeActive.load() != (processor.designMode == DesignMode::Dark))
            std::abort();

        (void) processor.loadSetting ("windowSizeGlobal", 200);
    }

    // An empty file is written as no file at all.
    juce::MemoryBlock after;
    if (size == 0 ? fixture.settingsFile.exists()
                  : (! fixture.settingsFile.loadFileAsData (after) || after != juce::MemoryBlock (data, size)))
        std::abort();

    return 0;
}
