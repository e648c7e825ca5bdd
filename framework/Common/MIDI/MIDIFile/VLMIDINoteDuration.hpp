#pragma once

// One note of a MIDI-file track: start, end and duration in note-map time, and
// its note number.

struct VLMIDINoteDuration {
    double noteBeginningTime = 0;
    double noteEndTime = 0;
    double noteDuration = 0; // end minus start
    int noteNum = 0;
    int noteNumMap = 0;
    int noteRange = 0;

    VLMIDINoteDuration() = default;
    VLMIDINoteDuration(double noteOnPosition, double noteOffPosition, int noteNum)
        : noteBeginningTime(noteOnPosition), noteEndTime(noteOffPosition),
          noteDuration(noteOffPosition - noteOnPosition), noteNum(noteNum) {}
};
