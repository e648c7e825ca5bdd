/*
 * Checks how the MIDI instrument takes messages in and turns them into notes. Packets sent to its
 * private destination are split into events and dispatched by status to overridable operations,
 * which a recording subclass writes down as lines of text. Other tests call the handlers directly
 * on a subclass that overrides only play, to see which notes sound and which stay in the list of
 * active notes. The last test does this from several threads at once.
 */
#include "InstrumentTestSupport.hpp"

#include "framework/Common/MIDI/VLMIDIInstrument.hpp"

#include <thread>
#include <tuple>

namespace {

using miditest::Bytes;
using miditest::RecordingInstrument;

// The base's own behaviour, observed through the polyphonic-node interface it plays.
class PlayingInstrument : public VLMIDIInstrument {
public:
    // The constructor is private, so callers get an instrument only from here, with its
    // destination already opened. std::make_shared could not reach that constructor, hence the
    // plain new.
    static std::shared_ptr<PlayingInstrument> create() {
        std::shared_ptr<PlayingInstrument> instrument(new PlayingInstrument());
        instrument->openPrivateDestination();
        return instrument;
    }
    using VLMIDIInstrument::play;
    // Locks because the thread test plays from four threads at once, and push_back on a shared
    // vector is not thread-safe.
    void play(std::uint8_t note, std::uint8_t velocity, double, std::uint8_t channel) override {
        std::lock_guard lock(mutex_);
        played.push_back(std::to_string(note) + " " + std::to_string(velocity) + " ch" + std::to_string(channel));
    }
    // Guards the list below. Tests read the list without it, which is fine only while no other
    // thread is playing.
    std::mutex mutex_;
    std::vector<std::string> played;

private:
    PlayingInstrument() : VLMIDIInstrument(std::nullopt) {}
};

using Instrument = miditest::DestinationFixture;

// Private means two things here: the endpoint's property is 1, and neither the server's list nor
// the shared MIDI object's names show it. The name is still set and can be read from the endpoint
// itself.
TEST_F(Instrument, OwnsAPrivateDestinationNamedByDefaultOrByItsCreator) {
    auto unnamed = VLMIDIInstrument::create();
    ASSERT_NE(unnamed->midiIn(), 0u);
    EXPECT_EQ(unnamed->name(), "Velora MIDI Instrument");
    EXPECT_EQ(miditest::endpointName(unnamed->midiIn()), "Velora MIDI Instrument");
    std::int32_t isPrivate = 0;
    EXPECT_EQ(MIDIObjectGetIntegerProperty(unnamed->midiIn(), kMIDIPropertyPrivate, &isPrivate), noErr);
    EXPECT_EQ(isPrivate, 1);
    EXPECT_FALSE(miditest::isListedDestination(unnamed->midiIn()));
    const auto names = VLManager::midi()->destinationNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Velora MIDI Instrument"), 0);

    auto named = VLMIDIInstrument::create("Drums");
    EXPECT_EQ(named->name(), "Drums");
    EXPECT_EQ(miditest::endpointName(named->midiIn()), "Drums");
    EXPECT_FALSE(miditest::isListedDestination(named->midiIn()));
}

// The low half of the status byte is the channel, so 0x93 gives ch3. Wheel bytes come low half
// first: 0x7F, 0x7F is 127 + 128 * 127 = 16383. Real-time and system exclusive messages call
// nothing.
TEST_F(Instrument, DispatchesEachChannelMessageAtItsDestinationByStatus) {
    auto instrument = RecordingInstrument::create();
    struct Case {
        Bytes packet;
        std::vector<std::string> calls;
    } cases[] = {
        {{0x80, 60, 99}, {"stop 60 ch0 @0"}},
        {{0x93, 60, 100}, {"start 60 100 ch3 @0"}},
        {{0x93, 60, 0}, {"stop 60 ch3 @0"}},
        {{0xA2, 61, 20}, {"polyAftertouch 61 20 ch2"}},
        {{0xB1, 7, 100}, {"controller 7 100 ch1"}},
        {{0xC5, 9}, {"program 9 ch5"}},
        {{0xD4, 34}, {"aftertouch 34 ch4"}},
        {{0xE0, 0x00, 0x40}, {"pitchWheel 8192 ch0"}},
        {{0xEF, 0x7F, 0x7F}, {"pitchWheel 16383 ch15"}},
        {{0xF8}, {}},
        {{0xFA}, {}},
        {{0xFC}, {}},
        {{0xF0, 0x7E, 0x01, 0xF7}, {}},
        // Shorter than their message: skipped.
        {{0x90, 60}, {}},
        {{0xE0, 0x10}, {}},
        {{0xC0}, {}},
    };
    for (const auto& c : cases) {
        // The instrument is shared by all cases, so earlier lines must go before the next packet
        // is sent.
        instrument->clear();
        send(instrument->midiIn(), {c.packet});
        EXPECT_EQ(instrument->calls(), c.calls) << "first byte " << int(c.packet[0]) << ", " << c.packet.size()
                                                << " bytes";
    }
}

TEST_F(Instrument, HandlesAListPacketByPacketAndEachPacketEventByEvent) {
    auto instrument = RecordingInstrument::create("Several");
    // The first packet holds a clock byte, a note-on and a controller, and the clock must not hide
    // what follows it. The third mixes a two-byte program change with a three-byte note-on, so
    // each event's length has to come from its status.
    send(instrument->midiIn(), {{0xF8, 0x90, 60, 100, 0xB0, 1, 2}, {0x80, 60, 0, 0xF8}, {0xC1, 4, 0x91, 62, 5}});
    EXPECT_EQ(instrument->calls(), (std::vector<std::string>{"start 60 100 ch0 @0", "controller 1 2 ch0",
                                                             "stop 60 ch0 @0", "program 4 ch1",
                                                             "start 62 5 ch1 @0"}));
    // The destination path never records notes.
    EXPECT_TRUE(instrument->mpeActiveNotes().empty());
}

// A record is identified by note and channel together. Note 60 on channel 2 is started twice and
// plays twice but is listed once, while note 60 on channel 1 gets a record of its own.
TEST_F(Instrument, StartsNotesThroughThePolyphonicInterfaceAndKeepsOneRecordPerNote) {
    auto instrument = PlayingInstrument::create();
    instrument->receivedMIDINoteOn(60, 100, 2, 77);
    instrument->receivedMIDINoteOn(60, 90, 2, 0);
    instrument->receivedMIDINoteOn(64, 80, 0, 0);
    instrument->receivedMIDINoteOn(60, 70, 1, 0);
    EXPECT_EQ(instrument->played, (std::vector<std::string>{"60 100 ch2", "60 90 ch2", "64 80 ch0", "60 70 ch1"}));
    EXPECT_EQ(instrument->mpeActiveNotes(), (std::vector<VLMIDIActiveNote>{{60, 2}, {64, 0}, {60, 1}}));

    // Removes the record for channel 2 only; the same note on channel 1 stays.
    instrument->receivedMIDINoteOff(60, 50, 2, std::nullopt, 0);
    EXPECT_EQ(instrument->mpeActiveNotes(), (std::vector<VLMIDIActiveNote>{{64, 0}, {60, 1}}));
    // Velocity 0 is a note-off: nothing is recorded and nothing plays.
    instrument->receivedMIDINoteOn(64, 0, 0, 0);
    // Note 70 was never started, so this also shows that ending an unknown note does no harm to
    // the list.
    instrument->receivedMIDINoteOn(70, 0, 0, 0);
    EXPECT_EQ(instrument->mpeActiveNotes(), (std::vector<VLMIDIActiveNote>{{60, 1}}));
    EXPECT_EQ(instrument->played.size(), 4u);

    // Repeated note-ons keep the list bounded.
    for (int i = 0; i < 1000; ++i) instrument->receivedMIDINoteOn(72, 1, 3, 0);
    // What remains is note 60 on channel 1 and a single record for note 72 on channel 3, despite
    // 1000 note-ons.
    EXPECT_EQ(instrument->mpeActiveNotes().size(), 2u);
}

TEST_F(Instrument, ListenerHandlersReachItsOwnOperationsExceptNoteOnAndProgramChange) {
    auto instrument = RecordingInstrument::create("As listener");
    // Calling through the listener type picks the handlers that also take a port id, here 5. Their
    // note-on and program change leave no line in the recording, but the note-off does reach stop.
    VLMIDIListener& listener = *instrument;
    listener.receivedMIDINoteOn(60, 100, 0, 5, 0);
    listener.receivedMIDIProgramChange(3, 0, 5, 0);
    listener.receivedMIDINoteOff(60, 0, 1, 5, 0);
    listener.receivedMIDIController(7, 9, 1, 5, 0);
    listener.receivedMIDIPitchWheel(300, 2, 5, 0);
    EXPECT_EQ(instrument->calls(),
              (std::vector<std::string>{"stop 60 ch1 @0", "controller 7 9 ch1 port", "pitchWheel 300 ch2"}));
}

// Each thread uses its own channel, so no thread ends another's notes and the final list can be
// predicted whatever the timing.
TEST_F(Instrument, NotesFromManyThreadsLeaveAConsistentList) {
    auto instrument = PlayingInstrument::create();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                const auto note = static_cast<std::uint8_t>(i % 16);
                instrument->receivedMIDINoteOn(note, 1, static_cast<std::uint8_t>(t), 0);
                // Since 16 is even, an odd i always gives an odd note. Odd notes are thus ended
                // right after they start, and the 8 even notes 0 to 14 stay for each of the 4
                // channels, 32 in all.
                if (i % 2) instrument->receivedMIDINoteOff(note, 0, static_cast<std::uint8_t>(t), std::nullopt, 0);
            }
        });
    for (auto& thread : threads) thread.join();
    auto notes = instrument->mpeActiveNotes();
    EXPECT_EQ(notes.size(), 4u * 8u) << "the even notes of each thread's channel stay, once each";
    // The threads add their notes in no fixed order, and adjacent_find compares neighbours only,
    // so duplicates must first be brought together by sorting.
    std::sort(notes.begin(), notes.end(), [](auto a, auto b) { return std::tie(a.channel, a.note) < std::tie(b.channel, b.note); });
    EXPECT_EQ(std::adjacent_find(notes.begin(), notes.end()), notes.end());
}

} // namespace
