#pragma once

#include <cstdint>

// Counts C heap calls (malloc, calloc, realloc, the aligned forms and free) made inside
// render cycles, so tests see the allocations of C libraries that the operator-new watch
// of the test kit cannot see. This test program replaces the C allocation functions to
// do the counting; they forward to the C library's own.

namespace testkit {

class LibraryAllocationWatch {
public:
    LibraryAllocationWatch() noexcept;

    // C heap allocations and releases made in render cycles since construction, on any thread.
    std::uint64_t allocations() const noexcept;
    std::uint64_t releases() const noexcept;

private:
    std::uint64_t allocationsAtStart_;
    std::uint64_t releasesAtStart_;
};

} // namespace testkit
