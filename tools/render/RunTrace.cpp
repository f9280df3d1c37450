#include "RunTrace.h"

namespace MurelRender
{
RunTrace::RunTrace (int columns, juce::int64 samples, int channels, double rate) :
    numColumns (juce::jmax (1, columns)), totalSamples (juce::jmax<juce::int64> (1, samples)),
    numChannels (juce::jlimit (1, 2, channels)), sampleRate (rate > 0.0 ? rate : 48000.0),
    inputs (static_cast<size_t> (numColumns * numChannels)), outputs (inputs.size()), levels (inputs.size()),
    cutoffs (inputs.size())
{
}

int RunTrace::columnFor (juce::int64 sample) const
{
    return static_cast<int> (juce::jlimit<juce::int64> (0, numColumns - 1, sample * numColumns / totalSamples));
}

void RunTrace::addSamples (std::vector<Range>& ranges, const juce::AudioBuffer<float>& block, juce::int64 startSample)
{
    const auto channels = juce::jmin (numChannels, block.getNumChannels());

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* data = block.getReadPointer (channel);

        for (int i = 0; i < block.getNumSamples(); ++i)
            if (std::isfinite (data[i]))
                ranges[index (channel, columnFor (startSample + i))].include (data[i]);
    }
}

void RunTrace::addInput (const juce::AudioBuffer<float>& block, juce::int64 startSample)
{
    addSamples (inputs, block, startSample);
}

void RunTrace::addOutput (const juce::AudioBuffer<float>& block, juce::int64 startSample)
{
    addSamples (outputs, block, startSample);
}

void RunTrace::addDisplay (juce::int64 startSample, int numSamples, const float newLevels[2], const float newCutoffs[2])
{
    const auto first = columnFor (startSample);
    const auto last = columnFor (startSample + juce::jmax (1, numSamples) - 1);

    for (int column = first; column <= last; ++column)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            levels[index (channel, column)].include (newLevels[channel]);
            cutoffs[index (channel, column)].include (newCutoffs[channel]);
        }
    }
}
} // namespace MurelRender
