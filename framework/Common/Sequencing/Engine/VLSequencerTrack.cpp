/*
 * Passes transport, edits and settings on to one engine unit, which does the actual scheduling.
 * Setup takes two steps: the factory allocates a bare track, then attaches the unit and queues the
 * track for mixing, so the constructor alone gives a track that ignores commands. The target node
 * and ramp duration are also kept here and can be read back without a unit.
 */
#include "framework/Common/Sequencing/Engine/VLSequencerTrack.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLAudioUnitNode.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"

const AudioComponentDescription& VLSequencerTrack::ComponentDescription() {
    static const AudioComponentDescription description = instrumentComponentDescription("sqcr");
    return description;
}

VLSequencerTrack::VLSequencerTrack() : rampDuration_(VLSettings::rampDuration()) {}

std::shared_ptr<VLSequencerTrack> VLSequencerTrack::create() {
    registerComponent();
    // The constructor is protected, so `std::make_shared` can't reach it.
    std::shared_ptr<VLSequencerTrack> track(new VLSequencerTrack());
    track->internalAU_ = instantiateNodeUnit<VLSequencerEngine>(
        track, ComponentDescription(), nullptr, [](VLSequencerEngine&) {},
        VLNodeLogSite{__FILE__, "init()", __LINE__});
    // `auto` takes a copy of the list, so the new track only counts once the list is handed back.
    auto connections = VLManager::internalConnections();
    connections.push_back(track);
    VLManager::setInternalConnections(std::move(connections));
    return track;
}

std::shared_ptr<VLSequencerTrack> VLSequencerTrack::create(const std::shared_ptr<VLNode>& targetNode) {
    auto track = create();
    track->setTarget(targetNode);
    return track;
}

void VLSequencerTrack::setTarget(const std::shared_ptr<VLNode>& node) {
    // Stored before the unit check, so `targetNode()` reports the choice even when no engine can
    // receive it.
    targetNode_ = node;
    if (!internalAU_) return;
    const auto unit = node ? std::dynamic_pointer_cast<AVAudioUnit>(node->avAudioUnit()) : nullptr;
    internalAU_->setTarget(unit ? unit->audioUnit() : nullptr);
}

void VLSequencerTrack::setRampDuration(double seconds) {
    rampDuration_ = seconds;
    if (internalAU_) internalAU_->setRampDuration(seconds);
}

void VLSequencerTrack::play() {
    if (internalAU_) internalAU_->start();
}

void VLSequencerTrack::playFromStart() {
    if (!internalAU_) return;
    // Seeking first keeps a render cycle that falls between the two calls from starting a stopped
    // sequence at its old position.
    internalAU_->seekTo(0);
    internalAU_->start();
}

void VLSequencerTrack::playAfterDelay(double beats) {
    if (!internalAU_) return;
    // A negative position is the lead-in: 2 beats at 120 bpm and 44100 Hz give -44100 samples, one
    // second before beat 0.
    internalAU_->seekTo(-beats);
    internalAU_->start();
}

void VLSequencerTrack::stop() {
    if (internalAU_) internalAU_->stop();
}

void VLSequencerTrack::rewind() {
    if (internalAU_) internalAU_->rewind();
}

void VLSequencerTrack::seek(double to) {
    if (internalAU_) internalAU_->seekTo(to);
}

void VLSequencerTrack::add(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double position,
                           double duration) {
    if (internalAU_) internalAU_->addMIDINote(noteNumber, velocity, position, duration, channel);
}

void VLSequencerTrack::add(VLMIDIStatus status, std::uint8_t data1, std::uint8_t data2, double position) {
    // Data bytes are cut to 7 bits, so 200 (0xC8) is sent as 72 (0x48).
    if (internalAU_) internalAU_->addMIDIEvent(status.byte, data1 & 0x7F, data2 & 0x7F, position);
}

void VLSequencerTrack::add(const VLMIDIEvent& event, double position) {
    // The size test comes first because it guards the indexing, and the range test guards the
    // dereference of `fromByte` below. A two-byte program change is dropped by the first, a system
    // message (0xF0 and up) by the last.
    if (event.data.size() < 3 || event.data[0] < 0x80 || event.data[0] > 0xEF) return;
    add(*VLMIDIStatus::fromByte(event.data[0]), event.data[1], event.data[2], position);
}

void VLSequencerTrack::removeEvent(double at) {
    if (internalAU_) internalAU_->removeEvent(at);
}

void VLSequencerTrack::removeNote(double at) {
    if (internalAU_) internalAU_->removeNote(at);
}

void VLSequencerTrack::clear() {
    if (internalAU_) internalAU_->clear();
}

void VLSequencerTrack::stopPlayingNotes() {
    if (internalAU_) internalAU_->stopPlayingNotes();
}
