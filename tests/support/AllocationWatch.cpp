#include "AllocationWatch.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// ThreadSanitizer's runtime brings its own allocator, which sees every
// allocation in the process; replacing malloc would take memory from under
// it. There its hook counts instead of the overrides below.
#if defined(__SANITIZE_THREAD__)
    #define MUREL_ALLOCATION_HOOK 1
#elif ! defined(_WIN32)
    #define MUREL_ALLOCATION_OVERRIDES 1
#endif

#if MUREL_ALLOCATION_OVERRIDES
// glibc's own entry points, which the overrides below forward to.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void __libc_free (void*);
extern "C" void* __libc_memalign (std::size_t, std::size_t);

#endif

namespace
{
thread_local bool watching = false;
std::atomic<int> allocations{0};

// With MUREL_TRAP_ALLOCATIONS set, a watched allocation stops the program
// where it happens, so that a debugger shows who made it.
const bool trap = std::getenv ("MUREL_TRAP_ALLOCATIONS") != nullptr;

inline void note()
{
    if (watching)
    {
        allocations.fetch_add (1, std::memory_order_relaxed);

        if (trap)
            __builtin_trap();
    }
}

#if MUREL_ALLOCATION_OVERRIDES
void* allocate (std::size_t size)
{
    note();

    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
#endif
} // namespace

namespace AllocationWatch
{
int count() { return allocations.load(); }

Scope::Scope()
{
    allocations = 0;
    watching = true;
}

Scope::~Scope() { watching = false; }
} // namespace AllocationWatch

#if MUREL_ALLOCATION_HOOK
// Called by the sanitizer's allocator on every allocation, operator new's too.
extern "C" void __sanitizer_malloc_hook (const volatile void*, std::size_t) { note(); }
#endif

#if MUREL_ALLOCATION_OVERRIDES
extern "C"
{
    void* malloc (std::size_t size)
    {
        note();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        note();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        note();
        return __libc_realloc (p, size);
    }

    void free (void* p) { __libc_free (p); }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        note();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        note();

        if (auto* p = __libc_memalign (alignment, size))
        {
            *result = p;
            return 0;
        }

        return ENOMEM;
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    note();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    note();
    return __libc_malloc (size == 0 ? 1 : size);
}
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
#endif
