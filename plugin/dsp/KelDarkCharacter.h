#pragma once

#include "dsp/KelNoiseGenerator.h"
#include "dsp/KelSaturator.h"

/** The dark design's colour after the filters: a faint noise bed, then tanh
    saturation. (Its third part, the cutoff drift, is a step of each channel.)
*/
class KelDarkCharacter
{
public:
    void prepare();

    /** Adds the noise to every channel of the block and saturates it, a few
        samples at a time while they are in cache. Real-time safe.
    */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

private:
    static constexpr float noiseLevel = 0.002f;

    KelNoiseGenerator noise;
    KelSaturator saturator;
};
