#pragma once

#include <cstdint>

// Counts C heap calls (malloc, calloc, realloc, the aligned forms and free) made inside
// render cycles, so tests see the allocations of C libraries that the operator-new watch
// of the test kit cannot see. This test program replaces the C allocation functions to
// do the counting; they forward to the C library's own. Under AddressSanitizer or
// ThreadSanitizer the sanitizer's allocator reports the same calls to hooks instead.

namespace testkit {

// C heap allocations plus releases made inside render cycles since the program started, on
// any thread; a test compares the figure before and after the code it watches.
std::uint64_t libraryHeapCallsInRenderCycles() noexcept;

} // namespace testkit
