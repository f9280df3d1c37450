#include "support/TestHelpers.h"
#include "dsp/KelDarkCharacter.h"
#include "dsp/kernels/NoiseKernels.h"

#include <random>

namespace
{
/** The noise source written out plainly over the standard library's engine,
    as an independent check of the optimised generator.
*/
struct ReferenceNoise
{
    std::minstd_rand engine{1};
    float brown = 0.0f;
    float level = KelDarkCharacter::noiseLevel;

    float draw (float a, float b)
    {
        const auto s = engine();
        const auto u = static_cast<float> (s - 1) * std::ldexp (1.0f, -31);
        return u * (b - a) + a;
    }

    float next()
    {
        const auto w = draw (-1.0f, 1.0f);
        brown = brown * 0.995f + w * 0.02f;
        const auto m = w * 0.707f + std::max (-1.0f, std::min (1.0f, brown));
        const auto g = draw (0.95f, 1.05f);
        return (g * m) * level;
    }
};

/** Adds the noise alone, with no stage after it. */
void addNoise (KelNoiseGenerator& generator, juce::AudioBuffer<float>& buffer)
{
    generator.addNoise (juce::dsp::AudioBlock<float> (buffer), [] (float*, int) {});
}

juce::AudioBuffer<float> noiseOver (KelNoiseGenerator& generator, int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    addNoise (generator, buffer);
    return buffer;
}

KelNoiseGenerator& prepared (KelNoiseGenerator& generator, float level)
{
    KelDspSpec spec{48000.0, 512, 2};
    generator.prepare (spec);
    generator.noiseLevel = level;
    return generator;
}
} // namespace

TEST (NoiseSource, EngineMatchesTheMinimalStandardSequence)
{
    // The engine's step, as the kernels take it.
    const auto step = [] (std::uint32_t state)
    { return NoiseKernels::multiplyMod (state, NoiseKernels::engineMultiplier); };

    std::uint32_t state = 1;
    std::minstd_rand reference (1);

    for (int i = 0; i < 1000000; ++i)
    {
        state = step (state);
        ASSERT_EQ (state, reference()) << "step " << i;
    }

    // The 10000th value from seed 1 is the published check value.
    std::uint32_t value = 1;
    for (int i = 0; i < 10000; ++i)
        value = step (value);
    EXPECT_EQ (value, 399268537u);
}

TEST (NoiseSource, AddsExactlyTheSpecifiedSequenceAcrossBlocksAndChannels)
{
    KelNoiseGenerator generator;
    prepared (generator, KelDarkCharacter::noiseLevel);
    ReferenceNoise reference;
    reference.level = KelDarkCharacter::noiseLevel;

    for (int block = 0; block < 20; ++block)
    {
        const auto buffer = noiseOver (generator, 2, 333);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 333; ++i)
                ASSERT_EQ (buffer.getSample (c, i), reference.next()) << block << " " << c << " " << i;
    }
}

TEST (NoiseSource, ChannelOneContinuesWhereChannelZeroEnded)
{
    KelNoiseGenerator stereo, mono;
    const auto twoChannels = noiseOver (prepared (stereo, KelDarkCharacter::noiseLevel), 2, 64);
    const auto oneChannel = noiseOver (prepared (mono, KelDarkCharacter::noiseLevel), 1, 128);

    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ (twoChannels.getSample (0, i), oneChannel.getSample (0, i));
        ASSERT_EQ (twoChannels.getSample (1, i), oneChannel.getSample (0, 64 + i));
    }
}

TEST (NoiseSource, StaysWithinItsBoundAndAddsToTheSignal)
{
    KelNoiseGenerator generator;
    prepared (generator, KelDarkCharacter::noiseLevel);
    const auto bound = 1.05f * (0.707f + 1.0f) * KelDarkCharacter::noiseLevel;

    for (int block = 0; block < 200; ++block)
    {
        const auto buffer = noiseOver (generator, 2, 512);
        ASSERT_LE (TestHelpers::peak (buffer), bound * 1.0001f);
    }

    KelNoiseGenerator a, b;
    prepared (a, KelDarkCharacter::noiseLevel);
    prepared (b, KelDarkCharacter::noiseLevel);
    auto signal = TestHelpers::constant (2, 100, 0.25f);
    addNoise (a, signal);
    const auto noise = noiseOver (b, 2, 100);

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (signal.getSample (1, i), 0.25f + noise.getSample (1, i));
}

TEST (NoiseSource, EmptyBlocksConsumeNothingAndPrepareOnlyClearsTheBrownState)
{
    KelNoiseGenerator withEmpty, plain;
    prepared (withEmpty, KelDarkCharacter::noiseLevel);
    prepared (plain, KelDarkCharacter::noiseLevel);

    noiseOver (withEmpty, 0, 0);
    noiseOver (withEmpty, 2, 0);
    EXPECT_EQ (noiseOver (withEmpty, 2, 32).getSample (1, 31), noiseOver (plain, 2, 32).getSample (1, 31));

    // After a new prepare the white and gain draws continue, the integrator restarts.
    KelNoiseGenerator generator;
    prepared (generator, KelDarkCharacter::noiseLevel);
    noiseOver (generator, 1, 1000);
    prepared (generator, KelDarkCharacter::noiseLevel);

    ReferenceNoise reference;
    reference.level = KelDarkCharacter::noiseLevel;
    for (int i = 0; i < 1000; ++i)
        reference.next();
    reference.brown = 0.0f;

    const auto after = noiseOver (generator, 1, 500);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ (after.getSample (0, i), reference.next()) << i;
}
