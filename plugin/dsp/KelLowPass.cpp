#include "KelLowPass.h"

// This file is built without floating-point contraction, so no multiply and
// add fuse into one differently rounded operation. Coefficients and state are
// copied into locals so that the compiler can keep them in registers: the
// samples are floats too and could otherwise alias them.
void KelLowPass::process (float* samples, int numSamples) noexcept
{
    const auto c = coefficients;
    auto s = state;

    for (int i = 0; i < numSamples; ++i)
        step (c, s, samples[i]);

    snap (s);
    state = s;
}

void KelLowPass::processPair (
    KelLowPass& first, float* firstSamples, KelLowPass& second, float* secondSamples, int numSamples) noexcept
{
    processPair (first, firstSamples, second, secondSamples, numSamples, [] (int) {});
}
