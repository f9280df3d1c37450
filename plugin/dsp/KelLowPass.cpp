#include "KelLowPass.h"

void KelLowPass::processPair (KelLowPass& first,
                              float* firstSamples,
                              KelLowPass& second,
                              float* secondSamples,
                              int numSamples,
                              NoiseKernels::Integration* integration) noexcept
{
    const LowPassKernels::Channel a{first.coefficients, first.state, firstSamples};
    const LowPassKernels::Channel b{second.coefficients, second.state, secondSamples};

    if (integration != nullptr)
        LowPassKernels::filterPairIntegrating (a, b, numSamples, *integration);
    else
        LowPassKernels::filterPair (a, b, numSamples);
}
