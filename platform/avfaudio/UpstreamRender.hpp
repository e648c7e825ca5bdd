#pragma once

#include "platform/avfaudio/AVAudioTypes.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/foundation/Error.hpp"

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>

class AVAudioEngine;

namespace platform {

class RenderPlan;

// What an engine shares with its upstream renders: a lock that a render step and every
// graph change, start and stop take, and a count of those changes (read without the lock).
struct UpstreamGuard {
    std::recursive_mutex mutex;
    std::atomic<std::uint64_t> generation{0};
};

// Renders, on the caller's thread, the nodes that feed input bus 0 of one node, with a
// plan of its own: its own buffers, its own sample time from 0, and the render
// resources the engine's plan allocated. While held, the engine's own cycles render none
// of those nodes (they output silence), so the upstream graph advances only here.
//
// A render goes stale at the engine's next connection change, start or stop; a stale
// render refuses to render. A render step and a graph change never overlap.
// Threads: any thread but the render thread; one caller of `render` at a time.
class UpstreamRender {
public:
    UpstreamRender(std::weak_ptr<AVAudioEngine> engine, std::shared_ptr<UpstreamGuard> guard,
                   std::unique_ptr<RenderPlan> plan, std::uint64_t generation);
    ~UpstreamRender();
    UpstreamRender(const UpstreamRender&) = delete;
    UpstreamRender& operator=(const UpstreamRender&) = delete;

    // The most frames one `render` call takes: the engine's maximum frames per cycle.
    AVAudioFrameCount maximumFrames() const noexcept;
    // Whether the engine's graph is still the one this render was made for. Takes no lock.
    bool isCurrent() const;

    // Takes the upstream nodes from the engine's cycles; returns once no cycle that may
    // still render them is in progress. Holds nest.
    void hold();
    // Gives back one hold.
    void release();
    bool isHeld() const noexcept { return holds_.load() > 0; }

    // Renders the next `frames` frames into `destination` (non-interleaved float buffers
    // with memory; a one-channel upstream feeds every buffer). Errors, with nothing
    // rendered: not held (-50), more frames than `maximumFrames()` (-50), stale (-10867).
    std::expected<void, Error> render(AVAudioFrameCount frames, const AudioBufferList& destination);

private:
    std::weak_ptr<AVAudioEngine> engine_;
    std::shared_ptr<UpstreamGuard> guard_;
    std::unique_ptr<RenderPlan> plan_;
    std::uint64_t generation_;
    AVAudioFramePosition sampleTime_ = 0;
    std::atomic<int> holds_{0}; // holds and releases may come from two threads
};

} // namespace platform
