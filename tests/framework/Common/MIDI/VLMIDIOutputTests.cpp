/*
 * Checks what a MIDI object sends by reading back the packets that arrive at destinations on an
 * in-process bus. Opening an output creates a single port and records destinations; each send then
 * goes to the recorded ones and to the object's own virtual source if that was created. The
 * remaining tests cover size limits, closing, failed sends, a missing client, and the loop from
 * the object's output back to its own input.
 */
#include "MIDITestSupport.hpp"

namespace {

using platform::MIDIBusPacket;
using platform::MIDIInProcessBus;
using Bytes = std::vector<std::uint8_t>;

using VLMIDIOutput = miditest::VLMIDIFixture;

TEST_F(VLMIDIOutput, SendsEveryMessageKindToEveryRecordedDestination) {
    auto a = MIDIInProcessBus::createDestination("A", 21);
    auto b = MIDIInProcessBus::createDestination("B", 22);
    // Without an argument every destination is recorded, which is why each case below expects the
    // same packet at both A and B.
    midi->openOutput();
    EXPECT_NE(midi->outputPort(), 0u);
    EXPECT_EQ(midi->endpoints().size(), 2u);
    // A packet is written as its time followed by its bytes. The channel goes into the low half of
    // the status, so channel 2 gives 0x92. Pitch bend sends its low seven bits first: 8192 = 64 *
    // 128 becomes 0x00, 0x40. sendMessage passes its offset 99 on as the time, while sendEvent
    // sends 0 even though the event holds 55.
    struct Case {
        const char* name;
        std::function<void()> send;
        MIDIBusPacket packet;
    } cases[] = {
        {"note on", [&] { midi->sendNoteOnMessage(60, 100, 2); }, {0, {0x92, 0x3C, 0x64}}},
        {"note off", [&] { midi->sendNoteOffMessage(60, 0, 1); }, {0, {0x81, 0x3C, 0x00}}},
        {"controller", [&] { midi->sendControllerMessage(7, 90, 0); }, {0, {0xB0, 0x07, 0x5A}}},
        {"pitch bend centre", [&] { midi->sendPitchBendMessage(8192, 0); }, {0, {0xE0, 0x00, 0x40}}},
        {"pitch bend top", [&] { midi->sendPitchBendMessage(16383, 3); }, {0, {0xE3, 0x7F, 0x7F}}},
        {"message with offset", [&] { midi->sendMessage(Bytes{0xF8}, 99); }, {99, {0xF8}}},
        {"event ignores its offset", [&] { midi->sendEvent(VLMIDIEvent({0xC1, 0x05}, 55)); }, {0, {0xC1, 0x05}}},
        {"note on with time", [&] { midi->sendNoteOnMessageWithTime(61, 1, 0, 500); }, {500, {0x90, 0x3D, 0x01}}},
        {"note off with time", [&] { midi->sendNoteOffMessageWithTime(61, 0, 0, 501); }, {501, {0x80, 0x3D, 0x00}}},
    };
    for (const auto& c : cases) {
        // Needed because the lists are compared as a whole and would otherwise still hold the
        // previous case's packet.
        MIDIInProcessBus::clearSent();
        c.send();
        EXPECT_EQ(MIDIInProcessBus::sent(a), std::vector<MIDIBusPacket>{c.packet}) << c.name;
        EXPECT_EQ(MIDIInProcessBus::sent(b), std::vector<MIDIBusPacket>{c.packet}) << c.name;
    }
}

TEST_F(VLMIDIOutput, KeepsToThePacketSizeLimits) {
    auto a = MIDIInProcessBus::createDestination("A", 21);
    midi->openOutput(MIDIUniqueID{21});
    // The untimed limit leaves 14 bytes for the packet list's count, time stamp and length: 65522
    // + 14 = 65536, and one byte more no longer fits. The timed call has a much lower limit of 258
    // bytes and reports a different error.
    struct Case {
        const char* name;
        bool timed;
        std::size_t size;
        bool sent;
        const char* logged;
    } cases[] = {
        {"largest message", false, 65522, true, nullptr},
        {"one byte more", false, 65523, false,
         "error sending midi : data array is too large, requires a buffer larger than 65536"},
        {"largest timed message", true, 258, true, nullptr},
        {"one timed byte more", true, 259, false, "error sending midi: Failed to add packet to packet list."},
    };
    for (const auto& c : cases) {
        MIDIInProcessBus::clearSent();
        clearLog();
        Bytes data(c.size, 0x01);
        data[0] = 0xF0;
        if (c.timed) midi->sendMessageWithTime(data, 3);
        else midi->sendMessage(data, 3);
        auto sent = MIDIInProcessBus::sent(a);
        EXPECT_EQ(sent.size(), c.sent ? 1u : 0u) << c.name;
        // The emptiness test guards the index, since the size check above doesn't stop the test
        // when it fails.
        if (c.sent && !sent.empty()) {
            EXPECT_EQ(sent[0].bytes.size(), c.size) << c.name;
        }
        if (c.logged) {
            // The whole log is compared, so a rejected message must write exactly one line.
            EXPECT_EQ(logged(), std::vector<std::string>{c.logged}) << c.name;
        } else {
            EXPECT_TRUE(logged().empty()) << c.name;
        }
    }
}

TEST_F(VLMIDIOutput, SendsOutOfThePublishedVirtualSourceWithoutEndpoints) {
    midi->createVirtualPorts();
    // No output was opened and no destination exists; creating the virtual ports is enough for a
    // send to leave through the virtual source.
    midi->sendNoteOnMessage(60, 100, 0);
    EXPECT_EQ(MIDIInProcessBus::sent(midi->virtualOutput()),
              (std::vector<MIDIBusPacket>{{0, {0x90, 0x3C, 0x64}}}));
}

TEST_F(VLMIDIOutput, ClosingTheLastDestinationDisposesOfThePort) {
    MIDIInProcessBus::createDestination("A", 21);
    MIDIInProcessBus::createDestination("B", 22);
    midi->openOutput(MIDIUniqueID{0});
    // B is still recorded, so the shared port has to survive. It is disposed of, and reads 0
    // again, when the last destination is closed.
    midi->closeOutput(MIDIUniqueID{21});
    EXPECT_NE(midi->outputPort(), 0u);
    EXPECT_EQ(logged().back(), "Disconnected A and removed it from endpoints");
    midi->closeOutput(std::string("B"));
    EXPECT_EQ(midi->outputPort(), 0u);
    EXPECT_EQ(logged().back(), "Disposed MIDI Output port");
    clearLog();
    // With nothing open an unknown ID is harmless: the name falls back to 'Unknown' and no further
    // line follows.
    midi->closeOutput(MIDIUniqueID{99});
    EXPECT_EQ(logged(), std::vector<std::string>{"Closing MIDI Output 'Unknown'"});
}

TEST_F(VLMIDIOutput, OpensByNameAndIndexAndFallsBackToEveryDestination) {
    MIDIInProcessBus::createDestination("A", 21);
    MIDIInProcessBus::createDestination("B", 22);
    midi->openOutput(std::string("B"));
    EXPECT_EQ(midi->endpoints().size(), 1u);
    EXPECT_TRUE(midi->endpoints().contains(22));
    // Forgets B, so the entry for 21 below can come only from opening by index.
    midi->clearEndpoints();
    midi->openOutputIndex(0);
    EXPECT_TRUE(midi->endpoints().contains(21));
    // An index out of range adds nothing, while an unknown name records every destination, the
    // same split as on the input side.
    midi->openOutputIndex(7);
    EXPECT_EQ(midi->endpoints().size(), 1u);
    midi->clearEndpoints();
    midi->openOutput(std::string("nobody"));
    EXPECT_EQ(midi->endpoints().size(), 2u);
}

TEST_F(VLMIDIOutput, AFailingDestinationIsLoggedAndTheOthersStillGetTheMessage) {
    auto a = MIDIInProcessBus::createDestination("A", 21);
    auto b = MIDIInProcessBus::createDestination("B", 22);
    midi->createVirtualPorts();
    midi->openOutput(MIDIUniqueID{0});
    // The endpoint leaves the bus but stays recorded in midi, so the next send to it fails. That
    // failure is logged once and must not end the loop before B and the virtual source are served.
    MIDIInProcessBus::removeEndpoint(a);
    clearLog();
    midi->sendNoteOnMessage(60, 1, 0);
    EXPECT_EQ(logged(), std::vector<std::string>{"error sending midi: " + std::to_string(kMIDIUnknownEndpoint)});
    EXPECT_EQ(MIDIInProcessBus::sent(b).size(), 1u);
    EXPECT_EQ(MIDIInProcessBus::sent(midi->virtualOutput()).size(), 1u);
}

TEST_F(VLMIDIOutput, WithoutAClientNoOutputPortIsMadeAndNothingIsRecorded) {
    MIDIInProcessBus::createDestination("A", 21);
    // With the client gone a port can't be created. Opening then has to stop before recording the
    // destination, or the map would name an endpoint with no port to reach it.
    MIDIClientDispose(midi->client());
    clearLog();
    midi->openOutput(MIDIUniqueID{21});
    EXPECT_EQ(logged(), std::vector<std::string>{"Unable to create MIDIOutputPort"});
    EXPECT_EQ(midi->outputPort(), 0u);
    EXPECT_TRUE(midi->endpoints().empty());
}

TEST_F(VLMIDIOutput, ListsDestinations) {
    auto a = MIDIInProcessBus::createDestination("A", 21, {{"driver", "Bus"}});
    EXPECT_EQ(midi->destinationUIDs(), std::vector<MIDIUniqueID>{21});
    EXPECT_EQ(midi->destinationNames(), std::vector<std::string>{"A"});
    EXPECT_EQ(midi->destinationName(21), "A");
    // An unknown ID gives the text "Unknown" rather than an empty optional as inputName does.
    EXPECT_EQ(midi->destinationName(5), "Unknown");
    EXPECT_EQ(midi->uidForDestinationAtIndex(0), 21);
    auto infos = midi->destinationInfos();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].driverOwner, "Bus");
    EXPECT_EQ(infos[0].midiEndpointRef, a);
}

TEST_F(VLMIDIOutput, ReachesOurOwnInputThroughTheVirtualEndpoints) {
    auto listener = std::make_shared<miditest::RecordingListener>();
    midi->addListener(listener);
    midi->createVirtualPorts();
    // Opens the object's own virtual source as if it were a foreign one. The controller message
    // leaves through that source, returns through the input port and reaches the listener with the
    // virtual source's ID, 2000001, as its port.
    midi->openInput(VLMIDI::kVirtualOutputUniqueID);
    midi->sendControllerMessage(1, 64, 0);
    settle();
    EXPECT_EQ(listener->calls(), std::vector<std::string>{"controller 1 64 ch0 port2000001 @0"});
}

} // namespace
