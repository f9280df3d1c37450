// Feeds arbitrary bytes to setStateInformation, as a host would from a project
// file that may be damaged or hostile. Nothing may crash, hang or grow without
// bound, a blob that does not unwrap to a state changes nothing, and a state
// that is taken leaves every parameter finite and in range and the sound finite.
#include "MurelAudioProcessor.h"
#include "state/KelParameters.h"
#include "state/KelStateBlob.h"

#include <cmath>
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
    juce::AudioBuffer<float> block{2, 64};
};

/** One block of a fixed loud signal through whatever the state set. */
bool processesFinitely (MurelAudioProcessor& processor, juce::AudioBuffer<float>& block)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (channel, i, (i % 16 < 8 ? 0.9f : -0.9f) * (channel == 0 ? 1.0f : 0.5f));

    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (block.getSample (channel, i)))
                return false;

    return std::isfinite (processor.getTailLengthSeconds());
}

/** Whether a block of silence comes out with the dark design's noise bed in it. */
bool soundsDark (MurelAudioProcessor& processor, juce::AudioBuffer<float>& block)
{
    // What an earlier block left in the filters would sound in silence too.
    processor.reset();

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        juce::FloatVectorOperations::clear (block.getWritePointer (channel), block.getNumSamples());

    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    return block.getMagnitude (0, block.getNumSamples()) > 0.0f;
}

std::vector<float> reset (MurelAudioProcessor& processor)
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
    static const auto prepared = [&processor]
    {
        processor.prepareToPlay (48000.0, 64);
        return true;
    }();
    (void) prepared;
    const auto length = static_cast<int> (juce::jmin<size_t> (size, 1 << 20));

    const auto before = reset (processor);
    processor.setStateInformation (data, length);

    if (soundsDark (processor, fixture.block) != (processor.getDesignMode() == DesignMode::Dark))
        std::abort();

    if (KelStateBlob::parse (data, length) == nullptr)
    {
        // Rejected: nothing may have changed.
        if (processor.getWindowWidth() != 321 || processor.getDesignMode() != DesignMode::Dark)
            std::abort();

        for (int i = 0; i < processor.getParameters().size(); ++i)
            if (processor.getParameters()[i]->getValue() != before[(size_t) i])
                std::abort();

        // Saving the unchanged state would only repeat the same work.
        return 0;
    }

    // Taken: every parameter finite and in its range, and the sound finite.
    for (const auto& spec : KelParameters::all)
    {
        const auto value = processor.getParameterTree().getRawParameterValue (spec.id)->load();

        if (! std::isfinite (value) || value < spec.start || value > spec.end)
            std::abort();
    }

    if (! processesFinitely (processor, fixture.block))
        std::abort();

    // Whatever it held must save again.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
