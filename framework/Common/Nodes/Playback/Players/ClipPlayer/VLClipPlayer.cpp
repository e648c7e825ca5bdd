/*
 * Turns a list of file clips into segments on a player node that feeds a mixer, the mixer being
 * this node's output. The timeline position is `timeAtStart_` plus the time the player node has
 * played, so stopping or seeking rewrites `timeAtStart_`. `isScheduled_` tells whether segments
 * are already queued for the next `play`; when it is false, `prepare` and `play` first queue them
 * from the current position.
 */
#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLClipPlayer.hpp"

#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/Common/Internals/AudioTimeHelpers.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"

#include <cmath>
#include <limits>

namespace {

// Rounds half away from zero; none when the value does not fit [low, high].
std::optional<double> roundedWithin(double value, double low, double high) {
    // The comparison is written so that NaN fails it too and gives none.
    const double r = std::round(value);
    if (!(r >= low && r <= high)) return std::nullopt;
    return r;
}

// Bounds checked before a double is cast to a 64-bit integer, since casting a value out of range
// is undefined. 2^63 - 1 has no exact double and would round up to 2^63, which is already too
// large.
constexpr double kInt64Low = -9223372036854775808.0;
constexpr double kInt64High = 9223372036854774784.0; // the largest double below 2^63

} // namespace

VLClipPlayer::VLClipPlayer()
    : playerNode_(std::make_shared<AVAudioPlayerNode>()), mixer_(std::make_shared<AVAudioMixerNode>()) {
    // Both nodes must be attached to the engine before they can be connected.
    auto engine = VLManager::engine();
    engine->attach(playerNode_);
    engine->attach(mixer_);
    engine->connect(playerNode_, mixer_, VLSettings::audioFormat());
    setAvAudioNode(mixer_);
}

std::shared_ptr<VLClipPlayer> VLClipPlayer::create() { return std::shared_ptr<VLClipPlayer>(new VLClipPlayer()); }

std::shared_ptr<VLClipPlayer> VLClipPlayer::create(const std::vector<std::shared_ptr<FileClip>>& clips) {
    // Validating first means that a refused list attaches no nodes to the engine.
    auto sorted = VLClipMerger::validateClips(clips);
    if (!sorted) {
        VLLog(clipMergeErrorAsError(sorted.error()).localizedDescription());
        return nullptr;
    }
    auto player = create();
    player->clips_ = std::move(*sorted);
    return player;
}

std::expected<void, ClipMergeError> VLClipPlayer::setClips(const std::vector<std::shared_ptr<FileClip>>& clips) {
    auto sorted = VLClipMerger::validateClips(clips);
    if (!sorted) return std::unexpected(sorted.error());
    clips_ = std::move(*sorted);
    // Stopping discards the segments queued from the old list but keeps the position, so the next
    // `play` schedules the new list from there.
    stop();
    isScheduled_ = false;
    return {};
}

void VLClipPlayer::assignClips(const std::vector<std::shared_ptr<FileClip>>& clips) {
    if (auto result = setClips(clips); !result) VLLog(clipMergeErrorAsError(result.error()).localizedDescription());
}

void VLClipPlayer::scheduleClips(double position) {
    // Clears segments queued earlier, which would otherwise play alongside the new ones.
    stop();
    for (const auto& clip : clips_) {
        if (clip->time() >= position) {
            schedule(clip->audioFile(), clip->time() - position, clip->offset(), clip->duration(), {});
        } else if (clip->endTime() > position) {
            // A clip already under way starts at once with its played part cut off. At position 5,
            // a clip with time 3, offset 1 and duration 4 gives a `cut` of 2: it plays from 3 s
            // into its source for 2 s. A clip that ends exactly at the position is left out.
            const double cut = position - clip->time();
            schedule(clip->audioFile(), 0, clip->offset() + cut, clip->duration() - cut, {});
        }
    }
    isScheduled_ = true;
}

void VLClipPlayer::schedule(const std::shared_ptr<VLAudioFile>& audioFile, double time, double offset,
                            double duration, AVAudioPlayerNodeCompletionHandler completion) {
    if (!audioFile) return;
    const auto output = playerNode_->outputFormatForBus(0);
    const double outputRate = output ? output->sampleRate() : VLSettings::sampleRate();
    const double fileRate = audioFile->processingFormat().sampleRate();
    // Places in the file are counted at the file's rate, the start moment at the player's output
    // rate. With a 44100 Hz file and 48000 Hz output, offset 2, duration 1 and time 0.5 give start
    // frame 88200, 44100 frames and sample time 24000.
    const auto start = roundedWithin(fileRate * offset, kInt64Low, kInt64High);
    const auto frames = roundedWithin(fileRate * duration, 0, std::numeric_limits<std::uint32_t>::max());
    const auto at = roundedWithin(outputRate * time, kInt64Low, kInt64High);
    if (!start || !frames || !at) {
        VLLog("VLClipPlayer: a segment that does not fit a frame count is skipped:", offset, duration, time);
        return;
    }
    playerNode_->scheduleSegment(audioFile, static_cast<AVAudioFramePosition>(*start),
                                 static_cast<AVAudioFrameCount>(*frames),
                                 AVAudioTime::withSampleTime(static_cast<std::int64_t>(*at), outputRate),
                                 AVAudioPlayerNodeCompletionCallbackType::dataRendered, std::move(completion));
}

void VLClipPlayer::prepare(AVAudioFrameCount frames) {
    if (!isScheduled_) scheduleClips(currentTime());
    playerNode_->prepare(frames);
}

void VLClipPlayer::play(const std::optional<AVAudioTime>& time) {
    // Called during playback, this reschedules from the current position, which stops the node
    // before it plays again.
    if (!isScheduled_) scheduleClips(currentTime());
    playerNode_->play(time);
    // The queued segments now belong to this run, so the next `prepare` or `play` has to build
    // them afresh.
    isScheduled_ = false;
}

void VLClipPlayer::stop() {
    // The position has to be read before the node stops, because a stopped player node has no
    // player time to compute it from.
    timeAtStart_ = position(std::nullopt);
    playerNode_->stop();
    isScheduled_ = false;
}

void VLClipPlayer::setPosition(double position) {
    // Playback does not resume by itself after a seek; the next `prepare` or `play` schedules from
    // the new position.
    playerNode_->stop();
    timeAtStart_ = position;
    isScheduled_ = false;
}

double VLClipPlayer::position(const std::optional<AVAudioTime>& time) const {
    const auto playerTime = playerNode_->playerTime(time ? *time : audioTimeNow());
    // Without a usable player time, as when the node is not playing, the position is the stored
    // start.
    if (!playerTime || !playerTime->isSampleTimeValid() || !(playerTime->sampleRate() > 0)) return timeAtStart_;
    return timeAtStart_ + static_cast<double>(playerTime->sampleTime()) / playerTime->sampleRate();
}

std::optional<AVAudioTime> VLClipPlayer::audioTime(double position) const {
    const auto output = playerNode_->outputFormatForBus(0);
    const double rate = output ? output->sampleRate() : 0;
    if (!(rate > 0)) return std::nullopt;
    // The inverse of `position`: with `timeAtStart_` 3 and a rate of 48000, position 5 becomes
    // player sample 96000, which the node then converts to its own time.
    const double sample = std::trunc((position - timeAtStart_) * rate);
    if (!(sample >= kInt64Low && sample <= kInt64High)) return std::nullopt;
    return playerNode_->nodeTime(AVAudioTime::withSampleTime(static_cast<std::int64_t>(sample), rate));
}
