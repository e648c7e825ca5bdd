/*
 * Counts C heap calls made on a render thread, by one of two routes chosen at compile time. In a
 * plain build the allocation functions are replaced here, forward to the C library and pass
 * through countIfRendering. In a sanitizer build, hooks lead to that same function. Both routes
 * share one atomic counter, which is never reset, so readers compare two readings.
 */
#include "LibraryAllocationWatch.hpp"

#include "platform/foundation/RenderThread.hpp"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELORA_TEST_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELORA_TEST_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace {

std::atomic<std::uint64_t> gCalls{0};

// This runs inside malloc and free, so it must not allocate, or it would call itself again.
// Relaxed order is enough because the counter guards no other data.
void countIfRendering() noexcept {
    if (platform::isRenderThread()) gCalls.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

namespace testkit {

std::uint64_t libraryHeapCallsInRenderCycles() noexcept { return gCalls.load(); }

} // namespace testkit

#ifdef VELORA_TEST_SANITIZER_ALLOCATOR

// Under AddressSanitizer or ThreadSanitizer the sanitizer owns the C heap and replacing
// malloc would hand it blocks it never saw; its allocator reports every allocation and
// release to hooks instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void* p, std::size_t size), void (*freeHook)(const volatile void* p));

namespace {

void onSanitizerMalloc(const volatile void*, std::size_t) { countIfRendering(); }
void onSanitizerFree(const volatile void* p) {
    if (p) countIfRendering();
}

// The variable exists only so that its initializer installs the hooks at program start; calls made
// before that are not counted.
[[maybe_unused]] const int gHooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(onSanitizerMalloc, onSanitizerFree);

} // namespace

#else

// The C library's own allocation functions, under their exported internal names.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {

// The allocation has already run when this is called, so a failed one counts too and its null is
// passed on.
void* counted(void* p) noexcept {
    countIfRendering();
    return p;
}

} // namespace

extern "C" {

void* malloc(std::size_t size) noexcept { return counted(__libc_malloc(size)); }

void* calloc(std::size_t count, std::size_t size) noexcept { return counted(__libc_calloc(count, size)); }

// A resize counts as one call, even if the block moves.
void* realloc(void* p, std::size_t size) noexcept { return counted(__libc_realloc(p, size)); }

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    void* p = counted(__libc_memalign(alignment, size));
    // This function reports failure by its return value, and the caller's pointer stays untouched.
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

void free(void* p) noexcept {
    // Freeing null releases nothing, so it is not counted; the sanitizer hook follows the same
    // rule.
    if (p) countIfRendering();
    __libc_free(p);
}

}

#endif
