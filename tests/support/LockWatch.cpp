#include "LockWatch.h"

#include <atomic>

#if ! defined(_WIN32)
    #define MUREL_WATCH_LOCKS 1
    #include <dlfcn.h>
    #include <pthread.h>
#endif

namespace
{
thread_local bool watching = false;
std::atomic<int> locks{0};

#if MUREL_WATCH_LOCKS
/** Where this program's own code starts: the host's side of each call. */
const void* programBase()
{
    Dl_info info{};
    dladdr (reinterpret_cast<const void*> (&LockWatch::count), &info);
    return info.dli_fbase;
}

const void* const hostBase = programBase();

/** Counts a lock taken by the loaded plug-in's code (or a library it calls),
    not by the host, whose side of a process call is the test's business.
*/
inline void note (const void* caller)
{
    if (! watching)
        return;

    Dl_info info{};

    if (dladdr (caller, &info) == 0 || info.dli_fbase != hostBase)
        locks.fetch_add (1, std::memory_order_relaxed);
}

using MutexFunction = int (*) (pthread_mutex_t*);
using ReadWriteFunction = int (*) (pthread_rwlock_t*);

/** The functions behind the hooks: the next definition after this program's,
    the C library's, or under ThreadSanitizer its interceptors (its runtime is
    a library loaded before the C library), so that it still sees every lock
    and the order it makes. Looked up before main, so that no watched call
    pays for (or allocates in) the lookup, and before any second thread
    exists; a call made earlier still than that looks its function up itself.
*/
struct Originals
{
    MutexFunction lock = nullptr, tryLock = nullptr;
    ReadWriteFunction readLock = nullptr, writeLock = nullptr;

    template <typename Function>
    static Function find (Function& slot, const char* name)
    {
        if (slot == nullptr)
            slot = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));

        return slot;
    }

    MutexFunction getLock() { return find (lock, "pthread_mutex_lock"); }
    MutexFunction getTryLock() { return find (tryLock, "pthread_mutex_trylock"); }
    ReadWriteFunction getReadLock() { return find (readLock, "pthread_rwlock_rdlock"); }
    ReadWriteFunction getWriteLock() { return find (writeLock, "pthread_rwlock_wrlock"); }
};

// Zero-initialised before any code runs, so usable from the earliest call.
Originals originals;

[[maybe_unused]] const bool foundBeforeMain = originals.getLock() != nullptr && originals.getTryLock() != nullptr
                                              && originals.getReadLock() != nullptr
                                              && originals.getWriteLock() != nullptr;
#endif
} // namespace

namespace LockWatch
{
int count() { return locks.load(); }

Scope::Scope()
{
    locks = 0;
    watching = true;
}

Scope::~Scope() { watching = false; }
} // namespace LockWatch

#if MUREL_WATCH_LOCKS
extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
    {
        note (__builtin_return_address (0));
        return originals.getLock() (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
    {
        note (__builtin_return_address (0));
        return originals.getTryLock() (mutex);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
    {
        note (__builtin_return_address (0));
        return originals.getReadLock() (lock);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
    {
        note (__builtin_return_address (0));
        return originals.getWriteLock() (lock);
    }
}
#endif
