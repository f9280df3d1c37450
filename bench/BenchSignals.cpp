/*
 * Builds a stereo test signal once and deals it out block by block, so that repeated measurements
 * see the same input. The signal is a function-local static made from a fixed seed and shared
 * read-only, while each feed keeps its own position. Constructing a feed with its default source
 * already builds the signal, which keeps that cost out of a timed loop.
 */
#include "BenchSignals.h"

namespace BenchSignals
{
const juce::AudioBuffer<float>& gateSignal()
{
    static const auto signal = []
    {
        constexpr int sampleRate = 48000;
        constexpr int length = 4 * sampleRate;
        juce::AudioBuffer<float> buffer (2, length);
        buffer.clear();

        juce::Random random (20240611);
        const float levels[] = {0.5f, 0.05f, 0.9f, 0.005f, 0.2f, 0.7f};

        for (int channel = 0; channel < 2; ++channel)
        {
            auto* data = buffer.getWritePointer (channel);
            // The right channel's bursts start later, so the two gates move apart.
            int start = channel * sampleRate / 10;
            int burst = 0;

            while (start < length)
            {
                // Bursts last 12000 to 27999 samples and the gaps after them 9600 to 21599, so
                // roughly 0.25 to 0.58 s of noise and 0.2 to 0.45 s of silence.
                const auto burstLength = sampleRate / 4 + random.nextInt (sampleRate / 3);
                const auto level = levels[(burst++ + channel) % juce::numElementsInArray (levels)];
                const auto end = juce::jmin (length, start + burstLength);

                for (int i = start; i < end; ++i)
                    data[i] = level * (2.0f * random.nextFloat() - 1.0f);

                start = end + sampleRate / 5 + random.nextInt (sampleRate / 4);
            }
        }

        return buffer;
    }();

    return signal;
}

void Feed::next (juce::AudioBuffer<float>& destination)
{
    const auto numSamples = destination.getNumSamples();
    const auto channels = juce::jmin (2, destination.getNumChannels());

    // Blocks are never split across the end: at 4096 samples, 46 blocks fit into 192000 and the
    // last 3584 samples are skipped. A block must not be longer than the source.
    if (position + numSamples > source.getNumSamples())
        position = 0;

    for (int channel = 0; channel < channels; ++channel)
        destination.copyFrom (channel, 0, source, channel, position, numSamples);

    position += numSamples;
}
} // namespace BenchSignals
