/*
 * Exercises a music track wrapper by writing notes, controllers, pitch bends and system exclusive
 * data into it, then reading the events back as raw bytes or note records. A named track begins
 * with a meta event holding its name, so event counts include that one unless the track has been
 * cleared. Further tests cover copying, restoring the initial content, wrapping a track that a
 * sequencer already owns, and working without a live track. The settings' sample rate is shared
 * state, set before and restored after each test.
 */
#include "framework/Common/Sequencing/VLMusicTrack.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/MIDI/MIDITestSupport.hpp"
#include "framework/Common/Sequencing/VLAppleSequencer.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class VLMusicTracks : public testing::Test {
protected:
    void SetUp() override { VLSettings::setSampleRate(44100); }
    void TearDown() override { VLSettings::restoreDefaults(); }
};

// Joins the first three bytes of each channel message in list order and skips notes and meta
// events. The track must still have its live track, since the event list is used without a check.
std::vector<std::uint8_t> channelBytes(const VLMusicTrack& track) {
    std::vector<std::uint8_t> bytes;
    // Holding the result in a variable keeps the list alive for the whole loop below.
    const auto events = track.eventData();
    for (const auto& event : *events)
        if (event.type == kMusicEventType_MIDIChannelMessage)
            bytes.insert(bytes.end(), event.data.begin(), event.data.begin() + 3);
    return bytes;
}

TEST_F(VLMusicTracks, StartsWithItsNameEventAndEmptiesWithoutMetaEvents) {
    VLMusicTrack track(std::string(200, 'n'));
    EXPECT_FALSE(track.isEmpty());
    const auto events = *track.eventData();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kMusicEventType_Meta);
    // The name's bytes follow an 8-byte header, so 200 characters make 208 bytes; a shorter size
    // would mean the name was cut.
    EXPECT_EQ(events[0].dataSize, 8u + 200u) << "the whole name";
    EXPECT_TRUE(track.noteData()->empty());
    // The name is the only event, so removing meta events leaves the track empty.
    track.clearMetaEvents();
    EXPECT_TRUE(track.isEmpty());
    EXPECT_FALSE(track.isNotEmpty());
}

TEST_F(VLMusicTracks, SetLengthShortensOnlyNotesSoundingPastTheEnd) {
    VLMusicTrack track;
    // Here the position comes before the duration, the reverse of the order in VLMIDINoteData.
    // This note starts at beat 3 and lasts 1 beat.
    track.add(60, 100, VLDuration(3), VLDuration(1));
    track.add(62, 100, VLDuration(3), VLDuration(2));
    track.add(64, 100, VLDuration(1), VLDuration(1));
    // The note on 62 starts at 3 and would end at 5, so it loses one beat. The other two end at 4
    // and at 2 and keep their lengths.
    track.setLength(VLDuration(4));
    EXPECT_EQ(track.length(), 4);
    const auto notes = track.getMIDINoteData();
    ASSERT_EQ(notes.size(), 3u);
    // Notes are read back in time order: 64 was added last but sits at beat 1, ahead of the two at
    // beat 3.
    EXPECT_EQ(notes[0].noteNumber, 64);
    EXPECT_EQ(notes[0].duration.beats, 1);
    EXPECT_EQ(notes[1].duration.beats, 1) << "ends exactly at 4";
    EXPECT_EQ(notes[2].duration.beats, 1) << "cut from 2 beats to 1";
    EXPECT_EQ(notes[2].duration.tempo, 60);
}

TEST_F(VLMusicTracks, WritesChannelEventsWithMaskedChannels) {
    struct Case {
        const char* name;
        void (*write)(VLMusicTrack&);
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"pitch bend centre", [](VLMusicTrack& t) { t.addPitchBend(8192, VLDuration(0)); }, {0xE0, 0x00, 0x40}},
        {"pitch bend lowest", [](VLMusicTrack& t) { t.addPitchBend(0, VLDuration(0)); }, {0xE0, 0x00, 0x00}},
        {"pitch bend highest", [](VLMusicTrack& t) { t.addPitchBend(16383, VLDuration(0)); }, {0xE0, 0x7F, 0x7F}},
        {"pitch bend reset", [](VLMusicTrack& t) { t.resetPitchBend(VLDuration(0), 2); }, {0xE2, 0x00, 0x40}},
        {"controller on channel 17", [](VLMusicTrack& t) { t.addController(7, 100, VLDuration(0), 17); },
         {0xB1, 7, 100}},
        {"aftertouch", [](VLMusicTrack& t) { t.addAftertouch(60, 33, VLDuration(0), 3); }, {0xA3, 60, 33}},
        {"channel aftertouch", [](VLMusicTrack& t) { t.addChannelAftertouch(44, VLDuration(0), 4); }, {0xD4, 44, 0}},
        {"data bytes masked", [](VLMusicTrack& t) { t.addController(0x87, 0xFF, VLDuration(0)); }, {0xB0, 7, 0x7F}},
    };
    // A pitch bend is split into two 7-bit halves, low half first: 8192 is 64 * 128 + 0, giving
    // 0x00 then 0x40. Channels keep their low four bits, so 17 becomes 1 and the status byte 0xB1.
    // Data bytes keep seven bits, so 0x87 becomes 7. Channel aftertouch uses one data byte and
    // leaves the third at 0.
    for (const auto& c : cases) {
        // A new track for each case, so the bytes read back belong to one event.
        VLMusicTrack track;
        c.write(track);
        EXPECT_EQ(channelBytes(track), c.bytes) << c.name;
    }
    VLMusicTrack track;
    track.add(60, 100, VLDuration(0), VLDuration(1), 17);
    EXPECT_EQ(track.getMIDINoteData()[0].channel, 1) << "a note's channel is masked to four bits";
}

TEST_F(VLMusicTracks, ClearsNotesRangesAndReplacesNotesOnly) {
    VLMusicTrack track;
    track.add(60, 100, VLDuration(0), VLDuration(1), 0);
    track.add(60, 100, VLDuration(1), VLDuration(1), 5);
    track.add(61, 100, VLDuration(2), VLDuration(1));
    track.addController(1, 2, VLDuration(1));
    // Both notes on 60 go although their channels are 0 and 5: matching is by note number alone.
    track.clearNote(60);
    ASSERT_EQ(track.getMIDINoteData().size(), 1u);
    EXPECT_EQ(track.getMIDINoteData()[0].noteNumber, 61);
    EXPECT_EQ(channelBytes(track).size(), 3u);

    track.replaceMIDINoteData({{70, 90, 2, VLDuration(0.5), VLDuration(3)}});
    const auto notes = track.getMIDINoteData();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], (VLMIDINoteData{70, 90, 2, VLDuration(0.5), VLDuration(3)}));
    EXPECT_EQ(channelBytes(track).size(), 3u) << "the controller stays";
    EXPECT_EQ(track.eventData()->front().type, kMusicEventType_Meta) << "the name stays";

    // Read as a start and a length, the span runs from 0.5 to 3.5, which takes in the controller
    // at beat 1 and the note at beat 3.
    track.clearRange(VLDuration(0.5), VLDuration(3));
    EXPECT_TRUE(channelBytes(track).empty());
    EXPECT_TRUE(track.getMIDINoteData().empty());
    EXPECT_EQ(track.eventData()->size(), 1u) << "the name at 0 lies before the span";
}

TEST_F(VLMusicTracks, CopiesMergesAndRestoresItsInitialContent) {
    VLMusicTrack source("Source");
    source.add(60, 100, VLDuration(1), VLDuration(1));
    // The copy first gets its own name event like any new track, and the source's events follow,
    // so it holds two names.
    const auto copy = source.copyOf();
    EXPECT_EQ(copy->name, "Unnamed");
    const auto events = *copy->eventData();
    ASSERT_EQ(events.size(), 3u) << "its own name, the source's name and the note";
    // Skips the 8-byte header to reach the text of the name.
    EXPECT_EQ(std::string(events[0].data.begin() + 8, events[0].data.end()), "Unnamed");
    EXPECT_EQ(std::string(events[1].data.begin() + 8, events[1].data.end()), "Source");

    VLMusicTrack target;
    source.copyAndMergeTo(target);
    EXPECT_EQ(target.getMIDINoteData().size(), 1u);

    // The content to restore was fixed when the track was made, before the note was added. The
    // reset therefore drops the name event as well, and the second call shows that resetting does
    // not use up the stored content.
    source.resetToInit();
    EXPECT_TRUE(source.isEmpty()) << "made by name, its initial content is empty";
    source.resetToInit();
    EXPECT_TRUE(source.isEmpty());
}

TEST_F(VLMusicTracks, WrappingATrackOfASequencerKeepsTheSnapshotOutOfThePlayedSequence) {
    auto sequencer = std::make_shared<VLAppleSequencer>();
    MusicTrack live = nullptr;
    // The note is written straight into the sequencer's own track, before the wrapper exists, so
    // it is part of what the wrapper finds and must remember.
    MusicSequenceNewTrack(*sequencer->sequence, &live);
    const MIDINoteMessage note{0, 60, 100, 0, 1};
    MusicTrackNewMIDINoteEvent(live, 0, &note);
    VLMusicTrack wrapper(live, sequencer);
    EXPECT_EQ(wrapper.name, "Unnamed");
    // The wrapper needs a copy of the notes for a later reset. Held as another track of this
    // sequence, that copy would raise the count to 2 and sound along with the original.
    EXPECT_EQ(sequencer->trackCount(), 1) << "no second copy of the notes plays";
    wrapper.clear();
    wrapper.resetToInit();
    EXPECT_EQ(wrapper.getMIDINoteData().size(), 1u) << "restored from the snapshot";
}

TEST_F(VLMusicTracks, EventListsCopyTheirPayloads) {
    VLMusicTrack track;
    track.addSysEx(std::vector<std::uint8_t>(300, 0x11), VLDuration(1));
    track.addSysEx({}, VLDuration(2));
    // Taken before the clear, so the checks below read bytes that the list itself owns.
    auto events = *track.eventData();
    track.clear();
    ASSERT_EQ(events.size(), 3u);
    // The payload starts with a 4-byte length: 4 + 300 is 304, and an empty message still takes 4
    // bytes.
    EXPECT_EQ(events[1].dataSize, 304u);
    std::uint32_t length = 0;
    // Copying the bytes avoids reading an integer through a byte pointer that may not be aligned
    // for it.
    std::memcpy(&length, events[1].data.data(), sizeof length);
    EXPECT_EQ(length, 300u);
    EXPECT_EQ(events[1].data.back(), 0x11) << "still readable after the track changed";
    EXPECT_EQ(events[2].dataSize, 4u);
}

TEST_F(VLMusicTracks, ListsItsEventsOneLineEach) {
    VLMusicTrack track("Lead");
    track.add(60, 100, VLDuration(1), VLDuration(0.5));
    track.addController(7, 90, VLDuration(1.5), 2);
    // Status 0xC3 joins the program change kind, 0xC0, with channel 3; 5 is the program number.
    const MIDIChannelMessage program{0xC3, 5, 0, 0};
    MusicTrackNewMIDIChannelEvent(*track.internalMusicTrack, 2, &program);
    track.addSysEx({0xF0, 0x7E, 0xF7}, VLDuration(3));
    platform::CapturedLog log;
    track.debug();
    // In the meta line, 76 is the character code of L, the first letter of the name, and size 4 is
    // the name's length. The system exclusive event falls to the general line that shows just its
    // time.
    EXPECT_EQ(miditest::messagesOf(log), (std::vector<std::string>{
                                             "MIDI Meta @ 0.0 - size: 4 - type: 3 - data: 76",
                                             "MIDI Note @: 1.0 - note: 60 - velocity: 100 - duration: 0.5 - channel: 0",
                                             "MIDI Channel Message @ 1.5 - data1: 7 - data2: 90 - status: controllerChange",
                                             "MIDI Program Change @ 2.0 - program: 5 - channel: 3",
                                             "MIDI Event @ 3.0",
                                         }));
    const auto changes = track.programChangeEvents();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].time, 2);
    EXPECT_EQ(changes[0].channel, 3);
    EXPECT_EQ(changes[0].number, 5);
}

TEST_F(VLMusicTracks, WithoutALiveTrackLogsAndChangesNothing) {
    VLMusicTrack track;
    // Dropping the handle leaves the wrapper with nothing to read or write; each call below must
    // then return an empty or zero result.
    track.internalMusicTrack.reset();
    platform::CapturedLog log;
    EXPECT_TRUE(track.isEmpty());
    track.add(60, 100, VLDuration(0), VLDuration(1));
    track.clearNote(60);
    EXPECT_FALSE(track.eventData());
    EXPECT_TRUE(track.programChangeEvents().empty());
    EXPECT_TRUE(track.getMIDINoteData().empty());
    EXPECT_EQ(track.length(), 0);
    // Seven calls give five messages. The exact list pins their number and order, so making a
    // quiet call log, or calling one method from another, changes this result.
    EXPECT_EQ(miditest::messagesOf(log),
              (std::vector<std::string>{"internalMusicTrack does not exist", "internalMusicTrack does not exist",
                                        "internalMusicTrack does not exist", "debug failed - track doesn't exist",
                                        "debug failed - track doesn't exist"}));
}

} // namespace
