#include "KelLowPass.h"

// The framework's arithmetic for order two, operation for operation. This file
// is built without floating-point contraction, so no multiply and add fuse
// into one differently rounded operation.
inline void KelLowPass::step (const Coefficients& c, State& s, float& sample) noexcept
{
    const auto input = sample;
    const auto output = (input * c.b0) + s.lv1;
    sample = output;
    s.lv1 = (input * c.b1) - (output * c.a1) + s.lv2;
    s.lv2 = (input * c.b2) - (output * c.a2);
}

inline void KelLowPass::snap (State& s) noexcept
{
    juce::dsp::util::snapToZero (s.lv1);
    juce::dsp::util::snapToZero (s.lv2);
}

// Coefficients and state are copied into locals so that the compiler can keep
// them in registers: the samples are floats too and could otherwise alias them.
void KelLowPass::process (float* samples, int numSamples) noexcept
{
    const auto c = coefficients;
    auto s = state;

    for (int i = 0; i < numSamples; ++i)
        step (c, s, samples[i]);

    snap (s);
    state = s;
}

void KelLowPass::processPair (KelLowPass& first, float* firstSamples, KelLowPass& second, float* secondSamples, int numSamples) noexcept
{
    const auto c1 = first.coefficients, c2 = second.coefficients;
    auto s1 = first.state, s2 = second.state;

    for (int i = 0; i < numSamples; ++i)
    {
        step (c1, s1, firstSamples[i]);
        step (c2, s2, secondSamples[i]);
    }

    snap (s1);
    snap (s2);
    first.state = s1;
    second.state = s2;
}
