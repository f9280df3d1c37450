#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>
#include <vector>

namespace MurelRender
{
/** What a run looked like, boiled down to a fixed number of time columns so
    that a file of any length makes a picture of the same size: per column the
    lowest and highest input and output sample of each channel, and the range
    the followed level and cutoff of each channel went through.
*/
class RunTrace
{
public:
    struct Range
    {
        float low = std::numeric_limits<float>::max();
        float high = std::numeric_limits<float>::lowest();

        bool isEmpty() const { return low > high; }

        void include (float value)
        {
            low = juce::jmin (low, value);
            high = juce::jmax (high, value);
        }
    };

    RunTrace (int numColumns, juce::int64 totalSamples, int numChannels, double sampleRate);

    void addInput (const juce::AudioBuffer<float>& block, juce::int64 startSample);
    void addOutput (const juce::AudioBuffer<float>& block, juce::int64 startSample);

    /** The display values the processor published after a block; they hold
        for every sample of that block.
    */
    void addDisplay (juce::int64 startSample, int numSamples, const float levels[2], const float cutoffs[2]);

    int getNumColumns() const { return numColumns; }
    int getNumChannels() const { return numChannels; }
    double getSampleRate() const { return sampleRate; }
    juce::int64 getTotalSamples() const { return totalSamples; }
    double getLengthSeconds() const { return static_cast<double> (totalSamples) / sampleRate; }

    const Range& input (int channel, int column) const { return inputs[index (channel, column)]; }
    const Range& output (int channel, int column) const { return outputs[index (channel, column)]; }
    const Range& level (int channel, int column) const { return levels[index (channel, column)]; }
    const Range& cutoff (int channel, int column) const { return cutoffs[index (channel, column)]; }

private:
    int columnFor (juce::int64 sample) const;
    size_t index (int channel, int column) const { return static_cast<size_t> (channel * numColumns + column); }
    void addSamples (std::vector<Range>& ranges, const juce::AudioBuffer<float>& block, juce::int64 startSample);

    int numColumns;
    juce::int64 totalSamples;
    int numChannels;
    double sampleRate;
    std::vector<Range> inputs, outputs, levels, cutoffs;
};
} // namespace MurelRender
