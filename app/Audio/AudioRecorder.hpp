#pragma once

#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/Common/Internals/VLNodeRecorder.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/foundation/NotificationCenter.hpp"

#include <atomic>
#include <memory>
#include <string>

// Told about every exported take, on the main queue.
class AudioRecorderFileDelegate {
public:
    virtual ~AudioRecorderFileDelegate() = default;
    virtual void shareRecording(const std::shared_ptr<VLAudioFile>& file) = 0;
};

// The standalone program's recorder of its output: armed by the record button, it starts a
// take with the first note that follows ("RecordingNoteStarted" on the local centre) and, when
// stopped, exports the take as "Pixtorn_" + local "yyyy-MM-dd_HH-mm-ss" + ".wav" into the
// process's temporary folder and hands it to the delegate. Works through a node recorder of
// the output node's bus 0; without one every operation does nothing.
//
// Threads: `toggleRecord` on the main thread; `receivedNoteOn` and `startRecording` on the
// thread that posts "RecordingNoteStarted", which is never the render thread (the engine
// defers its render-thread posts to the main queue).
class AudioRecorder : public std::enable_shared_from_this<AudioRecorder> {
public:
    static constexpr const char* kFilePrefix = "Pixtorn_";

    // A recorder of `node`'s bus 0 into a new temporary file (`file` is not used), observing
    // "RecordingNoteStarted" for any object. A node recorder that cannot be made is logged and
    // leaves the recorder inert. Main thread.
    static std::shared_ptr<AudioRecorder> create(std::shared_ptr<VLNode> node,
                                                 std::shared_ptr<VLAudioFile> file = nullptr);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    std::shared_ptr<VLNode> node;
    std::shared_ptr<VLNodeRecorder> nodeRecorder;
    std::shared_ptr<VLAudioFile> internalFile;
    std::shared_ptr<AudioRecorderFileDelegate> fileDelegate;
    std::atomic<bool> isArmed{false};

    // Above 0 arms (a running take is stopped first and the temporary folder emptied);
    // otherwise stops a running take and exports it, or, with no take, empties the folder.
    void toggleRecord(double value);
    // Starts a fresh take; "UpdateDisplay" with "RECORDING..." only once a tap runs.
    void startRecording();
    void receivedNoteOn(const Notification& notification);
    // The local date and time as "yyyy-MM-dd_HH-mm-ss".
    static std::string dateString();

private:
    AudioRecorder() = default;
    void exportTake();

    NotificationCenter::ObserverToken token_{};
};
