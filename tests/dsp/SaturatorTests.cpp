#include "dsp/KelSaturator.h"
#include "dsp/kernels/SaturatorKernels.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <algorithm>
#include <memory>
#include <limits>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
    #include <gnu/libc-version.h>
#endif

namespace
{
float fromBits (std::uint32_t bits)
{
    float value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

std::uint32_t toBits (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

/** Runs each path over bit patterns first, first + stride, ... below end, and
    gives for each the first pattern whose result differs from tanhf, or 0.
    tanhf is worked out once for all the paths: it costs more than they do.
*/
std::vector<std::uint32_t> firstMismatches (const std::vector<SaturatorKernels::Path>& paths,
                                            std::uint64_t first,
                                            std::uint64_t end,
                                            std::uint64_t stride,
                                            bool flushDenormals)
{
    std::unique_ptr<juce::ScopedNoDenormals> noDenormals;

    if (flushDenormals)
        noDenormals = std::make_unique<juce::ScopedNoDenormals>();

    constexpr size_t chunk = 4093; // odd, so the scalar tail is exercised too
    std::vector<float> input (chunk), expected (chunk), output (chunk);
    std::vector<std::uint32_t> mismatches (paths.size(), 0);

    for (auto bits = first; bits < end;)
    {
        size_t n = 0;

        for (; n < chunk && bits < end; ++n, bits += stride)
        {
            input[n] = fromBits (static_cast<std::uint32_t> (bits));
            expected[n] = std::tanh (input[n]);
        }

        for (size_t p = 0; p < paths.size(); ++p)
        {
            if (mismatches[p] != 0)
                continue;

            std::copy_n (input.begin(), n, output.begin());
            SaturatorKernels::run (paths[p], output.data(), static_cast<int> (n));

            for (size_t i = 0; i < n; ++i)
            {
                if (toBits (output[i]) != toBits (expected[i]))
                {
                    mismatches[p] = toBits (input[i]);
                    break;
                }
            }
        }
    }

    return mismatches;
}

const char* nameOf (SaturatorKernels::Path path)
{
    switch (path)
    {
        case SaturatorKernels::Path::sixteenWide:
            return "sixteen-wide";
        case SaturatorKernels::Path::eightWide:
            return "eight-wide";
        case SaturatorKernels::Path::fourWide:
            return "four-wide";
        case SaturatorKernels::Path::scalar:
            break;
    }

    return "scalar";
}

const SaturatorKernels::Path vectorPaths[] = {
    SaturatorKernels::Path::fourWide, SaturatorKernels::Path::eightWide, SaturatorKernels::Path::sixteenWide};

/** The vector paths this processor can run, each noted when it cannot. */
std::vector<SaturatorKernels::Path> availableVectorPaths()
{
    std::vector<SaturatorKernels::Path> paths;

    for (const auto path : vectorPaths)
    {
        if (SaturatorKernels::isAvailable (path))
            paths.push_back (path);
        else
            std::cout << "[   NOTE   ] " << nameOf (path) << " path not available here: tanhf is called directly\n";
    }

    return paths;
}
} // namespace

TEST (KelSaturator, VectorPathsEqualTanhfForEveryInputTheyCover)
{
    const auto paths = availableVectorPaths();

    // Every float with 2^-55 <= |x| < 22, both signs, with denormals flushed
    // as the processor runs; two threads, one sign each.
    constexpr std::uint64_t low = 0x24000000u, high = 0x41b00000u, sign = 0x80000000u;
    std::vector<std::uint32_t> negative;
    std::thread other ([&] { negative = firstMismatches (paths, sign | low, sign | high, 1, true); });
    const auto positive = firstMismatches (paths, low, high, 1, true);
    other.join();

    for (size_t p = 0; p < paths.size(); ++p)
    {
        SCOPED_TRACE (nameOf (paths[p]));
        EXPECT_EQ (positive[p], 0u) << "tanhf differs at 0x" << std::hex << positive[p];
        EXPECT_EQ (negative[p], 0u) << "tanhf differs at 0x" << std::hex << negative[p];
    }
}

TEST (KelSaturator, VectorPathsEqualTanhfEverywhereWithDenormalsKept)
{
    const float specials[] = {0.0f,
                              -0.0f,
                              std::numeric_limits<float>::denorm_min(),
                              -1.0e-30f,
                              1.0e-17f,
                              0.3465735f,
                              0.5198603f,
                              1.0f,
                              -1.0f,
                              9.0f,
                              19.5f,
                              21.999998f,
                              22.0f,
                              -22.0f,
                              1.0e30f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};

    // Every 61st bit pattern of all 2^32, including zeros, denormals,
    // |x| >= 22, infinities and NaN, which go to tanhf lane by lane.
    const auto paths = availableVectorPaths();
    const auto mismatches = firstMismatches (paths, 0, std::uint64_t (1) << 32, 61, false);

    for (size_t p = 0; p < paths.size(); ++p)
        EXPECT_EQ (mismatches[p], 0u) << nameOf (paths[p]) << ": tanhf differs at 0x" << std::hex << mismatches[p];

    for (const auto path : paths)
    {
        SCOPED_TRACE (nameOf (path));

        for (const bool flush : {false, true})
        {
            std::unique_ptr<juce::ScopedNoDenormals> noDenormals;

            if (flush)
                noDenormals = std::make_unique<juce::ScopedNoDenormals>();

            // Every special in every lane, beside the others, so that lanes
            // taking different branches share a vector: two vectors of the
            // widest path and a tail.
            constexpr size_t numSpecials = std::size (specials), count = 37;

            for (size_t shift = 0; shift < numSpecials; ++shift)
            {
                float out[count];

                for (size_t i = 0; i < count; ++i)
                    out[i] = specials[(i + shift) % numSpecials];

                SaturatorKernels::run (path, out, static_cast<int> (count));

                for (size_t i = 0; i < count; ++i)
                {
                    const auto x = specials[(i + shift) % numSpecials];
                    const auto expected = std::tanh (x);
                    EXPECT_TRUE (toBits (out[i]) == toBits (expected) || (std::isnan (out[i]) && std::isnan (expected)))
                        << x << " in lane " << i;
                }
            }
        }
    }
}

TEST (KelSaturator, ChoosesTheWidestPathWhereTheLibraryIsKnown)
{
    auto expected = SaturatorKernels::Path::scalar;

#if defined(__GLIBC__)
    int major = 0, minor = 0;
    ASSERT_EQ (std::sscanf (gnu_get_libc_version(), "%d.%d", &major, &minor), 2);

    if (const auto available = availableVectorPaths(); major == 2 && minor <= 40 && ! available.empty())
        expected = available.back();
#endif

    EXPECT_EQ (nameOf (SaturatorKernels::choose()), std::string (nameOf (expected)));

    // Whichever path the saturator runs, the result is tanhf's.
    KelSaturator saturator;
    saturator.prepare ({});
    juce::Random random (7);
    std::vector<float> samples (1027), reference (1027);

    for (size_t i = 0; i < samples.size(); ++i)
    {
        samples[i] = (random.nextFloat() * 2.0f - 1.0f) * 4.0f;
        reference[i] = std::tanh (samples[i]);
    }

    saturator.process (samples.data(), static_cast<int> (samples.size()));

    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ (toBits (samples[i]), toBits (reference[i])) << i;
}
