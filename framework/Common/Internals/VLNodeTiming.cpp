/*
 * Keeps a node's timeline as one of two values: a base time, the audio time of position 0, while
 * started, and a held idle time while stopped. `start` derives the base from the output's last
 * render time, `stop` turns it back into an idle time, and `position` reads whichever applies.
 */
#include "framework/Common/Internals/VLNodeTiming.hpp"

#include "framework/Common/Internals/AudioTimeHelpers.hpp"
#include "framework/Common/Nodes/VLOutput.hpp"
#include "platform/avfaudio/AVAudioNode.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"

VLNodeTiming::VLNodeTiming(const std::shared_ptr<VLOutput>& node) : node_(node) {}

std::optional<AVAudioTime> VLNodeTiming::baseTime() const {
    auto time = baseTime_.load();
    return time ? std::optional<AVAudioTime>(*time) : std::nullopt;
}

void VLNodeTiming::setBaseTime(std::optional<AVAudioTime> time) {
    baseTime_.store(time ? std::make_shared<const AVAudioTime>(*time) : nullptr);
}

void VLNodeTiming::start(const std::optional<AVAudioTime>& time) {
    if (isStarted()) return;
    auto node = node_.lock();
    auto output = node ? node->outputNode() : nullptr;
    auto rendered = output ? output->lastRenderTime() : std::nullopt;
    if (!rendered) return;
    // With 2 s held, position 0 is placed 2 s before `time`, so the position at `time` is 2 again.
    if (time) {
        // The position at `time` continues from the held one.
        setBaseTime(extrapolateTimeShimmed(offset(*time, -idleTime()), *rendered));
    } else {
        setBaseTime(offset(*rendered, AVAudioSession::sharedInstance()->ioBufferDuration()));
    }
}

void VLNodeTiming::stop() {
    auto base = baseTime();
    if (!base) return;
    // Stored before the base is cleared, so a concurrent `position` never falls back to the
    // outdated idle time.
    if (auto interval = timeIntervalSince(audioTimeNow(), *base)) setIdleTime(*interval);
    setBaseTime(std::nullopt);
}

void VLNodeTiming::setPosition(double position) {
    // Must come first: `stop` may overwrite the idle time.
    stop();
    setIdleTime(position);
}

double VLNodeTiming::position(const std::optional<AVAudioTime>& time) const {
    auto base = baseTime();
    if (!base) return idleTime();
    return timeIntervalSince(time ? *time : audioTimeNow(), *base).value_or(idleTime());
}

std::optional<AVAudioTime> VLNodeTiming::audioTime(double position) const {
    auto base = baseTime();
    if (!base) return std::nullopt;
    return offset(*base, position);
}
