#include "LibraryAllocationWatch.hpp"

#include "platform/foundation/RenderThread.hpp"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

// The C library's own allocation functions, under their exported internal names.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<std::uint64_t> gCalls{0};

void* counted(void* p) noexcept {
    if (platform::isRenderThread()) gCalls.fetch_add(1, std::memory_order_relaxed);
    return p;
}

} // namespace

namespace testkit {

std::uint64_t libraryHeapCallsInRenderCycles() noexcept { return gCalls.load(); }

} // namespace testkit

extern "C" {

void* malloc(std::size_t size) noexcept { return counted(__libc_malloc(size)); }

void* calloc(std::size_t count, std::size_t size) noexcept { return counted(__libc_calloc(count, size)); }

void* realloc(void* p, std::size_t size) noexcept { return counted(__libc_realloc(p, size)); }

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    void* p = counted(__libc_memalign(alignment, size));
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

void free(void* p) noexcept {
    if (p && platform::isRenderThread()) gCalls.fetch_add(1, std::memory_order_relaxed);
    __libc_free(p);
}

}
