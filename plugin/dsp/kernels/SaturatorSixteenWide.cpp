// The saturator's sixteen-lane path. This file alone is compiled with AVX-512
// enabled, so it includes no code that could be shared with other files: a
// shared inline function built here could replace the baseline copy elsewhere.

#include "SaturatorWide.h"

#include <cstddef>

#if defined(__AVX512F__)
    #if defined(__clang__)
        #pragma STDC FP_CONTRACT OFF
    #endif
    #include "SaturatorLanes.h"

void kelSaturatorProcessSixteenWide (float* samples, std::size_t count, float (*scalar) (float)) noexcept
{
    KelSaturatorLanes::Lanes<KelSaturatorLanes::Float16>::process (samples, count, scalar);
}
#endif
