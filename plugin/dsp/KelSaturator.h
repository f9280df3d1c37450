#pragma once

#include "dsp/KelDspSpec.h"
#include "dsp/kernels/SaturatorKernels.h"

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
    /** Decides which path runs; the first call in a process checks the
        paths against tanhf (not real-time safe). Until then tanhf runs per
        sample.
    */
    void prepare (const KelDspSpec& spec);

    /** Nothing carries over from one block to the next: nothing to clear. */
    void reset() noexcept {}

    /** tanhf on every sample, in place. Real-time safe. */
    void process (float* samples, int count) const noexcept { SaturatorKernels::run (path, samples, count); }

private:
    SaturatorKernels::Path path = SaturatorKernels::Path::scalar;
};
