// Feeds arbitrary text to the LV2's state restore as the wrapper runs it: the
// saved text's check and decode, then the processor's state reader. Nothing
// may crash, allocate past what the text can hold, or hang; a text that is
// taken decodes to exactly as many bytes as its count says; a state the
// processor refuses changes nothing, and one it takes can be saved again.
#include "MurelAudioProcessor.h"
#include "state/KelBase64Text.h"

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

std::vector<float> distinct (MurelAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
    {
        parameter->setValueNotifyingHost (0.25f);
        values.push_back (parameter->getValue());
    }

    processor.setWindowWidth (321);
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
    const auto* text = reinterpret_cast<const char*> (data);

    juce::MemoryBlock blob;
    const auto decoded = KelBase64Text::decode (text, size, blob);

    if (decoded.failed())
    {
        if (! blob.isEmpty())
            std::abort();
        return 0;
    }

    // What was taken is what the count says, and no more than the text holds.
    size_t count = 0;

    for (const auto* c = text; c < text + size && *c != '.'; ++c)
        count = count * 10 + static_cast<size_t> (*c - '0');

    if (blob.getSize() != count || blob.getSize() * 8 > size * 6)
        std::abort();

    const auto before = distinct (processor);

    if (! processor.restoreState (blob.getData(), static_cast<int> (blob.getSize())))
    {
        if (processor.getWindowWidth() != 321 || processor.getDesignMode() != DesignMode::Dark)
            std::abort();

        for (int i = 0; i < processor.getParameters().size(); ++i)
            if (processor.getParameters()[i]->getValue() != before[(size_t) i])
                std::abort();

        return 0;
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
