/*
 * Plays an audio file from memory through a player node that feeds a mixer, which is published as
 * this object's own node. updatePCMBuffer works the window between startingFrame_ and
 * endingFrame_, the direction and the fades into a new PCM buffer, which play hands to the player
 * node. A single pass ends through the node's callback on the main queue, a loop through stop() or
 * a timed action. The flags playing_ and paused_ decide which playback calls have an effect.
 */
#include "framework/Common/Nodes/Playback/Players/VLAudioPlayer.hpp"

#include "framework/Common/Internals/AudioFile/VLPCMBuffer.hpp"
#include "framework/Common/Internals/AudioTimeHelpers.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/HostClock.hpp"

#include <algorithm>
#include <cmath>

namespace {

// Seconds as a frame of a file of `frames` frames at `rate`, truncated and kept within the file.
std::uint32_t frameOf(double seconds, double rate, std::uint32_t frames) {
    const double f = std::trunc(seconds * rate);
    // Also catches NaN, which would pass a plain `f <= 0` check unnoticed and reach the cast.
    if (!(f > 0)) return 0;
    return f >= frames ? frames : static_cast<std::uint32_t>(f);
}

std::uint32_t fileFrames(const VLAudioFile& file) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(file.length(), 0, UINT32_MAX));
}

} // namespace

std::expected<std::shared_ptr<VLAudioPlayer>, Error> VLAudioPlayer::create(const std::shared_ptr<VLAudioFile>& file,
                                                                           bool looping, bool lazyBuffering,
                                                                           Callback completionHandler) {
    // The file is opened again by its URL, so the player moves the read position of its own object
    // and not the caller's. `file` must not be null.
    auto reopened = VLAudioFile::forReading(file->url());
    if (!reopened) {
        VLLog("VLAudioPlayer Error: cannot open file " + file->fileNamePlusExtension() + " for reading");
        VLLog("Error: " + reopened.error().localizedDescription());
        return std::unexpected(reopened.error());
    }
    std::shared_ptr<VLAudioPlayer> player(new VLAudioPlayer(std::move(*reopened), std::move(completionHandler)));
    player->looping_ = looping;
    if (!lazyBuffering) player->updatePCMBuffer();
    return player;
}

VLAudioPlayer::VLAudioPlayer(std::shared_ptr<VLAudioFile> file, Callback completionHandler)
    : internalAudioFile_(std::move(file)), completionHandler_(std::move(completionHandler)) {
    auto engine = VLManager::engine();
    // Both nodes must be attached before they can be connected. Publishing the mixer keeps outside
    // connections intact when reloadFile reconnects the player with another format.
    engine->attach(internalPlayer_);
    engine->attach(internalMixer_);
    connectPlayer();
    setAvAudioNode(internalMixer_);
    internalPlayer_->setVolume(1.0f);
    resetWindow();
}

void VLAudioPlayer::connectPlayer() {
    VLManager::connect(internalPlayer_, internalMixer_,
                       AVAudioFormat::standardFormat(fileRate(), internalAudioFile_->channelCount()));
}

void VLAudioPlayer::resetWindow() {
    audioFileBuffer_.reset();
    totalFrameCount_ = fileFrames(*internalAudioFile_);
    startingFrame_ = 0;
    endingFrame_ = totalFrameCount_;
}

double VLAudioPlayer::fileRate() const { return internalAudioFile_->processingFormat().sampleRate(); }

double VLAudioPlayer::duration() const { return totalFrameCount_ / fileRate(); }
double VLAudioPlayer::startTime() const { return startingFrame_ / fileRate(); }
double VLAudioPlayer::endTime() const { return endingFrame_ / fileRate(); }

void VLAudioPlayer::setStartTime(double t) {
    if (t > endTime() && endingFrame_ != 0) {
        VLLog("ERROR: VLAudioPlayer cannot set a startTime bigger than the endTime:", endTime(), "seconds");
        return;
    }
    startingFrame_ = frameOf(t, fileRate(), totalFrameCount_);
    VLLog("VLAudioPlayer.startTime =", t, ", startingFrame:", startingFrame_);
    updatePCMBuffer();
    internalStartTime_ = t;
}

void VLAudioPlayer::setEndTime(double t) {
    if (t == internalEndTime_) return;
    if (t == 0) {
        endingFrame_ = totalFrameCount_;
        return;
    }
    if (t >= startTime() && t <= duration()) {
        endingFrame_ = frameOf(t, fileRate(), totalFrameCount_);
        VLLog("VLAudioPlayer.endTime =", t, ", endingFrame:", endingFrame_);
        updatePCMBuffer();
        internalEndTime_ = t;
        return;
    }
    VLLog("ERROR: VLAudioPlayer cannot set an endTime more than file's duration:", duration(),
          "seconds or less than startTime:", startTime(), "seconds");
}

// The rebuilt data goes into a new buffer object, so a buffer already given to the node keeps its
// sound until the next scheduling.
void VLAudioPlayer::setReversed(bool value) {
    reversed_ = value;
    updatePCMBuffer();
}

void VLAudioPlayer::setFadeInTime(double seconds) {
    fadeInTime_ = seconds;
    updatePCMBuffer();
}

void VLAudioPlayer::setFadeOutTime(double seconds) {
    fadeOutTime_ = seconds;
    updatePCMBuffer();
}

void VLAudioPlayer::setVolume(double value) {
    volume_ = value > 0 ? value : 0;
    internalPlayer_->setVolume(static_cast<float>(volume_));
}

void VLAudioPlayer::setPan(double value) {
    // NaN is tested first because std::clamp would return it unchanged.
    pan_ = std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0);
    internalPlayer_->setPan(static_cast<float>(pan_));
}

std::shared_ptr<AVAudioPCMBuffer> VLAudioPlayer::audioFileBuffer() {
    if (!audioFileBuffer_) updatePCMBuffer();
    return audioFileBuffer_;
}

void VLAudioPlayer::updatePCMBuffer() {
    if (internalAudioFile_->length() < 1) {
        VLLog("VLAudioPlayer Warning:  \"" + internalAudioFile_->fileNamePlusExtension() + "\" is an empty file");
        return;
    }
    std::uint32_t start = startingFrame_;
    std::uint32_t end = endingFrame_;
    // Start and end count along the reversed sound, so the window is mirrored in the file. With a
    // duration of 10 s and a window of 2 to 5 s, seconds 5 to 8 are read and then turned round.
    if (reversed_) {
        const double endCounted = endTime() > 0 ? endTime() : 0.0;
        start = frameOf(duration() - endCounted, fileRate(), totalFrameCount_);
        end = frameOf(duration() - startTime(), fileRate(), totalFrameCount_);
    }
    framesToPlayCount_ = end > start ? end - start : 0;
    auto buffer = AVAudioPCMBuffer::create(internalAudioFile_->processingFormat(), std::max(totalFrameCount_, 1u));
    if (!buffer) return;
    // Stored before the steps below, because reverseBuffer and fadeBuffer fetch it through
    // audioFileBuffer(), which would call back into this method if it were null.
    audioFileBuffer_ = buffer;
    internalAudioFile_->setFramePosition(start);
    if (framesToPlayCount_ > 0 && !internalAudioFile_->readIntoBuffer(*buffer, framesToPlayCount_)) {
        VLLog("ERROR VLaudioPlayer: Could not read data into buffer.");
        return;
    }
    VLLog("read", buffer->frameLength(), "frames into buffer");
    if (reversed_) reverseBuffer();
    // Fades come after the reversal, so the fade-in lies at the start of what is heard.
    if (fadeInTime_ > 0 || fadeOutTime_ > 0) fadeBuffer(fadeInTime_, fadeOutTime_);
}

void VLAudioPlayer::reverseBuffer() {
    auto source = audioFileBuffer();
    if (!source) {
        VLLog("Unable to create buffer in reverseBuffer");
        return;
    }
    if (auto reversed = VLPCMBuffer::reverse(*source)) audioFileBuffer_ = std::move(reversed);
}

void VLAudioPlayer::fadeBuffer(double inTime, double outTime) {
    auto source = audioFileBuffer();
    if (!source) {
        VLLog("audioFileBuffer is nil");
        return;
    }
    if (inTime == 0 && outTime == 0) {
        VLLog("no fades specified.");
        return;
    }
    auto faded = AVAudioPCMBuffer::create(internalAudioFile_->processingFormat(), source->frameCapacity());
    if (!faded) return;
    const AVAudioFrameCount n = source->frameLength();
    VLLog("fadeBuffer() inTime:", inTime, "outTime:", outTime);
    const double r = internalAudioFile_->processingFormat().sampleRate();
    // Per frame: a fade-in climbs two decades (0.01 to 1), a fade-out falls to 1/625.
    const double inFactor = inTime > 0 ? std::exp(2.0 * std::log(10.0) / (r * inTime)) : 1.0;
    // At 44100 Hz a 1 s fade-out multiplies by about 0.999854 per frame, which after 44100 frames
    // gives 1/625.
    const double outFactor = outTime > 0 ? std::exp(-2.0 * std::log(25.0) / (r * outTime)) : 1.0;
    const auto inLength = static_cast<std::int64_t>(r * inTime);
    // Signed arithmetic, as a fade-out longer than the buffer puts its start below 0; every frame
    // then meets the fade-out test. With 441000 frames and 1 s at 44100 Hz it is 396900.
    const auto outStart = static_cast<std::int64_t>(n) - static_cast<std::int64_t>(r * outTime);
    double gain = inTime > 0 ? 0.01 : 1.0;
    const std::uint32_t channels = source->channelCount();
    for (AVAudioFrameCount i = 0; i < n; ++i) {
        const bool fadingIn = inTime > 0 && i < inLength;
        const bool fadingOut = outTime > 0 && static_cast<std::int64_t>(i) > outStart;
        // Where the fades overlap the fade-in wins, and the fade-out carries on from the gain
        // reached there. Frames outside both fades are reset to exactly 1.
        if (fadingIn || fadingOut) gain = std::min(1.0, gain * (fadingIn ? inFactor : outFactor));
        else gain = 1.0;
        for (std::uint32_t c = 0; c < channels; ++c)
            faded->floatChannelData()[c][i] = static_cast<float>(source->floatChannelData()[c][i] * gain);
    }
    // Marks only the n written frames as valid; the capacity spans the whole file and can be
    // larger.
    faded->setFrameLength(n);
    audioFileBuffer_ = std::move(faded);
}

std::expected<void, Error> VLAudioPlayer::reloadFile() {
    // Remembered before stop() clears playing_. If the file cannot be opened, the player stays
    // stopped and keeps its file object and window.
    const bool wasPlaying = playing_;
    if (wasPlaying) stop();
    auto reopened = VLAudioFile::forReading(internalAudioFile_->url());
    if (!reopened) {
        VLLog("VLAudioPlayer Error: Couldn't reLoadFile");
        VLLog("Error: " + reopened.error().localizedDescription());
        return std::unexpected(reopened.error());
    }
    internalAudioFile_ = std::move(*reopened);
    internalPlayer_->reset();
    connectPlayer();
    // The window goes back to the whole file, since earlier frame positions may not exist in the
    // new content.
    resetWindow();
    updatePCMBuffer();
    if (wasPlaying) start();
    return {};
}

std::expected<void, Error> VLAudioPlayer::replace(const std::shared_ptr<VLAudioFile>& file) {
    // Set first because reloadFile reopens whatever URL this member holds and then puts its own
    // object in its place.
    internalAudioFile_ = file;
    if (auto reloaded = reloadFile(); !reloaded) {
        VLLog("VLAudioPlayer Error: Couldn't reload replaced File: \"" + file->fileNamePlusExtension() + "\"");
        VLLog("Error: " + reloaded.error().localizedDescription());
        return {};
    }
    VLLog("VLAudioPlayer -> File with \"" + file->fileNamePlusExtension() + "\" Reloaded");
    return {};
}

double VLAudioPlayer::getPeakTime() {
    auto buffer = audioFileBuffer();
    if (!buffer) return 0;
    // Measured on the finished buffer, so the time counts from the start of the window with
    // reversal and fades applied.
    auto peak = VLPCMBuffer::peak(*buffer);
    return peak ? peak->time : 0.0;
}

// --- Playback ---

void VLAudioPlayer::dropStopAction() {
    // The pending timer keeps the action alive: invalidating it is what keeps the block from running.
    if (scheduledStopAction_ && scheduledStopAction_->timer()) scheduledStopAction_->timer()->invalidate();
    scheduledStopAction_.reset();
}

void VLAudioPlayer::play(std::optional<AVAudioTime> time) {
    if (playing_) {
        VLLog("VLAudioPlayer Warning: already playing");
        return;
    }
    auto buffer = audioFileBuffer();
    if (!buffer) {
        VLLog("VLAudioPlayer Warning: cannot play an empty buffer");
        return;
    }
    // After a pause the node still holds its scheduled buffer, so playing on must not schedule it
    // again, which would restart it from the beginning.
    if (!paused_)
        scheduleBuffer(scheduledAVTime_, looping_ ? AVAudioPlayerNodeBufferLoops | AVAudioPlayerNodeBufferInterrupts
                                                  : AVAudioPlayerNodeBufferInterrupts);
    internalPlayer_->play(time);
    playing_ = true;
    paused_ = false;
}

void VLAudioPlayer::schedule(double from, double to, std::optional<AVAudioTime> avTime) {
    stop();
    // The end goes first because setStartTime refuses a start beyond the end: moving from 0-2 s to
    // 3-5 s the other way round would lose the new start. setEndTime in turn checks against the
    // start still in force.
    if (to > 0) setEndTime(to);
    setStartTime(from);
    scheduledAVTime_ = std::move(avTime);
}

void VLAudioPlayer::play(double from, double to, std::optional<AVAudioTime> avTime) {
    schedule(from, to, std::move(avTime));
    if (startingFrame_ < endingFrame_) {
        start();
    } else {
        VLLog("ERROR VLaudioPlayer: cannot play, " + internalAudioFile_->fileNamePlusExtension() +
              " is empty or segment is too short");
    }
}

void VLAudioPlayer::play(double from, double to, double when) {
    play(from, to, std::optional<AVAudioTime>(secondsToAudioTime(mach_absolute_time(), when)));
}

AVAudioTime VLAudioPlayer::secondsToAVAudioTime(std::uint64_t hostTime, double time) {
    return secondsToAudioTime(hostTime, time);
}

void VLAudioPlayer::scheduleBuffer(std::optional<AVAudioTime> time, std::uint32_t options) {
    // A stop still pending from an ended loop would otherwise cut off the new entry.
    dropStopAction();
    auto buffer = audioFileBuffer();
    if (!buffer) return;
    AVAudioPlayerNodeCompletionHandler done;
    // A looping entry gets no handler, because it has no last pass to report; stopAtNextLoopEnd
    // calls the completion handler itself.
    if (!looping_) {
        std::weak_ptr<VLAudioPlayer> weak = std::dynamic_pointer_cast<VLAudioPlayer>(shared_from_this());
        done = [weak](AVAudioPlayerNodeCompletionCallbackType) {
            DispatchQueue::main()->async([weak] {
                if (auto self = weak.lock()) self->internalCompletionHandler();
            });
        };
    }
    internalPlayer_->scheduleBuffer(buffer, time, options, AVAudioPlayerNodeCompletionCallbackType::dataRendered,
                                    std::move(done));
    if (time) internalPlayer_->prepare(framesToPlayCount_);
}

void VLAudioPlayer::internalCompletionHandler() {
    // Stopping a node also fires its handlers. Such a late call finds the node no longer playing
    // and is dropped, so a manual stop does not report completion.
    if (!internalPlayer_->isPlaying()) return;
    // stop() comes first so that the handler may call play(), which refuses while playing_ is set.
    stop();
    if (completionHandler_) completionHandler_();
}

void VLAudioPlayer::stop() {
    dropStopAction();
    if (!playing_) return;
    lastCurrentTime_ = 0;
    playing_ = false;
    paused_ = false;
    internalPlayer_->stop();
}

void VLAudioPlayer::pause() {
    if (!playing_) {
        VLLog("VLAudioPlayer Warning: Cannot pause when not playing");
        return;
    }
    // Read while playing_ is still true; afterwards currentTime() would only return the older
    // stored value.
    lastCurrentTime_ = currentTime();
    playing_ = false;
    paused_ = true;
    internalPlayer_->pause();
}

void VLAudioPlayer::resume() {
    if (paused_) play();
}

void VLAudioPlayer::setLooping(bool value) {
    if (value == looping_) return;
    looping_ = value;
    if (!playing_) return;
    if (value) scheduleBuffer(std::nullopt, AVAudioPlayerNodeBufferLoops | AVAudioPlayerNodeBufferInterruptsAtLoop);
    else stopAtNextLoopEnd();
}

void VLAudioPlayer::stopAtNextLoopEnd() {
    if (!playing_) return;
    std::weak_ptr<VLAudioPlayer> weak = std::dynamic_pointer_cast<VLAudioPlayer>(shared_from_this());
    dropStopAction();
    scheduledStopAction_ = VLScheduledAction::create(endTime() - currentTime(), [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->stop();
        if (self->completionHandler_) self->completionHandler_();
    });
}

double VLAudioPlayer::currentTime() const {
    if (!playing_) return lastCurrentTime_;
    auto last = internalPlayer_->lastRenderTime();
    auto time = last ? internalPlayer_->playerTime(*last) : std::nullopt;
    // Without a valid render time, or with a rate that would divide by zero, the last stored
    // position stands in. Otherwise the result is the time since the node started, not a file
    // position: sample 22050 at 44100 Hz is 0.5 s.
    if (!time || !(time->sampleRate() > 0)) return lastCurrentTime_;
    return static_cast<double>(time->sampleTime()) / time->sampleRate();
}

double VLAudioPlayer::playhead() const {
    const double s = startTime();
    const double e = endTime();
    const double c = currentTime();
    if (s >= e) return 0;
    // With a window of 2 to 5 s and 7 s played, this gives 2 + (7 mod 3) = 3 s.
    if (looping_) return s + std::fmod(c, e - s);
    if (c > e) return std::fmod(s + c, e - s);
    return s + c;
}

void VLAudioPlayer::setScheduledTime(double seconds) {
    scheduledTime_ = seconds;
    // Fixed as an absolute time at once, so the delay counts from this call and not from play().
    scheduledAVTime_ = secondsToAudioTime(mach_absolute_time(), seconds);
}

void VLAudioPlayer::detach() {
    if (internalMixer_->engine()) VLManager::engine()->detach(internalMixer_);
    VLManager::engine()->detach(internalPlayer_);
}
