#include "KelDarkCharacter.h"

void KelDarkCharacter::prepare()
{
    noise.reset();
    noise.noiseLevel = noiseLevel;
}

void KelDarkCharacter::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    noise.addNoise (block, [this] (float* samples, size_t count)
                    { saturator.process (samples, count); });
}
