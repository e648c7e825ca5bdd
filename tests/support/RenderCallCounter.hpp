#pragma once

#include <cstdint>

// Counts the locks taken and the system calls made on threads that are inside a render cycle
// (see platform::RenderThreadScope). A program that uses the watch below gets replacements of
// the C library's lock, wait and wake-up entry points and of its plain system call wrappers
// that count a call made inside a render cycle and then pass it on. Sanitizer builds keep the
// sanitizer's own replacements: there nothing is counted (see `renderCallsCounted`).

namespace testkit {

// True when this build counts render-thread locks and system calls.
bool renderCallsCounted() noexcept;

// Counts render-thread locks and system calls made during its lifetime, on any thread.
class RenderCallWatch {
public:
    RenderCallWatch() noexcept;
    // Mutex, read-write lock and semaphore acquisitions (trying included).
    std::uint64_t locks() const noexcept;
    // Waits and wake-ups of condition variables and futexes, reads and writes of descriptors,
    // sleeps and yields.
    std::uint64_t systemCalls() const noexcept;

private:
    std::uint64_t locksAtStart_;
    std::uint64_t callsAtStart_;
};

} // namespace testkit
