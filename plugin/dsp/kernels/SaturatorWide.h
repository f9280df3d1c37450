#pragma once

#include <cstddef>

// The saturator's wider paths, each built in a source file of its own with its
// instruction set enabled, and called only where the processor has that set.
// Declarations only, so nothing built for one set can be shared with another.
void kelSaturatorProcessEightWide (float* samples, std::size_t count, float (*scalar) (float)) noexcept;
void kelSaturatorProcessSixteenWide (float* samples, std::size_t count, float (*scalar) (float)) noexcept;
