/*
 * Carries a take from arming to sharing. Raising the toggle sets `isArmed`; the next note
 * notification goes through `receivedNoteOn` to `startRecording`, which clears the flag again.
 * Lowering the toggle during a take stops it and lets `exportTake` write a wav, whose completion
 * callback hands the file to the delegate. The flag and the node recorder are the state these
 * steps share.
 */
#include "app/Audio/AudioRecorder.hpp"

#include "app/Audio/ClearTmpDirectory.hpp"
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/foundation/DispatchQueue.hpp"

#include <ctime>

std::shared_ptr<AudioRecorder> AudioRecorder::create(std::shared_ptr<VLNode> node, std::shared_ptr<VLAudioFile>) {
    // The constructor is private, so `make_shared` cannot reach it.
    std::shared_ptr<AudioRecorder> recorder(new AudioRecorder());
    if (auto made = VLNodeRecorder::create(std::move(node), nullptr, 0)) recorder->nodeRecorder = *made;
    else VLLog(made.error().localizedDescription());
    // The observer holds the recorder weakly; a strong capture would keep it alive and its
    // destructor, which unsubscribes, would not run.
    std::weak_ptr<AudioRecorder> weak = recorder;
    recorder->token_ = LocalNotificationCenter::shared().center()->addObserver(
        NotificationName::recordingNoteStarted, [weak](const Notification& n) {
            if (auto self = weak.lock()) self->receivedNoteOn(n);
        });
    return recorder;
}

AudioRecorder::~AudioRecorder() { LocalNotificationCenter::shared().center()->removeObserver(token_); }

std::string AudioRecorder::dateString() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
    return std::string(text, length);
}

void AudioRecorder::toggleRecord(double value) {
    isArmed = value > 0;
    if (!nodeRecorder) return;
    // Only a running take with the toggle at 0 or below gets past this block to the export.
    if (!nodeRecorder->isRecording() || isArmed.load()) {
        // A running take stops before its file goes, so no tap writes into a deleted file.
        if (nodeRecorder->isRecording()) nodeRecorder->stop();
        (void)clearTmpDirectory();
        return;
    }
    nodeRecorder->stop();
    exportTake();
}

void AudioRecorder::exportTake() {
    const auto take = nodeRecorder->audioFile();
    VLLog("File at:", take ? take->description() : std::string("nil"));
    if (!take) return;
    std::weak_ptr<AudioRecorder> weak = weak_from_this();
    take->exportAsynchronously(
        kFilePrefix + dateString() + ".wav", VLAudioFile::BaseDirectory::temp, VLAudioFile::ExportFormat::wav, 0, 0,
        [weak](std::shared_ptr<VLAudioFile> file, std::optional<Error> error) {
            if (error || !file) {
                VLLog("Error: the recording could not be exported:",
                      error ? error->localizedDescription() : std::string("no file"));
                return;
            }
            // The delegate is looked up on the main queue, so a recorder destroyed meanwhile is
            // skipped.
            DispatchQueue::main()->async([weak, file] {
                auto self = weak.lock();
                if (self && self->fileDelegate) self->fileDelegate->shareRecording(file);
            });
        });
}

void AudioRecorder::startRecording() {
    if (!nodeRecorder) return;
    // `record` runs only if `reset` succeeded, and the branch below logs whichever of the two
    // failed.
    auto started = nodeRecorder->reset();
    if (started) started = nodeRecorder->record();
    if (started) {
        LocalNotificationCenter::shared().center()->post(NotificationName::updateDisplay, {},
                                                         {{"displayText", std::string("RECORDING...")}});
    } else {
        VLLog(started.error().localizedDescription());
    }
    // Disarms even after a failure, so further notes do not restart the take.
    isArmed = false;
}

void AudioRecorder::receivedNoteOn(const Notification&) {
    if (isArmed.load()) startRecording();
}
