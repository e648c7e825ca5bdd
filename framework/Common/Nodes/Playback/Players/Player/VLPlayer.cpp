/*
 * Builds and rebuilds the player's node chain and converts between file time and engine time.
 * setUp() and load() store a file and call initialize(), which attaches the nodes, resets the loop
 * and the buffer and lets connectNodes() wire the chain. The start and end times set by preroll()
 * are the base for the buffer and for the position calculations. detach() takes the chain apart
 * and drops the file.
 */
#include "framework/Common/Nodes/Playback/Players/Player/VLPlayer.hpp"

#include "framework/Common/Internals/AudioTimeHelpers.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"

#include <cmath>

VLPlayer::VLPlayer() {
    auto fader = VLFader::create(nullptr, 1.0, 1.0, 0.0, 0.0);
    // The fader starts out stopped; preroll() starts it when a fade has to be rendered live. Its
    // node also serves as the player's own output node.
    fader->stop();
    setFaderNode(fader);
    setAvAudioNode(fader->avAudioUnitOrNode());
}

VLPlayer::~VLPlayer() { VLLog("* { VLPlayer }"); }

std::shared_ptr<VLPlayer> VLPlayer::create() { return std::shared_ptr<VLPlayer>(new VLPlayer()); }

std::shared_ptr<VLPlayer> VLPlayer::create(std::shared_ptr<AVAudioFile> audioFile, bool reopenFile) {
    auto player = create();
    player->setUp(std::move(audioFile), reopenFile);
    return player;
}

void VLPlayer::setUp(std::shared_ptr<AVAudioFile> audioFile, bool reopenFile) {
    audioFile_ = std::move(audioFile);
    if (reopenFile && audioFile_) {
        // When reopening fails the file passed in stays in use.
        if (auto again = AVAudioFile::forReading(audioFile_->url())) audioFile_ = std::move(*again);
    }
    const auto format = processingFormat();
    // The choice is made once per player: the mixer is kept until detach(), and load() never adds
    // one.
    if (!mixerNode_ && (!format || *format != VLSettings::audioFormat())) {
        VLLog("⚠️ Warning: This file is a different format than VLSettings. A mixer is being placed in line.");
        VLLog("processingFormat:", format ? format->description() : std::string("nil"), "VLSettings.audioFormat:",
              VLSettings::audioFormat().description());
        mixerNode_ = std::make_shared<AVAudioMixerNode>();
    }
    initialize(false);
}

std::shared_ptr<VLPlayer> VLPlayer::create(const std::filesystem::path& url) {
    std::error_code ignored;
    if (!std::filesystem::exists(url, ignored)) return nullptr;
    auto file = AVAudioFile::forReading(url);
    if (!file) {
        VLLog("ERROR loading " + url.string() + " " + file.error().description());
        return nullptr;
    }
    return create(std::move(*file), false);
}

std::expected<void, Error> VLPlayer::load(const std::filesystem::path& url) {
    auto file = AVAudioFile::forReading(url);
    if (!file) return std::unexpected(file.error());
    return load(std::move(*file));
}

std::expected<void, Error> VLPlayer::load(std::shared_ptr<AVAudioFile> file) {
    // The chain was wired for the first file's format, so a later file must match it. A player
    // without a file has nothing to compare and takes any format.
    if (audioFile_ && file && audioFile_->processingFormat() != file->processingFormat()) {
        VLLog("⚠️ Warning: This file is a different format than the previously loaded one. You should make a new "
              "VLPlayer instance and reconnect. load() is only available for files that are the same format.");
        return std::unexpected(Error("Processing format doesn't match", 0));
    }
    audioFile_ = std::move(file);
    initialize(false);
    // Two zeros select the whole new file in place of the previous file's region.
    preroll(0, 0);
    return {};
}

VLAbstractPlayer::RenderingMode VLPlayer::renderingMode() const {
    auto engine = playerNode_->engine();
    // Manual rendering in its realtime mode, or a player outside an engine, still counts as
    // realtime.
    if (engine && engine->isInManualRenderingMode() &&
        engine->manualRenderingMode() == AVAudioEngineManualRenderingMode::offline)
        return RenderingMode::offline;
    return RenderingMode::realtime;
}

double VLPlayer::duration() const {
    if (!audioFile_) return 0;
    // Frames over the rate: 441000 frames at 44100 Hz give 10 seconds.
    return static_cast<double>(audioFile_->length()) / audioFile_->fileFormat().sampleRate();
}

double VLPlayer::sampleRate() const {
    auto format = playerNode_->outputFormatForBus(0);
    return format ? format->sampleRate() : VLSettings::sampleRate();
}

std::optional<AVAudioFormat> VLPlayer::processingFormat() const {
    if (!audioFile_) return std::nullopt;
    return audioFile_->processingFormat();
}

void VLPlayer::setNormalized(bool value) {
    isNormalized_ = value;
    // Forced, because switching this flag leaves the region's frame numbers unchanged and
    // updateBuffer() would see nothing to do.
    updateBuffer(true);
}

void VLPlayer::setReversed(bool value) {
    isReversed_ = value;
    if (isPlaying()) stop();
    // Fades rendered into the buffer must be made anew for the other direction.
    if (isFaded()) fade.needsUpdate = true;
    updateBuffer(true);
}

std::int64_t VLPlayer::currentFrame() const {
    auto last = playerNode_->lastRenderTime();
    // There is no player time before the node has rendered or while it is not playing, so 0 then
    // means unknown as well as the first frame.
    auto time = last ? playerNode_->playerTime(*last) : std::nullopt;
    if (!playerNode_->engine() || !time) {
        VLLogTo(VLLogCategory::general(), OSLogType::error, "Error getting currentFrame, player may have been detached");
        return 0;
    }
    return time->sampleTime();
}

double VLPlayer::currentTime() const {
    double length = endTime() - startTime();
    if (length == 0) length = duration();
    // Time already played before a pause is added back, since the node's own count covers only
    // what it has played since it was started.
    const double pause = pauseTime_ && *pauseTime_ > startTime() ? *pauseTime_ - startTime() : 0.0;
    double played = 0;
    auto last = playerNode_->lastRenderTime();
    if (auto time = last ? playerNode_->playerTime(*last) : std::nullopt)
        played = static_cast<double>(time->sampleTime()) / time->sampleRate();
    // Without a region (no file) the start time alone.
    return pause + startTime() + (length > 0 ? std::fmod(played, length) : 0.0);
}

void VLPlayer::attachOrDisconnect(const std::shared_ptr<AVAudioNode>& node) {
    auto engine = VLManager::engine();
    if (node->engine()) {
        // Read only for its effect: the engine creates its input node on first access.
        if (VLSettings::audioInputEnabled()) (void)engine->inputNode();
        engine->disconnectNodeOutput(node);
    } else {
        engine->attach(node);
    }
}

void VLPlayer::initialize(bool restartIfPlaying) {
    // Decided before pause() changes the playing state, and used again at the end.
    const bool restart = restartIfPlaying && isPlaying();
    if (restart) pause();
    attachOrDisconnect(playerNode_);
    if (mixerNode_) attachOrDisconnect(mixerNode_);
    // The fader is only attached, never disconnected, so the connection from its output to the
    // rest of the graph survives a rebuild.
    if (faderNode() && !faderNode()->avAudioUnitOrNode()->engine())
        VLManager::engine()->attach(faderNode()->avAudioUnitOrNode());
    loop.setStart(0);
    loop.setEnd(duration());
    // The buffer may belong to an earlier file or format, so it is dropped and read again when
    // next needed.
    buffer_.reset();
    connectNodes();
    if (restart) resume();
}

void VLPlayer::connectNodes() {
    const auto format = processingFormat();
    if (!format) {
        VLLog("Error: the audioFile processingFormat is nil, so nothing can be connected.");
        return;
    }
    std::shared_ptr<AVAudioNode> source = playerNode_;
    AVAudioFormat next = *format;
    if (mixerNode_) {
        // The mixer converts: the file's format goes in and the settings' format comes out, which
        // the following link then uses.
        VLManager::connect(playerNode_, mixerNode_, 0, 0, *format);
        source = mixerNode_;
        next = VLSettings::audioFormat();
    }
    if (faderNode()) VLManager::connect(source, faderNode()->avAudioUnitOrNode(), 0, 0, next);
    bypassFader();
}

void VLPlayer::preroll(double from, double to) {
    // An end of 0 means the end of the file, and an end before the start moves the start to 0: on
    // a 10 second file (4, 0) gives 4 to 10 and (5, 3) gives 0 to 3.
    if (to == 0) to = duration();
    setStartTime(to < from ? 0 : from);
    setEndTime(to);
    // Comes after the times are set, because updateBuffer() takes its region from them.
    if (isBuffered()) updateBuffer(false);
    // Fades already rendered into the buffer must not be applied a second time by the fader, which
    // then only holds a constant gain.
    if (isFaded() && !isBufferFaded()) {
        startFader();
        return;
    }
    if (faderNode()) faderNode()->setGain(fade.maximumGain);
}

void VLPlayer::setPosition(double position) {
    // The new position becomes the start time for later playback too, not just for the restart
    // below.
    setStartTime(position);
    if (isPlaying()) {
        stop();
        play(startTime(), endTime(), std::nullopt, std::nullopt);
    }
}

double VLPlayer::position(const std::optional<AVAudioTime>& time) const {
    const AVAudioTime at = time ? *time : audioTimeNow();
    auto player = playerNode_->playerTime(at);
    // Without a usable player time the start is the best answer; the negated test also catches a
    // rate that is not a number.
    if (!player || !(player->sampleRate() > 0)) return startTime();
    return startTime() + static_cast<double>(player->sampleTime()) / player->sampleRate();
}

std::optional<AVAudioTime> VLPlayer::audioTime(double position) const {
    const double rate = sampleRate();
    // The inverse of position(): with a start of 2 seconds at 44100 Hz, position 3.5 is sample
    // 66150 of the player's time.
    const auto sample = static_cast<std::int64_t>((position - startTime()) * rate);
    return playerNode_->nodeTime(AVAudioTime::withSampleTime(sample, rate));
}

void VLPlayer::detach() {
    stop();
    // Fetched before the fader is released, since the constructor made the fader's node the
    // player's output node.
    auto own = avAudioUnitOrNode();
    if (own && own->engine()) VLManager::detach({own});
    if (faderNode()) faderNode()->detach();
    setFaderNode(nullptr);
    audioFile_.reset();
    buffer_.reset();
    VLManager::detach({playerNode_});
    if (mixerNode_) {
        VLManager::detach({mixerNode_});
        mixerNode_.reset();
    }
}
