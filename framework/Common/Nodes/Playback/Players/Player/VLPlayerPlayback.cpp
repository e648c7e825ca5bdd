/*
 * Starts, schedules, pauses and stops playback on a player node. The play overloads and playAt
 * funnel into the play() that takes optional times; it prerolls, schedules a buffer or a file
 * segment, programs the fader and only then starts the node. Once the node has rendered its data,
 * completionCallback moves to the main queue, where handleCallbackComplete and handleComplete
 * either begin the next loop pass or report the end. A stop fade is timed by stopEnvelopeTimer_,
 * which a new playback or a stop cancels.
 */
#include "framework/Common/Nodes/Playback/Players/Player/VLPlayer.hpp"

#include "framework/Common/Internals/AudioTimeHelpers.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/HostClock.hpp"

#include <algorithm>

namespace {

// Seconds from host time `from` to `to`, 0 when `to` is not later.
double secondsFrom(std::uint64_t from, std::uint64_t to) {
    return to > from ? AVAudioTime::secondsForHostTime(to - from) : 0.0;
}

constexpr std::int64_t kFaderFrameOffset = 512;

} // namespace

void VLPlayer::play() { play(startTime(), endTime(), std::nullopt, std::nullopt); }

void VLPlayer::play(double from, double to) {
    if (to == 0) to = endTime();
    play(from, to, std::nullopt, std::nullopt);
}

void VLPlayer::playAt(std::optional<AVAudioTime> time) {
    if (time && time->isHostTimeValid() && time->hostTime() < mach_absolute_time()) {
        VLLog("Scheduled time is in the past so playing now...");
        time.reset();
    }
    play(startTime(), endTime(), time, std::nullopt);
}

void VLPlayer::play(std::optional<AVAudioTime> time, std::optional<std::uint64_t> hostTime) {
    play(startTime(), endTime(), time, hostTime);
}

// `when` counts seconds from the reference host time. Offline it becomes a sample time, so 0.5 s
// at 44100 Hz gives 22050; in real time it shifts the host time instead.
void VLPlayer::play(double from, double to, double when, std::optional<std::uint64_t> hostTime) {
    const std::uint64_t reference = hostTime.value_or(mach_absolute_time());
    AVAudioTime at;
    if (renderingMode() == RenderingMode::offline) {
        const double rate = sampleRate();
        at = AVAudioTime::withHostTime(reference, static_cast<std::int64_t>(when * rate), rate);
    } else {
        at = offset(AVAudioTime::withHostTime(reference), when);
    }
    play(from, to, at, reference);
}

void VLPlayer::play(double from, double to, std::optional<AVAudioTime> at, std::optional<std::uint64_t> hostTime) {
    const std::uint64_t reference = hostTime.value_or(mach_absolute_time());
    AVAudioTime start = at ? *at : AVAudioTime::withHostTime(mach_absolute_time());
    // A fade-out timer of an earlier playback must not stop this one.
    cancelStopTimer();
    setPlaying(true);
    preroll(from, to);
    schedule(start, reference);
    // scheduleFader anchors its points on the sample time, so a start known only by host time is
    // turned into frames after the reference: 0.5 s later at 44100 Hz gives sample time 22050.
    // This follows schedule(), which gets the time as the caller gave it.
    if (!start.isSampleTimeValid()) {
        const double rate = sampleRate();
        const double seconds = start.isHostTimeValid() ? secondsFrom(reference, start.hostTime()) : 0.0;
        start = AVAudioTime::withHostTime(reference, static_cast<std::int64_t>(seconds * rate), rate);
    }
    scheduleFader(start, kFaderFrameOffset);
    playerNode()->play();
    // Started after scheduleFader, which stops the running automation before it adds its points.
    if (isFaded() && !isBufferFaded() && faderNode()) faderNode()->startAutomation(start, offset(start, to));
    setPauseTime(std::nullopt);
}

void VLPlayer::schedule(std::optional<AVAudioTime> at, std::optional<std::uint64_t> hostTime) {
    // At another rate the delay before the start is scaled too: 0.5 s ahead at rate 2 and 44100 Hz
    // becomes sample time 44100. A host time before the reference counts as no delay.
    if (rate() != 1.0 && at) {
        const std::uint64_t reference = hostTime.value_or(mach_absolute_time());
        const double s = sampleRate();
        if (at->isSampleTimeValid()) {
            at = AVAudioTime::withHostTime(reference, static_cast<std::int64_t>(rate() * at->sampleTime()), s);
        } else if (at->isHostTimeValid()) {
            const double seconds = secondsFrom(reference, at->hostTime());
            at = AVAudioTime::withHostTime(reference, static_cast<std::int64_t>(seconds * rate() * s), s);
        }
    }
    if (isBuffered()) scheduleBuffer(at);
    else scheduleSegment(at);
}

AVAudioPlayerNodeCompletionHandler VLPlayer::completionCallback() {
    // Held weakly: the player owns its node, whose entries own this handler.
    std::weak_ptr<VLPlayer> weak = std::dynamic_pointer_cast<VLPlayer>(shared_from_this());
    return [weak](AVAudioPlayerNodeCompletionCallbackType) {
        DispatchQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->handleCallbackComplete();
        });
    };
}

void VLPlayer::scheduleSegment(const std::optional<AVAudioTime>& at) {
    const auto& file = audioFile();
    if (!file) return;
    const double rate = file->fileFormat().sampleRate();
    const auto first = static_cast<std::int64_t>(startTime() * rate);
    auto end = static_cast<std::int64_t>(endTime() * rate);
    // An end of 0 means the whole rest of the file: from 1.5 s in a 441000-frame file at 44100 Hz,
    // first is 66150 and total 374850.
    if (end == 0) end = file->length();
    const std::int64_t total = end - first;
    if (total < 1) {
        VLLog("Unable to schedule file. totalFrames to play is " + std::to_string(total) + ". audioFile.length is " +
              std::to_string(file->length()));
        return;
    }
    frameCount_ = static_cast<std::uint32_t>(std::min<std::int64_t>(total, UINT32_MAX));
    playerNode()->scheduleSegment(file, first, frameCount_, at, AVAudioPlayerNodeCompletionCallbackType::dataRendered,
                                  completionCallback());
    playerNode()->prepare(frameCount_);
}

void VLPlayer::scheduleBuffer(const std::optional<AVAudioTime>& at) {
    if (!buffer()) return;
    if (auto format = playerNode()->outputFormatForBus(0); format && *format != buffer()->format()) initialize(true);
    std::uint32_t options = AVAudioPlayerNodeBufferInterrupts;
    // Only a looping player that always buffers lets the node repeat the data; other loops are
    // restarted pass by pass in handleComplete.
    if (isLooping() && buffering() == BufferingType::always) options |= AVAudioPlayerNodeBufferLoops;
    playerNode()->scheduleBuffer(buffer(), at, options, AVAudioPlayerNodeCompletionCallbackType::dataRendered,
                                 completionCallback());
    playerNode()->prepare(buffer()->frameLength());
}

void VLPlayer::handleCallbackComplete() {
    if (isLooping() && buffering() == BufferingType::always) {
        setStartTime(loop.start());
        setEndTime(loop.end());
        setPauseTime(std::nullopt);
        return;
    }
    if (currentFrame() > 0) handleComplete();
}

// Stops first, then either restarts the loop region or reports the end. The loop handler runs
// after the next pass has been started, the completion handler after playback has stopped.
void VLPlayer::handleComplete() {
    stop();
    if (faderNode()) faderNode()->stopAutomation();
    if (isLooping()) {
        setStartTime(loop.start());
        setEndTime(loop.end());
        play(startTime(), endTime(), std::nullopt, std::nullopt);
        if (loopCompletionHandler) loopCompletionHandler();
        return;
    }
    if (pauseTime()) {
        setStartTime(0);
        setPauseTime(std::nullopt);
    }
    if (completionHandler) completionHandler();
}

void VLPlayer::cancelStopTimer() {
    if (stopEnvelopeTimer_) stopEnvelopeTimer_->invalidate();
    stopEnvelopeTimer_.reset();
}

void VLPlayer::stop() {
    cancelStopTimer();
    stopCompletion();
}

void VLPlayer::stopCompletion() {
    if (!isPlaying()) return;
    playerNode()->stop();
    if (isFaded() && faderNode()) faderNode()->stopAutomation();
    setPlaying(false);
}

void VLPlayer::pause() {
    // Taken before stop(), which ends the node's timeline.
    setPauseTime(currentTime());
    stop();
}

void VLPlayer::resume() {
    const double savedStart = startTime();
    double position = pauseTime().value_or(0.0);
    // Written as a negation so that a NaN position also falls back to 0, like one at or past the
    // end.
    if (!(position < duration())) position = 0;
    playerNode()->stop();
    play(position, 0);
    setStartTime(savedStart);
    // play() has just cleared the pause time, so the position is put back afterwards; when not
    // looping, handleComplete later sees it and rewinds the start to 0.
    pauseTime_ = position;
    isPaused_ = false;
}

void VLPlayer::fadeOutAndStop(double time) {
    if (!isPlaying()) return;
    startFader();
    auto engine = playerNode()->engine();
    const bool offline = engine && engine->isInManualRenderingMode() &&
                         engine->manualRenderingMode() == AVAudioEngineManualRenderingMode::offline;
    // The timer runs on wall-clock time, which offline rendering does not follow, so offline the
    // player stops at once without a fade.
    if (time > 0 && !offline) {
        VLLog("starting stopEnvelopeTime fade of", time);
        fadeOut(time, std::nullopt);
        cancelStopTimer();
        std::weak_ptr<VLPlayer> weak = std::dynamic_pointer_cast<VLPlayer>(shared_from_this());
        stopEnvelopeTimer_ = Timer::scheduledTimer(time, false, [weak](Timer&) {
            if (auto self = weak.lock()) self->autoFadeOutCompletion();
        });
        return;
    }
    stopCompletion();
}

void VLPlayer::autoFadeOutCompletion() {
    stopEnvelopeTimer_.reset();
    playerNode()->stop();
    // Unlike stopCompletion, this does not ask isFaded(), because fadeOut runs automation even
    // with no fade times set.
    if (faderNode()) faderNode()->stopAutomation();
    setPlaying(false);
}
