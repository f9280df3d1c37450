#include "LowPassKernels.h"

namespace LowPassKernels
{
void filter (const Channel& channel, int numSamples) noexcept
{
    // Locals, so that the compiler can keep them in registers (see filterPair()).
    const auto c = channel.coefficients;
    auto s = channel.state;
    auto* const samples = channel.samples;

    for (int i = 0; i < numSamples; ++i)
        step (c, s, samples[i]);

    snap (s);
    channel.state = s;
}
} // namespace LowPassKernels
