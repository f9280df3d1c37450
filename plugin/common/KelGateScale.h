#pragma once

/** The gate's scales, shared by its signal path, its parameters and its
    meters: levels in dB from silence up to the top of the Frontier range,
    cutoffs in Hz from the closed filter to the open one.
*/
namespace KelGateScale
{
/** Silence: a level never reads lower. Also the bottom of the Frontier range
    and of the meters, where a meter shows no bar.
*/
inline constexpr float floorDb = -60.0f;

/** The top of the Frontier range, and the level at which a meter is full. */
inline constexpr float topDb = 6.0f;

/** The fully closed filter's cutoff. */
inline constexpr float minCutoff = 20.0f;

/** The decades from the closed cutoff to the open one: a meter's overlay spans them. */
inline constexpr int cutoffDecades = 3;

/** A frequency a whole number of decades higher. */
constexpr float decadesAbove (float frequency, int decades) noexcept
{
    for (int i = 0; i < decades; ++i)
        frequency *= 10.0f;
    return frequency;
}

/** The fully open filter's cutoff (20 kHz), where the sample rate leaves room for it. */
inline constexpr float maxCutoff = decadesAbove (minCutoff, cutoffDecades);

/** Where it does not, the open cutoff is this share of the Nyquist frequency:
    a filter tuned at Nyquist itself would be unstable. A double, so that the
    ceiling is formed in double before it is rounded to float.
*/
inline constexpr double nyquistShare = 0.95;
} // namespace KelGateScale
