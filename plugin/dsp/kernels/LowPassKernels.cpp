#include "LowPassKernels.h"

#include <juce_dsp/juce_dsp.h>

// This file is built without floating-point contraction, so no multiply and
// add fuse into one differently rounded operation. Coefficients and state are
// copied into locals so that the compiler can keep them in registers: the
// samples are floats too and could otherwise alias them.

namespace
{
using LowPassKernels::Coefficients;
using LowPassKernels::State;

// The framework's arithmetic for order two, operation for operation.
void step (const Coefficients& c, State& s, float& sample) noexcept
{
    const auto input = sample;
    const auto output = (input * c.b0) + s.lv1;
    sample = output;
    s.lv1 = (input * c.b1) - (output * c.a1) + s.lv2;
    s.lv2 = (input * c.b2) - (output * c.a2);
}

void snap (State& s) noexcept
{
    juce::dsp::util::snapToZero (s.lv1);
    juce::dsp::util::snapToZero (s.lv2);
}

// A template only inside this file, so that the stereo loop is written once
// and the step run beside the filters is inlined into it.
template <typename PerFrame>
void runPair (const LowPassKernels::Channel& first,
              const LowPassKernels::Channel& second,
              int numSamples,
              PerFrame&& alsoEachFrame) noexcept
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
}
} // namespace

namespace LowPassKernels
{
void filter (const Channel& channel, int numSamples) noexcept
{
    const auto c = channel.coefficients;
    auto s = channel.state;
    auto* const samples = channel.samples;

    for (int i = 0; i < numSamples; ++i)
        step (c, s, samples[i]);

    snap (s);
    channel.state = s;
}

void filterPair (const Channel& first, const Channel& second, int numSamples) noexcept
{
    runPair (first, second, numSamples, [] (int) {});
}

void filterPairIntegrating (const Channel& first,
                            const Channel& second,
                            int numSamples,
                            NoiseKernels::Integration& integration) noexcept
{
    const auto* whites = integration.whites;
    auto* browns = integration.browns;
    auto brown = integration.brown;

    runPair (first,
             second,
             numSamples,
             [whites, browns, &brown] (int frame)
             {
                 const auto index = 2 * static_cast<size_t> (frame);
                 brown = NoiseKernels::integrate (brown, whites[index]);
                 browns[index] = brown;
                 brown = NoiseKernels::integrate (brown, whites[index + 1]);
                 browns[index + 1] = brown;
             });

    integration.brown = brown;
}
} // namespace LowPassKernels
