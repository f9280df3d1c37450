#pragma once

#include <atomic>

/** Counts heap allocations made on the watching thread, through operator new
    and malloc alike, so that a test can prove a stretch of processing
    allocates nothing. The loaded plug-in's own allocations resolve to the same
    hooks, since it takes operator new and malloc from the process.
*/
namespace AllocationWatch
{
int count();

struct Scope
{
    Scope();
    ~Scope();
};
} // namespace AllocationWatch
