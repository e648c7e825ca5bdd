// The ALSA sequencer backend against a second sequencer client of the test's own.

#include "framework/Common/MIDI/VLMIDI.hpp"
#include "platform/coremidi/MIDIInProcessBus.hpp"
#include "platform/coremidi/MIDIServer.hpp"
#include "support/Waiting.hpp"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <unistd.h>

namespace {

// Keeps the count and the last note number in atomics, because the test polls them while notes
// arrive.
class Notes : public VLMIDIListener {
public:
    std::atomic<int> noteOns{0};
    std::atomic<int> lastNote{-1};
    void receivedMIDINoteOn(std::uint8_t n, std::uint8_t, std::uint8_t, std::optional<MIDIUniqueID>,
                            std::uint64_t) override {
        // The note is stored before the count goes up, so a test that sees the count above zero
        // also reads the note that raised it.
        lastNote = n;
        ++noteOns;
    }
};

TEST(ALSAMIDI, NotesFromAnotherSequencerClientReachTheListeners) {
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq) on this machine";
    ASSERT_TRUE(platform::MIDIServer::useBackend(platform::MIDIBackendKind::alsa));

    snd_seq_t* peer = nullptr;
    ASSERT_GE(snd_seq_open(&peer, "default", SND_SEQ_OPEN_DUPLEX, 0), 0);
    snd_seq_set_client_name(peer, "Velora Test Keyboard");
    // Read plus subscribe-read lets other clients subscribe to this port as a source.
    const int port = snd_seq_create_simple_port(peer, "keys", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    ASSERT_GE(port, 0);

    auto midi = VLMIDI::create();
    auto notes = std::make_shared<Notes>();
    midi->addListener(notes);
    // The sequencer announces a new port asynchronously; opening the input subscribes to it
    // before openInput returns, so the note sent next reaches the listeners.
    ASSERT_TRUE(testkit::waitUntil([&] {
        const auto names = midi->inputNames();
        return std::find(names.begin(), names.end(), "keys") != names.end();
    }));
    midi->openInput(std::string("keys"));

    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_source(&event, port);
    // The event is addressed to the port's subscribers rather than to a named client, so it
    // arrives only if openInput has subscribed. Direct means it bypasses any queue, and
    // snd_seq_event_output_direct skips the output buffer, so no drain call follows.
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    snd_seq_ev_set_noteon(&event, 0, 60, 100);
    snd_seq_event_output_direct(peer, &event);
    EXPECT_TRUE(testkit::waitUntil([&] { return notes->noteOns > 0; }));
    EXPECT_EQ(notes->noteOns, 1);
    EXPECT_EQ(notes->lastNote, 60);
    snd_seq_close(peer);
    // Puts the in-process bus back, so that later tests in this process do not run on ALSA.
    platform::MIDIInProcessBus::activate();
}

} // namespace
