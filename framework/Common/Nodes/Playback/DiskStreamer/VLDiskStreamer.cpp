/*
 * Plays an audio file from disk through a streaming unit that this node creates, configures and
 * controls. The node keeps its own copies of the volume, ramp, loop and handler settings, so these
 * remain readable or reusable when there is no unit. `load` has the unit open the file and then
 * records it; sizes, sample rate and playback range are taken from that record. `start` sends the
 * range to the unit again before starting it, so a changed start point takes effect at the next
 * start.
 */
#include "framework/Common/Nodes/Playback/DiskStreamer/VLDiskStreamer.hpp"

#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLAudioUnitNode.hpp"

#include <algorithm>
#include <limits>

namespace {
void logError(const std::string& text) { VLLogTo(VLLogCategory::general(), OSLogType::error, text); }
} // namespace

const AudioComponentDescription& VLDiskStreamer::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("vlds");
    return description;
}

std::shared_ptr<VLDiskStreamer> VLDiskStreamer::create(double volume, Callback completionHandler,
                                                       Callback loadCompletionHandler) {
    std::shared_ptr<VLDiskStreamer> node(new VLDiskStreamer());
    node->rampDuration_ = VLSettings::rampDuration();
    node->volume_ = volume;
    // Stored on the node before the unit is made, because the set-up lambda below takes the
    // handlers from there. An empty argument leaves the member as it was initialized.
    if (completionHandler) node->completionHandler_ = std::move(completionHandler);
    if (loadCompletionHandler) node->loadCompletionHandler_ = std::move(loadCompletionHandler);

    registerComponent();
    node->internalAU_ = instantiateNodeUnit<VLDiskStreamerAudioUnit>(
        node, ComponentDescription(), nullptr,
        [&node](VLDiskStreamerAudioUnit& unit) {
            unit.setCompletionHandler(node->completionHandler_);
            unit.setLoadCompletionHandler(node->loadCompletionHandler_);
        },
        VLNodeLogSite{__FILE__, "create()", __LINE__});
    auto tree = node->internalAU_ ? node->internalAU_->parameterTree() : nullptr;
    if (!tree) {
        VLLog("Parameter Tree Failed");
        // The node is returned even without a unit or parameter tree; `volumeParameter_` then
        // stays unset, and `setVolume` checks for that.
        return node;
    }
    node->volumeParameter_ = (*tree)["volume"];
    node->internalAU_->setVolume(static_cast<float>(volume));
    return node;
}

void VLDiskStreamer::setRampDuration(double seconds) {
    if (internalAU_) internalAU_->setRampDuration(seconds);
    rampDuration_ = seconds;
}

double VLDiskStreamer::rate() const { return internalAU_ ? internalAU_->getRate() : 0.0; }

void VLDiskStreamer::setRate(double value) {
    if (internalAU_) internalAU_->setRate(value);
}

void VLDiskStreamer::setVolume(double value) {
    if (internalAU_) {
        // Once the unit is set up, volume changes go through its parameter; before that the value
        // is written to the unit directly. The node's own copy is updated in either case.
        if (internalAU_->isSetUp()) {
            if (volumeParameter_) volumeParameter_->setValue(static_cast<AUValue>(value));
        } else {
            internalAU_->setVolume(static_cast<float>(value));
        }
    }
    volume_ = value;
}

void VLDiskStreamer::setLoopEnabled(bool value) {
    if (internalAU_) internalAU_->setLoop(value);
    loopEnabled_ = value;
}

void VLDiskStreamer::setLoadCompletionHandler(Callback callback) {
    loadCompletionHandler_ = std::move(callback);
    if (internalAU_) internalAU_->setLoadCompletionHandler(loadCompletionHandler_);
}

void VLDiskStreamer::setCompletionHandler(Callback callback) {
    completionHandler_ = std::move(callback);
    if (internalAU_) internalAU_->setCompletionHandler(completionHandler_);
}

std::uint32_t VLDiskStreamer::size() const {
    if (!loadedFile_) return 0;
    const std::int64_t frames = loadedFile_->samplesCount();
    // Held to the 32-bit range instead of wrapping: 5,000,000,000 frames are reported as
    // 4294967295, and a negative count as 0.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(frames, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::optional<double> VLDiskStreamer::originalSampleRate() const {
    if (!loadedFile_) return std::nullopt;
    return loadedFile_->sampleRate();
}

double VLDiskStreamer::normalizedPosition() const { return internalAU_ ? internalAU_->position() : 0.0; }

// In frames, scaled from the unit's normalized position: 0.25 in a file of 44100 frames gives
// 11025. It is 0 when no file is loaded.
double VLDiskStreamer::position() const { return normalizedPosition() * size(); }

std::uint64_t VLDiskStreamer::underrunCount() const { return internalAU_ ? internalAU_->underrunCount() : 0; }

bool VLDiskStreamer::isStarted() const { return internalAU_ && internalAU_->isPlaying(); }

void VLDiskStreamer::start() {
    if (!internalAU_) return;
    const auto end = static_cast<float>(size());
    // A start point past the end is pulled back to it: 50000 in a file of 44100 frames becomes
    // 44100. The loop gets the same range as plain playback, and the four points must reach the
    // unit before it starts.
    const auto start = static_cast<float>(std::min(startPoint_, size()));
    internalAU_->setStartPoint(start);
    internalAU_->setEndPoint(end);
    internalAU_->setLoopStartPoint(start);
    internalAU_->setLoopEndPoint(end);
    internalAU_->start();
}

void VLDiskStreamer::stop() {
    if (internalAU_) internalAU_->stop();
}

void VLDiskStreamer::load(const std::shared_ptr<VLAudioFile>& file) {
    if (!file) return;
    const auto channels = file->channelCount();
    if (channels < 1 || channels > 2) {
        logError("VLDiskStreamer currently only supports mono or stereo samples");
        return;
    }
    if (!internalAU_) return;
    // The unit opens the file before the node changes anything, so after a failure `loadedFile_`
    // and the start point still describe the previous file.
    if (!internalAU_->openFile(file->url().string())) {
        logError("VLDiskStreamer cannot stream " + file->fileNamePlusExtension() + ": not a readable WAV file");
        return;
    }
    // Longer files are accepted, but `size()` stops at this limit and so does the end point
    // derived from it.
    if (file->samplesCount() > std::numeric_limits<std::uint32_t>::max())
        logError("VLDiskStreamer plays only the first 4294967295 frames of " + file->fileNamePlusExtension());
    startPoint_ = 0;
    avAudiofile_ = file;
    // Must be set before `size()` is called below, which reads the length from it; otherwise the
    // end points would come from the previous file.
    loadedFile_ = file;
    const auto end = static_cast<float>(size());
    internalAU_->setEndPoint(end);
    internalAU_->setLoopStartPoint(0);
    internalAU_->setLoopEndPoint(end);
    // Comes last, so the file and its end and loop points are in place when the load is announced.
    internalAU_->announceLoad();
}

void VLDiskStreamer::rewind() {
    if (internalAU_) internalAU_->rewind();
}

void VLDiskStreamer::seek(double frame) {
    if (internalAU_) internalAU_->seekTo(frame);
}
