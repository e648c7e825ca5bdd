/*
 * Puts a time-pitch unit into the player's chain when a rate or pitch first needs it and takes it
 * out again when both are neutral. Both changes clear or set the node first and then call
 * initialize(), whose virtual connectNodes() wires the chain to match. Playing and stopping switch
 * the unit along with the player.
 */
#include "framework/Common/Nodes/Playback/Players/Player/VLDynamicPlayer.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"

std::shared_ptr<VLDynamicPlayer> VLDynamicPlayer::create(std::shared_ptr<AVAudioFile> audioFile, bool reopenFile) {
    std::shared_ptr<VLDynamicPlayer> player(new VLDynamicPlayer());
    player->setUp(std::move(audioFile), reopenFile);
    return player;
}

void VLDynamicPlayer::setRate(double value) {
    if (timePitchNode_) {
        if (timePitchNode_->rate() == value) return;
        // Rate 1 alone is not enough: with a pitch of 200 the unit must stay, and only its rate is
        // changed below.
        if (value == 1.0 && timePitchNode_->pitch() == 0) {
            removeTimePitch();
            return;
        }
    } else {
        if (value == 1.0) return;
        createTimePitch();
    }
    timePitchNode_->setRate(value);
    // Creating the unit ends in connectNodes(), which leaves it stopped, so a rate other than 1
    // has to start it here to be heard.
    if (timePitchNode_->isBypassed() && timePitchNode_->rate() != 1.0) timePitchNode_->start();
}

void VLDynamicPlayer::setPitch(double value) {
    if (timePitchNode_) {
        if (timePitchNode_->pitch() == value) return;
        // Unlike setRate(), this does not remove the unit during playback: the pitch is set to 0
        // and the unit stays in the chain.
        if (value == 0 && timePitchNode_->rate() == 1.0 && !isPlaying()) {
            removeTimePitch();
            return;
        }
    } else {
        if (value == 0) return;
        createTimePitch();
    }
    timePitchNode_->setPitch(value);
    if (timePitchNode_->isBypassed() && timePitchNode_->pitch() != 0) timePitchNode_->start();
}

void VLDynamicPlayer::createTimePitch() {
    if (timePitchNode_) return;
    VLLog("👉 Creating VLTimePitch");
    timePitchNode_ = std::make_shared<VLTimePitch>(nullptr, 1.0, 0.0, 8.0);
    initialize(true);
}

void VLDynamicPlayer::removeTimePitch() {
    if (!timePitchNode_) return;
    // Taken before the teardown, so that the last step knows whether to play again.
    const bool wasPlaying = isPlaying();
    stopCompletion();
    timePitchNode_->stop();
    VLManager::engine()->disconnectNodeOutput(timePitchNode_->outputNode());
    timePitchNode_->detach();
    // Cleared before initialize(), so that connectNodes() finds no unit and joins the source
    // directly to the fader.
    timePitchNode_.reset();
    initialize(true);
    if (wasPlaying) play(startTime(), isLooping() ? loop.end() : endTime(), std::nullopt, std::nullopt);
}

void VLDynamicPlayer::initialize(bool restartIfPlaying) {
    // The unit must be in the engine before the base class runs, because that calls
    // connectNodes(), which connects it.
    if (timePitchNode_) attachOrDisconnect(timePitchNode_->avAudioUnitOrNode());
    VLPlayer::initialize(restartIfPlaying);
}

void VLDynamicPlayer::connectNodes() {
    const auto format = processingFormat();
    if (!format) {
        VLLog("Error: the audioFile processingFormat is nil, so nothing can be connected.");
        return;
    }
    std::shared_ptr<AVAudioNode> source = playerNode();
    AVAudioFormat next = *format;
    // With a mixer the links after it carry the settings' format; without one they keep the
    // file's.
    if (mixerNode()) {
        VLManager::connect(playerNode(), mixerNode(), 0, 0, *format);
        source = mixerNode();
        next = VLSettings::audioFormat();
    }
    if (!faderNode()) return;
    const auto fader = faderNode()->avAudioUnitOrNode();
    if (timePitchNode_) {
        VLLog("👉 Player → Time Pitch → Fader using", next.description());
        const auto unit = timePitchNode_->avAudioUnitOrNode();
        VLManager::connect(source, unit, 0, 0, next);
        VLManager::connect(unit, fader, 0, 0, next);
        timePitchNode_->stop();
        return;
    }
    VLLog("👉 Player → Fader using", next.description());
    VLManager::connect(source, fader, 0, 0, next);
}

void VLDynamicPlayer::play(double from, double to, std::optional<AVAudioTime> at,
                           std::optional<std::uint64_t> hostTime) {
    if (timePitchNode_) timePitchNode_->start();
    VLPlayer::play(from, to, at, hostTime);
}

void VLDynamicPlayer::stop() {
    VLPlayer::stop();
    if (timePitchNode_) timePitchNode_->stop();
}

void VLDynamicPlayer::detach() {
    // The base class begins with the virtual stop(), so the unit is stopped before it is detached
    // here.
    VLPlayer::detach();
    if (timePitchNode_) timePitchNode_->detach();
}
