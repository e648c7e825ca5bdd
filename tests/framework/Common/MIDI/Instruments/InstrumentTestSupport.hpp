#pragma once

// Shared pieces of the MIDI instrument and node tests: a fixture that sends packet lists
// to a virtual destination of the shared MIDI object's client and waits until they are
// handled, and a polyphonic node that records its notes.
//
// These tests never switch the MIDI backend: the shared MIDI object's client is made once
// per process, and a switch would dispose of it. Whatever backend the process starts with
// delivers to our own destinations by reference.

#include "../MIDITestSupport.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/MIDI/VLMIDI.hpp"
#include "framework/Common/MIDI/VLMIDIInstrument.hpp"
#include "framework/Common/Nodes/VLPolyphonicNode.hpp"
#include "platform/coremidi/MIDIInProcessBus.hpp"
#include "platform/coremidi/MIDIServer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace miditest {

using Bytes = std::vector<std::uint8_t>;

// Records each call as one line: "play 60 100 ch2", "stop 60".
class RecordingPolyphonicNode : public VLPolyphonicNode, public CallLog {
public:
    using VLPolyphonicNode::play;
    void play(std::uint8_t note, std::uint8_t velocity, double, std::uint8_t channel) override {
        add("play " + std::to_string(note) + " " + std::to_string(velocity) + " ch" + std::to_string(channel));
    }
    void stop(std::uint8_t note) override { add("stop " + std::to_string(note)); }
};

// Records each overridable operation as one line.
class RecordingInstrument : public VLMIDIInstrument, public CallLog {
public:
    static std::shared_ptr<RecordingInstrument> create(std::optional<std::string> name = std::nullopt) {
        std::shared_ptr<RecordingInstrument> instrument(new RecordingInstrument(std::move(name)));
        instrument->openPrivateDestination();
        return instrument;
    }

    void start(std::uint8_t n, std::uint8_t v, std::uint8_t c, std::uint64_t o) override {
        add("start " + std::to_string(n) + " " + std::to_string(v) + " ch" + std::to_string(c) + " @" +
            std::to_string(o));
    }
    void stop(std::uint8_t n, std::uint8_t c, std::uint64_t o) override {
        add("stop " + std::to_string(n) + " ch" + std::to_string(c) + " @" + std::to_string(o));
    }
    void receivedMIDIController(std::uint8_t n, std::uint8_t v, std::uint8_t c, std::optional<MIDIUniqueID> p,
                                std::uint64_t) override {
        add("controller " + std::to_string(n) + " " + std::to_string(v) + " ch" + std::to_string(c) +
            (p ? " port" : ""));
    }
    void receivedMIDIAftertouch(std::uint8_t n, std::uint8_t v, std::uint8_t c, std::optional<MIDIUniqueID>,
                                std::uint64_t) override {
        add("polyAftertouch " + std::to_string(n) + " " + std::to_string(v) + " ch" + std::to_string(c));
    }
    void receivedMIDIAftertouch(std::uint8_t v, std::uint8_t c, std::optional<MIDIUniqueID>, std::uint64_t) override {
        add("aftertouch " + std::to_string(v) + " ch" + std::to_string(c));
    }
    void receivedMIDIPitchWheel(std::uint16_t v, std::uint8_t c, std::optional<MIDIUniqueID>, std::uint64_t) override {
        add("pitchWheel " + std::to_string(v) + " ch" + std::to_string(c));
    }
    void receivedMIDIProgramChange(std::uint8_t v, std::uint8_t c, std::uint64_t) override {
        add("program " + std::to_string(v) + " ch" + std::to_string(c));
    }

private:
    using VLMIDIInstrument::VLMIDIInstrument;
};

inline bool isListedDestination(MIDIEndpointRef endpoint) {
    const auto all = platform::MIDIServer::shared().destinations();
    return std::find(all.begin(), all.end(), endpoint) != all.end();
}

inline std::string endpointName(MIDIEndpointRef endpoint) {
    std::string name;
    MIDIObjectGetStringProperty(endpoint, kMIDIPropertyName, &name);
    return name;
}

class DestinationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        VLSettings::setEnableLogging(true);
        ASSERT_NE(VLManager::midi()->client(), 0u);
    }

    // Delivers the packets as one list to `destination` and waits until it was handled.
    static void send(MIDIEndpointRef destination, const std::vector<Bytes>& packets) {
        std::vector<platform::MIDIBusPacket> list;
        for (const auto& bytes : packets) list.push_back({0, bytes});
        platform::MIDIInProcessBus::sendToVirtualDestination(destination, list);
        ASSERT_TRUE(platform::MIDIInProcessBus::waitUntilDelivered(testkit::kHungTestTimeout));
    }
};

} // namespace miditest
