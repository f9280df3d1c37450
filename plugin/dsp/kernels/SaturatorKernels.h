#pragma once

// The saturator's kernels as plain functions: KelSaturator picks one once and
// runs it; the tests run every one of them against the C library's tanhf.

namespace SaturatorKernels
{
/** The ways to run tanhf over a block: per sample, or four, eight or sixteen
    samples at a time where the C library's code is known.
*/
enum class Path
{
    scalar,
    fourWide,
    eightWide,
    sixteenWide
};

/** Whether this build and processor can run a path. */
bool isAvailable (Path candidate) noexcept;

/** The widest available path whose results equal tanhf's on a spot check, or
    scalar where the C library is not the known one (not real-time safe).
*/
Path choose();

/** tanhf on every sample, in place, by one path, which must be available:
    the check costs a little on every call, and the owner makes it once.
    Real-time safe.
*/
void run (Path path, float* samples, int count) noexcept;
} // namespace SaturatorKernels
