// The JACK backend against a real server and JACK's own example clients:
// jack_midiseq plays into our input, jack_midi_dump prints what we send.

#include "framework/Common/MIDI/VLMIDI.hpp"
#include "platform/coremidi/MIDIInProcessBus.hpp"
#include "platform/coremidi/MIDIServer.hpp"
#include "support/CommandOutput.hpp"
#include "support/ProcessPeer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

using Peer = testkit::ProcessPeer;

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class NoteRecorder : public VLMIDIListener {
public:
    void receivedMIDINoteOn(std::uint8_t n, std::uint8_t, std::uint8_t, std::optional<MIDIUniqueID>,
                            std::uint64_t) override {
        add("on " + std::to_string(n));
    }
    void receivedMIDINoteOff(std::uint8_t n, std::uint8_t, std::uint8_t, std::optional<MIDIUniqueID>,
                             std::uint64_t) override {
        add("off " + std::to_string(n));
    }
    std::vector<std::string> notes() const {
        std::lock_guard lock(mutex_);
        return notes_;
    }

private:
    void add(std::string text) {
        std::lock_guard lock(mutex_);
        notes_.push_back(std::move(text));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> notes_;
};

class JACKMIDI : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::MIDIServer::useBackend(platform::MIDIBackendKind::jack)) {
            if (std::getenv("VELORA_REQUIRE_JACK")) FAIL() << "no JACK server reachable, and VELORA_REQUIRE_JACK is set";
            GTEST_SKIP() << "no JACK server reachable";
        }
        tag_ = std::to_string(getpid());
        midi_ = VLMIDI::create();
    }
    void TearDown() override { platform::MIDIInProcessBus::activate(); }

    std::string tag_;
    std::shared_ptr<VLMIDI> midi_;
};

// True when `notes` hold `length` notes in a row that run through the loop's cycle with
// nothing missing or doubled. An asynchronous server lets a client that is late by a cycle
// read a later cycle's buffer, so on a loaded machine a cycle's notes can be lost on the
// way and break a run; the loop plays on, and a later run comes whole.
bool holdWholeRun(const std::vector<std::string>& notes, const std::vector<std::string>& cycle, std::size_t length) {
    std::size_t run = 0;
    for (const auto& note : notes) {
        if (run > 0 && note == cycle[run % cycle.size()]) ++run;
        else run = note == cycle[0] ? 1 : 0;
        if (run >= length) return true;
    }
    return false;
}

std::string joined(const std::vector<std::string>& notes) {
    std::string text;
    for (const auto& note : notes) text += note + ", ";
    return text;
}

TEST_F(JACKMIDI, NotesFromJackMidiseqArriveOnceAndInOrder) {
    const std::string name = "vlseq" + tag_;
    Peer sequencer({"jack_midiseq", name, "4800", "0", "60", "1000", "2400", "62", "1000"}, "/dev/null");
    ASSERT_TRUE(sequencer.started());
    const std::string port = name + ":out";
    ASSERT_TRUE(testkit::waitUntil([&] { return contains(midi_->inputNames(), port); })) << "no source " << port;

    auto recorder = std::make_shared<NoteRecorder>();
    midi_->addListener(recorder);
    midi_->openInput(port);
    const std::vector<std::string> cycle{"on 60", "off 60", "on 62", "off 62"};
    EXPECT_TRUE(testkit::waitUntil([&] { return holdWholeRun(recorder->notes(), cycle, 24); }))
        << "no 24 notes in a row of the loop among " << joined(recorder->notes());
    midi_->closeInput(port);
}

// A program that registers its ports before it activates its client is listed as a source
// while the server still refuses connections to it; the input opened in that moment is
// connected once the client is active, and its notes are heard.
TEST_F(JACKMIDI, ASourceOpenedBeforeItsClientIsActiveIsConnectedOnceItIs) {
    const std::string name = "vlidle" + tag_;
    jack_client_t* peer = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
    ASSERT_NE(peer, nullptr);
    struct Source {
        jack_port_t* port = nullptr;
    } state;
    state.port = jack_port_register(peer, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    ASSERT_NE(state.port, nullptr);
    // Each cycle carries a note on 61 and its note off.
    jack_set_process_callback(
        peer,
        [](jack_nframes_t frames, void* arg) {
            void* buffer = jack_port_get_buffer(static_cast<Source*>(arg)->port, frames);
            jack_midi_clear_buffer(buffer);
            const jack_midi_data_t on[] = {0x90, 61, 100};
            const jack_midi_data_t off[] = {0x80, 61, 0};
            jack_midi_event_write(buffer, 0, on, sizeof on);
            jack_midi_event_write(buffer, frames / 2, off, sizeof off);
            return 0;
        },
        &state);
    // The server announces an inactive client's ports to no one; another program's port,
    // registered meanwhile, has the port list read again, with the inactive client's port in it.
    jack_client_t* other = jack_client_open(("vlother" + tag_).c_str(), JackNoStartServer, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(jack_activate(other), 0);
    ASSERT_NE(jack_port_register(other, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0), nullptr);
    const std::string port = name + ":out";
    ASSERT_TRUE(testkit::waitUntil([&] { return contains(midi_->inputNames(), port); })) << "no source " << port;

    auto recorder = std::make_shared<NoteRecorder>();
    midi_->addListener(recorder);
    midi_->openInput(port);
    ASSERT_EQ(jack_activate(peer), 0);
    EXPECT_TRUE(testkit::waitUntil([&] { return contains(recorder->notes(), "on 61"); }))
        << "the source was never connected: " << testkit::commandOutput("jack_lsp -c " + port + " 2>&1");
    midi_->closeInput(port);
    jack_client_close(peer);
    jack_client_close(other);
}

// Side by side with the ALSA sequencer (where it exists), the JACK server's sources are
// listed and heard as well.
TEST(JACKMIDISideBySide, BothTransportsRunAndAJackMidiseqSourceIsHeard) {
    if (!platform::MIDIServer::useBackend(platform::MIDIBackendKind::alsaAndJack) ||
        platform::MIDIServer::shared().backendKind() == platform::MIDIBackendKind::alsa) {
        platform::MIDIInProcessBus::activate();
        if (std::getenv("VELORA_REQUIRE_JACK")) FAIL() << "no JACK server reachable, and VELORA_REQUIRE_JACK is set";
        GTEST_SKIP() << "no JACK server reachable";
    }
    const bool withALSA = ::access("/dev/snd/seq", R_OK | W_OK) == 0;
    EXPECT_EQ(platform::MIDIServer::shared().backendKind(),
              withALSA ? platform::MIDIBackendKind::alsaAndJack : platform::MIDIBackendKind::jack);
    auto midi = VLMIDI::create();
    const std::string name = "vlboth" + std::to_string(getpid());
    Peer sequencer({"jack_midiseq", name, "4800", "0", "64", "1000"}, "/dev/null");
    ASSERT_TRUE(sequencer.started());
    const std::string port = name + ":out";
    ASSERT_TRUE(testkit::waitUntil([&] { return contains(midi->inputNames(), port); })) << "no source " << port;
    auto recorder = std::make_shared<NoteRecorder>();
    midi->addListener(recorder);
    midi->openInput(port);
    EXPECT_TRUE(testkit::waitUntil([&] { return contains(recorder->notes(), "on 64"); }));
    midi->closeInput(port);
    platform::MIDIInProcessBus::activate();
}

// What jack_midi_dump printed, as one list of messages per batch: a batch starts at its
// marker, controller 7 set to the batch's number.
std::map<int, std::vector<std::string>> batchesIn(const std::string& path) {
    std::map<int, std::vector<std::string>> batches;
    const std::regex line(R"(:\s+([0-9a-f]{2} [0-9a-f]{2} [0-9a-f]{2}))");
    std::vector<std::string>* current = nullptr;
    std::ifstream file(path);
    std::string text;
    while (std::getline(file, text)) {
        std::smatch match;
        if (!std::regex_search(text, match, line)) continue;
        const std::string message = match[1];
        if (message.starts_with("b0 07 ")) current = &batches[std::stoi(message.substr(6), nullptr, 16)];
        else if (current) current->push_back(message);
    }
    return batches;
}

// A JACK server that runs asynchronously lets a client that is late by a cycle read a
// later cycle's buffer, so on a loaded machine a cycle's messages can miss jack_midi_dump
// on the way. Each batch therefore follows its own marker, and the next batch goes out
// only once the last one has printed or been given up as lost. One batch must arrive
// whole: every message once, in the order sent, the timed ones after the rest.
TEST_F(JACKMIDI, NotesWeSendReachJackMidiDump) {
    const std::string name = "vldump" + tag_;
    const std::string output = ::testing::TempDir() + "velora-midi-dump-" + tag_ + ".txt";
    Peer dump({"stdbuf", "-oL", "jack_midi_dump", name}, output);
    ASSERT_TRUE(dump.started());
    const std::string port = name + ":input";
    ASSERT_TRUE(testkit::waitUntil([&] { return contains(midi_->destinationNames(), port); })) << "no destination " << port;

    // The first send makes the connection; what it carries must not be lost on the way.
    midi_->openOutput(port);
    std::vector<std::string> sent;
    for (int note = 40; note < 60; ++note) {
        std::ostringstream on, off;
        on << "91 " << std::hex << note << " 5a";
        off << "81 " << std::hex << note << " 00";
        sent.push_back(on.str());
        sent.push_back(off.str());
    }
    sent.push_back("91 46 5a");
    sent.push_back("81 46 00");
    auto arrivedWhole = [&] {
        for (const auto& [batch, messages] : batchesIn(output))
            if (messages == sent) return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + testkit::kHungTestTimeout;
    int batch = 0;
    for (; batch < 100 && std::chrono::steady_clock::now() < deadline && !arrivedWhole(); ++batch) {
        midi_->sendControllerMessage(7, static_cast<std::uint8_t>(batch), 0);
        for (int note = 40; note < 60; ++note) {
            midi_->sendNoteOnMessage(static_cast<std::uint8_t>(note), 90, 1);
            midi_->sendNoteOffMessage(static_cast<std::uint8_t>(note), 0, 1);
        }
        // Timed notes go out at their time, after what was queued before them.
        const MIDITimeStamp now = platform::MIDIServer::now();
        midi_->sendNoteOnMessageWithTime(70, 90, 1, now + 30'000'000);
        midi_->sendNoteOffMessageWithTime(70, 0, 1, now + 60'000'000);
        testkit::waitUntil(
            [&] {
                auto batches = batchesIn(output);
                auto it = batches.find(batch);
                return it != batches.end() && it->second.size() >= sent.size();
            },
            std::chrono::seconds(3));
    }
    EXPECT_TRUE(testkit::waitUntil(arrivedWhole)) << "no batch of " << batch << " reached jack_midi_dump whole";
    std::remove(output.c_str());
}

TEST_F(JACKMIDI, OtherClientsPlayIntoTheVirtualInput) {
    midi_->createVirtualPorts(0, "Velora In " + tag_);
    auto recorder = std::make_shared<NoteRecorder>();
    midi_->addListener(recorder);
    const std::string name = "vlvseq" + tag_;
    Peer sequencer({"jack_midiseq", name, "4800", "0", "64", "1000"}, "/dev/null");
    ASSERT_TRUE(sequencer.started());
    const std::string from = name + ":out";
    ASSERT_TRUE(testkit::waitUntil([&] { return contains(midi_->inputNames(), from); }));
    // Our virtual destination is a port of our own JACK client; find its full name through jack_lsp.
    std::string ours;
    ASSERT_TRUE(testkit::waitUntil([&] { return !(ours = testkit::jackPortNamed("Velora In " + tag_)).empty(); }));
    Peer({"jack_connect", from, ours}, "/dev/null").wait();
    EXPECT_TRUE(testkit::waitUntil([&] { return holdWholeRun(recorder->notes(), {"on 64", "off 64"}, 8); }))
        << "no 8 notes in a row of the loop among " << joined(recorder->notes());
}

// Endpoints come and go many times in a session (an instrument's destination is made and then
// hidden at once). Their ports are kept and renamed as spares rather than unregistered, so the
// client's port count stays bounded and a peer sees only the endpoints that exist.
TEST_F(JACKMIDI, DisposedVirtualEndpointsLeaveRenamedSparePortsThatAreReused) {
    MIDIClientRef client = 0;
    ASSERT_EQ(MIDIClientCreateWithBlock("churn", &client, nullptr), 0);
    std::string ourClient;
    const auto spareInputs = [&] {
        std::istringstream lines(testkit::commandOutput("jack_lsp 2>/dev/null"));
        int count = 0;
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with(ourClient + "spare_in_")) ++count;
        return count;
    };
    int sparesAfterFirstRound = 0;
    for (int round = 0; round < 6; ++round) {
        const std::string name = "Velora Churn " + tag_ + " " + std::to_string(round);
        MIDIEndpointRef destination = 0;
        ASSERT_EQ(MIDIDestinationCreateWithBlock(client, name, &destination, [](const MIDIPacketList*, void*) {}), 0);
        std::string full;
        ASSERT_TRUE(testkit::waitUntil([&] { return !(full = testkit::jackPortNamed(name)).empty(); })) << name;
        ourClient = full.substr(0, full.find(':') + 1);
        ASSERT_EQ(MIDIEndpointDispose(destination), 0);
        ASSERT_TRUE(testkit::waitUntil([&] { return testkit::jackPortNamed(name).empty(); })) << name;
        if (round == 0) sparesAfterFirstRound = spareInputs();
    }
    EXPECT_GE(sparesAfterFirstRound, 1);
    EXPECT_EQ(spareInputs(), sparesAfterFirstRound) << "the rounds after the first reuse its port";
    MIDIClientDispose(client);
}

} // namespace
