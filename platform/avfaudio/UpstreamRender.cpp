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
    while (holds_ > 0) release();
}

AVAudioFrameCount UpstreamRender::maximumFrames() const noexcept { return plan_->maximumFrames; }

bool UpstreamRender::isCurrent() const {
    std::lock_guard lock(guard_->mutex);
    return generation_ == guard_->generation;
}

void UpstreamRender::hold() {
    ++holds_;
    if (holds_ > 1) return;
    for (const auto& node : plan_->nodes) node->holdForCallerRender();
    if (auto engine = engine_.lock()) engine->waitForCycleBoundary();
}

void UpstreamRender::release() {
    if (holds_ == 0) return;
    if (--holds_ > 0) return;
    for (const auto& node : plan_->nodes) node->releaseCallerRender();
}

std::expected<void, Error> UpstreamRender::render(AVAudioFrameCount frames, const AudioBufferList& destination) {
    if (holds_ == 0) return std::unexpected(engineError(kErrorParameter, "an upstream render needs a hold"));
    if (frames > plan_->maximumFrames)
        return std::unexpected(engineError(kErrorParameter, "more frames than the engine renders per cycle"));
    std::lock_guard lock(guard_->mutex);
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
