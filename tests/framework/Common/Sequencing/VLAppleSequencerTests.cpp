/*
 * Tests a sequencer built on a music sequence: loading and merging MIDI files, the tempo and time
 * signature maps, positions within the loop, and export. Before the first test a Python script
 * writes fixture files into a temporary folder that the tests share; each test then builds its own
 * sequencers with the sample rate at 44100. Tests that need the script's files first assert that
 * they were written, so the others still run without them. Refused requests are checked through
 * the captured log.
 */
#include "framework/Common/Sequencing/VLAppleSequencer.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/MIDI/MIDITestSupport.hpp"
#include "framework/Common/Sequencing/VLMusicTrack.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/CommandOutput.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> messagesWithout(const platform::CapturedLog& log, const std::string& skipped) {
    auto messages = miditest::messagesOf(log);
    // Drops each message equal to the given text, so a test can compare the remaining ones
    // exactly.
    std::erase(messages, skipped);
    return messages;
}

// MIDI files written by an independent library, in a folder of their own.
class VLAppleSequencers : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp writes the final name into its argument, so this has to be a writable array.
        char pattern[] = "/tmp/vlapplesequencer-XXXXXX";
        folder_ = new std::filesystem::path(mkdtemp(pattern));
        const char* source = std::getenv("VELORA_SOURCE_DIR");
        const std::string script =
            std::string(source ? source : ".") + "/tests/framework/Common/MIDI/MIDIFile/write_midi_fixtures.py";
        written_ = !testkit::commandOutput("/usr/bin/python3 " + script + " " + folder_->string() + " 2>&1").empty() &&
                   std::filesystem::exists(*folder_ / "format1_96.mid");
        // A header promising two tracks, then a track chunk longer than the file.
        const char broken[] = "MThd\0\0\0\6\0\1\0\2\1\340MTrk\0\0\1\0";
        // The data holds zero bytes, so its length comes from sizeof, less the literal's closing
        // zero. The track chunk announces 256 bytes and none follow.
        std::ofstream(*folder_ / "broken.mid", std::ios::binary).write(broken, sizeof broken - 1);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(*folder_, ignored);
        delete folder_;
    }
    void SetUp() override { VLSettings::setSampleRate(44100); }
    void TearDown() override { VLSettings::restoreDefaults(); }
    static std::filesystem::path pathOf(const std::string& name) { return *folder_ / name; }
    static inline bool written_ = false;

private:
    static inline std::filesystem::path* folder_ = nullptr;
};

TEST_F(VLAppleSequencers, StartsEmptyAndStopped) {
    VLAppleSequencer sequencer;
    EXPECT_TRUE(sequencer.tracks.empty());
    EXPECT_EQ(sequencer.trackCount(), 0);
    EXPECT_EQ(sequencer.length().beats, 0);
    EXPECT_EQ(sequencer.currentPosition().beats, 0);
    EXPECT_FALSE(sequencer.isPlaying());
    EXPECT_EQ(sequencer.rate(), 1.0);
    EXPECT_FALSE(sequencer.loopEnabled());
    EXPECT_EQ(sequencer.sequencePointer, static_cast<void*>(*sequencer.sequence));
    EXPECT_EQ(sequencer.timeResolution(), 480u);
}

TEST_F(VLAppleSequencers, LoadsFilesAndKeepsItsTracksWhenALoadFails) {
    ASSERT_TRUE(written_) << "the fixture writer needs python3-mido";
    VLAppleSequencer sequencer;
    // Looping is on before the files are loaded, so the loop has to be fitted again to the new
    // length.
    sequencer.enableLooping();
    sequencer.loadMIDIFile(pathOf("format1_960_long_names.mid"));
    ASSERT_EQ(sequencer.tracks.size(), 2u);
    sequencer.loadMIDIFile(pathOf("format1_96.mid"));
    ASSERT_EQ(sequencer.tracks.size(), 2u) << "the earlier file's tracks are gone";
    EXPECT_EQ(sequencer.trackCount(), 2);
    EXPECT_EQ(sequencer.tracks[0]->name, "InitializedTrack");
    EXPECT_EQ(sequencer.timeResolution(), 96u);
    EXPECT_EQ(sequencer.allTempoEvents(), (std::vector<std::pair<double, double>>{{0, 100}, {4, 60e6 / 700000}}));
    EXPECT_GT(sequencer.length().beats, 0);
    double loop = 0;
    MusicTrackLoopInfo info{};
    std::uint32_t size = sizeof info;
    MusicTrackGetProperty(*sequencer.tracks[0]->internalMusicTrack, kSequenceTrackProperty_LoopInfo, &info, &size);
    loop = info.loopDuration;
    EXPECT_EQ(loop, sequencer.length().beats) << "the loop covers the new length";

    // Taken before the refused load, to compare with afterwards. The log capture starts here too,
    // so it leaves out the messages of the earlier loads.
    const auto notes = sequencer.tracks[0]->getMIDINoteData();
    platform::CapturedLog log;
    sequencer.loadMIDIFile(pathOf("broken.mid"));
    EXPECT_EQ(messagesWithout(log, "deinit:"),
              std::vector<std::string>{"error reading midi file url: " + pathOf("broken.mid").string() +
                                       ", read status: " + std::to_string(kMusicSequenceErr_InvalidFile)});
    ASSERT_EQ(sequencer.tracks.size(), 2u) << "a refused file drops nothing";
    EXPECT_EQ(sequencer.tracks[0]->getMIDINoteData(), notes);
    EXPECT_EQ(sequencer.allTempoEvents().size(), 2u);
}

TEST_F(VLAppleSequencers, RefusesResourceNamesThatLeaveTheResourceFolder) {
    VLAppleSequencer sequencer;
    // A plain name without a file and names with folders or .. in them end alike, in a single
    // message.
    for (const char* name : {"song", "../song", "songs/song", ".."}) {
        platform::CapturedLog log;
        sequencer.loadMIDIFile(std::string(name));
        EXPECT_EQ(miditest::messagesOf(log), std::vector<std::string>{"No midi file found"}) << name;
    }
}

TEST_F(VLAppleSequencers, MergesOtherFilesNotesIntoNewTracks) {
    ASSERT_TRUE(written_) << "the fixture writer needs python3-mido";
    VLAppleSequencer sequencer;
    sequencer.addMIDIFileTracks(pathOf("format1_96.mid"), true);
    ASSERT_EQ(sequencer.tracks.size(), 2u);
    EXPECT_EQ(sequencer.tracks[0]->name, "Unnamed");
    EXPECT_EQ(sequencer.tracks[0]->getMIDINoteData().size(), 10u) << "an empty sequencer cuts no note away";

    VLAppleSequencer shorter;
    shorter.newTrack("Short")->add(60, 100, VLDuration(0), VLDuration(2));
    shorter.addMIDIFileTracks(pathOf("format1_96.mid"), true);
    // One track was there and the file adds two. Their notes are held to the existing 2 beats, and
    // the small margin below allows for rounding.
    ASSERT_EQ(shorter.tracks.size(), 3u);
    EXPECT_EQ(shorter.tracks[1]->length(), 2);
    for (const auto& note : shorter.tracks[1]->getMIDINoteData())
        EXPECT_LE(note.position.beats + note.duration.beats, 2.0 + 1e-9);
}

TEST_F(VLAppleSequencers, KeepsTimeSignaturesWhenTheTempoIsSet) {
    VLAppleSequencer sequencer;
    sequencer.newTrack()->add(60, 100, VLDuration(0), VLDuration(16));
    sequencer.addTimeSignatureEvent(0, {3, VLTimeSignature::TimeSignatureBottomValue::four}, 24, 8, true);
    sequencer.addTempoEventAt(400, VLDuration(8));
    // Setting a tempo clears the tempo map, here the event at beat 8, and leaves one event at beat
    // 0, held within 10 to 280. Time signatures lie on the same track and must survive that.
    sequencer.setTempo(5);
    EXPECT_EQ(sequencer.allTempoEvents(), (std::vector<std::pair<double, double>>{{0, 10}}));
    sequencer.setTempo(300);
    EXPECT_EQ(sequencer.allTempoEvents(), (std::vector<std::pair<double, double>>{{0, 280}}));
    const auto signatures = sequencer.allTimeSignatureEvents();
    ASSERT_EQ(signatures.size(), 1u);
    EXPECT_EQ(signatures[0].first, 0);
    EXPECT_EQ(signatures[0].second.description(), "3/4");
    EXPECT_EQ(sequencer.getTimeSignature(10).description(), "3/4");
}

TEST_F(VLAppleSequencers, ReadsTheTempoInForceAndConvertsThroughIt) {
    VLAppleSequencer sequencer;
    EXPECT_EQ(sequencer.getTempo(3), 120) << "an empty map";
    EXPECT_EQ(sequencer.tempo(), 120);
    EXPECT_EQ(sequencer.getTimeSignature(0).description(), "4/4");
    sequencer.addTempoEventAt(100, VLDuration(0));
    sequencer.addTempoEventAt(140, VLDuration(8));
    sequencer.addTempoEventAt(90, VLDuration(16));
    // The tempo in force is that of the last event at or before the beat, so 8 already gives 140.
    // At -1, before the first event, the default of 120 holds.
    for (const auto& [at, bpm] : std::vector<std::pair<double, double>>{{4, 100}, {8, 140}, {20, 90}, {-1, 120}})
        EXPECT_EQ(sequencer.getTempo(at), bpm) << at;

    // This event lies on the tempo track between the tempo at 0 and the position 4, so tempo()
    // must pass over it to find 100.
    sequencer.addTimeSignatureEvent(2, {6, VLTimeSignature::TimeSignatureBottomValue::eight}, 24, 8, false);
    sequencer.setTime(4);
    EXPECT_EQ(sequencer.tempo(), 100) << "past the time signature just before the position";

    VLAppleSequencer steady;
    steady.setTempo(120);
    // At 120 there are two beats a second, and the sign is kept: -2 seconds give -4 beats.
    EXPECT_EQ(steady.duration(-2).beats, -4);
    EXPECT_EQ(steady.duration(-2).tempo, 60);
    EXPECT_EQ(steady.seconds(VLDuration(4)), 2);
}

TEST_F(VLAppleSequencers, SkipsTimeSignaturesWithABadDenominator) {
    VLAppleSequencer sequencer;
    MusicTrack tempo = nullptr;
    MusicSequenceGetTempoTrack(*sequencer.sequence, &tempo);
    // The layout is the type byte, three unused bytes, the data length in four bytes, then the
    // data. The denominator is stored as a power of two, so the second data byte, 5, stands for
    // 32, which is refused.
    std::uint8_t record[12] = {0x58, 0, 0, 0, 4, 0, 0, 0, 5, 5, 24, 8};
    MusicTrackNewMetaEvent(tempo, 0, reinterpret_cast<const MIDIMetaEvent*>(record));
    // This one has a single data byte, too short to hold a denominator; it is skipped without a
    // message of its own.
    std::uint8_t shortRecord[9] = {0x58, 0, 0, 0, 1, 0, 0, 0, 7};
    MusicTrackNewMetaEvent(tempo, 1, reinterpret_cast<const MIDIMetaEvent*>(shortRecord));
    platform::CapturedLog log;
    EXPECT_TRUE(sequencer.allTimeSignatureEvents().empty());
    EXPECT_EQ(miditest::messagesOf(log), std::vector<std::string>{"Inavlid time signature bottom value"});
    EXPECT_EQ(sequencer.getTimeSignature(3).description(), "4/4");
}

TEST_F(VLAppleSequencers, QuantizesThePositionWithinTheLoop) {
    VLAppleSequencer sequencer;
    sequencer.newTrack()->setLengthSoft(VLDuration(8));
    // Times are first brought into the 8 beats of the loop: 13.5 becomes 5.5, and the tie goes up
    // to 6. 15.75 becomes 7.75, whose next step, 8, is the loop's start and is given as 0.
    struct Case {
        double time, previous, next, nearest;
    } cases[] = {{13.25, 5, 6, 5}, {13.5, 5, 6, 6}, {15.75, 7, 0, 0}};
    for (const auto& c : cases) {
        sequencer.setTime(c.time);
        EXPECT_EQ(sequencer.previousQuantizedPosition(1).beats, c.previous) << c.time;
        EXPECT_EQ(sequencer.nextQuantizedPosition(1).beats, c.next) << c.time;
        EXPECT_EQ(sequencer.nearestQuantizedPosition(1).beats, c.nearest) << c.time;
    }
    EXPECT_EQ(sequencer.currentRelativePosition().beats, 7.75);
}

TEST_F(VLAppleSequencers, DeletesTracksByIndexAndTogglesLooping) {
    VLAppleSequencer sequencer;
    sequencer.newTrack("A");
    sequencer.newTrack("B");
    for (int index : {-1, 2}) {
        platform::CapturedLog log;
        sequencer.deleteTrack(index);
        EXPECT_EQ(miditest::messagesOf(log), std::vector<std::string>{"Can't get track for index"}) << index;
    }
    sequencer.deleteTrack(0);
    ASSERT_EQ(sequencer.tracks.size(), 1u);
    EXPECT_EQ(sequencer.tracks[0]->name, "B");
    EXPECT_EQ(sequencer.trackCount(), 1);

    sequencer.toggleLoop();
    EXPECT_TRUE(sequencer.loopEnabled());
    sequencer.toggleLoop();
    EXPECT_FALSE(sequencer.loopEnabled());
    // Starts with values other than 0, so the 0 checked below must come from the track.
    MusicTrackLoopInfo info{5, 5};
    std::uint32_t size = sizeof info;
    MusicTrackGetProperty(*sequencer.tracks[0]->internalMusicTrack, kSequenceTrackProperty_LoopInfo, &info, &size);
    EXPECT_EQ(info.loopDuration, 0);
}

TEST_F(VLAppleSequencers, GeneratesAFileAtFourHundredEightyTicks) {
    VLAppleSequencer sequencer;
    sequencer.newTrack()->add(60, 100, VLDuration(1), VLDuration(1));
    const auto data = sequencer.genData();
    ASSERT_TRUE(data);
    ASSERT_GE(data->size(), 14u);
    EXPECT_EQ(std::string(data->begin(), data->begin() + 4), "MThd");
    // The header stores the ticks per beat in bytes 12 and 13, high byte first: 1 * 256 + 224 =
    // 480.
    EXPECT_EQ((*data)[12] * 256 + (*data)[13], 480);
}

} // namespace
