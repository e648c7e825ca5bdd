/*
 * Plays sequencer tracks through an offline audio engine and checks the messages that reach a
 * callback instrument. The fixture creates that instrument and records its callback's bytes; a
 * test aims tracks at it, pull() wires both into the main mixer and starts the engine, and the
 * render() calls then move the tracks forward. The callback runs during rendering, so the record
 * is read after those calls. The tests on delay and file loading don't render and look at the
 * tracks' kernels instead.
 */
#include "framework/Common/Sequencing/Engine/VLSequencer.hpp"

#include "framework/Common/MIDI/MIDITestSupport.hpp"
#include "framework/Common/Nodes/Generators/CallbackInstrument/VLCallbackInstrument.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>

namespace {

// What the target instrument heard on the render thread, in storage made beforehand.
struct Heard {
    std::array<std::array<std::uint8_t, 3>, 64> calls{};
    std::atomic<std::size_t> count{0};
    std::vector<std::array<std::uint8_t, 3>> all() const {
        return {calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(count.load())};
    }
};

class VLSequencerTracks : public testkit::NodeGraph {
protected:
    void SetUp() override {
        testkit::NodeGraph::SetUp();
        // This list outlives a test, so it is emptied before and after each one; a leftover entry
        // would spoil the count of 1 checked below.
        VLManager::setInternalConnections({});
        target = VLCallbackInstrument::create();
        ASSERT_NE(target->internalAU(), nullptr);
        target->setCallback([this](std::uint8_t s, std::uint8_t a, std::uint8_t b) {
            const std::size_t i = heard.count.load();
            if (i < heard.calls.size()) {
                heard.calls[i] = {s, a, b};
                heard.count.store(i + 1);
            }
        });
    }
    void TearDown() override {
        VLManager::setInternalConnections({});
        testkit::NodeGraph::TearDown();
    }
    // Pulls the tracks' units and the target through the main mixer.
    void pull(const std::vector<std::shared_ptr<VLSequencerTrack>>& tracks) {
        auto mixer = engine->mainMixerNode();
        AVAudioNodeBus bus = 0;
        // Each track gets a mixer input of its own and the target takes the next one: with one
        // track, buses 0 and 1. The track's unit has to be pulled too, since the sequencing runs
        // inside it.
        for (const auto& track : tracks) engine->connect(track->avAudioNode(), mixer, 0, bus++, format());
        engine->connect(target->avAudioNode(), mixer, 0, bus, format());
        engine->connect(mixer, engine->outputNode(), format());
        ASSERT_TRUE(engine->start());
    }

    std::shared_ptr<VLCallbackInstrument> target;
    Heard heard;
};

TEST_F(VLSequencerTracks, PlayNotesAndEventsToTheirTargetThroughTheOfflineEngine) {
    auto track = VLSequencerTrack::create(target);
    ASSERT_NE(track->internalAU(), nullptr);
    EXPECT_EQ(VLManager::internalConnections().size(), 1u) << "waits for the final mixer";
    track->add(60, 100, 9, 0.25, 0.25);
    track->add(VLMIDIEvent({0xB2, 7, 90}, 0), 0.75);
    track->add(VLMIDIEvent({0xC2, 5}, 0), 0.5); // two bytes: dropped
    track->setLength(1);
    pull({track});
    track->playFromStart();
    // The note starts near frame 5512 and the control change comes near 16537. In a second pass
    // the note would be due near 27562, past the end of this rendering.
    for (int i = 0; i < 100; ++i) render(256); // 25600 frames: about one pass of 22050
    track->stop();
    const auto calls = heard.all();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], (std::array<std::uint8_t, 3>{0x99, 60, 100})) << "the note keeps its channel";
    EXPECT_EQ(calls[1], (std::array<std::uint8_t, 3>{0x89, 60, 100}));
    EXPECT_EQ(calls[2], (std::array<std::uint8_t, 3>{0xB2, 7, 90}));
}

TEST_F(VLSequencerTracks, WithoutATargetUnitMessagesAreDropped) {
    auto track = VLSequencerTrack::create(std::make_shared<VLNode>());
    track->add(60, 100, 0, 0, 0.1);
    pull({track});
    track->play();
    // 2560 frames outlast the note's 2205, so both its on and its off fall due.
    for (int i = 0; i < 10; ++i) render(256);
    EXPECT_EQ(heard.count.load(), 0u);
}

TEST_F(VLSequencerTracks, PlayAfterDelayStartsBeforeBeatZero) {
    auto track = VLSequencerTrack::create(target);
    track->playAfterDelay(2);
    EXPECT_EQ(track->internalAU()->engineKernel().positionInSamples(), -44100);
    track->stop();
}

TEST_F(VLSequencerTracks, ASequencerSpreadsAFilesTracksAndSharesTheShortestLength) {
    VLSequencer sequencer(std::vector<std::shared_ptr<VLNode>>{target, target, target});
    ASSERT_EQ(sequencer.tracks.size(), 3u);
    sequencer.tracks[2]->add(40, 1, 0, 0, 1);
    // Two musical tracks of 8 and 6 beats (their last meta events) after a tempo track.
    auto track = [](std::uint8_t key, std::uint8_t beats) {
        // Delta times use seven bits a byte: 0x83 0x60 is 3 * 128 + 96 = 480 ticks, one beat. For
        // 8 beats the remaining 3360 ticks are written 0x9A 0x20, which puts the end-of-track
        // event at tick 3840. Two bytes hold at most 16383 ticks.
        return std::vector<std::uint8_t>{0x00, 0x90, key, 100, 0x83, 0x60, 0x80, key, 0,
                                         static_cast<std::uint8_t>(0x80 | (beats * 480 - 480) >> 7),
                                         static_cast<std::uint8_t>((beats * 480 - 480) & 0x7F), 0xFF, 0x2F, 0x00};
    };
    auto chunk = [](const std::vector<std::uint8_t>& payload) {
        // Only the last of the four length bytes is filled, so a payload must stay below 256
        // bytes; the longest here has 14.
        std::vector<std::uint8_t> bytes{'M', 'T', 'r', 'k', 0, 0, 0, static_cast<std::uint8_t>(payload.size())};
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return bytes;
    };
    std::vector<std::uint8_t> bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 0x01, 0xE0};
    // 0x07A120 is 500000 microseconds a beat, tempo 120. This chunk has no notes and takes up no
    // sequencer track.
    for (const auto& part : {chunk({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00}),
                             chunk(track(60, 8)), chunk(track(62, 6))})
        bytes.insert(bytes.end(), part.begin(), part.end());
    platform::CapturedLog log;
    sequencer.load(VLMIDIFile::fromBytes("two.mid", bytes));
    EXPECT_TRUE(testkit::NodeGraph::logged(log, "Error: Track count less than file track count, ignoring 1 nodes"));
    EXPECT_EQ(sequencer.tracks[0]->internalAU()->engineKernel().events().size(), 2u);
    EXPECT_EQ(sequencer.tracks[2]->internalAU()->engineKernel().notes().size(), 1u) << "the third keeps its notes";
    // 8 and 6 beats from the file, 4 on the untouched third track: all share the shortest.
    for (const auto& t : sequencer.tracks) EXPECT_EQ(t->length(), 4);
    // Now 6 is the smallest of 8, 6 and 10. The first two tracks grow from 4 to 6, so a load
    // starts from the file's lengths, not from the shortened ones.
    sequencer.tracks[2]->setLength(10);
    sequencer.load(VLMIDIFile::fromBytes("two.mid", bytes));
    for (const auto& t : sequencer.tracks) EXPECT_EQ(t->length(), 6);

    platform::CapturedLog indexLog;
    sequencer.add(60, 100, 0, 0, 1, 3);
    sequencer.add(VLMIDIEvent({0x90, 60, 1}, 0), 0, -1);
    EXPECT_EQ(miditest::messagesOf(indexLog),
              (std::vector<std::string>{"Track index 3 out of range (sequencer has 3 tracks)",
                                        "Track index -1 out of range (sequencer has 3 tracks)"}));
    // Three tracks share this target, and the first one is returned.
    EXPECT_EQ(sequencer.getTrackFor(target), sequencer.tracks[0]);
}

} // namespace
