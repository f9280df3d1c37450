/*
 * Mixes white and brown noise into a block in place, drawing from one engine whose state carries
 * over from block to block. Channels are filled one after the other, so the second continues both
 * the random sequence and the brown state where the first stopped. For stereo, the noise therefore
 * depends on how the audio is cut into blocks.
 */
#include "KelNoiseGenerator.h"

void KelNoiseGenerator::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    numChannels = spec.numChannels;
    reset();
}

void KelNoiseGenerator::reset()
{
    // The engine is deliberately left alone: the noise continues its sequence.
    brownState = 0.0f;
}

void KelNoiseGenerator::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto& block = context.getOutputBlock();
    const auto channels = block.getNumChannels();
    const auto samples = block.getNumSamples();

    if (channels == 0 || samples == 0)
        return;

    // Locals let the compiler keep the state in registers across the loop.
    auto engine = randomEngine;
    auto brown = brownState;
    const auto white = whiteDistribution;
    const auto gain = gainDistribution;
    const auto whiteWeight = whiteAmount;
    const auto level = noiseLevel;

    for (size_t channel = 0; channel < channels; ++channel)
    {
        auto* data = block.getChannelPointer (channel);

        for (size_t i = 0; i < samples; ++i)
        {
            const auto w = white (engine);
            // A leaky sum: a constant w of 1 would settle at 0.02 / 0.005 = 4. Only the mixed
            // value below is clamped to -1 .. 1; the state itself is not.
            brown = brown * 0.995f + w * 0.02f;
            const auto m = w * whiteWeight + juce::jmax (-1.0f, juce::jmin (1.0f, brown));
            // Drawn after w on every sample; swapping the two draws would change the whole
            // sequence.
            const auto g = gain (engine);
            data[i] = data[i] + (g * m) * level;
        }
    }

    randomEngine = engine;
    brownState = brown;
}
