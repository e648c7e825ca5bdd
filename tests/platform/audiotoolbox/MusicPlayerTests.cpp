/*
 * Plays short sequences through a MusicPlayer into a destination on the in-process MIDI bus and
 * compares the packets the bus recorded with the bytes expected. A rig sets up the destination,
 * sequence and player; a test adds events, starts the player and polls while it runs. Because
 * playback goes on while the test waits, each test stops the player before comparing the full
 * list.
 */
#include "platform/audiotoolbox/MusicPlayer.hpp"

#include "platform/coremidi/MIDIInProcessBus.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::MIDIInProcessBus;

// A sequence of one track sent to another program's destination on the in-process bus,
// with a player bound to it.
struct PlayerRig {
    MusicSequence sequence = nullptr;
    MusicTrack track = nullptr;
    MusicPlayer player = nullptr;
    MIDIEndpointRef probe = 0;

    // The order matters: the bus is active before the destination is created on it, the track
    // needs that destination, and the player needs the finished sequence.
    PlayerRig() {
        MIDIInProcessBus::activate();
        probe = MIDIInProcessBus::createDestination("Probe");
        NewMusicSequence(&sequence);
        MusicSequenceNewTrack(sequence, &track);
        MusicTrackSetDestMIDIEndpoint(track, probe);
        NewMusicPlayer(&player);
        MusicPlayerSetSequence(player, sequence);
    }
    // The player goes first because it still refers to the sequence.
    ~PlayerRig() {
        DisposeMusicPlayer(player);
        DisposeMusicSequence(sequence);
        MIDIInProcessBus::activate();
    }
    void note(double time, std::uint8_t key, float duration) {
        // Channel 1 and velocity 100 are fixed, so key 60 is heard as 0x91 60 100 and ends as 0x81
        // 60 0.
        const MIDINoteMessage message{1, key, 100, 0, duration};
        MusicTrackNewMIDINoteEvent(track, time, &message);
    }
    std::vector<std::vector<std::uint8_t>> heard() const {
        std::vector<std::vector<std::uint8_t>> bytes;
        for (const auto& packet : MIDIInProcessBus::sent(probe)) bytes.push_back(packet.bytes);
        return bytes;
    }
};

TEST(MusicPlayer, PlaysEachEventOnceInOrderThroughTheTracksLoopToAMIDIEndpoint) {
    PlayerRig rig;
    rig.note(0, 60, 0.5f);
    rig.note(1, 62, 0.5f);
    const MIDIChannelMessage controller{0xB1, 7, 90, 0};
    // The second note ends at beat 1.5, so the controller at 1.75 is the last event within the
    // two-beat loop and the expected order has no ties.
    MusicTrackNewMIDIChannelEvent(rig.track, 1.75, &controller);
    const MusicTrackLoopInfo loop{2, 2};
    MusicTrackSetProperty(rig.track, kSequenceTrackProperty_LoopInfo, &loop, sizeof loop);
    ASSERT_EQ(MusicPlayerSetPlayRateScalar(rig.player, 40), noErr); // 4 beats in 50 ms
    ASSERT_EQ(MusicPlayerStart(rig.player), noErr);

    const std::vector<std::vector<std::uint8_t>> once = {
        {0x91, 60, 100}, {0x81, 60, 0}, {0x91, 62, 100}, {0x81, 62, 0}, {0xB1, 7, 90}};
    std::vector<std::vector<std::uint8_t>> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_TRUE(testkit::waitUntil([&] { return rig.heard().size() >= twice.size(); }));
    MusicTimeStamp position = 0;
    // A third pass would send its first note at beat 4 and end it at 4.5, so waiting past 4.5
    // gives unwanted events time to show up.
    ASSERT_TRUE(testkit::waitUntil([&] {
        MusicPlayerGetTime(rig.player, &position);
        return position > 4.5;
    }));
    MusicPlayerStop(rig.player);
    EXPECT_EQ(rig.heard(), twice) << "two passes of the loop, then nothing";

    const auto packets = MIDIInProcessBus::sent(rig.probe);
    for (std::size_t i = 1; i < packets.size(); ++i)
        EXPECT_LE(packets[i - 1].timeStamp, packets[i].timeStamp) << "stamped with their due host times";
}

TEST(MusicPlayer, StoppingEndsTheNotesItStartedAndKeepsThePosition) {
    PlayerRig rig;
    // A thousand beats far outlast the test, so the note-off below can only come from stopping.
    rig.note(0, 64, 1000);
    bool playing = true;
    MusicPlayerIsPlaying(rig.player, &playing);
    EXPECT_FALSE(playing);
    ASSERT_EQ(MusicPlayerStart(rig.player), noErr);
    MusicPlayerIsPlaying(rig.player, &playing);
    EXPECT_TRUE(playing);
    ASSERT_TRUE(testkit::waitUntil([&] { return rig.heard().size() == 1; }));
    MusicPlayerStop(rig.player);
    // There is no wait here: the note-off must have been sent by the time MusicPlayerStop returns.
    EXPECT_EQ(rig.heard(), (std::vector<std::vector<std::uint8_t>>{{0x91, 64, 100}, {0x81, 64, 0}}));
    MusicTimeStamp stopped = 0, later = 0;
    MusicPlayerGetTime(rig.player, &stopped);
    EXPECT_GT(stopped, 0);
    MusicPlayerGetTime(rig.player, &later);
    EXPECT_EQ(later, stopped);
    // A rate of 0 is refused, and the rate read back is still the initial 1.
    EXPECT_EQ(MusicPlayerSetPlayRateScalar(rig.player, 0), kMusicSequenceErr_Param);
    double rate = 0;
    MusicPlayerGetPlayRateScalar(rig.player, &rate);
    EXPECT_EQ(rate, 1);
}

TEST(MusicPlayer, RefusesToStartWithoutASequence) {
    MusicPlayer player = nullptr;
    NewMusicPlayer(&player);
    EXPECT_EQ(MusicPlayerStart(player), kAudioToolboxErr_NoSequence);
    DisposeMusicPlayer(player);
}

} // namespace
