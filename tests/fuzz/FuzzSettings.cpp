// Feeds arbitrary bytes to the per-user settings file as it is read when a new
// instance starts (and when a host scans its plug-ins). Reading must always
// succeed, the file must never be rewritten without an explicit save, and the
// settings page built from it must give its controls finite values in range
// (a control given NaN keeps scheduling updates of itself and never settles).
#include "MurelAudioProcessor.h"
#include "gui/KelSettingsPanel.h"
#include "state/KelSettingsStore.h"

#include <cmath>
#include <cstdlib>
#include <set>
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
        // A new instance reads the user's file from its home, as in a host.
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        userFile = folder.getChildFile ("Tarvo/Murel/Murel.settings");
        userFile.getParentDirectory().createDirectory();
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
    juce::String shown;
    {
        KelSettingsStore store (fixture.userFile, fixture.userFile);
        (void) store.loadStartup();
        shown = store.load (KelSettingsStore::windowSizeKey, 200).toString() + "\n"
                + store.load (KelSettingsStore::designModeKey, "Light").toString();
    }

    // The settings page as the editor builds it, then one turn of the message
    // loop. What the page is given is only these two texts, and parsing its
    // artwork costs most of a run, so it is built once for each pair of texts
    // (a lone input, as when a finding is replayed, always builds it).
    static std::set<juce::String> shownBefore;

    if (shownBefore.size() > 100000)
        shownBefore.clear();

    if (shownBefore.insert (shown).second)
    {
        MurelAudioProcessor processor;
        const auto shownDesign = processor.getDesignMode();
        KelSettingsPanel page (processor, shownDesign);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);

        for (auto* child : page.getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                if (const auto value = slider->getValue();
                    ! std::isfinite (value) || value < slider->getMinimum() || value > slider->getMaximum())
                    std::abort();
    }

    // An empty file is written as no file at all.
    juce::MemoryBlock after;
    if (size == 0 ? fixture.userFile.exists()
                  : (! fixture.userFile.loadFileAsData (after) || after != juce::MemoryBlock (data, size)))
        std::abort();

    return 0;
}
