#pragma once

#include "dsp/KelDspSpec.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

namespace KelNoiseDetail
{
/** a * b mod (2^31 - 1) for a, b in 1 .. 2^31 - 2. */
constexpr std::uint32_t multiplyMod (std::uint32_t a, std::uint32_t b) noexcept
{
    // 2^31 = 1 (mod 2^31 - 1), so the high part folds back onto the low part. One
    // fold leaves a value below 2^32, a second one below the modulus: the product
    // is never a multiple of the prime, so the result is never the modulus itself.
    // No comparison, so a loop of these vectorises.
    const auto product = static_cast<std::uint64_t> (a) * b;
    const auto folded = static_cast<std::uint32_t> ((product & 2147483647u) + (product >> 31));
    return (folded & 2147483647u) + (folded >> 31);
}

/** multiplier^(first + k * stride) mod (2^31 - 1) for k = 0 .. count - 1. */
template <size_t count>
constexpr std::array<std::uint32_t, count> powersOf (std::uint32_t multiplier, int first, int stride) noexcept
{
    std::array<std::uint32_t, count> powers{};
    std::uint32_t power = 1;
    int exponent = 0;

    for (size_t k = 0; k < count; ++k)
    {
        for (const auto target = first + static_cast<int> (k) * stride; exponent < target; ++exponent)
            power = multiplyMod (power, multiplier);

        powers[k] = power;
    }

    return powers;
}
} // namespace KelNoiseDetail

/** Adds a faint bed of white and brown noise to audio, with a small random
    gain flutter on every sample. Fully deterministic: one engine with a fixed
    seed feeds every channel in turn, so the same calls give the same noise on
    every platform and standard library.
*/
class KelNoiseGenerator
{
public:
    /** Park-Miller "minimal standard" generator: state = state * 48271 mod (2^31 - 1).
        Implemented here rather than taken from <random> so that the sequence and
        its cost do not depend on the standard library.
    */
    struct MinStdEngine
    {
        static constexpr std::uint32_t modulus = 2147483647u;
        static constexpr std::uint32_t multiplier = 48271u;

        std::uint32_t state = 1;

        std::uint32_t next() noexcept
        {
            state = KelNoiseDetail::multiplyMod (state, multiplier);
            return state;
        }
    };

    /** Maps one engine step s (1 .. 2^31 - 2) onto [a, b] as
        ((s - 1) * 2^-31) * (b - a) + a, all in float.
    */
    struct UniformFloat
    {
        float a, b;

        float operator() (MinStdEngine& engine) const noexcept { return map (engine.next()); }

        float map (std::uint32_t step) const noexcept
        {
            // step - 1 < 2^31: the signed conversion gives the same float and vectorises.
            const auto unit = static_cast<float> (static_cast<std::int32_t> (step - 1u)) * 4.6566128730773926e-10f;
            return unit * (b - a) + a;
        }
    };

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

        // Locals let the compiler keep the state in registers across the loop.
        auto engineState = randomEngine.state;
        auto brown = brownState;
        const auto whiteWeight = whiteAmount;
        const auto level = noiseLevel;
        float whites[batchSize], gains[batchSize];

        for (size_t channel = 0; channel < channels; ++channel)
        {
            auto* data = block.getChannelPointer (channel);

            for (size_t start = 0; start < samples; start += batchSize)
            {
                const auto count = juce::jmin (samples - start, static_cast<size_t> (batchSize));
                drawBatch (engineState, whites, gains, count);
                auto* out = data + start;

                // The integrator is a true chain; keep it in a loop of its own.
                for (size_t k = 0; k < count; ++k)
                {
                    const auto w = whites[k];
                    brown = brown * 0.995f + w * 0.02f;
                    const auto m = w * whiteWeight + juce::jmax (-1.0f, juce::jmin (1.0f, brown));
                    out[k] = out[k] + (gains[k] * m) * level;
                }

                // A call inside the loop above would force its state out of registers.
                shape (out, static_cast<int> (count));
            }
        }

        randomEngine.state = engineState;
        brownState = brown;
    }

    /** addNoise() taken apart, so that the brown noise's integrator (one chain
        through every channel's samples in turn) can run beside other work:
        drawBlock() takes a block's random values, an Integrator runs over
        them in order, and mixInto() adds the noise. Together they give
        exactly what addNoise() gives. Arrays hold numChannels * numSamples
        values, channel after channel.
    */
    void drawBlock (int numChannels, int numSamples, float* whites, float* gains) noexcept
    {
        auto engineState = randomEngine.state;
        const auto total = static_cast<size_t> (numChannels) * static_cast<size_t> (numSamples);

        // The engine runs through the channels in turn, as in addNoise().
        for (size_t start = 0; start < total; start += batchSize)
            drawBatch (engineState,
                       whites + start,
                       gains + start,
                       juce::jmin (total - start, static_cast<size_t> (batchSize)));

        randomEngine.state = engineState;
    }

    /** The integrator over a drawn block, two samples per call. */
    struct Integrator
    {
        const float* whites;
        float* browns;
        float brown;

        void operator() (int pair) noexcept
        {
            const auto index = 2 * static_cast<size_t> (pair);
            brown = brown * 0.995f + whites[index] * 0.02f;
            browns[index] = brown;
            brown = brown * 0.995f + whites[index + 1] * 0.02f;
            browns[index + 1] = brown;
        }
    };

    Integrator beginIntegration (const float* whites, float* browns) const noexcept
    {
        return {whites, browns, brownState};
    }
    void endIntegration (const Integrator& integrator) noexcept { brownState = integrator.brown; }

    /** Adds drawn and integrated noise to samples. */
    void mixInto (float* out, const float* whites, const float* browns, const float* gains, int count) const noexcept
    {
        const auto whiteWeight = whiteAmount;
        const auto level = noiseLevel;
        const auto size = static_cast<size_t> (juce::jmax (0, count));

        for (size_t k = 0; k < size; ++k)
        {
            const auto m = whites[k] * whiteWeight + juce::jmax (-1.0f, juce::jmin (1.0f, browns[k]));
            out[k] = out[k] + (gains[k] * m) * level;
        }
    }

    /** Linear gain of the added noise; the owner writes it directly. */
    float noiseLevel = 0.01f;

private:
    /** Draws the white and gain values of `count` (at most batchSize) samples
        and moves the engine past them.

        The engine is one long dependency chain. A batch of steps is instead
        computed side by side from the batch's first state s as s * a^k mod p,
        which gives the very same numbers without waiting on each other: sample
        k of the batch draws its white value from step 2k + 1, its gain from 2k + 2.
    */
    void drawBatch (std::uint32_t& engineState, float* whites, float* gains, size_t count) const noexcept
    {
        const auto white = whiteDistribution;
        const auto gain = gainDistribution;

        for (size_t k = 0; k < count; ++k)
        {
            whites[k] = white.map (KelNoiseDetail::multiplyMod (engineState, whitePowers[k]));
            gains[k] = gain.map (KelNoiseDetail::multiplyMod (engineState, gainPowers[k]));
        }

        engineState = KelNoiseDetail::multiplyMod (engineState, gainPowers[count - 1]);
    }

    /** Samples per batch of engine steps (two steps each). */
    static constexpr size_t batchSize = 16;

    // The multipliers that take a batch's first state to each of its samples' steps.
    static constexpr auto whitePowers = KelNoiseDetail::powersOf<batchSize> (MinStdEngine::multiplier, 1, 2);
    static constexpr auto gainPowers = KelNoiseDetail::powersOf<batchSize> (MinStdEngine::multiplier, 2, 2);

    MinStdEngine randomEngine;
    UniformFloat whiteDistribution{-1.0f, 1.0f};
    float brownState = 0.0f;
    float whiteAmount = 0.707f;
    UniformFloat gainDistribution{0.95f, 1.05f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelNoiseGenerator)
};
