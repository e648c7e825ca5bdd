/*
 * Drives the input side of a MIDI object through an in-process bus that stands in for real
 * devices. A test creates sources on the bus, opens them, injects packets, and compares the text
 * lines a recording listener collected with the expected ones. On the way a packet passes the
 * object's transformers and then its listeners, in the order each was added. Tests that inject
 * call settle() before reading results, while those that call handleMIDIMessage directly read them
 * at once. Log lines are compared by exact text and count, so rewording a message in the framework
 * breaks tests here.
 */
#include "MIDITestSupport.hpp"
#include "platform/coremidi/MIDINetworkSession.hpp"

#include <atomic>
#include <thread>

namespace {

using miditest::RecordingListener;
using platform::MIDIInProcessBus;
using Bytes = std::vector<std::uint8_t>;

// Gives each test one recording listener that is already attached. Tests that count listeners or
// log lines per listener have to include it or call clearListeners() first.
class VLMIDIInput : public miditest::VLMIDIFixture {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the listener is added to the midi object
        // inherited from it.
        VLMIDIFixture::SetUp();
        listener = std::make_shared<RecordingListener>();
        midi->addListener(listener);
    }

    std::shared_ptr<RecordingListener> listener;
};

TEST_F(VLMIDIInput, CreatesItsClientWithTheFixedNames) {
    EXPECT_NE(midi->client(), 0u);
    EXPECT_EQ(midi->clientName(), "MIDI Client");
    EXPECT_EQ(midi->inputPortName(), "MIDI In Port");
    EXPECT_EQ(midi->outputPortName(), "MIDI Out Port");
    // Ports come into being when something is opened, so a new object has an empty input map and 0
    // for its output port.
    EXPECT_TRUE(midi->inputPorts().empty());
    EXPECT_EQ(midi->outputPort(), 0u);
    std::string name;
    ASSERT_EQ(MIDIObjectGetStringProperty(midi->client(), kMIDIPropertyName, &name), noErr);
    EXPECT_EQ(name, "MIDI Client");
    EXPECT_EQ(loggedCount("Initializing MIDI"), 1u);
    // The network session is a shared default, not a member of midi, so this checks a side effect
    // of creating the object.
    EXPECT_TRUE(MIDINetworkSession::defaultSession().isEnabled());
    EXPECT_EQ(MIDINetworkSession::defaultSession().connectionPolicy(), MIDINetworkConnectionPolicy::anyone);
}

// The high half of the status byte picks the listener operation and the low half is the channel,
// so 0x93 becomes a noteOn on ch3. In the expected text the data bytes are decimal, port is the
// unique ID of the opened source, and the number after @ is the time stamp.
TEST_F(VLMIDIInput, DispatchesEachStatusToItsListenerOperation) {
    auto source = MIDIInProcessBus::createSource("Keys", 5);
    midi->openInput(MIDIUniqueID{5});
    // The packets carry time 1234, yet the channel messages and 0xF2 arrive with 0, while 0xF8 and
    // the system exclusive message keep it. A note-on with velocity 0 stays a noteOn. The pitch
    // wheel takes its low seven bits first: 0x00, 0x40 is 0x40 * 128 = 8192, and 0x7F, 0x7F is
    // 16383. A lone 0xFF produces no call.
    struct Case {
        Bytes packet;
        std::vector<std::string> calls;
    } cases[] = {
        {{0x90, 0x3C, 0x64}, {"noteOn 60 100 ch0 port5 @0"}},
        {{0x93, 0x3C, 0x00}, {"noteOn 60 0 ch3 port5 @0"}},
        {{0x81, 0x3C, 0x40}, {"noteOff 60 64 ch1 port5 @0"}},
        {{0xA2, 0x3C, 0x10}, {"polyAftertouch 60 16 ch2 port5 @0"}},
        {{0xB0, 0x07, 0x64}, {"controller 7 100 ch0 port5 @0"}},
        {{0xC5, 0x07}, {"program 7 ch5 port5 @0"}},
        {{0xD4, 0x22}, {"aftertouch 34 ch4 port5 @0"}},
        {{0xE0, 0x00, 0x40}, {"pitchWheel 8192 ch0 port5 @0"}},
        {{0xEF, 0x7F, 0x7F}, {"pitchWheel 16383 ch15 port5 @0"}},
        {{0xF8}, {"system 248 port5 @1234"}},
        {{0xF2, 0x01, 0x02}, {"system 242 1 2 port5 @0"}},
        {{0xFF}, {}},
        {{0xF0, 0x7E, 0x01, 0xF7}, {"system 240 126 1 247 port5 @1234"}},
    };
    for (const auto& c : cases) {
        // Without this the calls of earlier cases would still be in the list, and the exact
        // comparison would fail.
        listener->clear();
        MIDIInProcessBus::inject(source, {{1234, c.packet}});
        settle();
        EXPECT_EQ(listener->calls(), c.calls) << "first byte " << int(c.packet[0]);
    }
    // The 0xFF case is dropped before it reaches handleMIDIMessage, which would have logged this
    // line for it, as WritesTheNoUsableStatusLineOncePerListener shows.
    EXPECT_EQ(loggedCount("No usable status detected in handleMIDIMessage"), 0u);
}

TEST_F(VLMIDIInput, DeliversEveryNoteOnceInArrivalOrder) {
    auto source = MIDIInProcessBus::createSource("Keys", 5);
    midi->openInput(MIDIUniqueID{5});
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        // Data bytes have seven bits, so the note wraps after 127: i = 130 sends note 2 again.
        const auto note = static_cast<std::uint8_t>(i % 128);
        // Two packets go into one injection, so order is checked inside a delivery as well as
        // between deliveries. The 200 rounds give 400 expected calls, and a lost, repeated or
        // swapped one changes the comparison.
        MIDIInProcessBus::inject(source, {{0, {0x90, note, 1}}, {0, {0x80, note, 0}}});
        expected.push_back("noteOn " + std::to_string(note) + " 1 ch0 port5 @0");
        expected.push_back("noteOff " + std::to_string(note) + " 0 ch0 port5 @0");
    }
    settle();
    EXPECT_EQ(listener->calls(), expected);
}

TEST_F(VLMIDIInput, CallsListenersInTheOrderTheyWereAdded) {
    // Removes the fixture's listener; otherwise the size check after removing a would find two
    // listeners instead of one.
    midi->clearListeners();
    std::vector<std::string> order;
    struct Ordered : VLMIDIListener {
        // Both listeners append to the same vector, so its contents are the order of the calls.
        // The pointer has no initial value and must be set before a message arrives.
        std::vector<std::string>* order;
        std::string name;
        void receivedMIDINoteOn(std::uint8_t, std::uint8_t, std::uint8_t, std::optional<MIDIUniqueID>,
                                std::uint64_t) override {
            order->push_back(name);
        }
    };
    auto a = std::make_shared<Ordered>();
    a->order = &order;
    a->name = "a";
    auto b = std::make_shared<Ordered>();
    b->order = &order;
    b->name = "b";
    midi->addListener(a);
    midi->addListener(b);
    // Calling the handler directly keeps the bus out of it, so the order can be read on the next
    // line without settle().
    midi->handleMIDIMessage(VLMIDIEvent::noteOn(60, 1, 0), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));

    // Removal goes by the object itself, and the check below confirms that the remaining entry is
    // the very pointer that was added.
    midi->removeListener(*a);
    ASSERT_EQ(midi->listeners().size(), 1u);
    EXPECT_EQ(midi->listeners()[0], b);
}

TEST_F(VLMIDIInput, WritesTheNoUsableStatusLineOncePerListener) {
    // With the fixture's listener this makes three. Two unusable messages follow, one with status
    // 0xFF and one with no bytes, so the line is written 2 * 3 = 6 times.
    midi->addListener(std::make_shared<RecordingListener>());
    midi->addListener(std::make_shared<RecordingListener>());
    midi->handleMIDIMessage(VLMIDIEvent(Bytes{0xFF}, 0), 1);
    midi->handleMIDIMessage(VLMIDIEvent{}, 1);
    EXPECT_EQ(loggedCount("No usable status detected in handleMIDIMessage"), 6u);

    clearLog();
    // The line is written once per listener, so with no listeners the same bad message leaves no
    // trace in the log.
    midi->clearListeners();
    midi->handleMIDIMessage(VLMIDIEvent(Bytes{0xFF}, 0), 1);
    EXPECT_EQ(loggedCount("No usable status detected in handleMIDIMessage"), 0u);
}

TEST_F(VLMIDIInput, DropsChannelMessagesShorterThanTheirStatusNeeds) {
    VLMIDIEvent shortNote;
    // A note-on needs three bytes and a program change two; each event here is one byte short.
    // Both are dropped without a listener call and without a log line, unlike a message whose
    // status is unusable.
    shortNote.data = {0x90, 0x3C};
    VLMIDIEvent shortProgram;
    shortProgram.data = {0xC0};
    midi->handleMIDIMessage(shortNote, 1);
    midi->handleMIDIMessage(shortProgram, 1);
    EXPECT_TRUE(listener->calls().empty());
    EXPECT_TRUE(logged().size() == 1u); // only "Initializing MIDI"
}

// The result depends on the order: transposing first turns 10 into 11, and doubling then adds 22.
// The other way round the notes would be 11 and 21.
TEST_F(VLMIDIInput, RunsTransformersInOrderBeforeListeners) {
    struct Transpose : VLMIDITransformer {
        int by;
        explicit Transpose(int by) : by(by) {}
        std::vector<VLMIDIEvent> transform(std::vector<VLMIDIEvent> events) override {
            for (auto& e : events)
                if (e.noteNumber()) e.data[1] = static_cast<std::uint8_t>(e.data[1] + by);
            return events;
        }
    };
    struct Doubler : VLMIDITransformer {
        std::vector<VLMIDIEvent> transform(std::vector<VLMIDIEvent> events) override {
            // The doubled notes are built in a separate vector because a vector's own elements may
            // not be the range inserted into it. Appending them at the end keeps the originals
            // first, so 11 is heard before 22.
            auto copy = events;
            for (auto& e : copy) e.data[1] = static_cast<std::uint8_t>(e.data[1] * 2);
            events.insert(events.end(), copy.begin(), copy.end());
            return events;
        }
    };
    auto source = MIDIInProcessBus::createSource("Keys", 5);
    midi->openInput(MIDIUniqueID{5});
    midi->addTransformer(std::make_shared<Transpose>(1));
    midi->addTransformer(std::make_shared<Doubler>());
    MIDIInProcessBus::inject(source, {{0, {0x90, 10, 1}}});
    settle();
    EXPECT_EQ(listener->calls(), (std::vector<std::string>{"noteOn 11 1 ch0 port5 @0", "noteOn 22 1 ch0 port5 @0"}));
}

TEST_F(VLMIDIInput, ATransformerThatReturnsNothingSilencesTheInput) {
    struct Silence : VLMIDITransformer {
        // An empty result is a valid answer from a transformer and means that no event goes on to
        // the listeners.
        std::vector<VLMIDIEvent> transform(std::vector<VLMIDIEvent>) override { return {}; }
    };
    auto source = MIDIInProcessBus::createSource("Keys", 5);
    midi->openInput(MIDIUniqueID{5});
    auto silence = std::make_shared<Silence>();
    midi->addTransformer(silence);
    MIDIInProcessBus::inject(source, {{0, {0x90, 10, 1}}});
    settle();
    EXPECT_TRUE(listener->calls().empty());

    // Once the transformer is gone the same open input delivers again, without being reopened.
    midi->removeTransformer(*silence);
    EXPECT_TRUE(midi->transformers().empty());
    MIDIInProcessBus::inject(source, {{0, {0x90, 10, 1}}});
    settle();
    EXPECT_EQ(listener->calls().size(), 1u);
}

TEST_F(VLMIDIInput, TheDefaultTransformerPassesEventsAndLogsOncePerPacket) {
    auto source = MIDIInProcessBus::createSource("Keys", 5);
    midi->openInput(MIDIUniqueID{5});
    midi->addTransformer(std::make_shared<VLMIDITransformer>());
    // The first packet holds two messages and the second one, so three events arrive. The
    // transformer is given a whole packet's events at a time and therefore logs twice, not three
    // times.
    MIDIInProcessBus::inject(source, {{0, {0x90, 10, 1, 0x80, 10, 0}}, {0, {0xB0, 1, 2}}});
    settle();
    EXPECT_EQ(listener->calls().size(), 3u);
    EXPECT_EQ(loggedCount("MIDI Transformer called"), 2u);
}

TEST_F(VLMIDIInput, OpeningEverySourceRecordsEachAndGivesPortIDZero) {
    auto a = MIDIInProcessBus::createSource("A", 11);
    auto b = MIDIInProcessBus::createSource("B", 12);
    // ID 0 stands for every source. Each one gets its own port and its own entry under its real
    // ID, but listeners are told port 0, so they can't tell from the port which source sent a
    // note.
    midi->openInput(MIDIUniqueID{0});
    auto ports = midi->inputPorts();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_TRUE(ports.contains(11) && ports.contains(12));
    EXPECT_NE(ports[11], ports[12]);
    EXPECT_EQ(midi->endpoints().at(11), a);
    MIDIInProcessBus::inject(a, {{0, {0x90, 1, 1}}});
    MIDIInProcessBus::inject(b, {{0, {0x90, 2, 1}}});
    settle();
    EXPECT_EQ(listener->calls(), (std::vector<std::string>{"noteOn 1 1 ch0 port0 @0", "noteOn 2 1 ch0 port0 @0"}));

    midi->closeAllInputs();
    EXPECT_TRUE(midi->inputPorts().empty());
    EXPECT_TRUE(midi->endpoints().empty());
    EXPECT_EQ(loggedCount("Closing All Inputs"), 1u);
    // Closing writes several lines for a source; one is checked for A and another for B, which
    // shows that the loop reached both.
    EXPECT_EQ(loggedCount("Disconnected A and removed it from endpoints and input ports"), 1u);
    EXPECT_EQ(loggedCount("Disposed B"), 1u);
    listener->clear();
    // Closing ends the connection and leaves the source on the bus, so it can still send, but
    // nothing may arrive.
    MIDIInProcessBus::inject(a, {{0, {0x90, 1, 1}}});
    settle();
    EXPECT_TRUE(listener->calls().empty());
}

// The two lookups fail differently: an unknown name opens every source, while an index out of
// range opens none.
TEST_F(VLMIDIInput, OpensByNameAndIndexAndFallsBackToEverySource) {
    MIDIInProcessBus::createSource("A", 11);
    MIDIInProcessBus::createSource("B", 12);
    midi->openInput(std::string("B"));
    EXPECT_EQ(midi->inputPorts().size(), 1u);
    EXPECT_TRUE(midi->inputPorts().contains(12));
    // Empties the map again, so the entry for 11 below can come only from opening by index.
    midi->closeInput(std::string("B"));
    midi->openInputIndex(0);
    EXPECT_TRUE(midi->inputPorts().contains(11));
    midi->openInputIndex(5);
    EXPECT_EQ(midi->inputPorts().size(), 1u);
    // Source 11 is already recorded; opening all adds 12 and reuses the key of 11, which gives two
    // entries.
    midi->openInput(std::string("nobody"));
    EXPECT_EQ(midi->inputPorts().size(), 2u);
}

// Sources come and go on other threads (other programs' ports, our own virtual ones) while
// one is opened: the source opened is the one asked for, by its ID or its name, whatever the
// list's order meanwhile.
TEST_F(VLMIDIInput, OpensTheSourceAskedForWhileOthersComeAndGo) {
    // Atomic because this thread writes it while the other one reads it.
    std::atomic<bool> churning{true};
    std::thread churn([&] {
        // The next source is created before the older one is removed, so the list keeps changing
        // length and positions while the main loop opens its own source. An implementation that
        // looks up an index first and uses it later would pick a neighbour.
        MIDIEndpointRef older = MIDIInProcessBus::createSource("Churn", 900);
        // The IDs run through 901 to 999 and start over, well away from the 5000 to 7999 of the
        // main loop, so a match there can't be an accident.
        for (MIDIUniqueID id = 901; churning.load(); id = id == 999 ? 901 : id + 1) {
            const MIDIEndpointRef newer = MIDIInProcessBus::createSource("Churn", id);
            MIDIInProcessBus::removeEndpoint(older);
            older = newer;
        }
        MIDIInProcessBus::removeEndpoint(older);
    });
    int wrong = 0;
    for (MIDIUniqueID id = 5000; id < 8000; ++id) {
        const std::string name = "Keys " + std::to_string(id);
        const MIDIEndpointRef keys = MIDIInProcessBus::createSource(name, id);
        // Odd IDs are opened by ID and even ones by name, so both lookups meet the changing list.
        if (id % 2) midi->openInput(id);
        else midi->openInput(name);
        const auto endpoints = midi->endpoints();
        // The entry must exist under the requested ID and also refer to the endpoint just created.
        // Mismatches are counted because a fatal assertion here would leave the function with the
        // thread still joinable, and destroying it then ends the program.
        if (!endpoints.contains(id) || endpoints.at(id) != keys) ++wrong;
        midi->closeAllInputs();
        MIDIInProcessBus::removeEndpoint(keys);
    }
    // Must come before join(), since the other thread loops until it sees false.
    churning = false;
    churn.join();
    EXPECT_EQ(wrong, 0) << "times another source was opened instead of the one asked for";
}

TEST_F(VLMIDIInput, ClosingWithIDZeroOrAnUnknownNameClosesEveryRecordedInput) {
    auto a = MIDIInProcessBus::createSource("A", 11);
    MIDIInProcessBus::createSource("B", 12);
    midi->openInput(MIDIUniqueID{0});
    // A name that matches nothing closes all recorded inputs, the counterpart of opening by an
    // unknown name.
    midi->closeInput(std::string("nobody"));
    EXPECT_TRUE(midi->inputPorts().empty());
    EXPECT_EQ(loggedCount("Closing MIDI Input 'A'"), 1u);
    EXPECT_EQ(loggedCount("Closing MIDI Input 'B'"), 1u);

    midi->openInput(MIDIUniqueID{0});
    // An index out of range closes nothing, so both inputs remain. Index 1 then closes one of
    // them, and the call without an argument closes the rest.
    midi->closeInputIndex(7);
    EXPECT_EQ(midi->inputPorts().size(), 2u);
    midi->closeInputIndex(1);
    EXPECT_EQ(midi->inputPorts().size(), 1u);
    midi->closeInput();
    EXPECT_TRUE(midi->inputPorts().empty());
    MIDIInProcessBus::inject(a, {{0, {0x90, 1, 1}}});
    settle();
    EXPECT_TRUE(listener->calls().empty());
}

// Unlike ID 0, an ID that matches no source closes nothing. For a source that exists but was never
// opened, the closing line is the whole log, with no line about a disconnection.
TEST_F(VLMIDIInput, ClosingAnUnknownIDOrAnInputNeverOpenedOnlyLogs) {
    MIDIInProcessBus::createSource("A", 11);
    midi->closeInput(MIDIUniqueID{99});
    EXPECT_EQ(logged().back(), "Trying to close midi input 99, but no name was found");
    clearLog();
    midi->closeInput(MIDIUniqueID{11});
    EXPECT_EQ(logged(), (std::vector<std::string>{"Closing MIDI Input 'A'"}));
}

TEST_F(VLMIDIInput, ReopeningASourceKeepsTheOlderPortDelivering) {
    auto a = MIDIInProcessBus::createSource("A", 11);
    midi->openInput(MIDIUniqueID{11});
    // The map has one entry per ID, so its size stays 1, but the port from the first opening
    // remains connected and each packet now arrives twice. Closing by ID reaches just the recorded
    // port, which leaves one delivery per packet.
    midi->openInput(MIDIUniqueID{11});
    EXPECT_EQ(midi->inputPorts().size(), 1u);
    MIDIInProcessBus::inject(a, {{0, {0x90, 1, 1}}});
    settle();
    EXPECT_EQ(listener->calls().size(), 2u);
    midi->closeInput(MIDIUniqueID{11});
    listener->clear();
    MIDIInProcessBus::inject(a, {{0, {0x90, 1, 1}}});
    settle();
    EXPECT_EQ(listener->calls().size(), 1u);
}

TEST_F(VLMIDIInput, ASystemExclusiveStartOnOneInputLeavesTheOthersAlone) {
    auto a = MIDIInProcessBus::createSource("A", 11);
    auto b = MIDIInProcessBus::createSource("B", 12);
    midi->openInput(MIDIUniqueID{11});
    midi->openInput(MIDIUniqueID{12});
    // The message from A is split over two packets with a note from B in between. B's note is
    // delivered first because A's message is complete only at 0xF7. Its parts are then joined as
    // 240 67 16 76 247 and carry time 9, that of the packet that ended it.
    MIDIInProcessBus::inject(a, {{0, {0xF0, 0x43, 0x10}}});
    MIDIInProcessBus::inject(b, {{0, {0x90, 0x3C, 0x64}}});
    MIDIInProcessBus::inject(a, {{9, {0x4C, 0xF7}}});
    settle();
    EXPECT_EQ(listener->calls(),
              (std::vector<std::string>{"noteOn 60 100 ch0 port12 @0", "system 240 67 16 76 247 port11 @9"}));
}

TEST_F(VLMIDIInput, ForwardsClientNotificationsToEveryListener) {
    midi->clearListeners();
    auto first = std::make_shared<RecordingListener>("", true);
    // The first argument is put before each recorded call, which tells the two listeners apart.
    auto second = std::make_shared<RecordingListener>("second", true);
    midi->addListener(first);
    midi->addListener(second);
    // Lets earlier notifications arrive before the lists and the log are cleared, so the counts
    // below belong to the new source. Each expected 2 is one line from each of the two listeners.
    settle();
    second->clear();
    clearLog();
    MIDIInProcessBus::createSource("New", 77);
    settle();
    EXPECT_EQ(first->calls(), (std::vector<std::string>{"setupChange"}));
    EXPECT_EQ(second->calls(), (std::vector<std::string>{"second: setupChange"}));
    // The added-object notification and the id change reach the logging defaults.
    EXPECT_EQ(loggedCount("MIDI Notification received."), 2u);
    EXPECT_EQ(loggedCount("MIDI Property Has Changed."), 2u);
}

TEST_F(VLMIDIInput, AListenerThatOverridesNothingOnlyLogsForNotifications) {
    midi->clearListeners();
    midi->addListener(std::make_shared<VLMIDIListener>());
    auto source = MIDIInProcessBus::createSource("Keys", 5);
    midi->openInput(MIDIUniqueID{5});
    settle();
    clearLog();
    // One packet holds seven channel messages, one for each channel status from 0x80 to 0xE0, and
    // a second holds a system message. The base class must accept them all without logging.
    MIDIInProcessBus::inject(source, {{0, {0x90, 1, 1, 0x80, 1, 0, 0xB0, 1, 1, 0xC0, 1, 0xD0, 1, 0xE0, 0, 64, 0xA0, 1, 1}},
                                      {0, {0xF8}}});
    settle();
    EXPECT_TRUE(allLogged().empty());
    MIDIObjectSetStringProperty(source, kMIDIPropertyModel, "K-2");
    // This source is created without an ID, so it adds no property change, and the single property
    // line comes from setting the model.
    MIDIInProcessBus::createSource("Other");
    settle();
    EXPECT_EQ(loggedCount("MIDI Property Has Changed."), 1u);
    EXPECT_EQ(loggedCount("MIDI Notification received."), 1u);
}

TEST_F(VLMIDIInput, ListsSourcesWithTheirIDsNamesAndInfos) {
    auto a = MIDIInProcessBus::createSource("A", 11, {{"model", "K-1"}, {"manufacturer", "Acme"}});
    // A source without a name keeps its place as an empty string, so names and IDs still match by
    // position.
    MIDIInProcessBus::createSource("", 12);
    EXPECT_EQ(midi->inputUIDs(), (std::vector<MIDIUniqueID>{11, 12}));
    EXPECT_EQ(midi->inputNames(), (std::vector<std::string>{"A", ""}));
    EXPECT_EQ(midi->inputName(11), "A");
    // An unknown ID gives an empty optional here, whereas destinationName answers "Unknown".
    EXPECT_FALSE(midi->inputName(13));
    EXPECT_EQ(midi->uidForInputAtIndex(1), 12);
    // An index out of range gives 0, which openInput takes to mean every source, so a caller
    // should check for it before passing it on.
    EXPECT_EQ(midi->uidForInputAtIndex(9), 0);
    auto infos = midi->inputInfos();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].name, "A");
    EXPECT_EQ(infos[0].model, "K-1");
    EXPECT_EQ(infos[0].manufacturer, "Acme");
    EXPECT_EQ(infos[0].image, "");
    EXPECT_EQ(infos[0].midiUniqueID, 11);
    EXPECT_EQ(infos[0].midiEndpointRef, a);
    EXPECT_FALSE(infos[0].midiPortRef);
}

// Stopping clears the receiving flag but keeps the collected bytes, so they can still be read
// afterwards.
TEST_F(VLMIDIInput, SharedSystemExclusiveStateIsTheObjectsOwn) {
    const Bytes start{0xF0, 0x01};
    midi->startReceivingSysEx(start);
    EXPECT_TRUE(midi->isReceivingSysEx());
    midi->stopReceivingSysEx();
    EXPECT_FALSE(midi->isReceivingSysEx());
    EXPECT_EQ(midi->incomingSysEx(), start);
    EXPECT_EQ(loggedCount("Starting to receive SysEx"), 1u);
    EXPECT_EQ(loggedCount("Done receiving SysEx"), 1u);
}

} // namespace
