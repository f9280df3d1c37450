#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cstdint>

/** Adds a faint bed of white and brown noise to audio, with a small random
    gain flutter on every sample. Fully deterministic: one engine with a fixed
    seed feeds every channel in turn, so the same calls give the same noise on
    every platform and standard library.
*/
class KelNoiseGenerator : public juce::dsp::ProcessorBase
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
            const auto product = static_cast<std::uint64_t> (state) * multiplier;
            // 2^31 = 1 (mod 2^31 - 1), so the high part folds back onto the low part.
            auto folded = static_cast<std::uint32_t> ((product & modulus) + (product >> 31));

            if (folded >= modulus)
                folded -= modulus;

            state = folded;
            return state;
        }
    };

    /** Maps one engine step s (1 .. 2^31 - 2) onto [a, b] as
        ((s - 1) * 2^-31) * (b - a) + a, all in float.
    */
    struct UniformFloat
    {
        float a, b;

        float operator() (MinStdEngine& engine) const noexcept
        {
            const auto unit = static_cast<float> (engine.next() - 1u) * 4.6566128730773926e-10f;
            return unit * (b - a) + a;
        }
    };

    KelNoiseGenerator() = default;
    ~KelNoiseGenerator() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** Linear gain of the added noise; the owner writes it directly. */
    float noiseLevel = 0.01f;

private:
    double sampleRate = 0.0;
    std::uint64_t numChannels = 0;

    MinStdEngine randomEngine;
    UniformFloat whiteDistribution { -1.0f, 1.0f };
    float brownState = 0.0f;
    float whiteAmount = 0.707f;
    UniformFloat gainDistribution { 0.95f, 1.05f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelNoiseGenerator)
};
