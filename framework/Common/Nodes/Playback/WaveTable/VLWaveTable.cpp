/*
 * Connects a player's stored settings to its audio unit and brings audio files into the unit's
 * tables. The player keeps points as the caller gave them and limits them to the current size only
 * when it hands them to the unit, so start pushes all four again. Loading checks and reads the
 * file first, then sizes the tables if there are none, moves the points to the whole file and
 * copies the samples. Most methods work without a unit: setters still remember their value, while
 * starting and loading do nothing.
 */
#include "framework/Common/Nodes/Playback/WaveTable/VLWaveTable.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLAudioUnitNode.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"

#include <algorithm>
#include <limits>

namespace {

// Frame counts below this limit still fit 32 bits when doubled, as load does for the table size: 2
// × (2^31 − 1) is 4294967294.
constexpr std::int64_t kFrameLimit = std::int64_t{1} << 31;

// Why the player cannot hold `file`, if it cannot.
std::optional<std::string> refusalOf(const AVAudioFile& file) {
    // The processing format counts here, not the file format, because load reads its samples in
    // that format.
    const auto channels = file.processingFormat().channelCount();
    if (channels < 1 || channels > 2) return "VLWaveTable currently only supports mono or stereo samples";
    if (file.length() >= kFrameLimit) return "VLWaveTable only supports files of fewer than 2^31 frames";
    return std::nullopt;
}

} // namespace

const AudioComponentDescription& VLWaveTable::ComponentDescription() {
    static const AudioComponentDescription description = instrumentComponentDescription("smpl");
    return description;
}

std::shared_ptr<VLWaveTable> VLWaveTable::create(std::shared_ptr<AVAudioFile> file, std::uint32_t startPoint,
                                                 std::uint32_t endPoint, double rate, double volume,
                                                 std::uint32_t maximumSamples, Callback completionHandler,
                                                 Callback loadCompletionHandler) {
    std::shared_ptr<VLWaveTable> node(new VLWaveTable());
    node->rampDuration_ = VLSettings::rampDuration();
    node->startPoint_ = startPoint;
    node->rate_ = rate;
    node->volume_ = volume;
    node->endPoint_ = endPoint;
    // An accepted file replaces the endPoint argument with its length. A refused one is dropped,
    // so the load at the end is skipped and the player is still returned, without a file.
    if (file) {
        if (auto refusal = refusalOf(*file)) {
            VLLogTo(VLLogCategory::general(), OSLogType::error, *refusal);
            file.reset();
        } else {
            node->avAudiofile_ = file;
            node->endPoint_ = static_cast<std::uint32_t>(file->length());
        }
    }
    node->maximumSamples_ = maximumSamples;
    if (completionHandler) node->completionHandler_ = std::move(completionHandler);
    if (loadCompletionHandler) node->loadCompletionHandler_ = std::move(loadCompletionHandler);

    // The component has to be registered before a unit can be instantiated from its description.
    registerComponent();
    // The setup lambda borrows node by reference, so it must not be kept beyond this call.
    node->internalAU_ = instantiateNodeUnit<VLWaveTableAudioUnit>(
        node, ComponentDescription(), nullptr,
        [&node](VLWaveTableAudioUnit& unit) {
            unit.setCompletionHandler(node->completionHandler_);
            unit.setLoadCompletionHandler(node->loadCompletionHandler_);
        },
        VLNodeLogSite{__FILE__, "create()", __LINE__});
    auto& unit = node->internalAU_;
    auto tree = unit ? unit->parameterTree() : nullptr;
    // Without a tree the player is returned early: no points, tables or samples reach the unit.
    if (!tree) {
        VLLog("Parameter Tree Failed");
        return node;
    }
    node->rateParameter_ = (*tree)["rate"];
    node->volumeParameter_ = (*tree)["volume"];
    unit->setStartPoint(static_cast<float>(startPoint));
    unit->setEndPoint(static_cast<float>(node->endPoint_));
    unit->setLoopStartPoint(static_cast<float>(startPoint));
    unit->setLoopEndPoint(static_cast<float>(node->endPoint_));
    // Rate and volume go straight to the kernel here, with no ramp from the defaults.
    unit->setRate(rate);
    unit->setVolume(static_cast<float>(volume));
    // The kernel halves the size it is given, so the doubled count gives each of the two tables
    // maximumSamples_ frames.
    if (node->maximumSamples_ != 0) unit->setupAudioFileTable(2 * node->maximumSamples_);
    if (file) node->load(file);
    return node;
}

VLWaveTable::~VLWaveTable() {
    if (internalAU_) internalAU_->destroy();
}

std::uint32_t VLWaveTable::size() const {
    return avAudiofile_ ? static_cast<std::uint32_t>(avAudiofile_->length()) : maximumSamples_;
}

// Takes 64 bits so that a sum of two 32-bit values can be limited before it is narrowed. With a
// file of 48000 frames, 60000 becomes 48000.
std::uint32_t VLWaveTable::limited(std::uint64_t value) const {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, size()));
}

std::optional<double> VLWaveTable::originalSampleRate() const {
    if (!avAudiofile_) return std::nullopt;
    return avAudiofile_->fileFormat().sampleRate();
}

double VLWaveTable::normalizedPosition() const { return internalAU_ ? internalAU_->position() : 0.0; }

double VLWaveTable::position() const { return normalizedPosition() * size(); }

void VLWaveTable::setRampDuration(double seconds) {
    if (internalAU_) internalAU_->setRampDuration(seconds);
    rampDuration_ = seconds;
}

// The unit gets the limited value while the player keeps the caller's, so a point beyond the
// present file can apply once a longer one is loaded. An unchanged value is not pushed here; start
// pushes it in any case. The other three point setters work the same way.
void VLWaveTable::setStartPoint(std::uint32_t value) {
    if (value != startPoint_ && internalAU_) internalAU_->setStartPoint(static_cast<float>(limited(value)));
    startPoint_ = value;
}

void VLWaveTable::setEndPoint(std::uint32_t value) {
    if (value != endPoint_ && internalAU_) internalAU_->setEndPoint(static_cast<float>(limited(value)));
    endPoint_ = value;
}

void VLWaveTable::setLoopStartPoint(std::uint32_t value) {
    if (value != loopStartPoint_ && internalAU_) internalAU_->setLoopStartPoint(static_cast<float>(limited(value)));
    loopStartPoint_ = value;
}

void VLWaveTable::setLoopEndPoint(std::uint32_t value) {
    if (value != loopEndPoint_ && internalAU_) internalAU_->setLoopEndPoint(static_cast<float>(limited(value)));
    loopEndPoint_ = value;
}

void VLWaveTable::setRate(double value) {
    // Once the unit is set up, the change goes through the parameter, whose observer limits it to
    // −10 … 10 and passes it to the ramper. Before that, the kernel is set directly.
    if (value != rate_ && internalAU_) {
        if (internalAU_->isSetUp()) {
            if (rateParameter_) rateParameter_->setValue(static_cast<AUValue>(value));
        } else {
            internalAU_->setRate(value);
        }
    }
    rate_ = value;
}

void VLWaveTable::setVolume(double value) {
    if (value != volume_ && internalAU_) {
        if (internalAU_->isSetUp()) {
            if (volumeParameter_) volumeParameter_->setValue(static_cast<AUValue>(value));
        } else {
            internalAU_->setVolume(static_cast<float>(value));
        }
    }
    volume_ = value;
}

// The kernel reads the flag once per stretch, so a change is heard from the next one. Switching it
// off inside a loop lets the play run on to the main exit.
void VLWaveTable::setLoopEnabled(bool value) {
    if (internalAU_) internalAU_->setLoop(value);
    loopEnabled_ = value;
}

void VLWaveTable::setLoadCompletionHandler(Callback callback) {
    loadCompletionHandler_ = std::move(callback);
    if (internalAU_) internalAU_->setLoadCompletionHandler(loadCompletionHandler_);
}

void VLWaveTable::setCompletionHandler(Callback callback) {
    completionHandler_ = std::move(callback);
    if (internalAU_) internalAU_->setCompletionHandler(completionHandler_);
}

void VLWaveTable::setLoopCallback(Callback callback) {
    loopCallback_ = std::move(callback);
    if (internalAU_) internalAU_->setLoopCallback(loopCallback_);
}

// Turns false by itself when a play without a loop reaches its exit.
bool VLWaveTable::isStarted() const { return internalAU_ && internalAU_->isPlaying(); }

void VLWaveTable::start() {
    if (!internalAU_) return;
    // The limits may have moved since the setters ran, for example after a shorter file was
    // loaded, so all points are limited afresh before the kernel picks its entry point.
    internalAU_->setStartPoint(static_cast<float>(limited(startPoint_)));
    internalAU_->setEndPoint(static_cast<float>(limited(endPoint_)));
    internalAU_->setLoopStartPoint(static_cast<float>(limited(loopStartPoint_)));
    internalAU_->setLoopEndPoint(static_cast<float>(limited(loopEndPoint_)));
    internalAU_->start();
}

void VLWaveTable::stop() {
    if (internalAU_) internalAU_->stop();
}

void VLWaveTable::play(std::uint32_t from) {
    if (!internalAU_) return;
    // Must come before start, which reads the play region to find its entry. The temporary point
    // stays in force until a stop or the end of the play.
    internalAU_->setTempStartPoint(static_cast<float>(limited(from)));
    start();
}

void VLWaveTable::play(std::uint32_t from, std::uint32_t length) {
    // The sum is made in 64 bits, as 32 would wrap: 4294967000 + 1000 would come out as 704.
    const std::uint64_t to = std::uint64_t{from} + length;
    if (to > std::numeric_limits<std::uint32_t>::max()) {
        VLLogTo(VLLogCategory::general(), OSLogType::error,
                "VLWaveTable cannot play from " + std::to_string(from) + " for " + std::to_string(length) +
                    " frames: the end passes 32 bits");
        return;
    }
    if (!internalAU_) return;
    internalAU_->setTempStartPoint(static_cast<float>(limited(from)));
    internalAU_->setTempEndPoint(static_cast<float>(limited(to)));
    start();
}

void VLWaveTable::playFromTo(std::uint32_t from, std::uint32_t to) {
    if (!internalAU_) return;
    // With both temporary points in force a negative rate swaps their roles: from 1000 to 5000
    // then enters at 5000 and runs down to 1000.
    internalAU_->setTempStartPoint(static_cast<float>(limited(from)));
    internalAU_->setTempEndPoint(static_cast<float>(limited(to)));
    start();
}

void VLWaveTable::play(std::uint8_t, std::uint8_t, double, std::uint8_t) {
    // Goes to the unit directly, so it uses the points the unit already holds and does not push
    // the player's again.
    if (internalAU_) internalAU_->start();
}

void VLWaveTable::stop(std::uint8_t) { stop(); }

void VLWaveTable::load(const std::shared_ptr<AVAudioFile>& file) {
    if (!file || !internalAU_) return;
    if (auto refusal = refusalOf(*file)) {
        VLLogTo(VLLogCategory::general(), OSLogType::error, *refusal);
        return;
    }
    const auto frames = static_cast<std::uint32_t>(file->length());
    const auto channels = file->processingFormat().channelCount();
    // Existing tables are never enlarged, so a longer file has to be turned away here. While
    // maximumSamples_ is 0, the tables are sized from this file further down.
    if (maximumSamples_ != 0 && frames > internalAU_->size()) {
        VLLogTo(VLLogCategory::general(), OSLogType::error,
                "VLWaveTable cannot load " + std::to_string(frames) + " frames into tables of " +
                    std::to_string(internalAU_->size()) + " frames");
        return;
    }
    auto buffer = AVAudioPCMBuffer::create(file->processingFormat(), frames);
    if (!buffer) return;
    // Reading starts at the file's current position, so a file that was read before has to be
    // rewound.
    file->setFramePosition(0);
    // The read comes before any change to the player, so a failure leaves the old file, points and
    // samples in place.
    if (auto read = file->readIntoBuffer(*buffer); !read) {
        VLLogTo(VLLogCategory::general(), OSLogType::error,
                "Load audio file failed. Error was: " + read.error().description());
        return;
    }
    if (maximumSamples_ == 0) {
        // Being non-zero from now on, this makes every later load pass the capacity check above.
        maximumSamples_ = frames;
        internalAU_->setupAudioFileTable(2 * frames);
    }
    // Has to precede the setters, because they limit points to the length of this file.
    avAudiofile_ = file;
    setStartPoint(0);
    setEndPoint(frames);
    setLoopStartPoint(0);
    setLoopEndPoint(frames);
    internalAU_->loadAudioData(buffer->floatChannelData(), channels, frames,
                               static_cast<float>(file->fileFormat().sampleRate()));
}
