/*
 * Feeds hand-written bytes to the track chunk parser and compares the events and the logged errors
 * with tables of expected values. Parsed events are copied into a plain struct that can be
 * compared and printed, so a failing row shows what was read. The later tests check the pieces
 * around the parser: the time settings passed on to events, the search for an event's type byte,
 * and the reading of system-exclusive messages.
 */
#include "framework/Common/MIDI/MIDIFile/MIDIFileTrackChunk.hpp"
#include "framework/Common/MIDI/MIDIFile/MIDISysExMessage.hpp"
#include "framework/Common/MIDI/MIDITestSupport.hpp"
#include "framework/Common/MIDI/MIDIFile/MIDIFileTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using midifiletest::Bytes;

// The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value. If parsing fails, a default chunk is returned, so the test is marked as failed but
// carries on.
MIDIFileTrackChunk trackChunk(const Bytes& payload) {
    auto track = MIDIFileTrackChunk::fromData(midifiletest::chunk("MTrk", payload));
    EXPECT_TRUE(track);
    return track.value_or(MIDIFileTrackChunk{});
}

// The data starts with the delta time bytes and leaves out a status byte that was only implied.
// The offset is the time reached before this event, and the position is that offset plus its own
// delta: 0x60 after time 0 gives offset 0 and position 96, and the next event starts from offset
// 96.
struct Event {
    Bytes data;
    std::optional<std::uint8_t> runningStatus;
    std::int64_t timeOffset;
    std::int64_t position;
    bool operator==(const Event&) const = default;
};

std::vector<Event> eventsOf(const MIDIFileTrackChunk& track) {
    std::vector<Event> events;
    for (const auto& e : track.chunkEvents()) {
        std::optional<std::uint8_t> status;
        if (e.runningStatus) status = e.runningStatus->byte;
        events.push_back({e.data, status, e.timeOffset, e.position()});
    }
    return events;
}

// Bytes are printed in decimal: the event 60 3E 64 under running status 0x90 reads "[96 62 100 rs
// 144 @0/96]".
std::string text(const std::vector<Event>& events) {
    std::string out;
    for (const auto& e : events) {
        out += "[";
        for (auto b : e.data) out += std::to_string(b) + " ";
        out += "rs " + (e.runningStatus ? std::to_string(*e.runningStatus) : std::string("-")) + " @" +
               std::to_string(e.timeOffset) + "/" + std::to_string(e.position) + "] ";
    }
    return out;
}

TEST(MIDIFileTrackChunk, ParsesItsPayloadIntoTimedEvents) {
    // 0x81 0x48 is the length 1 * 128 + 72 = 200, matching the 200 letters added below.
    const Bytes longName = [] {
        Bytes bytes{0x00, 0xFF, 0x03, 0x81, 0x48};
        bytes.insert(bytes.end(), 200, 'n');
        return bytes;
    }();
    // In the logged text 60 is the data byte 0x3C, and the processed count includes the delta time
    // just read: two events of 4 bytes and one delta byte give "9 of 11". A skipped event still
    // moves time on, so after a skipped delta of 0x10 an event with delta 0x20 has offset 16 and
    // position 48.
    struct Case {
        const char* name;
        Bytes payload;
        std::vector<Event> expected;
        std::vector<std::string> logged;
    } cases[] = {
        {"running status",
         {0x00, 0x90, 0x3C, 0x64, 0x60, 0x3E, 0x64, 0x00, 0x80, 0x3C, 0x40},
         {{{0x00, 0x90, 0x3C, 0x64}, {}, 0, 0}, {{0x60, 0x3E, 0x64}, 0x90, 0, 96}, {{0x00, 0x80, 0x3C, 0x40}, {}, 96, 96}},
         {}},
        {"a data byte with no running status",
         {0x00, 0x3C, 0x64},
         {},
         {"error parsing midi file - byte is 60, processed 1 of 3"}},
        {"a meta event clears the running status",
         {0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x00},
         {{{0x00, 0x90, 0x3C, 0x64}, {}, 0, 0}, {{0x00, 0xFF, 0x01, 0x00}, {}, 0, 0}},
         {"error parsing midi file - byte is 60, processed 9 of 11"}},
        {"a system-exclusive event clears the running status",
         {0x00, 0x90, 0x3C, 0x64, 0x10, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0x3C, 0x00},
         {{{0x00, 0x90, 0x3C, 0x64}, {}, 0, 0}, {{0x10, 0xF0, 0x02, 0x7E, 0xF7}, {}, 0, 16}},
         {"error parsing midi file - byte is 60, processed 10 of 12"}},
        {"two-byte messages and their running status",
         {0x00, 0xC3, 0x05, 0x01, 0x06, 0x00, 0xD3, 0x40, 0x02, 0x41},
         {{{0x00, 0xC3, 0x05}, {}, 0, 0},
          {{0x01, 0x06}, 0xC3, 0, 1},
          {{0x00, 0xD3, 0x40}, {}, 1, 1},
          {{0x02, 0x41}, 0xD3, 1, 3}},
         {}},
        {"a long name's two-byte length",
         [&] { Bytes b = longName; b.insert(b.end(), {0x05, 0x90, 0x3C, 0x64}); return b; }(),
         {{longName, {}, 0, 0}, {{0x05, 0x90, 0x3C, 0x64}, {}, 0, 5}},
         {}},
        {"a channel event cut by the payload's end",
         {0x00, 0x90, 0x3C},
         {{{0x00, 0x90, 0x3C}, {}, 0, 0}},
         {}},
        {"a meta event cut by the payload's end",
         {0x00, 0xFF, 0x03, 0x05, 0x41},
         {{{0x00, 0xFF, 0x03, 0x05, 0x41}, {}, 0, 0}},
         {}},
        {"a delta time with no event after it",
         {0x00, 0x90, 0x3C, 0x64, 0x81},
         {{{0x00, 0x90, 0x3C, 0x64}, {}, 0, 0}},
         {}},
        {"an unknown meta type is skipped by its length",
         {0x00, 0x90, 0x3C, 0x64, 0x10, 0xFF, 0x0B, 0x02, 0x3C, 0x64, 0x20, 0xFF, 0x2F, 0x00},
         {{{0x00, 0x90, 0x3C, 0x64}, {}, 0, 0}, {{0x20, 0xFF, 0x2F, 0x00}, {}, 16, 48}},
         {}},
        {"an escaped system-exclusive event is skipped by its length",
         {0x00, 0x90, 0x3C, 0x64, 0x10, 0xF7, 0x02, 0x3C, 0x64, 0x20, 0x80, 0x3C, 0x00},
         {{{0x00, 0x90, 0x3C, 0x64}, {}, 0, 0}, {{0x20, 0x80, 0x3C, 0x00}, {}, 16, 48}},
         {}},
        {"a skipped event's length past the payload's end",
         {0x00, 0x90, 0x3C, 0x64, 0x10, 0xFF, 0x0B, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x3C},
         {{{0x00, 0x90, 0x3C, 0x64}, {}, 0, 0}},
         {}},
    };
    for (const auto& c : cases) {
        // A new log for each row keeps the errors of one case out of the next. The events have to
        // be read before the log is compared, since reading them is part of what may write to it.
        platform::CapturedLog log;
        auto events = eventsOf(trackChunk(c.payload));
        EXPECT_EQ(events, c.expected) << c.name << ": got " << text(events);
        EXPECT_EQ(miditest::messagesOf(log), c.logged) << c.name;
    }
}

TEST(MIDIFileTrackChunk, CarriesItsTimeFormatAndDivisionIntoItsEvents) {
    auto track = trackChunk({0x00, 0x90, 0x3C, 0x64});
    // The chunk was parsed without a file header, so the division is set by hand, and before
    // chunkEvents(), whose events carry it.
    track.timeDivision = 96;
    auto events = track.chunkEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].timeDivision, 96);
    EXPECT_EQ(events[0].timeFormat, MIDITimeFormat::ticksPerBeat);
}

// The index counts from the start of the data, delta time included. In the meta row the delta
// takes indexes 0 and 1 and 0xFF takes 2, so the type byte is at 3. Data bytes under running
// status hold no type byte and give no index.
TEST(VLMIDIFileChunkEvent, FindsItsTypeByte) {
    struct Case {
        const char* name;
        Bytes data;
        std::optional<std::size_t> typeIndex;
    } cases[] = {
        {"meta", {0x81, 0x00, 0xFF, 0x03, 0x00}, 3},
        {"channel status", {0x00, 0x90, 0x3C, 0x64}, 1},
        {"system exclusive", {0x00, 0xF0, 0x01, 0xF7}, 1},
        {"running status data", {0x00, 0x3C, 0x64}, std::nullopt},
        {"a lone 0xFF is a system command", {0x00, 0xFF}, 1},
        {"an undefined system byte", {0x00, 0xF4}, std::nullopt},
        {"only a delta time", {0x00}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        VLMIDIFileChunkEvent event;
        event.data = c.data;
        EXPECT_EQ(event.typeIndex(), c.typeIndex) << c.name;
    }
}

TEST(MIDISysExMessage, ReadsItsStatedLength) {
    // The length 5 covers 7E 7F 09 01 and the closing F7, so the final 0x00 lies outside the
    // message and is dropped.
    auto message = MIDISysExMessage::fromBytes(Bytes{0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x00});
    ASSERT_TRUE(message);
    EXPECT_EQ(message->length, 5);
    EXPECT_EQ(message->data, (Bytes{0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(message->description(), "MIDI SysEx message 5 bytes long");
    // A message shorter than its stated length is kept with the bytes that are there, but at least
    // one must follow the length byte, as the two-byte input below is refused.
    auto cut = MIDISysExMessage::fromBytes(Bytes{0xF0, 0x05, 0x7E});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->data, (Bytes{0xF0, 0x05, 0x7E}));
    EXPECT_FALSE(MIDISysExMessage::fromBytes(Bytes{0xF0, 0x05}));
    EXPECT_FALSE(MIDISysExMessage::fromBytes(Bytes{0xF7, 0x01, 0x00}));
}

} // namespace
