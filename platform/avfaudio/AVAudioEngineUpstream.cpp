/*
 * Builds a render of everything feeding one node, and lets a caller wait out the render cycle in
 * progress.
 */
#include "platform/avfaudio/AVAudioEngine.hpp"

#include "platform/avfaudio/EngineSupport.hpp"
#include "platform/avfaudio/RenderPlan.hpp"
#include "platform/avfaudio/UpstreamRender.hpp"

#include <thread>

// The engine's renders of one node's upstream on a caller's thread.

using namespace platform::engine;

std::expected<std::shared_ptr<platform::UpstreamRender>, Error> AVAudioEngine::upstreamRender(
    const std::shared_ptr<AVAudioNode>& node) {
    if (!node || !belongsHere(node))
        return std::unexpected(engineError(kErrorInvalidState, "the node is not attached to this engine"));
    // Held until the generation is read, so the running check, the plan and its generation number
    // all belong to one hold of the mutex.
    std::lock_guard upstream(upstreamGuard_->mutex);
    if (!running_.load(std::memory_order_acquire))
        return std::unexpected(engineError(kErrorInvalidState, "the engine does not run"));
    auto plan = buildPlan(false, node.get());
    if (!plan) return std::unexpected(plan.error());
    return std::make_shared<platform::UpstreamRender>(weak_from_this(), upstreamGuard_, std::move(*plan),
                                                      upstreamGuard_->generation.load());
}

void AVAudioEngine::waitForCycleBoundary() const noexcept {
    // The count is noted before the loop, which ends once no cycle is rendering or the count has
    // moved, so back-to-back cycles cannot hold the caller.
    const std::uint64_t seen = cyclesRendered_.load(std::memory_order_seq_cst);
    while (rendering_.test(std::memory_order_seq_cst) && cyclesRendered_.load(std::memory_order_seq_cst) == seen)
        std::this_thread::yield();
}
