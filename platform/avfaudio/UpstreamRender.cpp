/*
 * Lets a caller advance part of the graph through a separate plan, guarded by a hold count and a
 * generation number. The order is hold, render, release: the first hold takes the nodes and the
 * last release returns them. Render works under the lock shared with the engine and refuses once
 * the generation has moved on.
 */
#include "platform/avfaudio/UpstreamRender.hpp"

#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/EngineSupport.hpp"
#include "platform/avfaudio/RenderPlan.hpp"
#include "platform/foundation/RenderThread.hpp"

using namespace platform::engine;

namespace platform {

UpstreamRender::UpstreamRender(std::weak_ptr<AVAudioEngine> engine, std::shared_ptr<UpstreamGuard> guard,
                               std::unique_ptr<RenderPlan> plan, std::uint64_t generation)
    : engine_(std::move(engine)), guard_(std::move(guard)), plan_(std::move(plan)), generation_(generation) {}

UpstreamRender::~UpstreamRender() {
    // Nested holds marked the nodes only once, so one release per node undoes them however many
    // remain.
    if (holds_.exchange(0) > 0) {
        for (const auto& node : plan_->nodes) node->releaseCallerRender();
        RenderPlan::nodeFlagsChanged();
    }
}

AVAudioFrameCount UpstreamRender::maximumFrames() const noexcept { return plan_->maximumFrames; }

bool UpstreamRender::isCurrent() const { return generation_ == guard_->generation.load(); }

void UpstreamRender::hold() {
    if (holds_.fetch_add(1) == 0) {
        for (const auto& node : plan_->nodes) node->holdForCallerRender();
        RenderPlan::nodeFlagsChanged();
    }
    // The wait must follow the marking; otherwise a cycle starting in between could still render
    // these nodes.
    if (auto engine = engine_.lock()) engine->waitForCycleBoundary();
}

void UpstreamRender::release() {
    int held = holds_.load();
    // A plain decrement could take the count below zero on a surplus release; this loop stops at
    // 0.
    while (held > 0 && !holds_.compare_exchange_weak(held, held - 1)) {
    }
    if (held == 1) {
        for (const auto& node : plan_->nodes) node->releaseCallerRender();
        RenderPlan::nodeFlagsChanged();
    }
}

std::expected<void, Error> UpstreamRender::render(AVAudioFrameCount frames, const AudioBufferList& destination) {
    if (holds_.load() == 0) return std::unexpected(engineError(kErrorParameter, "an upstream render needs a hold"));
    if (frames > plan_->maximumFrames)
        return std::unexpected(engineError(kErrorParameter, "more frames than the engine renders per cycle"));
    std::lock_guard lock(guard_->mutex);
    // Checked under the lock, so no graph change can come between the check and the render.
    if (generation_ != guard_->generation)
        return std::unexpected(engineError(kErrorInvalidState, "the graph changed since the upstream render was made"));
    {
        RenderThreadScope scope;
        DenormalGuard denormals;
        plan_->render(frames, sampleTime_, hostTimeNow(), destination);
    }
    sampleTime_ += frames;
    return {};
}

} // namespace platform
