#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace platform::soundpipe {

// While it lives, the processor flushes denormal results and inputs to zero, so a module
// run over a block needs no flush of its own in its recursions; the caller's mode comes
// back when it goes. The engine's render cycle holds the same mode: nested, it changes
// nothing. Where the processor has no such mode it does nothing. Render thread.
class ScopedFlushToZero {
public:
#if defined(__SSE__)
    ScopedFlushToZero() noexcept : saved_(_mm_getcsr()) {
        if ((saved_ & kFlushBits) != kFlushBits) _mm_setcsr(saved_ | kFlushBits);
    }
    ~ScopedFlushToZero() {
        if ((saved_ & kFlushBits) != kFlushBits) _mm_setcsr(saved_);
    }
#else
    ScopedFlushToZero() noexcept = default;
#endif
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

    // True where the processor flushes while a guard lives.
    static constexpr bool kFlushes =
#if defined(__SSE__)
        true;
#else
        false;
#endif

private:
#if defined(__SSE__)
    static constexpr unsigned int kFlushBits = 0x8040; // flush-to-zero and denormals-are-zero
    unsigned int saved_;
#endif
};

} // namespace platform::soundpipe
