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
    /** Makes room for stereo control blocks (up to
        KelDspSpec::maxControlBlockSize) to be coloured while they are
        filtered, and resets (not real-time safe).
    */
    void prepare (const KelDspSpec& spec);

    /** Restarts the noise's integrator; its random sequence continues. */
    void reset() noexcept;

    /** Starts colouring a block. A stereo block that fits the room made has
        its noise drawn now, and the noise's integrator is returned for the
        filters' stereo loop to run; any other block gets nullptr, and
        finish() colours it all. Real-time safe.
    */
    NoiseKernels::Integration* begin (int numChannels, int numSamples) noexcept;

    /** Colours the filtered block: adds the noise to every channel and
        saturates it, a few samples at a time while they are in cache. Takes
        what begin() returned. Real-time safe.
    */
    void finish (const juce::dsp::AudioBlock<float>& block, const NoiseKernels::Integration* integrated) noexcept;

    /** Linear gain of the noise bed. */
    static constexpr float noiseLevel = 0.002f;

private:
    KelNoiseGenerator noise;
    KelSaturator saturator;
    std::vector<float> whites, gains, browns; // two channels' worth, channel after channel
    NoiseKernels::Integration integration;
};
