/*
 * Exercises the C-style music sequence API through its public calls: tests add events to a track,
 * read them back through an event iterator, and compare times, types and payload bytes with
 * expected values. A small fixture owns one sequence and exposes its ordinary track and its tempo
 * track, and its destructor ends the sequence, so the track handles are used only while the
 * fixture lives. Helpers add notes and controllers, turn a track into a list of short strings, and
 * read its length. Iterators are disposed by the code that made them, before the fixture goes.
 */
#include "platform/audiotoolbox/MusicSequence.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A sequence with one track, disposed at the end.
struct Sequence {
    MusicSequence sequence = nullptr;
    MusicTrack track = nullptr;
    MusicTrack tempo = nullptr;
    // The checks are EXPECT and not ASSERT because a fatal gtest macro returns from the function,
    // which a constructor cannot do. After a failed step the test still runs on, with that handle
    // left at whatever the call gave it.
    Sequence() {
        EXPECT_EQ(NewMusicSequence(&sequence), noErr);
        EXPECT_EQ(MusicSequenceNewTrack(sequence, &track), noErr);
        EXPECT_EQ(MusicSequenceGetTempoTrack(sequence, &tempo), noErr);
    }
    ~Sequence() { DisposeMusicSequence(sequence); }
};

// ASSERT leaves only this helper on failure, so the calling test carries on with the note absent.
// The duration counts in the same unit as the time: a note at 2 with duration 1 ends at 3.
void addNote(MusicTrack track, double time, std::uint8_t note, float duration = 1, std::uint8_t channel = 0) {
    // The fields run channel, note, velocity, release velocity, duration, so the note number is
    // the second byte, where the listing looks for it.
    const MIDINoteMessage message{channel, note, 100, 0, duration};
    ASSERT_EQ(MusicTrackNewMIDINoteEvent(track, time, &message), noErr);
}

void addController(MusicTrack track, double time, std::uint8_t value) {
    // 0xB0 is the MIDI control change status on the first channel and 7 is the controller number.
    // The value is the third byte, which is the one the listing prints.
    const MIDIChannelMessage message{0xB0, 7, value, 0};
    ASSERT_EQ(MusicTrackNewMIDIChannelEvent(track, time, &message), noErr);
}

// "time:type:first payload byte of interest" per event: the note number for notes,
// data2 for channel messages, the meta type for meta events.
std::vector<std::string> listing(MusicTrack track) {
    std::vector<std::string> lines;
    MusicEventIterator iterator = nullptr;
    EXPECT_EQ(NewMusicEventIterator(track, &iterator), noErr);
    bool has = false;
    // The check must come before each read, because reading past the last event gives an error and
    // no event. An empty track ends the loop at once and yields an empty list.
    while (MusicEventIteratorHasCurrentEvent(iterator, &has) == noErr && has) {
        MusicTimeStamp time;
        MusicEventType type;
        const void* data;
        std::uint32_t size;
        EXPECT_EQ(MusicEventIteratorGetEventInfo(iterator, &time, &type, &data, &size), noErr);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // Notes start with the channel, so the note number is byte 1. Channel messages are status,
        // data1, data2, so the value is byte 2. Other events fall through to byte 0.
        const int key = type == kMusicEventType_MIDINoteMessage      ? bytes[1]
                        : type == kMusicEventType_MIDIChannelMessage ? bytes[2]
                                                                     : bytes[0];
        char line[64];
        // %g drops the decimals of whole times, so a note 62 at time 2.0 becomes "2:6:62", where 6
        // is the numeric event type. A controller with value 5 at the same time becomes "2:7:5".
        std::snprintf(line, sizeof line, "%g:%u:%d", time, type, key);
        lines.emplace_back(line);
        MusicEventIteratorNextEvent(iterator);
    }
    DisposeMusicEventIterator(iterator);
    return lines;
}

double lengthOf(MusicTrack track) {
    // No track length is negative, so -1 in a failure shows that the call wrote nothing.
    double length = -1;
    // The size goes in by address and has to hold the buffer's size before the call.
    std::uint32_t size = sizeof length;
    EXPECT_EQ(MusicTrackGetProperty(track, kSequenceTrackProperty_TrackLength, &length, &size), noErr);
    return length;
}

TEST(MusicSequence, KeepsEventsInTimeOrderWithTiesInInsertionOrder) {
    Sequence s;
    addNote(s.track, 2, 62);
    addNote(s.track, 0, 60);
    // The controller goes in between two notes at the same time, so an order that grouped ties by
    // type would show up in the listing.
    addController(s.track, 2, 5);
    addNote(s.track, 2, 64);
    addNote(s.track, 1, 61);
    EXPECT_EQ(listing(s.track), (std::vector<std::string>{"0:6:60", "1:6:61", "2:6:62", "2:7:5", "2:6:64"}));
    // The notes at 2 are the latest and last one beat, so the length is 2 + 1 = 3.
    EXPECT_EQ(lengthOf(s.track), 3) << "the end of the last note";
    std::uint32_t count = 0;
    EXPECT_EQ(MusicSequenceGetTrackCount(s.sequence, &count), noErr);
    EXPECT_EQ(count, 1u) << "the tempo track is not counted";
}

TEST(MusicSequence, MasksChannelsAndDataBytes) {
    Sequence s;
    // Each field has bits above its MIDI range. The channel keeps four bits, 17 to 1, and the
    // others keep seven: 0xBC to 0x3C, 0xE4 to 0x64, 0x81 to 0x01.
    const MIDINoteMessage note{17, 0xBC, 0xE4, 0x81, 1};
    ASSERT_EQ(MusicTrackNewMIDINoteEvent(s.track, 0, &note), noErr);
    // The status 0x31 lacks the top bit and gains it, giving 0xB1. The data bytes lose theirs:
    // 0x87 to 0x07 and 0xFF to 0x7F.
    const MIDIChannelMessage controller{0x31, 0x87, 0xFF, 0};
    ASSERT_EQ(MusicTrackNewMIDIChannelEvent(s.track, 0, &controller), noErr);
    MusicEventIterator iterator;
    NewMusicEventIterator(s.track, &iterator);
    const void* data;
    // Null is passed for each output the test does not need.
    MusicEventIteratorGetEventInfo(iterator, nullptr, nullptr, &data, nullptr);
    MIDINoteMessage stored;
    // Copying the bytes out avoids relying on the alignment of the stored payload.
    std::memcpy(&stored, data, sizeof stored);
    EXPECT_EQ(stored.channel, 1);
    EXPECT_EQ(stored.note, 0x3C);
    EXPECT_EQ(stored.velocity, 0x64);
    EXPECT_EQ(stored.releaseVelocity, 0x01);
    MusicEventIteratorNextEvent(iterator);
    MusicEventIteratorGetEventInfo(iterator, nullptr, nullptr, &data, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    EXPECT_EQ(bytes[0], 0xB1) << "a status always has its top bit";
    EXPECT_EQ(bytes[1], 0x07);
    EXPECT_EQ(bytes[2], 0x7F);
    DisposeMusicEventIterator(iterator);
}

TEST(MusicSequence, StoresMetaAndRawDataWhole) {
    Sequence s;
    // The payload is much longer than the header, so storing just the fixed-size struct would lose
    // most of it and fail the comparison below.
    std::vector<std::uint8_t> meta(kMIDIMetaEventHeaderSize + 200, 'n');
    const std::uint32_t nameLength = 200;
    meta[0] = 3;
    // The data length sits at bytes 4 to 7 of the meta header. It has to be filled in before the
    // add, as it is the only thing that tells the call how many bytes follow.
    std::memcpy(meta.data() + 4, &nameLength, sizeof nameLength);
    ASSERT_EQ(MusicTrackNewMetaEvent(s.track, 0, reinterpret_cast<const MIDIMetaEvent*>(meta.data())), noErr);
    std::vector<std::uint8_t> raw(kMIDIRawDataHeaderSize + 300, 0x11);
    const std::uint32_t rawLength = 300;
    // The raw data header begins with its length, so this copy goes to offset 0.
    std::memcpy(raw.data(), &rawLength, sizeof rawLength);
    ASSERT_EQ(MusicTrackNewMIDIRawDataEvent(s.track, 1, reinterpret_cast<const MIDIRawData*>(raw.data())), noErr);

    MusicEventIterator iterator;
    NewMusicEventIterator(s.track, &iterator);
    const void* data;
    std::uint32_t size;
    MusicEventIteratorGetEventInfo(iterator, nullptr, nullptr, &data, &size);
    // The reported size covers header and data together, here the header plus 200 bytes.
    EXPECT_EQ(size, meta.size());
    EXPECT_EQ(std::memcmp(data, meta.data(), meta.size()), 0);
    MusicEventIteratorNextEvent(iterator);
    MusicEventIteratorGetEventInfo(iterator, nullptr, nullptr, &data, &size);
    EXPECT_EQ(size, raw.size());
    EXPECT_EQ(std::memcmp(data, raw.data(), raw.size()), 0);
    DisposeMusicEventIterator(iterator);
}

// The source has notes 60 to 63 and the destination 70 to 73, at times 0 to 3. The span [1, 3)
// takes 61 and 62 and leaves out 63. Placed at 2, they land at 2 and 3. Copy-insert first shifts
// 72 and 73 by the span's length of 2, to 4 and 5. Merge leaves them in place, and the merged
// notes come after the ones already at the same time.
TEST(MusicSequence, EditsHalfOpenSpans) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; both tracks
        // arrive as arguments.
        OSStatus (*edit)(MusicTrack source, MusicTrack dest);
        std::vector<std::string> dest;
    } cases[] = {
        {"clear [1, 3)", [](MusicTrack, MusicTrack dest) { return MusicTrackClear(dest, 1, 3); },
         {"0:6:70", "3:6:73"}},
        {"copy-insert [1, 3) at 2 moves later events on",
         [](MusicTrack source, MusicTrack dest) { return MusicTrackCopyInsert(source, 1, 3, dest, 2); },
         {"0:6:70", "1:6:71", "2:6:61", "3:6:62", "4:6:72", "5:6:73"}},
        {"merge [1, 3) at 2 moves nothing",
         [](MusicTrack source, MusicTrack dest) { return MusicTrackMerge(source, 1, 3, dest, 2); },
         {"0:6:70", "1:6:71", "2:6:72", "2:6:61", "3:6:73", "3:6:62"}},
    };
    for (const auto& c : cases) {
        Sequence s;
        MusicTrack dest;
        MusicSequenceNewTrack(s.sequence, &dest);
        for (int i = 0; i < 4; ++i) {
            addNote(s.track, i, static_cast<std::uint8_t>(60 + i));
            addNote(dest, i, static_cast<std::uint8_t>(70 + i));
        }
        EXPECT_EQ(c.edit(s.track, dest), noErr) << c.name;
        EXPECT_EQ(listing(dest), c.dest) << c.name;
        EXPECT_EQ(listing(s.track).size(), 4u) << c.name << ": the source stays";
    }
    Sequence s;
    EXPECT_EQ(MusicTrackClear(s.track, 3, 1), kMusicSequenceErr_Param) << "a span that ends before it starts";
}

TEST(MusicSequence, IteratorsSeekStepReadReplaceAndDelete) {
    Sequence s;
    for (int i = 0; i < 4; ++i) addNote(s.track, i, static_cast<std::uint8_t>(60 + i));
    MusicEventIterator iterator;
    ASSERT_EQ(NewMusicEventIterator(s.track, &iterator), noErr);
    bool has = true;
    MusicEventIteratorHasPreviousEvent(iterator, &has);
    EXPECT_FALSE(has);
    EXPECT_EQ(MusicEventIteratorPreviousEvent(iterator), kAudioToolboxErr_StartOfTrack);

    MusicEventIteratorSeek(iterator, 1.5);
    MusicTimeStamp time;
    MusicEventIteratorGetEventInfo(iterator, &time, nullptr, nullptr, nullptr);
    EXPECT_EQ(time, 2) << "the first event at or after the time";
    // An exact match lands on the event itself, so one step back reaches the event at 1.
    MusicEventIteratorSeek(iterator, 2);
    MusicEventIteratorHasPreviousEvent(iterator, &has);
    EXPECT_TRUE(has);
    EXPECT_EQ(MusicEventIteratorPreviousEvent(iterator), noErr);
    MusicEventIteratorGetEventInfo(iterator, &time, nullptr, nullptr, nullptr);
    EXPECT_EQ(time, 1);

    // The iterator stands on the event at 1, and the new duration of 4 makes it end at 1 + 4 = 5,
    // later than the last note, which ends at 3 + 1 = 4.
    const MIDINoteMessage replaced{3, 90, 50, 0, 4};
    EXPECT_EQ(MusicEventIteratorSetEventInfo(iterator, kMusicEventType_MIDINoteMessage, &replaced), noErr);
    // A replacement must have the type of the event it replaces, so a channel message cannot take
    // a note's place.
    EXPECT_EQ(MusicEventIteratorSetEventInfo(iterator, kMusicEventType_MIDIChannelMessage, &replaced),
              kAudioToolboxErr_InvalidEventType);
    EXPECT_EQ(lengthOf(s.track), 5) << "the replaced note ends at 5";

    EXPECT_EQ(MusicEventIteratorDeleteEvent(iterator), noErr);
    MusicEventIteratorGetEventInfo(iterator, &time, nullptr, nullptr, nullptr);
    EXPECT_EQ(time, 2) << "deleting leaves the iterator on the next event";
    EXPECT_EQ(listing(s.track), (std::vector<std::string>{"0:6:60", "2:6:62", "3:6:63"}));

    // Seeking beyond the last event leaves the iterator at the end. Reading and deleting are
    // refused there, but stepping back still works.
    MusicEventIteratorSeek(iterator, 10);
    MusicEventIteratorHasCurrentEvent(iterator, &has);
    EXPECT_FALSE(has);
    EXPECT_EQ(MusicEventIteratorGetEventInfo(iterator, &time, nullptr, nullptr, nullptr), kAudioToolboxErr_EndOfTrack);
    EXPECT_EQ(MusicEventIteratorDeleteEvent(iterator), kAudioToolboxErr_EndOfTrack);
    EXPECT_EQ(MusicEventIteratorPreviousEvent(iterator), noErr);
    MusicEventIteratorGetEventInfo(iterator, &time, nullptr, nullptr, nullptr);
    EXPECT_EQ(time, 3) << "stepping back from past the end reaches the last event";
    DisposeMusicEventIterator(iterator);
}

// Seconds are beats * 60 / tempo, summed over the stretches of constant tempo. With 60 set at beat
// 4, six beats take 4 * 0.5 + 2 * 1 = 4 seconds. With 120 and then 240 from beat 2, they take 2 *
// 0.5 + 4 * 0.25 = 2.
TEST(MusicSequence, ConvertsBeatsAndSecondsThroughTheTempoMap) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> tempos;
        double beats, seconds;
    } cases[] = {
        {"no tempo events: 120", {}, 4, 2},
        {"one tempo at 0", {{0, 60}}, 3, 3},
        {"120 until the first tempo event", {{4, 60}}, 6, 4},
        {"a change", {{0, 120}, {2, 240}}, 6, 2},
        {"a zero tempo reads 120", {{0, 0}}, 4, 2},
    };
    for (const auto& c : cases) {
        Sequence s;
        for (const auto& [beat, bpm] : c.tempos)
            ASSERT_EQ(MusicTrackNewExtendedTempoEvent(s.tempo, beat, bpm), noErr);
        double seconds = -1, beats = -1;
        EXPECT_EQ(MusicSequenceGetSecondsForBeats(s.sequence, c.beats, &seconds), noErr);
        EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.name;
        // The input is the table's figure and not the result above, so an error in one direction
        // cannot cancel out in the other.
        EXPECT_EQ(MusicSequenceGetBeatsForSeconds(s.sequence, c.seconds, &beats), noErr);
        EXPECT_DOUBLE_EQ(beats, c.beats) << c.name;
    }
    Sequence s;
    EXPECT_EQ(MusicTrackNewExtendedTempoEvent(s.track, 0, 90), kAudioToolboxErr_InvalidEventType)
        << "tempo events belong to the tempo track";
}

TEST(MusicSequence, KeepsTrackPropertiesAndRefusesBadOnes) {
    Sequence s;
    const MusicTrackLoopInfo loop{8, 0};
    EXPECT_EQ(MusicTrackSetProperty(s.track, kSequenceTrackProperty_LoopInfo, &loop, sizeof loop), noErr);
    MusicTrackLoopInfo read{};
    std::uint32_t size = sizeof read;
    EXPECT_EQ(MusicTrackGetProperty(s.track, kSequenceTrackProperty_LoopInfo, &read, &size), noErr);
    EXPECT_EQ(read.loopDuration, 8);
    EXPECT_EQ(read.numberOfLoops, 0);

    // The track has no events, so the length read back as 12 can only be the one set here.
    const double length = 12, negative = -1;
    EXPECT_EQ(MusicTrackSetProperty(s.track, kSequenceTrackProperty_TrackLength, &length, sizeof length), noErr);
    EXPECT_EQ(lengthOf(s.track), 12);
    EXPECT_EQ(MusicTrackSetProperty(s.track, kSequenceTrackProperty_TrackLength, &negative, sizeof negative),
              kMusicSequenceErr_Param);
    // Four bytes are too few for a double, so the call is refused. The next line shows that
    // neither refused call changed the stored length.
    EXPECT_EQ(MusicTrackSetProperty(s.track, kSequenceTrackProperty_TrackLength, &length, 4), kMusicSequenceErr_Param);
    EXPECT_EQ(lengthOf(s.track), 12);

    std::int16_t resolution = 0;
    size = sizeof resolution;
    EXPECT_EQ(MusicTrackGetProperty(s.tempo, kSequenceTrackProperty_TimeResolution, &resolution, &size), noErr);
    EXPECT_EQ(resolution, 480);

    EXPECT_EQ(MusicSequenceDisposeTrack(s.sequence, s.tempo), kAudioToolboxErr_TrackNotFound);
    MusicTrack missing = nullptr;
    // Indexes start at 0, so with one track index 1 is already out of range.
    EXPECT_EQ(MusicSequenceGetIndTrack(s.sequence, 1, &missing), kAudioToolboxErr_TrackIndexError);
    EXPECT_EQ(MusicSequenceDisposeTrack(s.sequence, s.track), noErr);
    // Starting from 9 makes the expected 0 prove that the call wrote the count.
    std::uint32_t count = 9;
    MusicSequenceGetTrackCount(s.sequence, &count);
    EXPECT_EQ(count, 0u);
}

} // namespace
