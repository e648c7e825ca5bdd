/*
 * Checks how raw MIDI bytes become events and how events describe, split and build themselves.
 * Packets are made with the in-process bus and read in two ways: the iterator cuts a packet into
 * its messages, while the whole-packet constructor makes one event of it. Both take a
 * system-exclusive collector from the caller, which holds an unfinished message between packets,
 * so a test that follows one input must pass the same collector each time. Bluetooth packets, MIDI
 * file chunks and plain byte lists are further ways in, and the status and command types are
 * checked at the end.
 */
#include "MIDITestSupport.hpp"
#include "framework/Common/MIDI/MIDIFile/VLMIDIFileChunkEvent.hpp"
#include "framework/Common/MIDI/VLMIDIEvent.hpp"
#include "framework/Common/MIDI/VLMIDIPacketIterator.hpp"
#include "framework/Common/MIDI/VLMIDISysExCollector.hpp"
#include "platform/coremidi/MIDIInProcessBus.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// An event reduced to what the iterator tests compare: its bytes and its time offset.
struct Expected {
    Bytes bytes;
    std::uint64_t offset;
    bool operator==(const Expected&) const = default;
};

// Reads one packet to its end. The storage is declared here so that it outlives the iterator,
// which reads from the list made in it. The collector belongs to the caller, so a message left
// open by one call goes on in the next.
std::vector<Expected> parse(const Bytes& packetBytes, MIDITimeStamp time, VLMIDISysExCollector& sysEx) {
    std::vector<std::uint8_t> storage;
    auto* list = platform::MIDIInProcessBus::makePacketList(storage, {{time, packetBytes}});
    VLMIDIPacketIterator iterator(list->packet[0], sysEx);
    std::vector<Expected> events;
    while (auto event = iterator.next()) events.push_back({event->data, event->offset});
    return events;
}

// Only for failure messages. Bytes are written in decimal, so 0x90 appears as 144.
std::string text(const std::vector<Expected>& events) {
    std::string out;
    for (const auto& e : events) {
        out += "[";
        for (auto b : e.bytes) out += std::to_string(b) + " ";
        out += "@" + std::to_string(e.offset) + "] ";
    }
    return out;
}

TEST(VLMIDIPacketIterator, CutsEachPacketIntoItsMessagesReadingEveryByteOnce) {
    // All cases use time stamp 77, so the expected offset shows which messages carry it. Channel
    // messages, quarter frame and song position give 0; real-time bytes and system-exclusive
    // messages give 77. Masking keeps the low seven bits of a data byte: 0xBC becomes 0x3C and
    // 0xE4 becomes 0x64.
    struct Case {
        const char* name;
        Bytes packet;
        std::vector<Expected> events;
    } cases[] = {
        {"two channel messages", {0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00}, {{{0x90, 0x3C, 0x64}, 0}, {{0x80, 0x3C, 0x00}, 0}}},
        {"program change then note", {0xC0, 0x05, 0x90, 0x3C, 0x64}, {{{0xC0, 0x05}, 0}, {{0x90, 0x3C, 0x64}, 0}}},
        {"data bytes only", {0x3C, 0x64}, {}},
        {"cut short", {0x90, 0x3C}, {}},
        {"a cut-short message ends the packet", {0xC0, 0x01, 0xB0, 0x07}, {{{0xC0, 0x01}, 0}}},
        {"clock alone carries the time stamp", {0xF8}, {{{0xF8}, 77}}},
        {"system reset", {0xFF}, {{{0xFF}, 77}}},
        {"undefined system byte", {0xF4}, {}},
        {"quarter frame", {0xF1, 0x25}, {{{0xF1, 0x25}, 0}}},
        {"song position", {0xF2, 0x01, 0x02}, {{{0xF2, 0x01, 0x02}, 0}}},
        {"data bytes are masked", {0x90, 0xBC, 0xE4}, {{{0x90, 0x3C, 0x64}, 0}}},
        {"a clock after a note is the clock, not the note again", {0x90, 0x3C, 0x64, 0xF8},
         {{{0x90, 0x3C, 0x64}, 0}, {{0xF8}, 77}}},
        {"a complete system-exclusive message", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7},
         {{{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, 77}}},
        {"a note after a system-exclusive message is read", {0xF0, 0x01, 0xF7, 0x90, 0x3C, 0x64},
         {{{0xF0, 0x01, 0xF7}, 77}, {{0x90, 0x3C, 0x64}, 0}}},
        {"a system-exclusive message after a note starts at its own byte", {0x90, 0x3C, 0x64, 0xF0, 0x01, 0xF7},
         {{{0x90, 0x3C, 0x64}, 0}, {{0xF0, 0x01, 0xF7}, 77}}},
        {"a stray end byte carries nothing", {0xF7, 0xF8}, {{{}, 77}, {{0xF8}, 77}}},
    };
    for (const auto& c : cases) {
        // A new collector for each case keeps an unfinished message from swallowing the bytes of
        // the next one.
        VLMIDISysExCollector sysEx;
        auto events = parse(c.packet, 77, sysEx);
        EXPECT_EQ(events, c.events) << c.name << ": got " << text(events);
        EXPECT_FALSE(sysEx.isReceiving()) << c.name;
    }
}

TEST(VLMIDIPacketIterator, CarriesASystemExclusiveMessageAcrossPackets) {
    platform::CapturedLog log;
    VLMIDISysExCollector sysEx;
    // The packet that opens the message gives an event with no bytes. The content comes with the
    // packet that closes it, and with that packet's time, 9 rather than 5.
    EXPECT_EQ(parse({0xF0, 0x43, 0x10}, 5, sysEx), (std::vector<Expected>{{{}, 5}}));
    EXPECT_TRUE(sysEx.isReceiving());
    // While collecting, a clock byte joins the message and gives no event.
    EXPECT_TRUE(parse({0xF8}, 6, sysEx).empty());
    EXPECT_EQ(parse({0x4C, 0x00, 0xF7, 0x90, 0x3C, 0x64}, 9, sysEx),
              (std::vector<Expected>{{{0xF0, 0x43, 0x10, 0xF8, 0x4C, 0x00, 0xF7}, 9}, {{0x90, 0x3C, 0x64}, 0}}));
    EXPECT_FALSE(sysEx.isReceiving());
    EXPECT_EQ(miditest::messagesOf(log), (std::vector<std::string>{"Starting to receive SysEx", "Done receiving SysEx"}));
}

TEST(VLMIDIPacketIterator, KeepsCollectingStatePerInput) {
    // Collecting belongs to the collector, not to the iterator class: an open message on one input
    // must not swallow a note on another.
    VLMIDISysExCollector first, second;
    parse({0xF0, 0x43}, 1, first);
    ASSERT_TRUE(first.isReceiving());
    EXPECT_EQ(parse({0x90, 0x3C, 0x64}, 2, second), (std::vector<Expected>{{{0x90, 0x3C, 0x64}, 0}}));
    EXPECT_FALSE(second.isReceiving());
}

TEST(VLMIDIPacketIterator, DropsASystemExclusiveMessageThatGrowsPastTheBound) {
    platform::CapturedLog log;
    VLMIDISysExCollector sysEx;
    parse({0xF0, 0x01}, 1, sysEx);
    Bytes chunk(200, 0x11);
    // The division rounds down, and the extra chunk together with the two bytes already collected
    // takes the total past the bound. The loop also ends as soon as the collector gives up.
    std::size_t packets = VLMIDISysExCollector::kMaxBytes / chunk.size() + 1;
    for (std::size_t i = 0; i < packets && sysEx.isReceiving(); ++i) parse(chunk, 2, sysEx);
    EXPECT_FALSE(sysEx.isReceiving());
    // The bytes collected so far are thrown away too, so nothing of the dropped message can turn
    // up in a later one.
    EXPECT_TRUE(sysEx.bytes().empty());
    // The next packet is read as ordinary messages again.
    EXPECT_EQ(parse({0x90, 0x3C, 0x64}, 3, sysEx), (std::vector<Expected>{{{0x90, 0x3C, 0x64}, 0}}));
    auto entries = log.entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().type, OSLogType::error);
}

TEST(VLMIDIPacketIterator, NeverReadsPastThePacketLength) {
    // The bytes after the packet's own length are a note that must not be read.
    std::vector<std::uint8_t> storage;
    auto* list = platform::MIDIInProcessBus::makePacketList(storage, {{0, {0x90, 0x3C, 0x64, 0x90, 0x40, 0x40}}});
    auto& packet = const_cast<MIDIPacket&>(list->packet[0]);
    // Length 4 covers the first note and the status byte of the second, whose data bytes are in
    // memory but outside the packet. One event must come out, not two.
    packet.length = 4;
    VLMIDISysExCollector sysEx;
    std::vector<VLMIDIEvent> events;
    EXPECT_EQ(VLMIDIPacketIterator::parse(packet, sysEx, events), 1u);
    packet.length = 0;
    EXPECT_EQ(VLMIDIPacketIterator::parse(packet, sysEx, events), 0u);
}

TEST(VLMIDIEvent, WholePacketConstructorLooksAtTheFirstBytes) {
    // This constructor differs from the iterator in several cases. A 0xC0 status takes three bytes
    // here and two there, a channel message cut short keeps its bytes instead of being dropped,
    // and the offset is the packet's time for channel messages as well.
    struct Case {
        const char* name;
        Bytes packet;
        Bytes bytes;
    } cases[] = {
        {"channel status takes three bytes", {0xC0, 0x05, 0x07}, {0xC0, 0x05, 0x07}},
        {"quarter frame", {0xF1, 0x25}, {0xF1, 0x25}},
        {"clock", {0xF8, 0x00}, {0xF8}},
        {"end byte", {0xF7}, {}},
        {"undefined", {0xFD}, {}},
        {"short packet", {0x90, 0x3C}, {0x90, 0x3C}},
        {"complete system exclusive", {0xF0, 0x01, 0xF7, 0x22}, {0xF0, 0x01, 0xF7}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> storage;
        auto* list = platform::MIDIInProcessBus::makePacketList(storage, {{42, c.packet}});
        VLMIDISysExCollector sysEx;
        VLMIDIEvent event(list->packet[0], sysEx);
        EXPECT_EQ(event.data, c.bytes) << c.name;
        EXPECT_EQ(event.offset, 42u) << c.name;
        EXPECT_FALSE(event.positionInBeats) << c.name;
    }
}

TEST(VLMIDIEvent, MidiEventsFromGivesOneEventPerPacket) {
    std::vector<std::uint8_t> storage;
    auto* list = platform::MIDIInProcessBus::makePacketList(
        storage, {{1, {0x90, 0x3C, 0x64}}, {2, {0xF8}}, {3, {0xB0, 0x07, 0x10}}});
    VLMIDISysExCollector sysEx;
    // Events follow the order of the packets, and each keeps its packet's time: the controller
    // change has offset 3, where the iterator would give 0.
    auto events = VLMIDIEvent::midiEventsFrom(list, sysEx);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].data, (Bytes{0xF8}));
    EXPECT_EQ(events[2].offset, 3u);
}

TEST(VLMIDIEvent, NormalisesByteLists) {
    platform::CapturedLog log;
    // Data bytes are masked only after a channel status: 0x81 stays as it is inside a system
    // message. A list that starts with a data byte or an undefined system byte gives an event
    // without bytes, which still keeps its offset.
    struct Case {
        const char* name;
        Bytes in;
        Bytes out;
    } cases[] = {
        {"channel data masked", {0x90, 0xBC, 0xE4}, {0x90, 0x3C, 0x64}},
        {"system bytes as given", {0xF0, 0x81, 0xF7}, {0xF0, 0x81, 0xF7}},
        {"data byte first", {0x45, 0x01}, {}},
        {"empty", {}, {}},
        {"undefined system byte", {0xF5, 0x01}, {}},
    };
    for (const auto& c : cases) {
        VLMIDIEvent event(c.in, 7);
        EXPECT_EQ(event.data, c.out) << c.name;
        EXPECT_EQ(event.offset, 7u) << c.name;
    }
    // Checked before the next event is built, because that one does write to the log.
    EXPECT_TRUE(miditest::messagesOf(log).empty());
    // The first byte, 0x03, is a known meta-event type, so it is logged by name. The 0x45 case
    // above is a data byte as well but names no type and stays silent.
    VLMIDIEvent meta(Bytes{0x03, 0x01}, 0);
    EXPECT_TRUE(meta.data.empty());
    EXPECT_EQ(miditest::messagesOf(log), (std::vector<std::string>{"is meta event Track Name"}));
}

TEST(VLMIDIEvent, BuildsChannelMessagesAndReadsTheirFields) {
    // The status byte is the message type in the high four bits and the channel in the low four:
    // 0x90 + 3 = 0x93.
    EXPECT_EQ(VLMIDIEvent::noteOn(60, 100, 3).data, (Bytes{0x93, 0x3C, 0x64}));
    EXPECT_EQ(VLMIDIEvent::noteOff(60, 0, 1).data, (Bytes{0x81, 0x3C, 0x00}));
    EXPECT_EQ(VLMIDIEvent::programChange(5, 9).data, (Bytes{0xC9, 0x05}));
    EXPECT_EQ(VLMIDIEvent::controllerChange(7, 100, 0).data, (Bytes{0xB0, 0x07, 0x64}));
    EXPECT_EQ(VLMIDIEvent::noteOn(60, 100, 3).offset, 0u);

    // A 0xFF event reports no command, although the iterator passes the same byte on as a one-byte
    // message.
    EXPECT_FALSE(VLMIDIEvent({0xFF}, 0).command());
    EXPECT_EQ(VLMIDIEvent({0xF8}, 0).command(), VLMIDISystemCommand::clock);
    EXPECT_FALSE(VLMIDIEvent({0xF8}, 0).status());
    // The low four bits of 0x9A are 10.
    EXPECT_EQ(VLMIDIEvent({0x9A, 0x3C, 0x64}, 0).channel(), 10);
    EXPECT_EQ(VLMIDIEvent({0x90, 0x3C, 0x64}, 0).noteNumber(), 60);
    // The second byte here is a controller number, so it must not be reported as a note.
    EXPECT_FALSE(VLMIDIEvent({0xB0, 0x07, 0x64}, 0).noteNumber());
    // The low seven bits come first: 0x00 + 0x40 * 128 = 8192, the middle of the 14-bit range.
    EXPECT_EQ(VLMIDIEvent({0xE0, 0x00, 0x40}, 0).pitchbendAmount(), 8192);
    // Both data bytes are needed for an amount. The length on the next line counts the bytes held,
    // not those the status calls for.
    EXPECT_FALSE(VLMIDIEvent({0xE0, 0x00}, 0).pitchbendAmount());
    EXPECT_EQ(VLMIDIEvent({0xE0, 0x00}, 0).length(), 2);
}

TEST(VLMIDIEvent, DescribesItself) {
    // In the meta event the bytes are the marker, the type, the length 2 and then the text, so 65
    // and 66 are also shown as AB. A bare 0xFF has no type byte to name and counts as unhandled.
    struct Case {
        Bytes bytes;
        const char* text;
    } cases[] = {
        {{0x90, 0x3C, 0x64}, "Note On channel 0 - [144, 60, 100]"},
        {{0xF8}, "Timing Clock - [248]"},
        {{0xFF, 0x03, 0x02, 0x41, 0x42}, "Track Name 2 bytes long - AB - [255, 3, 2, 65, 66]"},
        {{0xFF}, "Unhandled event [255]"},
        {{}, "Unhandled event []"},
    };
    for (const auto& c : cases) {
        VLMIDIEvent event;
        // The bytes are set directly, past the constructor that normalises them, so that each
        // description is made from exactly these bytes.
        event.data = c.bytes;
        EXPECT_EQ(event.description(), c.text);
    }
}

TEST(VLMIDIEvent, CutsItsBytesIntoInternalPackets) {
    // Pieces hold up to 256 bytes, so 300 becomes 256 + 44. The last piece is always the
    // remainder, even when that is 0: 256 bytes give a full piece and an empty one, and no bytes
    // give one empty piece.
    struct Case {
        std::size_t size;
        std::vector<std::size_t> pieces;
    } cases[] = {{300, {256, 44}}, {256, {256, 0}}, {0, {0}}, {10, {10}}};
    for (const auto& c : cases) {
        VLMIDIEvent event;
        event.data.assign(c.size, 0x10);
        std::vector<std::size_t> sizes;
        for (const auto& piece : event.internalPackets()) sizes.push_back(piece.size());
        EXPECT_EQ(sizes, c.pieces) << c.size;
    }
}

TEST(VLMIDIEvent, ReadsBluetoothPackets) {
    // The first two bytes are a header and a time stamp, both with the high bit set, and messages
    // follow. In the first case 0x81 is a time stamp between two messages, not a status. Under
    // running status, 0x3E 0x64 has no status of its own and takes over the 0x90 before it.
    struct Case {
        const char* name;
        Bytes data;
        std::vector<Bytes> events;
    } cases[] = {
        {"two messages with time stamps", {0x80, 0x80, 0x90, 0x3C, 0x64, 0x81, 0x80, 0x3C, 0x00},
         {{0x90, 0x3C, 0x64}, {0x80, 0x3C, 0x00}}},
        {"running status", {0x80, 0x80, 0x90, 0x3C, 0x64, 0x3E, 0x64}, {{0x90, 0x3C, 0x64}, {0x90, 0x3E, 0x64}}},
        {"a two-byte message never completes", {0x80, 0x80, 0xC0, 0x05}, {}},
        {"no time-stamp byte", {0x80, 0x10, 0x90, 0x3C, 0x64}, {}},
        {"too short", {0x80, 0x80}, {}},
    };
    for (const auto& c : cases) {
        std::vector<Bytes> got;
        for (const auto& event : VLMIDIEvent::generateFrom(c.data)) got.push_back(event.data);
        EXPECT_EQ(got, c.events) << c.name;
    }
}

TEST(VLMIDIEvent, ComesFromMIDIFileChunkEvents) {
    VLMIDIFileChunkEvent chunk;
    // The delta time has seven bits in each byte: 7 * 128 + 64 = 960. At 480 ticks per beat that
    // is position 2.0.
    chunk.data = {0x87, 0x40, 0x3C, 0x64}; // delta time 960, then two data bytes
    // The chunk has no status byte after its delta time, so the event's 0x90 comes from here.
    chunk.runningStatus = VLMIDIStatus::fromByte(0x90);
    chunk.timeDivision = 480;
    auto event = VLMIDIEvent::fromFileEvent(chunk);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->data, (Bytes{0x90, 0x3C, 0x64}));
    EXPECT_EQ(event->positionInBeats, 2.0);

    // With a frame-based time format the ticks are not parts of a beat, so the event is still made
    // but has no position in beats.
    chunk.timeFormat = MIDITimeFormat::framesPerSecond;
    EXPECT_FALSE(VLMIDIEvent::fromFileEvent(chunk)->positionInBeats);

    VLMIDIFileChunkEvent meta;
    // After the delta time 0 comes a meta event, which gives no MIDI event; nor does the chunk
    // below, which ends after its delta time.
    meta.data = {0x00, 0xFF, 0x2F, 0x00};
    EXPECT_FALSE(VLMIDIEvent::fromFileEvent(meta));
    VLMIDIFileChunkEvent empty;
    empty.data = {0x00};
    EXPECT_FALSE(VLMIDIEvent::fromFileEvent(empty));
}

TEST(VLMIDIStatus, NamesChannelAndSystemStatuses) {
    VLMIDIStatus noteOn(VLMIDIStatusType::noteOn, 3);
    EXPECT_EQ(noteOn.byte, 0x93);
    EXPECT_EQ(noteOn.description(), "Note On channel 3");
    EXPECT_EQ(noteOn.length(), 3);
    EXPECT_EQ(VLMIDIStatus(VLMIDISystemCommand::clock).description(), "Command: Timing Clock");
    // Length 0 is what a system command gives here; lengths of 3 and 2 are reported for the
    // channel statuses.
    EXPECT_EQ(VLMIDIStatus(VLMIDISystemCommand::clock).length(), 0);
    // 0x45 lacks the high bit and is a data byte. 0xF0 has it but is a system byte without a
    // channel, so it is refused too.
    EXPECT_FALSE(VLMIDIStatus::fromByte(0x45));
    EXPECT_FALSE(VLMIDIStatus::fromByte(0xF0));
    EXPECT_EQ(VLMIDIStatus::fromByte(0xC5)->type(), VLMIDIStatusType::programChange);
    EXPECT_EQ(VLMIDIStatus::fromByte(0xC5)->length(), 2);
    // The raw value is the high half of a status byte. Since a status has its top bit set, 7 is
    // too low, while 14 is the 0xE of the pitch wheel.
    EXPECT_FALSE(vlMIDIStatusTypeFromRawValue(7));
    EXPECT_EQ(vlMIDIStatusTypeFromRawValue(14), VLMIDIStatusType::pitchWheel);
    // The first four are system bytes with no command assigned and 0x7F is a data byte. The cast
    // makes a failure print a number instead of a character.
    for (std::uint8_t b : {0xF4, 0xF5, 0xF9, 0xFD, 0x7F}) EXPECT_FALSE(vlMIDISystemCommandFrom(b)) << int(b);
    EXPECT_EQ(description(VLMIDISystemCommand::timeCodeQuarterFrame), "Timecode Quater Frame");
}

} // namespace
