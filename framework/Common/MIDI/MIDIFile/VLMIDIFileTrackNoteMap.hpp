#pragma once

// The notes of one track of a MIDI file, with the lowest and highest note, the
// tempo and the track's end, recomputed from the file on every read.
//
// Note-map time is a position in beats divided by 480, so one beat spans 1/480
// of a unit whatever the file's division.

#include "framework/Common/MIDI/MIDIFile/VLMIDIFile.hpp"
#include "framework/Common/MIDI/MIDIFile/VLMIDINoteDuration.hpp"

#include <optional>
#include <utility>
#include <vector>

class VLMIDIFileTrackNoteMap {
public:
    // Reads track `trackNum` of `midiFile`: a negative number selects the first
    // track, one past the end the last; a file without tracks logs an error and
    // leaves the map without a track. Control thread.
    VLMIDIFileTrackNoteMap(VLMIDIFile midiFile, int trackNum);

    const std::optional<VLMIDIFileTrack>& midiTrack() const { return midiTrack_; }
    const VLMIDIFile& midiFile() const { return midiFile_; }
    std::optional<int> trackNum() const { return trackNum_; }

    // The lowest and highest note number; 0 without notes. Any thread.
    int loNote() const;
    int hiNote() const;
    // hiNote - loNote + 1. Any thread.
    int noteRange() const;
    // Beats per minute of the first Set Tempo event of the tempo track, else of
    // the track; 120 without one or for a zero tempo. Any thread.
    double currentTempo() const;
    // Note-map time of the track's End of Track event, or of the last note's end
    // when another meta event comes first; 0 without either. Any thread.
    double endOfTrack() const;
    // The notes on the channels of the first note-on and note-off, in the order
    // they end; notes that never end are left out. Any thread.
    std::vector<VLMIDINoteDuration> noteList() const;

private:
    // The lowest and highest note number of `noteList`; 0 and 0 without notes.
    std::pair<int, int> noteBounds() const;

    VLMIDIFile midiFile_;
    std::optional<VLMIDIFileTrack> midiTrack_;
    std::optional<int> trackNum_;
};
