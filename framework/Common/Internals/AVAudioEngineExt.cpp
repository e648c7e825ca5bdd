/*
 * Connects nodes in the framework's common format and renders an engine's graph offline into a
 * file. A render checks the duration, switches the engine to manual mode, then alternates between
 * pulling a buffer and writing it until the file's position reaches the target. Every exit after
 * the duration check goes through one tear-down, so the caller gets the engine back in real-time
 * mode.
 */
#include "framework/Common/Internals/AVAudioEngineExt.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Internals/VLTry.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"

#include <algorithm>
#include <cmath>

namespace {

// All errors made here share code 1; only the description tells them apart.
Error extError(const char* description) {
    return Error::withDescription(AVAudioEngineExt::kErrorDomain, 1, description);
}

} // namespace

void AVAudioEngineExt::connect(AVAudioEngine& engine, const std::shared_ptr<AVAudioNode>& source,
                               const std::shared_ptr<AVAudioNode>& destination) {
    engine.connect(source, destination, VLSettings::audioFormat());
}

std::expected<void, Error> AVAudioEngineExt::renderToFile(AVAudioEngine& engine, AVAudioFile& file,
                                                          AVAudioFrameCount maximumFrameCount, double duration,
                                                          const std::function<void()>& prerender,
                                                          const std::function<void(double)>& progress) {
    // The file's processing rate sets the length: 2 seconds at 44100 Hz is a target of 88200
    // frames.
    const double rate = file.processingFormat().sampleRate();
    const double targetFrames = rate * duration;
    // Written as negated comparisons so that a NaN is refused too. The 9.0e18 bound keeps the
    // later cast to a 64-bit frame position in range.
    if (!(duration >= 0) || !std::isfinite(duration) || !(targetFrames < 9.0e18))
        return std::unexpected(extError("Seconds needs to be a positive value"));

    // Leaves the engine stopped and in real-time mode; its error is the tear-down's.
    auto tearDown = [&engine] {
        // Stops the engine first, then leaves manual mode, the reverse of the set-up.
        return VLTry([&] {
            engine.stop();
            engine.disableManualRenderingMode();
        });
    };
    // Returns the error that ended the render; one from the tear-down itself is dropped so it
    // can't hide the cause.
    auto fail = [&](Error error) -> std::expected<void, Error> {
        (void)tearDown();
        return std::unexpected(std::move(error));
    };

    auto setUp = VLTry([&]() -> std::expected<void, Error> {
        // The rendering mode can only be changed while the engine is stopped.
        if (engine.isRunning()) engine.stop();
        if (auto enabled = engine.enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline,
                                                            file.processingFormat(), maximumFrameCount);
            !enabled)
            return enabled;
        engine.reset();
        return engine.start();
    });
    if (!setUp) return fail(setUp.error());

    auto buffer = AVAudioPCMBuffer::create(engine.manualRenderingFormat(), engine.manualRenderingMaximumFrameCount());
    if (!buffer) return fail(extError("Couldn't create buffer in renderToFile"));

    // Runs with the engine started but before the first frame is pulled, so what it triggers lands
    // at the start of the render.
    if (prerender) prerender();

    const auto target = static_cast<AVAudioFramePosition>(targetFrames);
    int refusedInARow = 0;
    // The file's own position drives the loop, so a cycle that writes nothing is simply asked for
    // again. With a target of 0 the body never runs, which also keeps the progress division from
    // dividing by zero.
    while (file.framePosition() < target) {
        const auto missing = static_cast<AVAudioFramePosition>(target - file.framePosition());
        // The last request is cut to what is missing: with a capacity of 4096 and a target of
        // 10000, full cycles ask for 4096, 4096 and 1808 frames.
        const auto frames = static_cast<AVAudioFrameCount>(
            std::min<AVAudioFramePosition>(buffer->frameCapacity(), missing));
        auto status = engine.renderOffline(frames, *buffer);
        if (!status) return fail(status.error());
        switch (*status) {
        case AVAudioEngineManualRenderingStatus::success: {
            refusedInARow = 0;
            if (auto written = file.writeFromBuffer(*buffer); !written) return fail(written.error());
            if (progress)
                progress(std::min(1.0, static_cast<double>(file.framePosition()) / static_cast<double>(target)));
            break;
        }
        case AVAudioEngineManualRenderingStatus::cannotDoInCurrentContext:
            VLLog("renderToFile cannotDoInCurrentContext");
            // Success resets the count, so 99 refusals followed by a good cycle go on, while the
            // 100th in a row ends the render.
            if (++refusedInARow >= kMaximumRefusedCycles) return fail(extError("renderToFile render error"));
            break;
        case AVAudioEngineManualRenderingStatus::insufficientDataFromInputNode:
        case AVAudioEngineManualRenderingStatus::error:
        default: return fail(extError("renderToFile render error"));
        }
    }
    return tearDown();
}
