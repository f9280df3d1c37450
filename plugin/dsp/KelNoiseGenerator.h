#pragma once

#include "dsp/KelDspSpec.h"
#include "dsp/kernels/NoiseKernels.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdint>

/** Adds a faint bed of white and brown noise to audio, with a small random
    gain flutter on every sample. Fully deterministic: one engine with a fixed
    seed feeds every channel in turn, so the same calls give the same noise on
    every platform and standard library.
*/
class KelNoiseGenerator
{
public:
    KelNoiseGenerator() = default;

    /** Resets; the noise sounds the same at every rate and channel count. */
    void prepare (const KelDspSpec& spec);

    /** Restarts the brown integrator. The engine is deliberately left alone:
        the noise continues its sequence.
    */
    void reset() noexcept;

    /** Adds the noise to every channel of the block, and hands each short
        run of noisy samples to `shape (float*, int)` while it is still in
        cache, so that a following per-sample stage costs no second trip over
        the block.
    */
    template <typename Shaper>
    void addNoise (const juce::dsp::AudioBlock<float>& block, Shaper&& shape) noexcept
    {
        const auto channels = block.getNumChannels();
        const auto samples = block.getNumSamples();

        if (channels == 0 || samples == 0)
            return;

        const auto mix = currentMix();

        for (size_t channel = 0; channel < channels; ++channel)
        {
            auto* data = block.getChannelPointer (channel);

            for (size_t start = 0; start < samples; start += runLength)
            {
                const auto count = juce::jmin (samples - start, runLength);
                NoiseKernels::addRun (engineState, brownState, mix, data + start, count);

                // Kept out of the kernel's loop, whose state it would force out of registers.
                shape (data + start, static_cast<int> (count));
            }
        }
    }

    /** addNoise() taken apart, so that the brown noise's integrator (one chain
        through every channel's samples in turn) can run beside other work:
        drawBlock() takes a block's random values, an integration runs over
        them in order, and mixInto() adds the noise. Together they give
        exactly what addNoise() gives. Arrays hold numChannels * numSamples
        values, channel after channel.
    */
    void drawBlock (int numChannels, int numSamples, float* whites, float* gains) noexcept
    {
        // The engine runs through the channels in turn, as in addNoise().
        NoiseKernels::draw (engineState,
                            whiteRange,
                            gainRange,
                            whites,
                            gains,
                            static_cast<size_t> (numChannels) * static_cast<size_t> (numSamples));
    }

    /** The integrator over a drawn stereo block (see NoiseKernels::Integration). */
    NoiseKernels::Integration beginIntegration (const float* whites, float* browns) const noexcept
    {
        return {whites, browns, brownState};
    }
    void endIntegration (const NoiseKernels::Integration& integration) noexcept { brownState = integration.brown; }

    /** Adds drawn and integrated noise to samples. */
    void mixInto (float* out, const float* whites, const float* browns, const float* gains, int count) const noexcept
    {
        NoiseKernels::mixInto (out, whites, browns, gains, currentMix(), static_cast<size_t> (juce::jmax (0, count)));
    }

    /** Linear gain of the added noise; the owner writes it directly (the dark
        design's is KelDarkCharacter::noiseLevel). Silent until then. */
    float noiseLevel = 0.0f;

private:
    NoiseKernels::Mix currentMix() const noexcept { return {whiteRange, gainRange, whiteAmount, noiseLevel}; }

    /** Samples per run in addNoise(): drawn in one call, so that the call
        costs little per sample, and few enough to stay in cache for `shape`.
    */
    static constexpr size_t runLength = 64;

    /** The Park-Miller "minimal standard" engine's state, which the kernels
        step: written out rather than taken from <random>, so that the sequence
        and its cost do not depend on the standard library.
    */
    std::uint32_t engineState = 1;
    NoiseKernels::Range whiteRange{-1.0f, 1.0f};
    float brownState = 0.0f;
    float whiteAmount = 0.707f;
    NoiseKernels::Range gainRange{0.95f, 1.05f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelNoiseGenerator)
};
