#pragma once

#include "NoiseKernels.h"

// The low-pass's loops as plain functions: KelLowPass owns the coefficients
// and state and calls them. Each does exactly what the framework's
// juce::dsp::IIR::Filter<float> does with second-order coefficients: the same
// transposed direct form II operations in the same order, and the same
// snapping of tiny state values to zero after each block.

namespace LowPassKernels
{
/** Coefficients already divided by a0. */
struct Coefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

/** The filter's running state: the transposed form's two delays. */
struct State
{
    float lv1 = 0.0f, lv2 = 0.0f;
};

/** One channel's filter and samples for a block. */
struct Channel
{
    const Coefficients& coefficients;
    State& state;
    float* samples;
};

/** Filters one channel in place. */
void filter (const Channel& channel, int numSamples) noexcept;

/** Two filters over two channels of the same length, in one loop: each
    filter is one long chain of dependent operations, and two chains run side
    by side overlap, where one after the other they cannot.
*/
void filterPair (const Channel& first, const Channel& second, int numSamples) noexcept;

/** filterPair() that also runs the noise's integrator, two values a frame,
    as a third chain in the same loop.
*/
void filterPairIntegrating (const Channel& first,
                            const Channel& second,
                            int numSamples,
                            NoiseKernels::Integration& integration) noexcept;
} // namespace LowPassKernels
