#pragma once

#include "framework/Common/Internals/VLNodeTiming.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/AVAudioTime.hpp"
#include "platform/foundation/Error.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class VLAudioFile;
class VLOutput;
class AVAudioNode;

// A recorded clip: its file (a 16-bit interleaved CAF in the program's temporary folder,
// there only while the clip's completion runs), where its audio starts on the timeline
// and how long it is.
struct ClipRecording {
    std::filesystem::path url;
    double startTime = 0;
    double duration = 0;
};

// The clip, or why there is none.
using ClipRecordingResult = std::expected<ClipRecording, Error>;

// The recorder's own failures; as errors they have the domain "ClipRecordingError", the
// case as code and the case's description.
enum class ClipRecordingError { timingError = 0, invalidParameters = 1, clipIsEmpty = 2, formatError = 3 };

Error clipRecordingErrorAsError(ClipRecordingError error);
// True when `error` is that case. Any thread.
bool isClipRecordingError(const Error& error, ClipRecordingError which);

// Records clips from the output of one node: a clip is asked for by its window on the
// recorder's timeline (a node timing on the node) and delivered through its completion.
// Any number of clips may be pending, before or after the start, overlapping or not.
// The audio comes from a tap on bus 0 of the node's output: each tapped buffer goes to
// every pending clip whose window it touches, trimmed at the clip's start and end.
//
// Threads: the tap delivers on the tap thread; the other members run on the control
// thread. The pending list is guarded between them. A clip's completion runs on the
// thread that ends the clip; the completion of `stopRecording` runs on the main queue.
// The tap and the timing stay with the node given at construction; destruction removes
// the tap, and no tapped buffer reaches a destroyed recorder.
class VLClipRecorder : public VLTiming, public std::enable_shared_from_this<VLClipRecorder> {
public:
    using Completion = std::function<void(ClipRecordingResult)>;
    using Tap = std::function<void(const std::shared_ptr<AVAudioPCMBuffer>&, const AVAudioTime&)>;

    static constexpr AVAudioFrameCount kTapBufferFrames = 256;

    static std::shared_ptr<VLClipRecorder> create(const std::shared_ptr<VLOutput>& node);
    ~VLClipRecorder() override;

    std::shared_ptr<VLOutput> node() const { return node_; }
    // Replaces the stored reference only: the tap and the timing stay where they are.
    void setNode(std::shared_ptr<VLOutput> node) { node_ = std::move(node); }
    VLNodeTiming& timing() { return timing_; }

    double currentTime() const { return timing_.currentTime(); }
    void setCurrentTime(double seconds) { timing_.setCurrentTime(seconds); }

    // Ends pending clips already over with a timing error, then starts the timing.
    // Nothing while started.
    void start(const std::optional<AVAudioTime>& time) override;
    void start() { start(std::nullopt); }
    void stop() override { stop(nullptr); }
    // Stops the timing and ends every pending clip; then `completion` runs once. Nothing
    // while not started.
    void stop(const std::function<void()>& completion);
    // Moves the end of every pending clip to `endTime` (none: now); `completion`, when
    // given, runs once on the main queue after the last of those clips has ended.
    void stopRecording(std::optional<double> endTime, const std::function<void()>& completion);
    bool isRecording() const;
    // Fails with invalidParameters unless time >= 0, duration > 0 and the window is not over.
    std::expected<void, Error> recordClip(double time, double duration, Tap tap, Completion completion);

    // One tapped buffer. Tap thread.
    virtual void audioTap(const std::shared_ptr<AVAudioPCMBuffer>& buffer, const AVAudioTime& audioTime);

    bool isStarted() const override { return timing_.isStarted(); }
    void setPosition(double position) override { timing_.setPosition(position); }
    double position(const std::optional<AVAudioTime>& time) const override { return timing_.position(time); }
    std::optional<AVAudioTime> audioTime(double position) const override { return timing_.audioTime(position); }

protected:
    explicit VLClipRecorder(const std::shared_ptr<VLOutput>& node);

private:
    struct Recording;
    std::expected<void, Error> write(Recording& clip, const std::shared_ptr<AVAudioPCMBuffer>& piece,
                                     const AVAudioTime& time);
    void finalize(const std::shared_ptr<Recording>& clip, std::optional<Error> error,
                  const std::function<void()>& completion = nullptr);

    std::shared_ptr<VLOutput> node_;
    std::shared_ptr<AVAudioNode> tappedNode_;
    VLNodeTiming timing_;
    mutable std::recursive_mutex mutex_; // the pending list and its records: control and tap thread
    std::vector<std::shared_ptr<Recording>> clips_;
};
