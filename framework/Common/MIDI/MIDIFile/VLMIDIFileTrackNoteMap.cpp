/*
 * Pairs the note-on and note-off events of one track into timed notes and derives pitch bounds,
 * tempo and end time from the same file. The constructor chooses the track once and keeps a copy
 * beside the file; the other methods only read those members. noteList does the pairing, and the
 * bounds and the fallback in endOfTrack run it again on each call. When no track was chosen, they
 * settle on fixed defaults.
 */
#include "framework/Common/MIDI/MIDIFile/VLMIDIFileTrackNoteMap.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <algorithm>
#include <map>

namespace {

constexpr double kNoteMapDivision = 480;
constexpr double kDefaultTempo = 120;
constexpr std::size_t kSetTempoSize = 6;

// Beat 960 becomes 2.0, and an event without a position counts as time 0.
double noteMapTime(std::optional<double> positionInBeats) { return positionInBeats.value_or(0) / kNoteMapDivision; }

std::optional<double> tempoOf(const std::vector<VLMIDIMetaEvent>& metaEvents) {
    for (const auto& meta : metaEvents) {
        if (meta.type != VLMIDIMetaEventType::setTempo || meta.data.size() < kSetTempoSize) continue;
        // The event's data begins with FF 51 and one length byte, so the tempo stands at indexes 3
        // to 5. Bytes 07 A1 20 are 500000 microseconds per beat, or 120 beats per minute.
        const double microsecondsPerBeat = (meta.data[3] << 16) | (meta.data[4] << 8) | meta.data[5];
        // A zero tempo would give an infinite rate.
        return microsecondsPerBeat > 0 ? 60000000.0 / microsecondsPerBeat : kDefaultTempo;
    }
    return std::nullopt;
}

} // namespace

VLMIDIFileTrackNoteMap::VLMIDIFileTrackNoteMap(VLMIDIFile midiFile, int trackNum) : midiFile_(std::move(midiFile)) {
    // The parameter has been moved from by now, so the tracks must come from the member.
    auto tracks = midiFile_.tracks();
    if (tracks.empty()) {
        VLLog("No Tracks in the MIDI File");
        return;
    }
    const int last = static_cast<int>(tracks.size()) - 1;
    // The clamp needs an upper bound of at least 0, which the empty test above ensures. The number
    // indexes tracks(), which leaves out the first track chunk of a format-1 file.
    const int chosen = std::clamp(trackNum, 0, last);
    trackNum_ = chosen;
    midiTrack_ = std::move(tracks[static_cast<std::size_t>(chosen)]);
}

std::vector<VLMIDINoteDuration> VLMIDIFileTrackNoteMap::noteList() const {
    std::vector<VLMIDINoteDuration> notes;
    if (!midiTrack_) return notes;
    std::optional<std::uint8_t> noteOnStatus;
    std::optional<std::uint8_t> noteOffStatus;
    std::map<int, double> pending; // start time by note number
    for (const auto& event : midiTrack_->channelEvents()) {
        if (event.data.size() < 2) continue;
        const std::uint8_t status = event.data[0];
        const std::uint8_t type = status >> 4;
        // The whole status byte is remembered, channel included: after a first 0x92, a later 0x93
        // neither starts nor ends a note. The note-off status is fixed separately by the first one
        // seen.
        if (type == 0x9 && !noteOnStatus) noteOnStatus = status;
        if (type == 0x8 && !noteOffStatus) noteOffStatus = status;
        const int note = event.data[1];
        const int velocity = event.data.size() > 2 ? event.data[2] : 0;
        const double time = noteMapTime(event.positionInBeats);
        // A note-on with velocity 0 ends its note, so 90 3C 00 closes note 60 when 0x90 is the
        // remembered status. A note-on without a velocity byte still starts one.
        const bool starts = status == noteOnStatus && (velocity != 0 || event.data.size() == 2);
        const bool ends = (status == noteOnStatus && !starts) || status == noteOffStatus;
        if (starts) {
            // A note struck again before it ends keeps only the later start time.
            pending[note] = time;
        } else if (ends) {
            auto started = pending.find(note);
            if (started == pending.end()) continue;
            notes.emplace_back(started->second, time, note);
            pending.erase(started);
        }
    }
    return notes;
}

std::pair<int, int> VLMIDIFileTrackNoteMap::noteBounds() const {
    auto notes = noteList();
    // With an empty list both iterators would be the end and could not be read.
    if (notes.empty()) return {0, 0};
    auto [lowest, highest] = std::minmax_element(
        notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.noteNum < b.noteNum; });
    return {lowest->noteNum, highest->noteNum};
}

int VLMIDIFileTrackNoteMap::loNote() const { return noteBounds().first; }

int VLMIDIFileTrackNoteMap::hiNote() const { return noteBounds().second; }

int VLMIDIFileTrackNoteMap::noteRange() const {
    auto [lowest, highest] = noteBounds();
    // Without notes both bounds are 0, so the range is 1 and not 0.
    return highest - lowest + 1;
}

double VLMIDIFileTrackNoteMap::currentTempo() const {
    // A tempo track whose Set Tempo events are all too short gives no tempo, and the search moves
    // on to the chosen track.
    if (auto tempoTrack = midiFile_.tempoTrack())
        if (auto tempo = tempoOf(tempoTrack->metaEvents())) return *tempo;
    if (midiTrack_)
        if (auto tempo = tempoOf(midiTrack_->metaEvents())) return *tempo;
    return kDefaultTempo;
}

double VLMIDIFileTrackNoteMap::endOfTrack() const {
    if (!midiTrack_) return 0;
    for (const auto& meta : midiTrack_->metaEvents()) {
        if (meta.type == VLMIDIMetaEventType::endOfTrack && meta.data.size() >= 3)
            return noteMapTime(meta.positionInBeats);
        // A meta event ahead of End of Track, such as a track name, already settles the result if
        // the track has a finished note. Without notes the loop runs on to End of Track.
        auto notes = noteList();
        if (!notes.empty()) return notes.back().noteEndTime;
    }
    return 0;
}
