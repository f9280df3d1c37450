#include "NoiseKernels.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>

namespace
{
/** Samples per batch of engine steps (two steps each). */
constexpr size_t batchSize = 16;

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
            power = NoiseKernels::multiplyMod (power, multiplier);

        powers[k] = power;
    }

    return powers;
}

// The multipliers that take a batch's first state to each of its samples' steps.
constexpr auto whitePowers = powersOf<batchSize> (NoiseKernels::engineMultiplier, 1, 2);
constexpr auto gainPowers = powersOf<batchSize> (NoiseKernels::engineMultiplier, 2, 2);

float map (NoiseKernels::Range range, std::uint32_t step) noexcept
{
    // step - 1 < 2^31: the signed conversion gives the same float and vectorises.
    const auto unit = static_cast<float> (static_cast<std::int32_t> (step - 1u)) * 4.6566128730773926e-10f;
    return unit * (range.b - range.a) + range.a;
}

/** Draws `count` (at most batchSize) samples' values.

    The engine is one long dependency chain. A batch of steps is instead
    computed side by side from the batch's first state s as s * a^k mod p,
    which gives the very same numbers without waiting on each other: sample
    k of the batch draws its white value from step 2k + 1, its gain from 2k + 2.
    Inlined, so that each caller's loop sees its own arrays and bounds.
*/
forcedinline void drawBatch (std::uint32_t& engineState,
                             NoiseKernels::Range white,
                             NoiseKernels::Range gain,
                             float* whites,
                             float* gains,
                             size_t count) noexcept
{
    for (size_t k = 0; k < count; ++k)
    {
        whites[k] = map (white, NoiseKernels::multiplyMod (engineState, whitePowers[k]));
        gains[k] = map (gain, NoiseKernels::multiplyMod (engineState, gainPowers[k]));
    }

    engineState = NoiseKernels::multiplyMod (engineState, gainPowers[count - 1]);
}

float withNoise (float sample, float white, float brown, float gain, const NoiseKernels::Mix& mix) noexcept
{
    const auto m = white * mix.whiteWeight + std::max (-1.0f, std::min (1.0f, brown));
    return sample + (gain * m) * mix.level;
}
} // namespace

namespace NoiseKernels
{
void draw (std::uint32_t& engineState, Range white, Range gain, float* whites, float* gains, size_t count) noexcept
{
    // A local lets the compiler keep the state in a register across batches.
    auto state = engineState;

    for (size_t start = 0; start < count; start += batchSize)
        drawBatch (state,
                   white,
                   gain,
                   whites + start,
                   gains + start,
                   count - start < batchSize ? count - start : batchSize);

    engineState = state;
}

void addRun (std::uint32_t& engineState, float& brown, const Mix& mix, float* out, size_t count) noexcept
{
    // Locals let the compiler keep the state in registers across the loop.
    auto state = engineState;
    auto integrated = brown;
    const auto local = mix;
    float whites[batchSize], gains[batchSize];

    for (size_t start = 0; start < count; start += batchSize)
    {
        const auto length = count - start < batchSize ? count - start : batchSize;
        drawBatch (state, local.white, local.gain, whites, gains, length);

        // The integrator is a true chain; keep it in a loop of its own.
        for (size_t k = 0; k < length; ++k)
        {
            integrated = integrate (integrated, whites[k]);
            out[start + k] = withNoise (out[start + k], whites[k], integrated, gains[k], local);
        }
    }

    engineState = state;
    brown = integrated;
}

void mixInto (
    float* out, const float* whites, const float* browns, const float* gains, const Mix& mix, size_t count) noexcept
{
    const auto local = mix;

    for (size_t k = 0; k < count; ++k)
        out[k] = withNoise (out[k], whites[k], browns[k], gains[k], local);
}
} // namespace NoiseKernels
