#include "KelDarkCharacter.h"

void KelDarkCharacter::prepare (int maximumBlockSize)
{
    noise.reset();
    noise.noiseLevel = noiseLevel;

    const auto size = 2 * static_cast<size_t> (juce::jmax (0, maximumBlockSize));
    whites.assign (size, 0.0f);
    gains.assign (size, 0.0f);
    browns.assign (size, 0.0f);
}

void KelDarkCharacter::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    noise.addNoise (block, [this] (float* samples, size_t count)
                    { saturator.process (samples, count); });
}

bool KelDarkCharacter::fits (int numChannels, int numSamples) const noexcept
{
    return numChannels == 2 && numSamples > 0 && 2 * static_cast<size_t> (numSamples) <= whites.size();
}

KelNoiseGenerator::Integrator KelDarkCharacter::begin (int numSamples) noexcept
{
    noise.drawBlock (2, static_cast<size_t> (numSamples), whites.data(), gains.data());
    return noise.beginIntegration (whites.data(), browns.data());
}

void KelDarkCharacter::finish (juce::AudioBuffer<float>& buffer, const KelNoiseGenerator::Integrator& integrator) noexcept
{
    noise.endIntegration (integrator);

    const auto numSamples = static_cast<size_t> (buffer.getNumSamples());
    constexpr size_t run = 64; // saturate while the noisy samples are in cache

    for (size_t channel = 0; channel < 2; ++channel)
    {
        auto* out = buffer.getWritePointer (static_cast<int> (channel));
        const auto offset = channel * numSamples;

        for (size_t start = 0; start < numSamples; start += run)
        {
            const auto count = juce::jmin (run, numSamples - start);
            noise.mixInto (out + start, whites.data() + offset + start, browns.data() + offset + start, gains.data() + offset + start, count);
            saturator.process (out + start, count);
        }
    }
}
