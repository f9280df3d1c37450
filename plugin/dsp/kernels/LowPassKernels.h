#pragma once

#include <juce_dsp/juce_dsp.h>

// The low-pass's loops: KelLowPass owns the coefficients and state and calls
// them. Each does exactly what the framework's juce::dsp::IIR::Filter<float>
// does with second-order coefficients: the same transposed direct form II
// operations in the same order, and the same snapping of tiny state values to
// zero after each block. Whatever runs them must be built without
// floating-point contraction, so that no multiply and add fuse into one
// differently rounded operation (every source under plugin/dsp is).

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

/** The framework's arithmetic for order two, operation for operation. */
inline void step (const Coefficients& c, State& s, float& sample) noexcept
{
    const auto input = sample;
    const auto output = (input * c.b0) + s.lv1;
    sample = output;
    s.lv1 = (input * c.b1) - (output * c.a1) + s.lv2;
    s.lv2 = (input * c.b2) - (output * c.a2);
}

/** The framework's snap to zero at the end of a block. */
inline void snap (State& s) noexcept
{
    juce::dsp::util::snapToZero (s.lv1);
    juce::dsp::util::snapToZero (s.lv2);
}

/** Filters one channel in place. */
void filter (const Channel& channel, int numSamples) noexcept;

/** Two filters over two channels of the same length, in one loop, calling
    `alsoEachFrame (int frame)` once a frame inside it; returns the hook as the
    last frame left it. Each filter is one long chain of dependent operations:
    two chains (and the hook's, a third) side by side overlap, where one after
    the other they cannot.

    Coefficients, state and the hook are copied into locals, so that the
    compiler can keep them in registers: the samples are floats too and could
    otherwise alias them.
*/
template <typename PerFrame>
PerFrame filterPair (const Channel& first, const Channel& second, int numSamples, PerFrame alsoEachFrame) noexcept
{
    const auto c1 = first.coefficients, c2 = second.coefficients;
    auto s1 = first.state, s2 = second.state;
    auto* const samples1 = first.samples;
    auto* const samples2 = second.samples;

    for (int i = 0; i < numSamples; ++i)
    {
        step (c1, s1, samples1[i]);
        step (c2, s2, samples2[i]);
        alsoEachFrame (i);
    }

    snap (s1);
    snap (s2);
    first.state = s1;
    second.state = s2;
    return alsoEachFrame;
}
} // namespace LowPassKernels
