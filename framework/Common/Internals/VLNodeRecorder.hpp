#pragma once

#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/avfaudio/AVAudioFormat.hpp"
#include "platform/foundation/Error.hpp"

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

// Records what one output bus of a node puts out into an audio file: a tap on the bus hands
// each rendered buffer to the recorder on the tap thread, which writes it to the file and,
// with a duration set, stops by itself once the file is that long. The file keeps growing
// across record and stop cycles until `reset()` empties it.
//
// Threads: `record`, `stop` and `reset` run on the control thread (the tap step may call
// `stop` itself); the accessors on any thread but the render thread. The file is guarded, so
// its length can be read while the tap writes.
class VLNodeRecorder {
public:
    // A recorder of `bus` of `node`. With `file` it writes a new file at that file's URL with
    // that file's format settings; without one a new CAF file named by a new UUID in the
    // temporary directory, with the settings of the framework's audio format. Fails with the
    // file creation's error (logged). Control thread.
    static std::expected<std::shared_ptr<VLNodeRecorder>, Error> create(std::shared_ptr<VLNode> node = nullptr,
                                                                        std::shared_ptr<VLAudioFile> file = nullptr,
                                                                        int bus = 0);
    virtual ~VLNodeRecorder();
    VLNodeRecorder(const VLNodeRecorder&) = delete;
    VLNodeRecorder& operator=(const VLNodeRecorder&) = delete;

    virtual std::shared_ptr<VLNode> node() const { return node_; }
    int bus() const noexcept { return bus_; }
    bool isRecording() const noexcept { return isRecording_.load(); }

    // Seconds after which recording stops by itself; 0 records until stopped.
    virtual double durationToRecord() const noexcept { return durationToRecord_.load(); }
    virtual void setDurationToRecord(double seconds) noexcept { durationToRecord_.store(seconds); }

    // The length of the recording in seconds.
    virtual double recordedDuration() const;

    // The format asked of the tap; none means the bus's own format. Control thread.
    virtual std::optional<AVAudioFormat> recordFormat() const { return recordFormat_; }
    virtual void setRecordFormat(std::optional<AVAudioFormat> format) { recordFormat_ = std::move(format); }

    // The recording as a new file opened for reading, or none (logged) when it cannot be opened.
    virtual std::shared_ptr<VLAudioFile> audioFile() const;

    // The file being written.
    std::shared_ptr<VLAudioFile> internalAudioFile() const;

    // Seconds of the last buffer received.
    double recordBufferDuration() const noexcept { return recordBufferDuration_.load(); }

    // Installs the tap and starts writing. Every failure is logged and returned: no node, or a
    // tap the node's bus refuses (then the recorder stays idle). A second call while recording
    // only logs its warning. Control thread.
    virtual std::expected<void, Error> record();

    // Removes the tap; an idle recorder only logs its warning. Control thread or the tap step.
    virtual void stop();

    // Stops if needed, deletes the recording and makes an empty file at the same URL; fails
    // (logged, the old file object kept) when the file cannot be made again. Control thread.
    virtual std::expected<void, Error> reset();

private:
    struct Token {
        explicit Token() = default;
    };

public:
    VLNodeRecorder(Token, std::shared_ptr<VLNode> node, std::shared_ptr<VLAudioFile> file, int bus);

private:
    void process(const std::shared_ptr<AVAudioPCMBuffer>& buffer);
    std::shared_ptr<AVAudioNode> tappedNode() const;

    std::shared_ptr<VLNode> node_;
    std::atomic<bool> isRecording_{false};
    std::atomic<double> durationToRecord_{0};
    std::optional<AVAudioFormat> recordFormat_;
    mutable std::mutex fileMutex_;
    std::shared_ptr<VLAudioFile> internalAudioFile_;
    int bus_ = 0;
    std::atomic<double> recordBufferDuration_{0};
};
