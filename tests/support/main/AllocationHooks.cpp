// Replaced global allocation functions and pthread_mutex_lock of the test programs: each forwards
// to the real implementation and counts the call on the calling thread while counting is on.
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <pthread.h>

namespace vdr::test::hooks
{
// These are defined in HookState.cpp, and each counts only while counting is on for the calling
// thread.
void noteAllocation() noexcept;
void noteLock() noexcept;
} // namespace vdr::test::hooks

namespace
{
// Counts the request before allocating, so a failed request is counted too; a size of 0 becomes 1
// so that each call gets its own non-null block.
void* allocateOrThrow (std::size_t size)
{
    vdr::test::hooks::noteAllocation();
    if (size == 0)
        size = 1;
    if (auto* p = std::malloc (size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    vdr::test::hooks::noteAllocation();
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a size that is a multiple of the alignment, so 10 bytes at an alignment
    // of 64 round up to 64.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (auto* p = std::aligned_alloc (align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
// The nothrow forms return null on failure instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    vdr::test::hooks::noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    vdr::test::hooks::noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

// Every form releases with free, which suits blocks from both malloc and aligned_alloc; releases
// are not counted.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

#if ! defined(__SANITIZE_THREAD__)
// Left out under ThreadSanitizer, which provides its own interception of this function.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFn = int (*) (pthread_mutex_t*);
    // RTLD_NEXT finds the next definition, the system one, and it is looked up once on the first
    // call.
    static const auto realLock = reinterpret_cast<LockFn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    vdr::test::hooks::noteLock();
    return realLock (mutex);
}
#endif
