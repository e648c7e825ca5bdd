/*
 * Records a node's output by tapping one of its buses and writing each buffer to an audio file.
 * create() opens the file, record() installs the tap, and the tap's block hands buffers to
 * process(), which writes them and calls stop() once a set duration is reached. The atomic
 * isRecording_ decides who may remove the tap, while fileMutex_ guards the file pointer and the
 * writes, because buffers arrive outside the caller's control. reset() stops a running take and
 * puts an empty file at the same location.
 */
#include "framework/Common/Internals/VLNodeRecorder.hpp"

#include "framework/Common/Internals/VLError.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioNode.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Logs under the recorder operation's own name.
template <class... Items>
void logIn(const char* operation, int line, const Items&... items) {
    VLLogWrite(__FILE__, operation, line, VLLogCategory::general(), OSLogType::info, items...);
}

Error recorderError(const std::string& description) {
    return Error::withDescription(kVLErrorDomain, static_cast<std::int64_t>(VLError::Unexplained), description);
}

} // namespace

std::expected<std::shared_ptr<VLNodeRecorder>, Error> VLNodeRecorder::create(std::shared_ptr<VLNode> node,
                                                                             std::shared_ptr<VLAudioFile> file,
                                                                             int bus) {
    // The take replaces the caller's file at its location. A caller's file still open for
    // writing is finished first: closed later, it would write its own header (with the
    // frames it wrote itself, none) over the take's.
    if (file && file->isOpenForWriting()) file->close();
    // With a caller's file, its location and settings are reused for a new file. Without one, a
    // file is made in the temporary directory with the current audio format.
    VLAudioFile::Result made = file ? VLAudioFile::forWriting(file->url(), file->fileSettings())
                                    : VLAudioFile::writeIn(VLAudioFile::BaseDirectory::temp, std::nullopt,
                                                           audioSettings(VLSettings::audioFormat()));
    if (!made) {
        if (file) logIn("init(node:file:bus:)", __LINE__, "Error: cannot write to " + file->fileNamePlusExtension());
        else logIn("init(node:file:bus:)", __LINE__, std::string("Error: Cannot create an empty audio file"));
        return std::unexpected(made.error());
    }
    return std::make_shared<VLNodeRecorder>(Token{}, std::move(node), std::move(*made), bus);
}

// The buffer duration starts as the length of 16384 frames, about 0.37 s at 44100 Hz. It serves
// stop() as the waiting time until process() has stored the length of a real buffer.
VLNodeRecorder::VLNodeRecorder(Token, std::shared_ptr<VLNode> node, std::shared_ptr<VLAudioFile> file, int bus)
    : node_(std::move(node)),
      internalAudioFile_(std::move(file)),
      bus_(bus),
      recordBufferDuration_(16384.0 / VLSettings::audioFormat().sampleRate()) {}

VLNodeRecorder::~VLNodeRecorder() {
    // The tap's block reaches this object; it leaves before the object does.
    if (isRecording_.exchange(false))
        if (auto tapped = tappedNode()) tapped->removeTap(static_cast<AVAudioNodeBus>(bus_));
}

// Null when there is no node or the node has no platform node, so callers must check it.
std::shared_ptr<AVAudioNode> VLNodeRecorder::tappedNode() const { return node_ ? node_->avAudioUnitOrNode() : nullptr; }

// The pointer is copied under the lock because reset() may swap the file; a caller keeps the file
// it received alive after that.
std::shared_ptr<VLAudioFile> VLNodeRecorder::internalAudioFile() const {
    std::lock_guard lock(fileMutex_);
    return internalAudioFile_;
}

double VLNodeRecorder::recordedDuration() const {
    // Held while the duration is read, so it is not taken in the middle of a write by process().
    std::lock_guard lock(fileMutex_);
    return internalAudioFile_->duration();
}

// Opens a new reader on the recording's location at each call and returns null, with a log entry,
// if that fails.
std::shared_ptr<VLAudioFile> VLNodeRecorder::audioFile() const {
    const auto url = internalAudioFile()->url();
    auto file = VLAudioFile::forReading(url);
    if (!file) {
        logIn("audioFile", __LINE__,
              "Error, Cannot create internal audio file for reading: " + file.error().localizedDescription());
        return nullptr;
    }
    return *file;
}

// Calling it during a recording only logs a warning and returns success. An error means that no
// tap is in place and the flag is false.
std::expected<void, Error> VLNodeRecorder::record() {
    if (isRecording_.load()) {
        logIn("record()", __LINE__, std::string("Warning: already recording"));
        return {};
    }
    if (!node_) {
        logIn("record()", __LINE__, std::string("Error: input node is nil"));
        return std::unexpected(recorderError("Error: input node is nil"));
    }
    const auto bufferSize = static_cast<AVAudioFrameCount>(VLSettings::recordingBufferLength().samplesCount());
    // Set before the tap is installed, because a buffer may arrive at once and, with a short
    // limit, call stop(), which does nothing unless the flag is true.
    isRecording_.store(true);
    logIn("record()", __LINE__,
          "Recording using format " + internalAudioFile()->processingFormat().description());
    const auto tapped = tappedNode();
    if (tapped)
        tapped->installTap(static_cast<AVAudioNodeBus>(bus_), bufferSize, recordFormat_,
                           [this](const std::shared_ptr<AVAudioPCMBuffer>& buffer, const AVAudioTime&) {
                               process(buffer);
                           });
    // The platform refuses a tap on a bus without tap support, on a node outside an engine or
    // on a bus already tapped; the caller learns that nothing records.
    if (!tapped || !tapped->hasTap(static_cast<AVAudioNodeBus>(bus_))) {
        // Takes the flag back, so a later record() can try again and the destructor does not
        // remove a tap that was never installed.
        isRecording_.store(false);
        const std::string text = "Error: no tap could be installed on bus " + std::to_string(bus_);
        logIn("record()", __LINE__, text);
        return std::unexpected(recorderError(text));
    }
    return {};
}

void VLNodeRecorder::process(const std::shared_ptr<AVAudioPCMBuffer>& buffer) {
    if (!buffer) return;
    // Seconds held by this buffer, 4410 frames at 44100 Hz being 0.1 s; stop() uses it as its
    // waiting time.
    recordBufferDuration_.store(buffer->frameLength() / VLSettings::audioFormat().sampleRate());
    double duration = 0;
    {
        // The scope ends before stop() is called, so the lock is not held while that call waits
        // and removes the tap.
        std::lock_guard lock(fileMutex_);
        if (auto written = internalAudioFile_->writeFromBuffer(*buffer); !written) {
            logIn("process(buffer:time:)", __LINE__, "Write failed: error -> " + written.error().description());
            return;
        }
        duration = internalAudioFile_->duration();
    }
    // Zero means no limit. The check follows the write of a whole buffer, so a take can run over:
    // with a limit of 1.0 s and buffers of 0.4 s it ends at 1.2 s.
    const double limit = durationToRecord_.load();
    if (limit != 0 && duration >= limit) stop();
}

void VLNodeRecorder::stop() {
    // The exchange lets exactly one of several simultaneous callers go on, so the tap is removed
    // once.
    if (!isRecording_.exchange(false)) {
        logIn("stop()", __LINE__, std::string("Warning: Cannot stop recording, already stopped"));
        return;
    }
    // Waits one buffer length with the tap still installed, so that frames already being gathered
    // are delivered. process() does not look at isRecording_ and still writes them.
    if (VLSettings::fixTruncatedRecordings())
        std::this_thread::sleep_for(std::chrono::duration<double>(recordBufferDuration_.load()));
    if (auto tapped = tappedNode()) tapped->removeTap(static_cast<AVAudioNodeBus>(bus_));
}

std::expected<void, Error> VLNodeRecorder::reset() {
    if (isRecording_.load()) stop();
    const auto old = internalAudioFile();
    // The new file's settings are derived from the old file's processing format, not from its file
    // settings.
    const AVAudioSettings settings = audioSettings(old->processingFormat());
    const auto url = old->url();
    // The file is deleted only if it can be opened for reading, and a failed deletion is only
    // logged.
    if (auto existing = audioFile()) {
        std::error_code ec;
        std::filesystem::remove(existing->url(), ec);
        if (ec) logIn("reset()", __LINE__, "Error: Can't delete" + existing->fileNamePlusExtension() + " " + ec.message());
    }
    // On failure the function returns before the swap, so internalAudioFile_ still points to the
    // old object and is never null.
    auto made = VLAudioFile::forWriting(url, settings);
    if (!made) {
        logIn("reset()", __LINE__, "Error: Can't record to" + old->fileNamePlusExtension());
        return std::unexpected(made.error());
    }
    {
        std::lock_guard lock(fileMutex_);
        internalAudioFile_ = std::move(*made);
    }
    logIn("reset()", __LINE__, std::string("File has been cleared"));
    return {};
}
