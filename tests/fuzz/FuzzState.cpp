// Feeds arbitrary bytes to setStateInformation, as a host would from a project
// file that may be damaged or hostile. Nothing may crash, hang or grow without
// bound, and a blob that does not unwrap to a state changes nothing.
#include "MurelAudioProcessor.h"
#include "state/KelStateBlob.h"

#include <cstdlib>
#include <vector>

namespace
{
struct Fixture
{
    Fixture()
    {
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("murel-fuzz-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    MurelAudioProcessor processor;
};

std::vector<float> reset (MurelAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
    {
        parameter->setValueNotifyingHost (0.25f);
        values.push_back (parameter->getValue());
    }

    processor.windowWidth = 321;
    processor.setDesignMode (DesignMode::Dark);
    return values;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    // Never destroyed: JUCE's shutdown must not race the fuzzer's own exit handlers.
    static auto& fixture = *new Fixture();
    auto& processor = fixture.processor;
    const auto length = static_cast<int> (juce::jmin<size_t> (size, 1 << 20));

    const auto before = reset (processor);
    processor.setStateInformation (data, length);

    if (processor.isDarkModeActive() != (processor.getDesignMode() == DesignMode::Dark))
        std::abort();

    if (KelStateBlob::parse (data, length) == nullptr)
    {
        // Rejected: nothing may have changed.
        if (processor.windowWidth != 321 || processor.getDesignMode() != DesignMode::Dark)
            std::abort();

        for (int i = 0; i < processor.getParameters().size(); ++i)
            if (processor.getParameters()[i]->getValue() != before[(size_t) i])
                std::abort();

        // Saving the unchanged state would only repeat the same work.
        return 0;
    }

    // Taken: whatever it held must save again.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
