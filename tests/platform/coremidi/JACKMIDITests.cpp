// The JACK backend against a real server and JACK's own example clients:
// jack_midiseq plays into our input, jack_midi_dump prints what we send.

#include "framework/Common/MIDI/VLMIDI.hpp"
#include "platform/coremidi/MIDIInProcessBus.hpp"
#include "platform/coremidi/MIDIServer.hpp"
#include "support/ProcessPeer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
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
        if (!platform::MIDIServer::shared().useBackend(platform::MIDIBackendKind::jack)) {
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

// Checks that the notes run through the loop's cycle with nothing missing or doubled.
void expectCycle(const std::vector<std::string>& notes, const std::vector<std::string>& cycle) {
    auto start = std::find(notes.begin(), notes.end(), cycle[0]);
    ASSERT_NE(start, notes.end());
    std::size_t k = 0;
    for (auto it = start; it != notes.end(); ++it, ++k)
        ASSERT_EQ(*it, cycle[k % cycle.size()]) << "note " << (it - notes.begin());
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
    ASSERT_TRUE(testkit::waitUntil([&] { return recorder->notes().size() >= 24; }))
        << "received " << recorder->notes().size() << " notes";
    midi_->closeInput(port);
    expectCycle(recorder->notes(), {"on 60", "off 60", "on 62", "off 62"});
}

TEST_F(JACKMIDI, NotesWeSendReachJackMidiDump) {
    const std::string name = "vldump" + tag_;
    const std::string output = ::testing::TempDir() + "velora-midi-dump-" + tag_ + ".txt";
    Peer dump({"stdbuf", "-oL", "jack_midi_dump", name}, output);
    ASSERT_TRUE(dump.started());
    const std::string port = name + ":input";
    ASSERT_TRUE(testkit::waitUntil([&] { return contains(midi_->destinationNames(), port); })) << "no destination " << port;

    midi_->openOutput(port);
    std::vector<std::string> sent;
    // The connection is made by the first send; the rest follow once it has arrived.
    midi_->sendControllerMessage(7, 100, 0);
    ASSERT_TRUE(testkit::waitUntil([&] {
        std::ifstream file(output);
        std::string text;
        while (std::getline(file, text))
            if (text.find("b0 07 64") != std::string::npos) return true;
        return false;
    })) << "the controller message never reached jack_midi_dump";
    for (int note = 40; note < 60; ++note) {
        midi_->sendNoteOnMessage(static_cast<std::uint8_t>(note), 90, 1);
        midi_->sendNoteOffMessage(static_cast<std::uint8_t>(note), 0, 1);
        std::ostringstream on, off;
        on << "91 " << std::hex << note << " 5a";
        off << "81 " << std::hex << note << " 00";
        sent.push_back(on.str());
        sent.push_back(off.str());
    }
    // Timed notes go out at their time, after what was queued before them.
    const MIDITimeStamp now = platform::MIDIServer::now();
    midi_->sendNoteOnMessageWithTime(70, 90, 1, now + 30'000'000);
    midi_->sendNoteOffMessageWithTime(70, 0, 1, now + 60'000'000);
    sent.push_back("91 46 5a");
    sent.push_back("81 46 00");
    std::vector<std::string> seen;
    const std::regex line(R"(:\s+((?:8|9)1 [0-9a-f]{2} [0-9a-f]{2}))");
    testkit::waitUntil([&] {
        seen.clear();
        std::ifstream file(output);
        std::string text;
        while (std::getline(file, text)) {
            std::smatch match;
            if (std::regex_search(text, match, line)) seen.push_back(match[1]);
        }
        return seen.size() >= sent.size();
    });
    EXPECT_EQ(seen, sent);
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
    ASSERT_TRUE(testkit::waitUntil([&] { return recorder->notes().size() >= 8; }));
    expectCycle(recorder->notes(), {"on 64", "off 64"});
}

} // namespace
