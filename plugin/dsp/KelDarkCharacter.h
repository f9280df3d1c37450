#pragma once

#include "dsp/KelDspSpec.h"
#include "dsp/KelNoiseGenerator.h"
#include "dsp/KelSaturator.h"

#include <vector>

/** The dark design's colour after the filters: a faint noise bed, then tanh
    saturation. (Its third part, the cutoff drift, is a step of each channel.)
*/
class KelDarkCharacter
{
public:
    /** Makes room for stereo blocks of up to the maximum block size to be
        coloured while they are filtered, and resets (not real-time safe).
    */
    void prepare (const KelDspSpec& spec);

    /** Restarts the noise's integrator; its random sequence continues. */
    void reset() noexcept;

    /** Adds the noise to every channel of the block and saturates it, a few
        samples at a time while they are in cache. Real-time safe.
    */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** The same colour for a stereo block, in two halves around the filtering:
        begin() draws the block's noise and returns the noise's integrator,
        which the filter loop runs once per frame (`integrator (frame)`); then
        finish() colours the filtered block. Only for blocks that fit().
    */
    bool fits (int numChannels, int numSamples) const noexcept;
    KelNoiseGenerator::Integrator begin (int numSamples) noexcept;
    void finish (juce::AudioBuffer<float>& buffer, const KelNoiseGenerator::Integrator& integrator) noexcept;

private:
    static constexpr float noiseLevel = 0.002f;

    KelNoiseGenerator noise;
    KelSaturator saturator;
    std::vector<float> whites, gains, browns; // two channels' worth, channel after channel
};
