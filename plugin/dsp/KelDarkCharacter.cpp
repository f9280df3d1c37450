/*
 * Colours filtered audio with noise, then saturation, by one of two routes. For a stereo block
 * that fits, begin() draws the random values and hands out an integration for the caller to run,
 * and finish() mixes the results in. For other blocks begin() returns null and finish() does all
 * the work. Both calls need the same block length, as it fixes where the second channel starts in
 * the shared buffers.
 */
#include "KelDarkCharacter.h"

void KelDarkCharacter::prepare (const KelDspSpec& spec)
{
    noise.prepare (spec);
    noise.noiseLevel = noiseLevel;
    saturator.prepare (spec);

    // The gate never colours more than a control block at a time, whatever
    // the host announced.
    const auto size = 2 * static_cast<size_t> (KelDspSpec::maxControlBlockSize);
    whites.assign (size, 0.0f);
    gains.assign (size, 0.0f);
    browns.assign (size, 0.0f);
}

void KelDarkCharacter::reset() noexcept
{
    noise.reset();
    saturator.reset();
}

NoiseKernels::Integration* KelDarkCharacter::begin (int numChannels, int numSamples) noexcept
{
    // Before prepare() the buffers are empty, so this test also turns every block away.
    if (numChannels != 2 || numSamples <= 0 || 2 * static_cast<size_t> (numSamples) > whites.size())
        return nullptr;

    noise.drawBlock (2, numSamples, whites.data(), gains.data());
    integration = noise.beginIntegration (whites.data(), browns.data());
    return &integration;
}

void KelDarkCharacter::finish (const juce::dsp::AudioBlock<float>& block,
                               const NoiseKernels::Integration* integrated) noexcept
{
    if (integrated == nullptr)
    {
        noise.addNoise (block, [this] (float* samples, int count) { saturator.process (samples, count); });
        return;
    }

    noise.endIntegration (*integrated);

    const auto numSamples = static_cast<int> (block.getNumSamples());
    constexpr int run = 64; // saturate while the noisy samples are in cache

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* out = block.getChannelPointer (static_cast<size_t> (channel));
        // The channels are packed by block length: with 300 samples the second one starts at 300,
        // not at 512.
        const auto offset = static_cast<size_t> (channel) * static_cast<size_t> (numSamples);

        for (int start = 0; start < numSamples; start += run)
        {
            const auto count = juce::jmin (run, numSamples - start);
            const auto at = offset + static_cast<size_t> (start);
            noise.mixInto (out + start, whites.data() + at, browns.data() + at, gains.data() + at, count);
            saturator.process (out + start, count);
        }
    }
}
