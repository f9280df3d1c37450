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

/** The fully open filter's cutoff, where the sample rate leaves room for it. */
inline constexpr float maxCutoff = 20000.0f;

/** The decades from the closed cutoff to the open one: a meter's overlay spans them. */
inline constexpr float cutoffDecades = 3.0f;
static_assert (minCutoff * 10.0f * 10.0f * 10.0f == maxCutoff, "cutoffDecades must match the cutoffs");
} // namespace KelGateScale
