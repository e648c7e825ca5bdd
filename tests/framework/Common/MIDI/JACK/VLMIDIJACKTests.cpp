// The tempo listener, the MIDI node and the MIDI instrument against a real JACK server and
// JACK's clients: jack_midi_clock (with the transport rolled by jack_transport) as a clock
// source, jack_midiseq as a player.
//
// The backend is switched to JACK before the shared MIDI object is first read, and never
// again in the process: a switch disposes of every client, the shared one's included.

#include "../Instruments/InstrumentTestSupport.hpp"

#include "framework/Common/MIDI/VLMIDIInstrument.hpp"
#include "framework/Common/MIDI/VLMIDINode.hpp"
#include "framework/Common/MIDI/VLMIDITempoListener.hpp"
#include "support/CommandOutput.hpp"
#include "support/ProcessPeer.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

using miditest::RecordingPolyphonicNode;
using testkit::ProcessPeer;

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class JACKMIDIInstruments : public ::testing::Test {
protected:
    void SetUp() override {
        auto& server = platform::MIDIServer::shared();
        if (server.backendKind() != platform::MIDIBackendKind::jack &&
            !server.useBackend(platform::MIDIBackendKind::jack)) {
            if (std::getenv("VELORA_REQUIRE_JACK")) FAIL() << "no JACK server reachable, and VELORA_REQUIRE_JACK is set";
            GTEST_SKIP() << "no JACK server reachable";
        }
        VLSettings::setEnableLogging(true);
        ASSERT_NE(VLManager::midi()->client(), 0u);
        tag_ = std::to_string(getpid());
    }

    // Rolls (true) or stops the JACK transport through jack_transport.
    void transport(bool roll) {
        const std::string commands = ::testing::TempDir() + "velora-transport-" + tag_ + ".txt";
        std::ofstream(commands) << (roll ? "locate 0\nplay\n" : "stop\n") << "quit\n";
        ProcessPeer({"jack_transport"}, "/dev/null", commands).wait();
        std::remove(commands.c_str());
    }

    std::string tag_;
};

TEST_F(JACKMIDIInstruments, JackMidiClockDrivesTheTempoListenerToItsTempo) {
    auto midi = VLMIDI::create();
    auto tempo = VLMIDITempoListener::create();
    midi->addListener(tempo);
    transport(false);
    ProcessPeer clock({"jack_midi_clock", "-b", "120", "-B"});
    ASSERT_TRUE(clock.started());
    const std::string port = "jack_midi_clock:mclk_out";
    ASSERT_TRUE(testkit::waitUntil([&] { return contains(midi->inputNames(), port); })) << "no source " << port;
    midi->openInput(port);
    transport(true);
    // About its tempo once the regression has a long enough history.
    ASSERT_TRUE(testkit::waitUntil([&] {
        return tempo->clockListener()->quantumCounter() > 200 && std::abs(tempo->tempo() - 120.0) < 1.0;
    })) << "tempo " << tempo->tempo() << " after " << tempo->clockListener()->quantumCounter() << " ticks";
    EXPECT_TRUE(tempo->incomingClockActive());
    EXPECT_EQ(tempo->srtListener()->state(), SRTState::playing);
    transport(false);
    ASSERT_TRUE(testkit::waitUntil([&] { return tempo->srtListener()->state() != SRTState::playing; }));
    midi->closeInput(port);
    midi->removeListener(*tempo);
}

TEST_F(JACKMIDIInstruments, JackMidiseqPlaysNotesIntoAMIDINodesPublicDestination) {
    auto wrapped = std::make_shared<RecordingPolyphonicNode>();
    const std::string name = "Velora Node " + tag_;
    auto node = VLMIDINode::create(wrapped, name);
    std::string ours;
    ASSERT_TRUE(testkit::waitUntil([&] { return !(ours = testkit::jackPortNamed(name)).empty(); }))
        << "the node's destination is a port other programs see";
    const std::string sequencer = "vlnodeseq" + tag_;
    ProcessPeer seq({"jack_midiseq", sequencer, "4800", "0", "60", "1000", "2400", "64", "1000"});
    ASSERT_TRUE(seq.started());
    ASSERT_TRUE(testkit::waitUntil([&] {
        return testkit::commandOutput("jack_lsp 2>/dev/null").find(sequencer + ":out") != std::string::npos;
    }));
    ProcessPeer({"jack_connect", sequencer + ":out", ours}).wait();
    // One whole loop of the sequence, in order. A cycle the server runs without this process
    // (a loaded machine) loses that cycle's events, so the test waits for a loop heard whole.
    const std::vector<std::string> cycle = {"play 60 64 ch0", "stop 60", "play 64 64 ch0", "stop 64"};
    ASSERT_TRUE(testkit::waitUntil([&] {
        const auto calls = wrapped->calls();
        return std::search(calls.begin(), calls.end(), cycle.begin(), cycle.end()) != calls.end();
    })) << ::testing::PrintToString(wrapped->calls());
    for (const auto& call : wrapped->calls())
        EXPECT_NE(std::find(cycle.begin(), cycle.end(), call), cycle.end()) << "not in the sequence: " << call;
}

TEST_F(JACKMIDIInstruments, AnInstrumentsPrivateDestinationIsNoJACKPortAndStillReceivesByReference) {
    const std::string name = "Velora Private " + tag_;
    auto instrument = miditest::RecordingInstrument::create(name);
    auto node = VLMIDINode::create(std::make_shared<RecordingPolyphonicNode>(), "Velora Public " + tag_);
    ASSERT_TRUE(testkit::waitUntil([&] { return !testkit::jackPortNamed("Velora Public " + tag_).empty(); }));
    EXPECT_EQ(testkit::jackPortNamed(name), "");
    EXPECT_FALSE(miditest::isListedDestination(instrument->midiIn()));

    MIDIPortRef output = 0;
    ASSERT_EQ(MIDIOutputPortCreate(VLManager::midi()->client(), "to private " + tag_, &output), noErr);
    std::vector<std::uint8_t> storage;
    EXPECT_EQ(MIDISend(output, instrument->midiIn(),
                       platform::MIDIInProcessBus::makePacketList(storage, {{0, {0x90, 60, 1}}, {0, {0x80, 60, 0}}})),
              noErr);
    ASSERT_TRUE(platform::MIDIInProcessBus::waitUntilDelivered(testkit::kHungTestTimeout));
    EXPECT_EQ(instrument->calls(), (std::vector<std::string>{"start 60 1 ch0 @0", "stop 60 ch0 @0"}));
    MIDIPortDispose(output);
}

} // namespace
