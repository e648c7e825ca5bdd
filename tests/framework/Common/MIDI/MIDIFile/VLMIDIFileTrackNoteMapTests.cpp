/*
 * Checks how VLMIDIFileTrackNoteMap turns one track of a file into a list of timed notes, with its
 * pitch range, tempo and end time. Each test builds a file from bytes, makes a map for a track
 * number and compares the answers. Times are in the map's own unit, in which a beat is 1/480
 * whatever the header's division, so the same kBeat serves files of 96 and 480 ticks.
 */
#include "framework/Common/MIDI/MIDIFile/VLMIDIFileTrackNoteMap.hpp"
#include "framework/Common/MIDI/MIDITestSupport.hpp"
#include "framework/Common/MIDI/MIDIFile/MIDIFileTestSupport.hpp"

#include <gtest/gtest.h>

namespace {

using namespace midifiletest;

// An expected note, with begin and end in note-map units; the duration is derived from them when
// compared.
struct Note {
    double begin, end;
    int number;
};

// Compares in list order, so the expected notes must be given in the order they end. The size
// check is fatal only to this helper: it protects the indexing below, and the calling test carries
// on.
void expectNotes(const VLMIDIFileTrackNoteMap& map, const std::vector<Note>& expected, const char* name) {
    auto notes = map.noteList();
    ASSERT_EQ(notes.size(), expected.size()) << name;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_DOUBLE_EQ(notes[i].noteBeginningTime, expected[i].begin) << name << " note " << i;
        EXPECT_DOUBLE_EQ(notes[i].noteEndTime, expected[i].end) << name << " note " << i;
        EXPECT_DOUBLE_EQ(notes[i].noteDuration, expected[i].end - expected[i].begin) << name << " note " << i;
        EXPECT_EQ(notes[i].noteNum, expected[i].number) << name << " note " << i;
        EXPECT_EQ(notes[i].noteNumMap, 0) << name;
        EXPECT_EQ(notes[i].noteRange, 0) << name;
    }
}

// 480 ticks: one beat, 1/480 of a note-map unit.
constexpr double kBeat = 1.0 / 480;

// A note enters the list when its note-off arrives, which is why the reversed case lists 64 before
// 60. A second note-on for a sounding pitch discards the earlier start, and a note that is never
// ended is left out of both the list and the range. The first note-on fixes the channel: after one
// on channel 1, the notes on channel 0 are ignored. The delta 0x83 0x60 is 3 * 128 + 96 = 480
// ticks, one beat at division 480.
TEST(VLMIDIFileTrackNoteMap, ListsNotesInTheOrderTheyEnd) {
    struct Case {
        const char* name;
        Bytes payload;
        std::uint16_t division;
        std::vector<Note> notes;
        int lo, hi;
    } cases[] = {
        {"two overlapping notes",
         {0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x90, 0x40, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x83, 0x60, 0x80, 0x40,
          0x00},
         480, {{0, 2 * kBeat, 60}, {kBeat, 3 * kBeat, 64}}, 60, 64},
        {"ended in reverse order",
         {0x00, 0x90, 0x3C, 0x64, 0x00, 0x90, 0x40, 0x64, 0x83, 0x60, 0x80, 0x40, 0x00, 0x00, 0x80, 0x3C, 0x00},
         480, {{0, kBeat, 64}, {0, kBeat, 60}}, 60, 64},
        {"a second note-on restarts the note",
         {0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00}, 480,
         {{kBeat, 2 * kBeat, 60}}, 60, 60},
        {"velocity 0 ends a note under running status", {0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x3C, 0x00}, 480,
         {{0, kBeat, 60}}, 60, 60},
        {"only the first note-on's channel counts",
         {0x00, 0x91, 0x3C, 0x64, 0x00, 0x90, 0x30, 0x64, 0x83, 0x60, 0x81, 0x3C, 0x00, 0x00, 0x80, 0x30, 0x00}, 480,
         {{0, kBeat, 60}}, 60, 60},
        {"a note-off without a start", {0x00, 0x80, 0x3C, 0x00, 0x00, 0x90, 0x3E, 0x64, 0x60, 0x80, 0x3E, 0x00}, 96,
         {{0, kBeat, 62}}, 62, 62},
        {"a note that never ends", {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0x90, 0x3E, 0x64}, 96,
         {{0, kBeat, 60}}, 60, 60},
        {"a cut note-on", {0x00, 0x90, 0x3C}, 480, {}, 0, 0},
        {"no notes", {0x00, 0xC0, 0x05}, 480, {}, 0, 0},
    };
    for (const auto& c : cases) {
        VLMIDIFileTrackNoteMap map(singleTrack(c.payload, c.division), 0);
        expectNotes(map, c.notes, c.name);
        EXPECT_EQ(map.loNote(), c.lo) << c.name;
        EXPECT_EQ(map.hiNote(), c.hi) << c.name;
        // The range counts both ends, so notes 60 to 64 span 5, and a map without notes, with both
        // ends 0, still answers 1.
        EXPECT_EQ(map.noteRange(), c.hi - c.lo + 1) << c.name;
    }
}

// The header says format 2 so that no track is set apart for tempo and all three can be chosen.
// Numbers below 0 become 0, and 3 or more become 2, the last index.
TEST(VLMIDIFileTrackNoteMap, ClampsItsTrackNumberToTheTracks) {
    auto file = fileOf(joined({header(2, 3, 480), chunk("MTrk", {0x00, 0xFF, 0x03, 0x01, 'a'}),
                               chunk("MTrk", {0x00, 0xFF, 0x03, 0x01, 'b'}),
                               chunk("MTrk", {0x00, 0xFF, 0x03, 0x01, 'c'})}));
    struct Case {
        int asked, chosen;
        const char* name;
    } cases[] = {{1, 1, "b"}, {-4, 0, "a"}, {3, 2, "c"}, {7, 2, "c"}};
    for (const auto& c : cases) {
        VLMIDIFileTrackNoteMap map(file, c.asked);
        EXPECT_EQ(map.trackNum(), c.chosen) << c.asked;
        // Fatal, since the name is read through the optional next.
        ASSERT_TRUE(map.midiTrack()) << c.asked;
        EXPECT_EQ(map.midiTrack()->name(), c.name) << c.asked;
    }
}

// A map can be built on a file with no tracks; the optionals stay empty and the tempo takes its
// default of 120.
TEST(VLMIDIFileTrackNoteMap, LogsAFileWithoutTracksAndAnswersEmpty) {
    platform::CapturedLog log;
    VLMIDIFileTrackNoteMap map(fileOf(header(0, 0, 480)), 0);
    EXPECT_EQ(miditest::messagesOf(log), (std::vector<std::string>{"No Tracks in the MIDI File"}));
    EXPECT_FALSE(map.midiTrack());
    EXPECT_FALSE(map.trackNum());
    EXPECT_TRUE(map.noteList().empty());
    EXPECT_EQ(map.loNote(), 0);
    EXPECT_EQ(map.hiNote(), 0);
    EXPECT_EQ(map.noteRange(), 1);
    EXPECT_DOUBLE_EQ(map.endOfTrack(), 0);
    EXPECT_DOUBLE_EQ(map.currentTempo(), 120);

    // The only track of this format 1 file is its tempo track, so there is no track to map, yet
    // its Set Tempo of 0x0927C0 = 600000 microseconds a beat still gives 60000000 / 600000 = 100.
    auto tempoOnly = fileOf(joined({header(1, 1, 480), chunk("MTrk", {0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0})}));
    EXPECT_DOUBLE_EQ(VLMIDIFileTrackNoteMap(tempoOnly, 0).currentTempo(), 100) << "the tempo track still counts";
}

// Tempo is 60000000 divided by the microseconds per beat. Without a tempo track the mapped track's
// own Set Tempo counts, and without either, or with a value of 0, the answer is 120. The result is
// not shortened: 0x0AAE60 is 700000 and gives the full quotient. A Set Tempo of length 2 is
// skipped in favour of the next complete one.
TEST(VLMIDIFileTrackNoteMap, TakesTheTempoFromTheTempoTrackThenItsTrack) {
    const Bytes notes = chunk("MTrk", {0x00, 0x90, 0x3C, 0x64});
    const auto tempoTrack = [](std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        return chunk("MTrk", {0x00, 0xFF, 0x51, 0x03, a, b, c});
    };
    struct Case {
        const char* name;
        Bytes bytes;
        double tempo;
    } cases[] = {
        {"tempo track 120", joined({header(1, 2, 480), tempoTrack(0x07, 0xA1, 0x20), notes}), 120},
        {"tempo track 100", joined({header(1, 2, 480), tempoTrack(0x09, 0x27, 0xC0), notes}), 100},
        {"the track's own", joined({header(0, 1, 480), tempoTrack(0x0A, 0xAE, 0x60)}), 60000000.0 / 700000},
        {"none", joined({header(0, 1, 480), notes}), 120},
        {"a zero tempo", joined({header(1, 2, 480), tempoTrack(0, 0, 0), notes}), 120},
        {"a cut Set Tempo is passed over",
         joined({header(0, 1, 480), chunk("MTrk", {0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1, 0x00, 0xFF, 0x51, 0x03, 0x09,
                                                   0x27, 0xC0})}),
         100},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(VLMIDIFileTrackNoteMap(fileOf(c.bytes), 0).currentTempo(), c.tempo) << c.name;
}

// The first meta event after a note decides. If it is End of Track, its position is the end; if it
// is another kind, the last note's end is used, even when End of Track follows much later. Four
// beats are 0x8F 0x00 = 15 * 128 = 1920 ticks at 480, or 0x83 0x00 = 384 ticks at 96.
TEST(VLMIDIFileTrackNoteMap, EndsTheTrackAtItsEndEventOrItsLastNote) {
    struct Case {
        const char* name;
        Bytes payload;
        std::uint16_t division;
        double end;
    } cases[] = {
        {"end of track at four beats", {0x00, 0x90, 0x3C, 0x64, 0x8F, 0x00, 0xFF, 0x2F, 0x00}, 480, 4 * kBeat},
        {"end of track at four beats of 96", {0x00, 0x90, 0x3C, 0x64, 0x83, 0x00, 0xFF, 0x2F, 0x00}, 96, 4 * kBeat},
        {"another meta event first gives the last note's end",
         {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x01, 0x00, 0x8F, 0x00, 0xFF, 0x2F, 0x00}, 96,
         kBeat},
        {"meta events before any note are passed over",
         {0x00, 0xFF, 0x03, 0x01, 'a', 0x00, 0x90, 0x3C, 0x64, 0x83, 0x00, 0xFF, 0x2F, 0x00}, 96, 4 * kBeat},
        {"no meta events", {0x00, 0x90, 0x3C, 0x64}, 480, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(VLMIDIFileTrackNoteMap(singleTrack(c.payload, c.division), 0).endOfTrack(), c.end) << c.name;
}

// Neither file supplies ticks per beat, so both fall back to 480, and the note-off 480 ticks in
// falls on one beat.
TEST(VLMIDIFileTrackNoteMap, AnswersForFramesPerSecondAndHeaderlessFiles) {
    const Bytes payload = {0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    for (const auto& file : {singleTrack(payload, 0xE728), fileOf(chunk("MTrk", payload))}) {
        VLMIDIFileTrackNoteMap map(file, 0);
        expectNotes(map, {{0, kBeat, 60}}, "480 ticks a beat");
        EXPECT_DOUBLE_EQ(map.endOfTrack(), kBeat);
    }
}

} // namespace
