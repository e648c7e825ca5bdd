/*
 * Computes a start time one IO buffer ahead of the last render, or of the current time without
 * one, and uses it to start timings together.
 */
#include "framework/Common/Internals/VLTiming.hpp"

#include "framework/Common/Internals/AudioTimeHelpers.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"

AVAudioTime VLTiming::nextRenderTime() {
    std::optional<AVAudioTime> last;
    if (auto engine = VLManager::engine()) last = engine->outputNode()->lastRenderTime();
    return offset(last ? *last : audioTimeNow(), AVAudioSession::sharedInstance()->ioBufferDuration());
}

AVAudioTime VLTiming::syncStart(const std::vector<std::shared_ptr<VLTiming>>& timings, double position) {
    for (const auto& timing : timings) {
        if (!timing) continue;
        timing->stop();
        timing->setPosition(position);
        timing->prepare();
    }
    // Taken after every timing is prepared, so slow preparation does not use up the one-buffer
    // lead.
    const AVAudioTime start = nextRenderTime();
    for (const auto& timing : timings)
        if (timing) timing->start(start);
    return start;
}

void VLTiming::synchronizeWith(VLTiming& other, std::optional<AVAudioTime> time) {
    stop();
    if (!other.isStarted()) return;
    if (!time) time = nextRenderTime();
    // Position and start use the same instant, which keeps both aligned.
    setPosition(other.position(time));
    start(time);
}
