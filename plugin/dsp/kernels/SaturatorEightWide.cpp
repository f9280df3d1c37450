// The saturator's eight-lane path. This file alone is compiled with AVX2
// enabled, so it includes no code that could be shared with other files: a
// shared inline function built here could replace the baseline copy elsewhere.

#include "SaturatorWide.h"

#include <cstddef>

#if defined(__AVX2__)
    #if defined(__clang__)
        #pragma STDC FP_CONTRACT OFF
    #endif
    #include "SaturatorLanes.h"

void kelSaturatorProcessEightWide (float* samples, std::size_t count, float (*scalar) (float)) noexcept
{
    KelSaturatorLanes::Lanes<KelSaturatorLanes::Float8>::process (samples, count, scalar);
}
#endif
