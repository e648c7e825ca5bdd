/*
 * Drives a list of tracks as one sequencer by passing each transport call on to every track in
 * turn. Getters answer from the first track, except the length, which is the shortest one. Loading
 * a MIDI file pairs file tracks with sequencer tracks by index, so the tracks must be added before
 * a file is loaded. Edits by track index are checked first and dropped with a log line when out of
 * range.
 */
#include "framework/Common/Sequencing/Engine/VLSequencer.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <algorithm>

VLSequencer::VLSequencer(const std::optional<std::vector<std::shared_ptr<VLNode>>>& targetNodes) {
    // Only a missing list is logged; an empty one simply adds no tracks.
    if (!targetNodes) {
        VLLog("no nodes connected to sequencer at init - be sure to connect some via addTrack");
        return;
    }
    // During construction this virtual call reaches the version in this class, not an override in
    // a derived one.
    for (const auto& node : *targetNodes) addTrack(node);
}

VLSequencer::VLSequencer(const std::filesystem::path& url, const std::vector<std::shared_ptr<VLNode>>& targetNodes)
    : VLSequencer(std::optional(targetNodes)) {
    // The delegated constructor has already made the tracks, which load needs for its pairing.
    load(url);
}

// Speaks for the whole group only while the tracks agree; tracks is public, so one of them can be
// changed on its own.
double VLSequencer::tempo() const { return tracks.empty() ? 0 : tracks.front()->tempo(); }

void VLSequencer::setTempo(double bpm) {
    for (const auto& track : tracks) track->setTempo(bpm);
}

double VLSequencer::length() const {
    if (tracks.empty()) return 0;
    // Starting from a real track's length avoids an artificial upper limit.
    double shortest = tracks.front()->length();
    for (const auto& track : tracks) shortest = std::min(shortest, track->length());
    return shortest;
}

void VLSequencer::setLength(double beats) {
    for (const auto& track : tracks) track->setLength(beats);
}

bool VLSequencer::loopEnabled() const { return !tracks.empty() && tracks.front()->loopEnabled(); }

void VLSequencer::setLoopEnabled(bool enabled) {
    for (const auto& track : tracks) track->setLoopEnabled(enabled);
}

bool VLSequencer::isPlaying() const { return !tracks.empty() && tracks.front()->isPlaying(); }

void VLSequencer::play() {
    for (const auto& track : tracks) track->play();
}

void VLSequencer::playFromStart() {
    for (const auto& track : tracks) track->playFromStart();
}

void VLSequencer::playAfterDelay(double beats) {
    for (const auto& track : tracks) track->playAfterDelay(beats);
}

void VLSequencer::stop() {
    for (const auto& track : tracks) track->stop();
}

void VLSequencer::rewind() {
    for (const auto& track : tracks) track->rewind();
}

void VLSequencer::seek(double to) {
    for (const auto& track : tracks) track->seek(to);
}

void VLSequencer::clear() {
    for (const auto& track : tracks) track->clear();
}

void VLSequencer::load(const std::filesystem::path& midiFileURL) { load(VLMIDIFile(midiFileURL.string())); }

void VLSequencer::load(const VLMIDIFile& midiFile) {
    const auto fileTracks = midiFile.tracks();
    const std::size_t n = fileTracks.size(), t = tracks.size();
    if (t < n)
        VLLog("Error: Track count and file track count do not match, dropped " + std::to_string(n - t) + " tracks");
    if (n < t)
        VLLog("Error: Track count less than file track count, ignoring " + std::to_string(t - n) + " nodes");
    // Only pairs that exist on both sides are loaded: 3 file tracks and 2 sequencer tracks load
    // indices 0 and 1. Sequencer tracks beyond the file's keep their contents.
    for (std::size_t i = 0; i < std::min(n, t); ++i) {
        tracks[i]->clear();
        // Events without a beat position cannot be placed and are skipped.
        for (const auto& event : fileTracks[i].channelEvents())
            if (event.positionInBeats) tracks[i]->add(event, *event.positionInBeats);
        tracks[i]->setLength(fileTracks[i].length());
    }
    // Brings the group to one length, the shortest: tracks of 8 and 4 beats both end up at 4.
    // Tracks that got nothing from the file count too.
    setLength(length());
}

// Tests for a negative index before callers cast it to an unsigned type, where -1 would become a
// huge index. A refusal is logged here, so callers just skip the edit.
bool VLSequencer::accepts(int trackIndex) const {
    if (trackIndex >= 0 && trackIndex < static_cast<int>(tracks.size())) return true;
    VLLog("Track index " + std::to_string(trackIndex) + " out of range (sequencer has " +
          std::to_string(tracks.size()) + " tracks)");
    return false;
}

void VLSequencer::add(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double position,
                      double duration, int trackIndex) {
    if (accepts(trackIndex))
        tracks[static_cast<std::size_t>(trackIndex)]->add(noteNumber, velocity, channel, position, duration);
}

void VLSequencer::add(const VLMIDIEvent& event, double position, int trackIndex) {
    if (accepts(trackIndex)) tracks[static_cast<std::size_t>(trackIndex)]->add(event, position);
}

// Gives the first match when several tracks share a node, and null when none has it.
std::shared_ptr<VLSequencerTrack> VLSequencer::getTrackFor(const std::shared_ptr<VLNode>& node) const {
    const auto found = std::find_if(tracks.begin(), tracks.end(),
                                    [&](const auto& track) { return track->targetNode() == node; });
    return found == tracks.end() ? nullptr : *found;
}

std::shared_ptr<VLSequencerTrack> VLSequencer::addTrack(const std::shared_ptr<VLNode>& node) {
    auto track = VLSequencerTrack::create();
    track->setTarget(node);
    tracks.push_back(track);
    return track;
}
