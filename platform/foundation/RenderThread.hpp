#pragma once

// Marks the stretch of a thread during which it renders audio.
//
// The audio engine, a manual-rendering caller and a plug-in host's render call
// enter a `RenderThreadScope` for each cycle. Code that must never run there
// (allocation, locking, logging) can ask `isRenderThread()`, and the test kit
// counts allocations made while the flag is set.

namespace platform {

namespace detail {
inline thread_local int renderDepth = 0;
}

// True while the calling thread is inside a render cycle. Any thread.
inline bool isRenderThread() noexcept { return detail::renderDepth > 0; }

// Sets the render flag of the calling thread for its lifetime; nests. Render thread.
class RenderThreadScope {
public:
    RenderThreadScope() noexcept { ++detail::renderDepth; }
    ~RenderThreadScope() { --detail::renderDepth; }
    RenderThreadScope(const RenderThreadScope&) = delete;
    RenderThreadScope& operator=(const RenderThreadScope&) = delete;
};

} // namespace platform
