/*
 * Replaces the program's global operator new and delete so that heap use on render threads can be
 * counted. Each form ends in allocate or release, which add to a counter when the calling thread
 * is a render thread and then use malloc or free. The counters are shared by the whole program and
 * only grow; a watch notes their values when it is built and reports the difference.
 */
#include "support/AllocationCounter.hpp"

#include "platform/foundation/RenderThread.hpp"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so they are ready for allocations made by static constructors before main.
std::atomic<std::uint64_t> gRenderAllocations{0};
std::atomic<std::uint64_t> gRenderReleases{0};

// Returns null when memory runs out, leaving each operator to throw or pass the null on. The call
// is counted before memory is requested, so a failed attempt counts too.
void* allocate(std::size_t size, std::size_t alignment) {
    if (platform::isRenderThread()) {
        gRenderAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    // operator new must return a non-null pointer even for size 0, which malloc does not promise.
    if (size == 0) {
        size = 1;
    }
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else {
        // aligned_alloc is given a multiple of the alignment: 100 bytes at alignment 64 become
        // (100 + 63) / 64 * 64 = 128.
        const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
        p = std::aligned_alloc(alignment, rounded);
    }
    return p;
}

// free accepts memory from both malloc and aligned_alloc, so no delete form needs to pass on its
// size or alignment. Deleting null is not counted.
void release(void* p) noexcept {
    if (p == nullptr) {
        return;
    }
    if (platform::isRenderThread()) {
        gRenderReleases.fetch_add(1, std::memory_order_relaxed);
    }
    std::free(p);
}

} // namespace

namespace testkit {

std::uint64_t renderThreadAllocations() noexcept { return gRenderAllocations.load(); }
std::uint64_t renderThreadReleases() noexcept { return gRenderReleases.load(); }

RenderAllocationWatch::RenderAllocationWatch() noexcept
    : allocationsAtStart_(renderThreadAllocations()), releasesAtStart_(renderThreadReleases()) {}

std::uint64_t RenderAllocationWatch::allocations() const noexcept {
    return renderThreadAllocations() - allocationsAtStart_;
}

std::uint64_t RenderAllocationWatch::releases() const noexcept {
    return renderThreadReleases() - releasesAtStart_;
}

} // namespace testkit

// Replacements of the global allocation functions.
void* operator new(std::size_t size) {
    if (void* p = allocate(size, alignof(std::max_align_t))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size, alignof(std::max_align_t))) return p;
    throw std::bad_alloc();
}
// The compiler picks the align_val_t forms for types aligned more strictly than plain operator new
// guarantees.
void* operator new(std::size_t size, std::align_val_t al) {
    if (void* p = allocate(size, static_cast<std::size_t>(al))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t al) {
    if (void* p = allocate(size, static_cast<std::size_t>(al))) return p;
    throw std::bad_alloc();
}
// The nothrow forms report failure by returning null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(al));
}
// Every delete form has to be replaced along with the new forms, because this memory must go back
// through free. The nothrow ones run when a constructor throws inside a nothrow new expression.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
