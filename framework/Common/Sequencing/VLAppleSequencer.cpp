/*
 * Drives a platform music sequence through a music player and keeps `tracks` as wrappers over the
 * sequence's tracks. Transport calls go to the player, while length, looping and edits go through
 * every wrapper. Loading a file replaces the tracks and wraps the new ones; adding a file copies
 * its notes out of a temporary sequencer into new tracks. `loopEnabled_` remembers the looping
 * choice so that it can be applied again after either.
 */
#include "framework/Common/Sequencing/VLAppleSequencer.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Sequencing/VLMusicTrack.hpp"

#include "platform/foundation/Bundle.hpp"

#include <algorithm>
#include <cmath>

// Sequence and player are created independently, and a failure leaves that member unset, which
// later calls check before use. They are connected only when both exist.
VLAppleSequencer::VLAppleSequencer() {
    MusicSequence created = nullptr;
    if (NewMusicSequence(&created) == noErr && created != nullptr) {
        sequence = created;
        sequencePointer = created;
    }
    MusicPlayer player = nullptr;
    if (NewMusicPlayer(&player) == noErr && player != nullptr) {
        musicPlayer_ = player;
        if (sequence) MusicPlayerSetSequence(player, *sequence);
    }
}

// Tears down from user to owner: the player refers to the sequence, and the tracks belong to it,
// so the sequence goes last.
VLAppleSequencer::~VLAppleSequencer() {
    VLLog("deinit:");
    if (musicPlayer_) DisposeMusicPlayer(*musicPlayer_);
    if (!sequence) return;
    for (const auto& track : tracks)
        if (track->internalMusicTrack) MusicSequenceDisposeTrack(*sequence, *track->internalMusicTrack);
    DisposeMusicSequence(*sequence);
}

// A failed load is only logged, so the caller still gets a sequencer, just without tracks from the
// file.
std::shared_ptr<VLAppleSequencer> VLAppleSequencer::withFilename(const std::string& filename) {
    auto sequencer = std::make_shared<VLAppleSequencer>();
    sequencer->loadMIDIFile(filename);
    return sequencer;
}

std::shared_ptr<VLAppleSequencer> VLAppleSequencer::fromURL(const std::filesystem::path& url) {
    auto sequencer = std::make_shared<VLAppleSequencer>();
    sequencer->loadMIDIFile(url);
    return sequencer;
}

// Transport.

void VLAppleSequencer::preroll() {
    if (musicPlayer_) MusicPlayerPreroll(*musicPlayer_);
}

void VLAppleSequencer::play() {
    if (musicPlayer_) MusicPlayerStart(*musicPlayer_);
}

void VLAppleSequencer::stop() {
    if (musicPlayer_) MusicPlayerStop(*musicPlayer_);
}

void VLAppleSequencer::rewind() {
    if (musicPlayer_) MusicPlayerSetTime(*musicPlayer_, 0);
}

void VLAppleSequencer::setTime(double time) {
    if (musicPlayer_) MusicPlayerSetTime(*musicPlayer_, time);
}

bool VLAppleSequencer::isPlaying() const {
    bool playing = false;
    if (musicPlayer_) MusicPlayerIsPlaying(*musicPlayer_, &playing);
    return playing;
}

void VLAppleSequencer::setRate(double rate) {
    if (musicPlayer_) MusicPlayerSetPlayRateScalar(*musicPlayer_, rate);
}

double VLAppleSequencer::rate() const {
    // The normal rate is reported when there is no player to ask.
    double value = 1.0;
    if (musicPlayer_) MusicPlayerGetPlayRateScalar(*musicPlayer_, &value);
    return value;
}

// Length and looping.

VLDuration VLAppleSequencer::length() const {
    // The longest track decides: tracks of 4, 16 and 8 beats give 16, and no tracks give 0.
    double longest = 0;
    for (const auto& track : tracks) longest = std::max(longest, track->length());
    return VLDuration(longest, tempo());
}

void VLAppleSequencer::setLength(const VLDuration& length) {
    for (const auto& track : tracks) track->setLength(length);
    // The platform keeps the tempo track apart from the numbered tracks, so the loop above doesn't
    // reach it.
    if (const auto tempoTrack = this->tempoTrack()) {
        const double beats = length.beats;
        MusicTrackSetProperty(*tempoTrack, kSequenceTrackProperty_TrackLength, &beats, sizeof beats);
    }
}

void VLAppleSequencer::setLoopInfo(const VLDuration& duration, int numberOfLoops) {
    for (const auto& track : tracks) track->setLoopInfo(duration, numberOfLoops);
    loopEnabled_ = true;
}

void VLAppleSequencer::enableLooping() { enableLooping(length()); }

// In the platform's loop settings a count of 0 means looping without end.
void VLAppleSequencer::enableLooping(const VLDuration& loopLength) { setLoopInfo(loopLength, 0); }

void VLAppleSequencer::disableLooping() {
    setLoopInfo(VLDuration(0), 0);
    // Must follow `setLoopInfo`, which sets the flag to true whatever duration it is given.
    loopEnabled_ = false;
}

void VLAppleSequencer::toggleLoop() {
    if (loopEnabled_) disableLooping();
    else enableLooping();
}

// Positions.

VLDuration VLAppleSequencer::currentPosition() const {
    MusicTimeStamp time = 0;
    if (musicPlayer_) MusicPlayerGetTime(*musicPlayer_, &time);
    return VLDuration(time);
}

VLDuration VLAppleSequencer::currentRelativePosition() const {
    VLDuration position = currentPosition();
    // The player's time keeps rising through the loops, so it is folded into one pass: beat 18.5
    // with a length of 16 gives 2.5. The length must be above 0, as the remainder by 0 is NaN.
    position.beats = std::fmod(position.beats, length().beats);
    return position;
}

std::vector<VLDuration> VLAppleSequencer::quantizedPositionPair(double q) const {
    const double p = currentRelativePosition().beats;
    const double loop = length().beats;
    // Dropping the remainder gives the grid step at or before the position, and the next step
    // wraps at the loop end. With `q` 0.5 and a loop of 4, position 3.3 gives 3.0 and 3.5, while
    // 3.7 gives 3.5 and 0.
    const double previous = std::fmod(p - std::fmod(p, q), loop);
    const double next = std::fmod(previous + q, length().beats);
    return {VLDuration(previous), VLDuration(next)};
}

VLDuration VLAppleSequencer::previousQuantizedPosition(double q) const { return quantizedPositionPair(q)[0]; }

VLDuration VLAppleSequencer::nextQuantizedPosition(double q) const { return quantizedPositionPair(q)[1]; }

VLDuration VLAppleSequencer::nearestQuantizedPosition(double q) const {
    const double p = currentRelativePosition().beats;
    const auto pair = quantizedPositionPair(q);
    // A tie goes to the later step: 3.25 between 3.0 and 3.5 gives 3.5.
    return (p - pair[0].beats) < (pair[1].beats - p) ? pair[0] : pair[1];
}

// Tracks.

int VLAppleSequencer::trackCount() const {
    std::uint32_t count = 0;
    if (sequence) MusicSequenceGetTrackCount(*sequence, &count);
    return static_cast<int>(count);
}

std::shared_ptr<VLMusicTrack> VLAppleSequencer::newTrack(const std::string& name) {
    if (sequence) {
        MusicTrack track = nullptr;
        if (MusicSequenceNewTrack(*sequence, &track) == noErr && track != nullptr)
            tracks.push_back(std::make_shared<VLMusicTrack>(track, name));
    }
    return tracks.empty() ? nullptr : tracks.back();
}

void VLAppleSequencer::deleteTrack(int trackIndex) {
    if (isPlaying()) {
        VLLog("Can't delete sequencer track during playback");
        return;
    }
    // The bounds come first, since a negative index cast to `std::size_t` would become a huge one;
    // the handle is looked at only for a valid index.
    if (trackIndex < 0 || trackIndex >= static_cast<int>(tracks.size()) ||
        !tracks[static_cast<std::size_t>(trackIndex)]->internalMusicTrack) {
        VLLog("Can't get track for index");
        return;
    }
    if (!sequence) {
        VLLog("Can't get sequence");
        return;
    }
    // The handle lives in the wrapper, so the platform track is disposed before the wrapper is
    // erased. Later tracks move down: after deleting index 1, the former track 2 is at 1.
    MusicSequenceDisposeTrack(*sequence, *tracks[static_cast<std::size_t>(trackIndex)]->internalMusicTrack);
    tracks.erase(tracks.begin() + trackIndex);
}

void VLAppleSequencer::clearRange(const VLDuration& start, const VLDuration& duration) {
    for (const auto& track : tracks) track->clearRange(start, duration);
}

void VLAppleSequencer::setGlobalMIDIOutput(MIDIEndpointRef midiEndpoint) {
    for (const auto& track : tracks) track->setMIDIOutput(midiEndpoint);
}

// MIDI files.

void VLAppleSequencer::loadMIDIFile(const std::string& filename) {
    // Only a plain resource name: no folder separator and no parent reference.
    const bool plain = filename.find('/') == std::string::npos && filename.find("..") == std::string::npos;
    // A refused name and a missing resource take the same way out, leaving the present tracks
    // alone.
    const auto url = plain ? Bundle::main().url(filename, "mid") : std::nullopt;
    if (!url) {
        VLLog("No midi file found");
        return;
    }
    loadMIDIFile(*url);
}

void VLAppleSequencer::loadMIDIFile(const std::filesystem::path& url) {
    // Without a sequence there is nothing to load into, so only the wrappers are dropped.
    if (!sequence) {
        removeTracks();
        return;
    }
    // The file loads into a fresh sequence first, so a refused file leaves every track in place.
    MusicSequence trial = nullptr;
    NewMusicSequence(&trial);
    OSStatus status = MusicSequenceFileLoad(trial, url, kMusicSequenceFile_MIDIType, 0);
    DisposeMusicSequence(trial);
    if (status == noErr) {
        // The old tracks go before the real load into the same sequence; otherwise `initTracks`
        // would wrap the leftovers along with the new ones.
        removeTracks();
        status = MusicSequenceFileLoad(*sequence, url, kMusicSequenceFile_MIDIType, 0);
    }
    if (status != noErr) {
        VLLog("error reading midi file url: " + url.string() + ", read status: " + std::to_string(status));
        return;
    }
    initTracks();
}

void VLAppleSequencer::removeTracks() {
    if (sequence) {
        if (const auto tempoTrack = this->tempoTrack()) {
            // The range ends at the longest track's length, so this has to run while `tracks` is
            // still filled. The tempo track belongs to the sequence and is emptied rather than
            // disposed.
            MusicTrackClear(*tempoTrack, 0, length().beats);
            // These two calls select events by kind instead of by beat range; with a length of 0,
            // the clear above spans nothing.
            deleteTempoTrackEvents(kMusicEventType_Meta, 0x58);
            deleteTempoTrackEvents(kMusicEventType_ExtendedTempo, std::nullopt);
        }
        for (const auto& track : tracks)
            if (track->internalMusicTrack) MusicSequenceDisposeTrack(*sequence, *track->internalMusicTrack);
    }
    // Comes last because the loop above needs the handles held by the wrappers.
    tracks.clear();
}

// Appends a wrapper for every track the sequence holds, so calling it with `tracks` still filled
// would list tracks twice.
void VLAppleSequencer::initTracks() {
    if (!sequence) return;
    std::uint32_t count = 0;
    MusicSequenceGetTrackCount(*sequence, &count);
    for (std::uint32_t i = 0; i < count; ++i) {
        MusicTrack track = nullptr;
        if (MusicSequenceGetIndTrack(*sequence, i, &track) == noErr && track != nullptr)
            tracks.push_back(std::make_shared<VLMusicTrack>(track, "InitializedTrack"));
    }
    // The new wrappers haven't been given the loop yet, and its length has to come from the new
    // tracks.
    if (loopEnabled_) enableLooping();
}

// The temporary sequencer and its own sequence are gone on return; only copied note data reaches
// this one.
void VLAppleSequencer::addMIDIFileTracks(const std::string& filename, bool useExistingSequencerLength) {
    VLAppleSequencer other;
    other.loadMIDIFile(filename);
    addMusicTrackNoteData(other, useExistingSequencerLength);
}

void VLAppleSequencer::addMIDIFileTracks(const std::filesystem::path& url, bool useExistingSequencerLength) {
    VLAppleSequencer other;
    other.loadMIDIFile(url);
    addMusicTrackNoteData(other, useExistingSequencerLength);
}

void VLAppleSequencer::addMusicTrackNoteData(const VLAppleSequencer& other, bool useExistingSequencerLength) {
    if (isPlaying()) {
        VLLog("Can't add tracks during playback");
        return;
    }
    // Read before anything is added, since a longer new track would raise the result. With 8 beats
    // here, an added 12-beat track is set to 8 when the caller asks for the existing length.
    const VLDuration existing = length();
    for (const auto& track : other.tracks) {
        const auto notes = track->getMIDINoteData();
        // Tracks without notes, such as those holding only meta events, don't create an empty
        // track here.
        if (notes.empty()) continue;
        if (auto added = newTrack("Unnamed")) {
            added->replaceMIDINoteData(notes);
            // A sequencer without length yet keeps the added notes whole.
            if (useExistingSequencerLength && existing.beats > 0) added->setLength(existing);
        }
    }
    // Added tracks may have changed the longest length, so the loop is set again for old and new
    // tracks together.
    if (loopEnabled_) enableLooping();
}

std::optional<std::vector<std::uint8_t>> VLAppleSequencer::genData() const {
    std::vector<std::uint8_t> data;
    // No sequence gives empty data, while a failed export gives no value, so callers can tell the
    // two apart.
    if (!sequence) return data;
    if (MusicSequenceFileCreateData(*sequence, kMusicSequenceFile_MIDIType, kMusicSequenceFileFlags_EraseFile, 480,
                                    &data) != noErr) {
        VLLog("error creating MusicSequence Data");
        return std::nullopt;
    }
    return data;
}

void VLAppleSequencer::debug() const {
    if (sequencePointer) CAShow(sequencePointer);
}
