#pragma once

/** Counts the mutexes and read-write locks taken on the watching thread by
    code outside this program (the loaded plug-in and the libraries it calls),
    so that a test can prove a stretch of processing waits on no lock; the
    host's own side of the call is left out. The plug-in's calls resolve to
    these hooks, since it takes the pthread functions from the process. A
    spin on an atomic cannot be seen.
*/
namespace LockWatch
{
/** False where the hooks cannot see the plug-in's locks: a Windows DLL locks
    through its own runtime.
*/
constexpr bool canWatchPlugIn()
{
#if defined(_WIN32)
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
} // namespace LockWatch
