// The Conductor played from a real MIDI peer: JACK's own sequencer client, jack_midiseq, on
// the running JACK server (the test skips without one).

#include "ConductorFixture.hpp"
#include "GeneratedAssets.hpp"

#include "app/Audio/LayerSounds.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "platform/coremidi/MIDIInProcessBus.hpp"
#include "platform/coremidi/MIDIServer.hpp"
#include "support/ProcessPeer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace {

// A standalone Conductor over the JACK MIDI backend, its sound source routed to the output.
class ConductorJACKMIDI : public ConductorFixture {
protected:
    GeneratedAssets assets;

    void SetUp() override {
        if (!platform::MIDIServer::useBackend(platform::MIDIBackendKind::jack)) {
            if (std::getenv("VELORA_REQUIRE_JACK")) FAIL() << "no JACK server reachable, and VELORA_REQUIRE_JACK is set";
            GTEST_SKIP() << "no JACK server reachable";
        }
        ConductorFixture::SetUp();
        ASSERT_EQ(loadLayerSounds(*conductor->instrument, kDefaultLayer1Sound, kDefaultLayer2Sound), 2);
        play(conductor->instrument->core->avAudioUnitOrNode());
        conductor->midi->addListener(conductor); // as the standalone program's root screen does
    }
    void TearDown() override {
        if (conductor) conductor->midi->removeListener(*conductor);
        if (conductor) ConductorFixture::TearDown();
        platform::MIDIInProcessBus::activate();
    }
    bool seenKey(const std::string& name, std::uint8_t key) const {
        const std::lock_guard lock(seenMutex);
        return std::ranges::any_of(seen, [&](const Seen& s) {
            const auto found = s.userInfo.find("key");
            return s.name == name && found != s.userInfo.end() && std::any_cast<std::uint8_t>(&found->second) &&
                   std::any_cast<std::uint8_t>(found->second) == key;
        });
    }
    float peakOfCycle() {
        const auto buffer = render(256);
        float peak = 0;
        for (std::uint32_t f = 0; f < 256; ++f) peak = std::max(peak, std::fabs(buffer->floatChannelData()[0][f]));
        return peak;
    }
};

TEST_P(ConductorJACKMIDI, NotesFromJackMidiseqReachTheConductorsNoteInputAndSound) {
    // Note 60 for 1000 frames in every loop of 4800 frames.
    const std::string name = "pxseq" + std::to_string(getpid());
    testkit::ProcessPeer sequencer({"jack_midiseq", name, "4800", "0", "60", "1000"});
    ASSERT_TRUE(sequencer.started());
    const std::string port = name + ":out";
    ASSERT_TRUE(testkit::waitUntil([&] {
        const auto names = conductor->midi->inputNames();
        return std::find(names.begin(), names.end(), port) != names.end();
    })) << "no source " << port;

    // A set-up change opens the new source on the main queue.
    conductor->receivedMIDISetupChange();
    ASSERT_TRUE(testkit::waitUntil([&] {
        clock->advance(0.001);
        return std::ranges::any_of(conductor->midiInputs,
                                   [&](const MIDIInput& input) { return input.name == port && input.isOpen; });
    }));

    // Notifications come through the main queue; the notes reach both samplers through the
    // note path while the engine renders.
    float loudest = 0;
    EXPECT_TRUE(testkit::waitUntil([&] {
        clock->advance(0.001);
        loudest = std::max(loudest, peakOfCycle());
        return seenKey(NotificationName::keyPressedViaMIDI, 60) && seenKey(NotificationName::keyReleasedViaMIDI, 60) &&
               loudest > 1e-3f;
    })) << "loudest " << loudest;
}

INSTANTIATE_TEST_SUITE_P(Standalone, ConductorJACKMIDI, ::testing::Values(Deliverable::standalone), deliverableName);

} // namespace
