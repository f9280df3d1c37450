#pragma once

#include <atomic>

/** Counts heap allocations made on the watching thread, through operator new
    and malloc alike, so that a test can prove a stretch of processing
    allocates nothing. The loaded plug-in's own allocations resolve to the same
    hooks, since it takes operator new and malloc from the process.
*/
namespace AllocationWatch
{
/** False where the hooks cannot see the plug-in's allocations: a Windows DLL
    links its own C runtime and never calls the host program's malloc.
*/
constexpr bool canWatchPlugIn()
{
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

int count();

struct Scope
{
    Scope();
    ~Scope();
};
} // namespace AllocationWatch
