/*
 * Keeps a player's gain and turns its fade settings into automation points on the fader. Times in
 * seconds become frame counts, and scheduleFader places the points relative to the sample time of
 * one playback start; the caller starts the automation afterwards. fadeOut does both steps itself.
 * Without a fader, the fade methods do nothing.
 */
#include "framework/Common/Nodes/Playback/Players/VLAbstractPlayer.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/foundation/HostClock.hpp"

#include <cmath>

std::uint32_t VLAbstractPlayer::frames(double seconds, double rate) noexcept {
    const double f = seconds * rate;
    // The negated test also sends NaN to 0. The cap below avoids an out-of-range cast, which is
    // undefined, and is reached after about 27 hours at 44100 Hz.
    if (!(f > 0)) return 0;
    return f >= 4294967295.0 ? UINT32_MAX : static_cast<std::uint32_t>(f);
}

VLAbstractPlayer::RenderingMode VLAbstractPlayer::renderingMode() const {
    auto node = outputNode();
    auto engine = node ? node->engine() : nullptr;
    if (engine && engine->isInManualRenderingMode() &&
        engine->manualRenderingMode() == AVAudioEngineManualRenderingMode::offline)
        return RenderingMode::offline;
    return RenderingMode::realtime;
}

double VLAbstractPlayer::sampleRate() const { return VLSettings::sampleRate(); }

void VLAbstractPlayer::setStopEnvelopeTime(double seconds) {
    stopEnvelopeTime_ = seconds;
    if (seconds > 0) startFader();
}

void VLAbstractPlayer::setGain(double value) {
    // At unity gain the fader is stopped, at other gains it runs. The gain is also the level that
    // scheduled fade-ins climb to.
    if (faderNode_) {
        if (value != 1.0 && !faderNode_->isStarted()) faderNode_->start();
        else if (value == 1.0 && faderNode_->isStarted()) faderNode_->stop();
    }
    fade.maximumGain = value;
    if (faderNode_) faderNode_->setGain(value);
}

void VLAbstractPlayer::setEndTime(double seconds) {
    if (seconds == 0) seconds = duration();
    endTime_ = std::min(seconds, duration());
}

void VLAbstractPlayer::startFader() {
    if (faderNode_ && !faderNode_->isStarted()) faderNode_->start();
}

void VLAbstractPlayer::bypassFader() {
    if (faderNode_ && faderNode_->isStarted()) faderNode_->stop();
}

void VLAbstractPlayer::resetFader() {
    if (faderNode_) faderNode_->setGain(fade.maximumGain);
}

void VLAbstractPlayer::scheduleFader(const std::optional<AVAudioTime>& audioTime, std::int64_t frameOffset) {
    if (!audioTime || !faderNode_) return;
    faderNode_->stopAutomation();
    const std::int64_t anchor = audioTime->sampleTime();
    if (fade.inTime() > 0 && offsetTime_ < fade.inTime()) {
        faderNode_->setGain(Fade::minimumGain);
        // An offset inside the fade-in enters the ramp partway: with a 2 s fade and a 0.5 s offset
        // at 44100 Hz, offset is 22050 of 88200 frames.
        const std::uint32_t offset = frames(offsetTime_, sampleRate());
        const std::uint32_t ramp = frames(fade.inTime(), sampleRate());
        faderNode_->addAutomationPoint(Fade::minimumGain, 0, 0, 0, fade.inTaper(), fade.inSkew, 0u);
        faderNode_->addAutomationPoint(fade.maximumGain, frameOffset, anchor, ramp, fade.inTaper(), fade.inSkew,
                                       offset);
    } else {
        faderNode_->addAutomationPoint(fade.maximumGain, kImmediateSampleTime, anchor, 0, fade.inTaper(), fade.inSkew,
                                       0u);
    }
    if (fade.outTime() > 0) {
        // This equals end minus start. With start 2, end 8, a 1 s fade and rate 2, the fade begins
        // at (6 - 1) / 2 = 2.5 s and its ramp lasts 0.5 s.
        const double region = (duration() - startTime()) - (duration() - endTime());
        double start = region - fade.outTime();
        if (rate() != 1.0) start /= rate();
        std::int64_t at = frameOffset + static_cast<std::int64_t>(start * sampleRate());
        std::uint32_t offset = 0;
        // The fade is longer than the region, so it begins at frame 0 with the part before that
        // skipped.
        if (offsetTime_ > 0 && start < 0) {
            offset = frames(std::fabs(start), sampleRate());
            at = 0;
        }
        const std::uint32_t ramp = frames(fade.outTime() / rate(), sampleRate());
        faderNode_->addAutomationPoint(Fade::minimumGain, at, anchor, ramp, fade.outTaper(), fade.outSkew, offset);
    }
}

void VLAbstractPlayer::fadeOut(double time, std::optional<double> taper) {
    if (!faderNode_) return;
    faderNode_->stopAutomation();
    const std::uint32_t ramp = frames(time, sampleRate());
    faderNode_->addAutomationPoint(Fade::minimumGain, kImmediateSampleTime, 0, ramp, taper.value_or(fade.outTaper()),
                                   std::nullopt, std::nullopt);
    // Sample time 0 is tied to the current host time, so the ramp begins now.
    faderNode_->startAutomation(AVAudioTime::withHostTime(mach_absolute_time(), 0, sampleRate()), std::nullopt);
}

void VLAbstractPlayer::detach() {
    auto own = avAudioUnitOrNode();
    if (own && own->engine()) VLManager::detach({own});
    if (faderNode_) faderNode_->detach();
    faderNode_.reset();
}
