/*
 * Records stretches of a tapped node's output into temporary files and hands each result to a
 * completion. A request waits in `clips_`; `audioTap` places each buffer on the timeline, trims it
 * to the clips it overlaps and appends it through `write`, and clips leave the list in `finalize`,
 * whether they ended, failed or were stopped. Buffers are ignored while the timing is not running.
 * `mutex_` guards the list; `audioTap` holds it while calling `finalize`, which locks it again, so
 * it must be a mutex that its owning thread can relock.
 */
#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLClipRecorder.hpp"

#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/Common/Internals/AudioFile/VLPCMBuffer.hpp"
#include "framework/Common/Internals/VLUUIDString.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Nodes/VLOutput.hpp"
#include "platform/avfaudio/AVAudioNode.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/FileDirectories.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>

namespace {

const char* describe(ClipRecordingError error) {
    switch (error) {
    case ClipRecordingError::timingError: return "Timing Error";
    case ClipRecordingError::invalidParameters: return "Invalid Parameters";
    case ClipRecordingError::clipIsEmpty: return "Clip is empty";
    case ClipRecordingError::formatError: return "Invalid format";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

constexpr const char* kDomain = "ClipRecordingError";

// A frame index inside a buffer, or none outside the unsigned 32-bit range.
std::optional<AVAudioFrameCount> frameIndex(double seconds, double rate) {
    const double frame = std::trunc(seconds * rate);
    // Truncation turns a start up to one frame early into frame 0: at 48000 Hz, -0.00001 s is
    // -0.48 frames and passes as 0. NaN fails the test.
    if (!(frame > -1.0 && frame < 4294967296.0)) return std::nullopt;
    return static_cast<AVAudioFrameCount>(frame);
}

} // namespace

Error clipRecordingErrorAsError(ClipRecordingError error) {
    return Error::withDescription(kDomain, static_cast<std::int64_t>(error), describe(error));
}

bool isClipRecordingError(const Error& error, ClipRecordingError which) {
    // The domain is compared as well because codes in other domains may have the same number.
    return error.domain == kDomain && error.code == static_cast<std::int64_t>(which);
}

// One pending clip.
struct VLClipRecorder::Recording {
    // Timeline seconds. Moved forward to the first buffer's start when that buffer begins after
    // the requested time.
    double startTime = 0;
    // Timeline seconds; `stopRecording` rewrites it for pending clips.
    double endTime = 0;
    // Empty until the first overlapping buffer arrives, which is how `audioTap` recognises a
    // clip's first buffer.
    std::optional<AVAudioTime> audioTimeStart;
    // Created by the first `write`, so a clip that never met a buffer has none.
    std::shared_ptr<VLAudioFile> audioFile;
    Completion completion;
    Tap tap;
};

VLClipRecorder::VLClipRecorder(const std::shared_ptr<VLOutput>& node)
    : node_(node), tappedNode_(node ? node->outputNode() : nullptr), timing_(node) {}

std::shared_ptr<VLClipRecorder> VLClipRecorder::create(const std::shared_ptr<VLOutput>& node) {
    auto recorder = std::shared_ptr<VLClipRecorder>(new VLClipRecorder(node));
    if (recorder->tappedNode_) {
        // The tap holds the recorder weakly. A strong reference would keep the recorder alive
        // through its own tap, and the destructor that removes the tap would never run.
        std::weak_ptr<VLClipRecorder> weak = recorder;
        recorder->tappedNode_->installTap(0, kTapBufferFrames, std::nullopt,
                                          [weak](const std::shared_ptr<AVAudioPCMBuffer>& buffer, const AVAudioTime& when) {
                                              if (auto self = weak.lock()) self->audioTap(buffer, when);
                                          });
    }
    return recorder;
}

VLClipRecorder::~VLClipRecorder() {
    if (tappedNode_) tappedNode_->removeTap(0);
}

bool VLClipRecorder::isRecording() const {
    std::lock_guard lock(mutex_);
    return !clips_.empty();
}

std::expected<void, Error> VLClipRecorder::recordClip(double time, double duration, Tap tap, Completion completion) {
    // NaN is refused as well. A clip that has already begun is accepted while its end lies ahead:
    // at 5 s, time 2 with duration 4 passes because it ends at 6, and only the rest is recorded.
    if (!(time >= 0 && duration > 0 && timing_.currentTime() < time + duration))
        return std::unexpected(clipRecordingErrorAsError(ClipRecordingError::invalidParameters));
    auto clip = std::make_shared<Recording>();
    clip->startTime = time;
    clip->endTime = time + duration;
    clip->tap = std::move(tap);
    // The flag is shared by all copies of the wrapped completion, so the caller's function runs at
    // most once however many paths finish the clip.
    auto once = std::make_shared<std::atomic<bool>>(false);
    clip->completion = [once, completion = std::move(completion)](ClipRecordingResult result) {
        if (once->exchange(true)) return;
        if (completion) completion(std::move(result));
    };
    std::lock_guard lock(mutex_);
    clips_.push_back(std::move(clip));
    return {};
}

void VLClipRecorder::start(const std::optional<AVAudioTime>& time) {
    if (timing_.isStarted()) return;
    // Clips whose end has already passed could never meet a buffer. They are gathered under the
    // lock and finished after it, because `finalize` removes them from the list and calls out to
    // their completions.
    std::vector<std::shared_ptr<Recording>> over;
    {
        std::lock_guard lock(mutex_);
        const double now = timing_.currentTime();
        for (const auto& clip : clips_)
            if (clip->endTime <= now) over.push_back(clip);
    }
    for (const auto& clip : over) finalize(clip, clipRecordingErrorAsError(ClipRecordingError::timingError));
    timing_.start(time);
}

void VLClipRecorder::stop(const std::function<void()>& completion) {
    if (!timing_.isStarted()) return;
    // Stopping the timing first makes `audioTap` turn away buffers that arrive from here on. Clips
    // that hold no audio then report `clipIsEmpty`.
    timing_.stop();
    std::vector<std::shared_ptr<Recording>> pending;
    {
        std::lock_guard lock(mutex_);
        pending = clips_;
    }
    for (const auto& clip : pending) finalize(clip, std::nullopt);
    if (completion) completion();
}

void VLClipRecorder::stopRecording(std::optional<double> endTime, const std::function<void()>& completion) {
    const double end = endTime.value_or(timing_.currentTime());
    std::lock_guard lock(mutex_);
    if (!completion) {
        // Only the end moves here; the clip is finished by the buffer that reaches it, or by
        // `stop`.
        for (const auto& clip : clips_) clip->endTime = end;
        return;
    }
    if (clips_.empty()) {
        // With nothing pending the completion runs directly, before this method returns, and not
        // through the main queue.
        completion();
        return;
    }
    // Counts the clips still to finish. `fetch_sub` returns the value before the subtraction, so
    // with three clips the calls see 3, 2 and 1, and the last one sends the completion to the main
    // queue.
    auto remaining = std::make_shared<std::atomic<std::size_t>>(clips_.size());
    for (const auto& clip : clips_) {
        clip->endTime = end;
        clip->completion = [remaining, completion, inner = clip->completion](ClipRecordingResult result) {
            inner(std::move(result));
            if (remaining->fetch_sub(1) == 1) DispatchQueue::main()->async([completion] { completion(); });
        };
    }
}

void VLClipRecorder::audioTap(const std::shared_ptr<AVAudioPCMBuffer>& buffer, const AVAudioTime& audioTime) {
    if (!buffer || !timing_.isStarted()) return;
    const double rate = buffer->format().sampleRate();
    if (!(rate > 0)) return;
    const double bufferStart = timing_.position(audioTime);
    const double bufferEnd = bufferStart + static_cast<double>(buffer->frameLength()) / rate;

    std::lock_guard lock(mutex_);
    // Iterates over a copy, since `finalize` erases from `clips_` during the loop.
    const auto clips = clips_;
    for (const auto& clip : clips) {
        if (!(clip->startTime < bufferEnd && clip->endTime > bufferStart)) continue;
        std::shared_ptr<AVAudioPCMBuffer> piece = buffer;
        AVAudioTime pieceTime = audioTime;
        AVAudioFrameCount firstFrame = 0;
        if (!clip->audioTimeStart) {
            VLLog("clip.startTime", clip->startTime, "timeIn", bufferStart);
            // A clip requested for a moment before this buffer can only begin with the buffer, and
            // the reported start time must say so.
            clip->startTime = std::max(clip->startTime, bufferStart);
            VLLog("= ip.startTime", clip->startTime);
            clip->audioTimeStart = timing_.audioTime(clip->startTime);
            if (!clip->audioTimeStart) {
                finalize(clip, clipRecordingErrorAsError(ClipRecordingError::timingError));
                continue;
            }
            pieceTime = *clip->audioTimeStart;
            const auto start = frameIndex(clip->startTime - bufferStart, rate);
            if (!start) continue; // inconsistent timing: this buffer is skipped for the clip
            // Drops the frames before the clip's start. At 48000 Hz, with a 4096-frame buffer
            // starting at 2 s and a clip starting at 2.0625 s, `*start` is 3000 and 1096 frames
            // remain.
            if (*start > 0 && *start < buffer->frameLength()) {
                if (auto copy = VLPCMBuffer::copyFrom(*buffer, *start)) {
                    piece = std::move(copy);
                    firstFrame = *start;
                }
            }
        }
        // A clip whose end meets the buffer's end ends here too: no later buffer touches it.
        const bool endsHere = clip->endTime <= bufferEnd;
        if (endsHere) {
            const auto end = frameIndex(clip->endTime - bufferStart, rate);
            if (!end) continue;
            const AVAudioFrameCount last = std::min(*end, buffer->frameLength());
            // Cuts again from the whole buffer rather than from `piece`, so both trims are counted
            // from the same frame 0. In the example above, an end at 2.078125 s gives `last` 3750
            // and leaves 750 frames.
            if (last > firstFrame) {
                auto cut = AVAudioPCMBuffer::create(buffer->format(), last - firstFrame);
                if (cut && VLPCMBuffer::copy(*cut, *buffer, firstFrame, last - firstFrame) > 0) piece = std::move(cut);
            }
        }
        // A failed write ends the clip, so later buffers no longer reach it.
        if (auto written = write(*clip, piece, pieceTime); !written) {
            finalize(clip, written.error());
            continue;
        }
        if (endsHere) finalize(clip, std::nullopt);
    }
}

std::expected<void, Error> VLClipRecorder::write(Recording& clip, const std::shared_ptr<AVAudioPCMBuffer>& piece,
                                                 const AVAudioTime& time) {
    // The file is opened with the first piece, whose format sets the rate and channel count.
    // Samples are stored as 16-bit integers, while writing takes buffers in the piece's own sample
    // format.
    if (!clip.audioFile) {
        const auto url = std::filesystem::path(platform::temporaryDirectory() + VLNewUUIDString() + ".caf").lexically_normal();
        const auto format = AVAudioFormat::withCommonFormat(AVAudioCommonFormat::pcmFormatInt16, piece->format().sampleRate(),
                                                            piece->format().channelCount(), true);
        if (!format) return std::unexpected(clipRecordingErrorAsError(ClipRecordingError::formatError));
        auto file = VLAudioFile::forWriting(url, audioSettings(*format), piece->format().commonFormat(),
                                            piece->format().isInterleaved());
        if (!file) return std::unexpected(file.error());
        clip.audioFile = std::move(*file);
    }
    // The tap sees the trimmed piece before it is written, and runs while `audioTap` holds the
    // lock.
    if (clip.tap) clip.tap(piece, time);
    return clip.audioFile->writeFromBuffer(*piece);
}

void VLClipRecorder::finalize(const std::shared_ptr<Recording>& clip, std::optional<Error> error,
                              const std::function<void()>& completion) {
    // Removing the clip and taking its file under the lock keeps later buffers from writing to it.
    // The completion runs after this unlock, though in a call from `audioTap` the outer lock is
    // still held.
    std::unique_lock lock(mutex_);
    std::erase(clips_, clip);
    auto file = std::move(clip->audioFile);
    clip->audioFile.reset();
    lock.unlock();

    // Without audio there is nothing to deliver, so the given error is passed on, or `clipIsEmpty`
    // when there is none.
    if (!file || file->length() == 0) {
        clip->completion(std::unexpected(error ? *error : clipRecordingErrorAsError(ClipRecordingError::clipIsEmpty)));
        if (completion) completion();
        return;
    }
    const auto url = file->url();
    // Audio with a known start is delivered as a recording even when an error was given. The
    // duration is the file's own, so a clip stopped early reports what was really written.
    if (clip->audioTimeStart) {
        const double duration = file->duration();
        file.reset(); // closes the file before the caller sees it
        clip->completion(ClipRecording{url, clip->startTime, duration});
    } else {
        file.reset();
        clip->completion(std::unexpected(error ? *error : clipRecordingErrorAsError(ClipRecordingError::timingError)));
    }
    if (completion) completion();
    std::error_code ec;
    // The file lasts only as long as the completion runs, so a caller who wants to keep it must
    // move or copy it there. A file that has been moved away is simply not found here.
    if (std::filesystem::exists(url, ec)) {
        std::filesystem::remove(url, ec);
        if (ec) VLLog(ec.message());
    }
}
