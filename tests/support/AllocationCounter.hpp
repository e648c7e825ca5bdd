#pragma once

#include <cstdint>

// Counts heap allocations made on threads that are inside a render cycle
// (see platform::RenderThreadScope). The test kit replaces the global
// allocation and release functions of every test program to do the counting.

namespace testkit {

// Allocations (operator new, in any form) made inside render cycles since start.
std::uint64_t renderThreadAllocations() noexcept;

// Releases (operator delete, in any form) made inside render cycles since start.
std::uint64_t renderThreadReleases() noexcept;

// Counts render-thread allocations and releases made during its lifetime, on any thread.
class RenderAllocationWatch {
public:
    RenderAllocationWatch() noexcept;
    std::uint64_t allocations() const noexcept;
    std::uint64_t releases() const noexcept;

private:
    std::uint64_t allocationsAtStart_;
    std::uint64_t releasesAtStart_;
};

} // namespace testkit
