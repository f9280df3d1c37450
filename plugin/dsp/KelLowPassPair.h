#pragma once

#include "dsp/KelLowPass.h"

#include <array>

/** The gate's two channels' low-pass filters, run in one loop: each filter is
    one long chain of dependent operations, and two chains side by side
    overlap, where one after the other they cannot. A mono gate uses the
    first alone.
*/
class KelLowPassPair
{
public:
    KelLowPass& operator[] (size_t index) noexcept { return filters[index]; }

    /** Filters two channels of the same length in place, in one loop, and
        calls `alsoEachFrame (int frame)` once a frame inside it: per-sample
        work with a chain of its own (the dark design's noise integrator) runs
        there in the time the filters' chains leave idle. Returns the hook as
        the last frame left it. Like the filters, the hook is built where this
        is called, which must be without floating-point contraction.
    */
    template <typename PerFrame>
    PerFrame process (float* first, float* second, int numSamples, PerFrame alsoEachFrame) noexcept
    {
        return LowPassKernels::filterPair (filters[0].with (first),
                                           filters[1].with (second),
                                           numSamples,
                                           alsoEachFrame);
    }

    void process (float* first, float* second, int numSamples) noexcept
    {
        process (first, second, numSamples, [] (int) {});
    }

private:
    std::array<KelLowPass, 2> filters;
};
