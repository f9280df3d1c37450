#pragma once

#include "dsp/kernels/SaturatorKernels.h"

#include <cstddef>

/** Replaces samples by their hyperbolic tangent, giving exactly what the C
    library's tanhf gives for every input.

    tanhf is most of the dark design's cost. Where the C library's tanhf is
    known code (glibc's long-standing single-precision tanhf and expm1f on x86),
    the same arithmetic runs four, eight or sixteen samples at a time, operation for
    operation, so every result is bit-identical; inputs outside its range
    (zero, tiny, |x| >= 22, infinities, NaN) go to tanhf itself. Anywhere else,
    and if a check against tanhf at start-up finds any difference, tanhf is
    called per sample.
*/
class KelSaturator
{
public:
    /** Decides once, on the calling thread, which path runs (not real-time safe). */
    KelSaturator();

    /** tanhf on every sample, in place. Real-time safe. */
    void process (float* samples, std::size_t count) const noexcept { SaturatorKernels::run (path, samples, static_cast<int> (count)); }

private:
    SaturatorKernels::Path path = SaturatorKernels::Path::scalar;
};
