#pragma once

#include <cstddef>
#include <cstdint>

// The noise's kernels as plain functions: KelNoiseGenerator keeps the engine's
// state and calls them; the gate's stereo filter loop runs the integrator's steps.

namespace NoiseKernels
{
/** The minimal standard engine's multiplier: state = state * 48271 mod (2^31 - 1). */
constexpr std::uint32_t engineMultiplier = 48271u;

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

/** The range [a, b] that an engine step s (1 .. 2^31 - 2) is mapped onto, as
    ((s - 1) * 2^-31) * (b - a) + a, all in float.
*/
struct Range
{
    float a, b;
};

/** What the noise is made of: the ranges of its white values and of its gain
    flutter, the white part's weight beside the brown, and the overall level.
*/
struct Mix
{
    Range white, gain;
    float whiteWeight, level;
};

/** Draws `count` samples' white and gain values, each sample taking two steps
    of the minimal standard engine (white first), and moves the engine past
    them. Real-time safe.
*/
void draw (std::uint32_t& engineState, Range white, Range gain, float* whites, float* gains, size_t count) noexcept;

/** Adds `count` samples of noise to `out`: draws them, runs the brown
    integrator over them and mixes the two in. Real-time safe.
*/
void addRun (std::uint32_t& engineState, float& brown, const Mix& mix, float* out, size_t count) noexcept;

/** Adds drawn and integrated noise to `out`. Real-time safe. */
void mixInto (
    float* out, const float* whites, const float* browns, const float* gains, const Mix& mix, size_t count) noexcept;

/** One step of the brown noise's integrator. Inline so that it runs inside
    the loops that call it; every caller is built without floating-point
    contraction, so it rounds the same everywhere.
*/
inline float integrate (float brown, float white) noexcept { return brown * 0.995f + white * 0.02f; }

/** The integrator over a drawn stereo block: `whites` and `browns` hold two
    channels' values, channel after channel, and the running value carries
    from one block to the next. It takes two values a frame, so that it runs
    in the filters' stereo loop as a third independent chain (the loop's
    per-frame hook, see KelLowPassPair::process()).
*/
struct Integration
{
    /** The frame's step: the next two values, in order. */
    void operator() (int frame) noexcept
    {
        const auto index = 2 * static_cast<size_t> (frame);
        brown = integrate (brown, whites[index]);
        browns[index] = brown;
        brown = integrate (brown, whites[index + 1]);
        browns[index + 1] = brown;
    }

    const float* whites = nullptr;
    float* browns = nullptr;
    float brown = 0.0f;
};
} // namespace NoiseKernels
