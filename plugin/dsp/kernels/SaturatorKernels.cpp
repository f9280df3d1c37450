#include "SaturatorKernels.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__) && defined(__GLIBC__)
    #define KEL_SATURATOR_VECTORISED 1
    #include <gnu/libc-version.h>
    // Every operation must round as the C library's does: no fused multiply-adds
    // (the build also passes -ffp-contract=off for this file).
    #if defined(__clang__)
        #pragma STDC FP_CONTRACT OFF
    #endif
    #include "SaturatorLanes.h"
#else
    #define KEL_SATURATOR_VECTORISED 0
#endif

#if KEL_SATURATOR_VECTORISED && defined(MUREL_SATURATOR_WIDE)
    #include "SaturatorWide.h"
#endif

namespace
{
void processScalar (float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        samples[i] = std::tanh (samples[i]);
}

#if KEL_SATURATOR_VECTORISED
float libraryTanh (float x) noexcept { return std::tanh (x); }

bool libraryIsKnown()
{
    // glibc 2.41 began replacing its single-precision functions with new code.
    int major = 0, minor = 0;

    if (std::sscanf (gnu_get_libc_version(), "%d.%d", &major, &minor) != 2)
        return false;

    return major == 2 && minor <= 40;
}

bool matchesLibraryOnSpotCheck (SaturatorKernels::Path path)
{
    // Both signs, every binade the vector path covers, many mantissas.
    constexpr std::uint32_t first = 0x24000000u, last = 0x41b00000u, steps = 8192u;
    float inputs[64], outputs[64];

    for (std::uint32_t done = 0; done < steps;)
    {
        for (int i = 0; i < 64; ++i, ++done)
        {
            const auto bits =
                (first + static_cast<std::uint32_t> ((static_cast<std::uint64_t> (last - first) * done) / steps))
                | ((done & 1u) << 31);
            std::memcpy (&inputs[i], &bits, sizeof (float));
            outputs[i] = inputs[i];
        }

        SaturatorKernels::run (path, outputs, 64);

        for (int i = 0; i < 64; ++i)
        {
            const auto expected = std::tanh (inputs[i]);

            if (std::memcmp (&expected, &outputs[i], sizeof (float)) != 0)
                return false;
        }
    }

    return true;
}

SaturatorKernels::Path choosePath()
{
    if (! libraryIsKnown())
        return SaturatorKernels::Path::scalar;

    for (const auto path :
         {SaturatorKernels::Path::sixteenWide, SaturatorKernels::Path::eightWide, SaturatorKernels::Path::fourWide})
        if (SaturatorKernels::isAvailable (path) && matchesLibraryOnSpotCheck (path))
            return path;

    return SaturatorKernels::Path::scalar;
}
#endif
} // namespace

bool SaturatorKernels::isAvailable (Path candidate) noexcept
{
    switch (candidate)
    {
        case Path::scalar:
            return true;

        case Path::fourWide:
            return KEL_SATURATOR_VECTORISED != 0;

#if KEL_SATURATOR_VECTORISED && defined(MUREL_SATURATOR_WIDE)
        case Path::eightWide:
            return __builtin_cpu_supports ("avx2") != 0;

        case Path::sixteenWide:
            return __builtin_cpu_supports ("avx512f") != 0;
#else
        case Path::eightWide:
        case Path::sixteenWide:
            return false;
#endif
    }

    return false;
}

SaturatorKernels::Path SaturatorKernels::choose()
{
#if KEL_SATURATOR_VECTORISED
    return choosePath();
#else
    return Path::scalar;
#endif
}

void SaturatorKernels::run (Path path, float* samples, int count) noexcept
{
    if (count <= 0)
        return;

#if KEL_SATURATOR_VECTORISED
    const auto size = static_cast<std::size_t> (count);

    if (path == Path::fourWide)
        return KelSaturatorLanes::Lanes<KelSaturatorLanes::Float4>::process (samples, size, libraryTanh);

    #if defined(MUREL_SATURATOR_WIDE)
    if (path == Path::eightWide)
        return kelSaturatorProcessEightWide (samples, size, libraryTanh);

    if (path == Path::sixteenWide)
        return kelSaturatorProcessSixteenWide (samples, size, libraryTanh);
    #endif
#else
    (void) path;
#endif

    processScalar (samples, count);
}
