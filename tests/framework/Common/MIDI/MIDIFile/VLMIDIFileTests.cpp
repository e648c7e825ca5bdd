/*
 * Builds MIDI files as byte strings and checks what VLMIDIFile makes of them, from framing to
 * header fields to tracks. The in-memory tests go through fileOf, while the fixture's tests write
 * real paths and use the path constructor, capturing the log where loading is expected to fail.
 * Most tests walk a table of cases and print the case name on a mismatch. Framing is tested first
 * because the header fields, trackChunks() and tracks() are all read from the framed chunks.
 */
#include "framework/Common/MIDI/MIDIFile/VLMIDIFile.hpp"
#include "framework/Common/MIDI/MIDITestSupport.hpp"
#include "framework/Common/MIDI/MIDIFile/MIDIFileTestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using namespace midifiletest;

// The smallest useful track: note 60 on at velocity 100, then End of Track, both at delta 0.
const Bytes kTrack = chunk("MTrk", {0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00});

// Reduces the chunks to their type names so that order and count compare in one step. Whatever is
// not a header is reported as MTrk, so a further chunk alternative would need its own branch here.
std::vector<std::string> chunkTypes(const VLMIDIFile& file) {
    std::vector<std::string> types;
    for (const auto& c : file.chunks)
        types.push_back(std::holds_alternative<MIDIFileHeaderChunk>(c) ? "MThd" : "MTrk");
    return types;
}

// Framing stops at the first bytes that form no chunk and keeps what came before. An unknown type
// therefore hides the track after it, and a chunk claiming 4 bytes with 3 left is dropped whole. A
// chunk also needs more than its 8 header bytes left in the input: an empty MTrk counts when
// another chunk follows it, but not at the very end.
TEST(VLMIDIFile, FramesItsChunksUntilBytesFormNone) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::string> chunks;
    } cases[] = {
        {"header and tracks", joined({header(1, 2, 480), kTrack, kTrack}), {"MThd", "MTrk", "MTrk"}},
        {"a last chunk longer than the file",
         joined({header(0, 1, 480), kTrack, Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 4, 1, 2, 3}}), {"MThd", "MTrk"}},
        {"an unknown chunk between tracks", joined({header(1, 2, 480), kTrack, chunk("XFIH", {1, 2}), kTrack}),
         {"MThd", "MTrk"}},
        {"lower and mixed case types", joined({chunk("mtrk", {1}), chunk("MTrK", {1})}), {}},
        {"a zero-length chunk at the end", joined({kTrack, chunk("MTrk", {})}), {"MTrk"}},
        {"a zero-length chunk before another", joined({chunk("MTrk", {}), kTrack}), {"MTrk", "MTrk"}},
        {"a header after tracks", joined({kTrack, header(0, 1, 96)}), {"MTrk", "MThd"}},
        {"eight bytes", Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 0}, {}},
        {"a length of 4 GiB", Bytes{'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(chunkTypes(fileOf(c.bytes)), c.chunks) << c.name;
}

// With the top bit clear the division is ticks per beat, so 0x01E0 gives 480. With it set, the
// high byte is a negated frame rate and the low byte the ticks per frame: 0xE728 splits into 0xE7,
// which is -25 as a signed byte, and 0x28, which is 40.
TEST(VLMIDIFile, OffersTheFirstHeadersFields) {
    struct Case {
        const char* name;
        Bytes bytes;
        int format, numberOfTracks;
        std::uint16_t timeDivision;
        // Empty optionals mean the value does not apply. A file without a header has no time
        // format at all, whereas a header cut after its format field reads the absent fields as 0
        // and so still answers ticksPerBeat with 0.
        std::optional<MIDITimeFormat> timeFormat;
        std::optional<int> ticksPerBeat, framesPerSecond, ticksPerFrame;
    } cases[] = {
        {"ticks per beat", header(1, 3, 0x01E0), 1, 3, 0x01E0, MIDITimeFormat::ticksPerBeat, 480, {}, {}},
        {"25 frames", header(0, 1, 0xE728), 0, 1, 0xE728, MIDITimeFormat::framesPerSecond, {}, 25, 40},
        {"24 frames", header(0, 1, 0xE850), 0, 1, 0xE850, MIDITimeFormat::framesPerSecond, {}, 24, 80},
        {"29 frames", header(0, 1, 0xE350), 0, 1, 0xE350, MIDITimeFormat::framesPerSecond, {}, 29, 80},
        {"30 frames", header(0, 1, 0xE204), 0, 1, 0xE204, MIDITimeFormat::framesPerSecond, {}, 30, 4},
        {"the first header wherever it stands", joined({kTrack, header(2, 9, 96), header(0, 1, 480)}), 2, 9, 96,
         MIDITimeFormat::ticksPerBeat, 96, {}, {}},
        {"no header", kTrack, 0, 0, 0, {}, {}, {}, {}},
        {"a header too short for its fields", joined({chunk("MThd", {0, 1}), kTrack}), 1, 0, 0,
         MIDITimeFormat::ticksPerBeat, 0, {}, {}},
    };
    for (const auto& c : cases) {
        auto file = fileOf(c.bytes);
        EXPECT_EQ(file.format(), c.format) << c.name;
        EXPECT_EQ(file.numberOfTracks(), c.numberOfTracks) << c.name;
        EXPECT_EQ(file.timeDivision(), c.timeDivision) << c.name;
        EXPECT_EQ(file.timeFormat(), c.timeFormat) << c.name;
        EXPECT_EQ(file.ticksPerBeat(), c.ticksPerBeat) << c.name;
        EXPECT_EQ(file.framesPerSecond(), c.framesPerSecond) << c.name;
        EXPECT_EQ(file.ticksPerFrame(), c.ticksPerFrame) << c.name;
    }
}

// In format 1 the first track is the tempo track: trackChunks() still counts it, but tracks()
// starts at the second, so index 0 is "b".
TEST(VLMIDIFile, KeepsTheTempoTrackOfAFormat1FileApart) {
    auto format1 = fileOf(joined({header(1, 3, 480), chunk("MTrk", {0x00, 0xFF, 0x03, 0x01, 'a'}),
                                  chunk("MTrk", {0x00, 0xFF, 0x03, 0x01, 'b'}),
                                  chunk("MTrk", {0x00, 0xFF, 0x03, 0x01, 'c'})}));
    EXPECT_EQ(format1.trackChunks().size(), 3u);
    auto tracks = format1.tracks();
    // Fatal, because the next lines index into the vector.
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].name(), "b");
    EXPECT_EQ(tracks[1].name(), "c");

    for (int format : {0, 2}) EXPECT_EQ(fileOf(joined({header(format, 1, 480), kTrack})).tracks().size(), 1u);
    EXPECT_EQ(fileOf(joined({kTrack, kTrack})).tracks().size(), 2u) << "no header keeps every track";
    // A second header standing between the tracks empties both lists, although framing itself
    // accepts a header after a track.
    auto misplaced = fileOf(joined({header(1, 2, 480), kTrack, header(1, 2, 480), kTrack}));
    EXPECT_TRUE(misplaced.trackChunks().empty());
    EXPECT_TRUE(misplaced.tracks().empty());
}

// A division that gives no usable ticks per beat, whether frames per second, 0 or no header, falls
// back to 480. The fallback also keeps a division of 0 out of the position arithmetic.
TEST(VLMIDIFile, DividesTrackPositionsByTheHeadersTicksPerBeat) {
    struct Case {
        const char* name;
        Bytes header;
        int division;
    } cases[] = {
        {"96", header(0, 1, 96), 96},
        {"960", header(0, 1, 960), 960},
        {"frames per second", header(0, 1, 0xE728), 480},
        {"division 0", header(0, 1, 0), 480},
        {"no header", {}, 480},
    };
    // The note-off comes 0x60, or 96, ticks after the note-on, so it lies at beat 1 for a division
    // of 96, 0.1 for 960 and 0.2 for the fallback.
    const Bytes track = chunk("MTrk", {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00});
    for (const auto& c : cases) {
        auto file = fileOf(joined({c.header, track}));
        auto chunks = file.trackChunks();
        ASSERT_EQ(chunks.size(), 1u) << c.name;
        EXPECT_EQ(chunks[0].timeDivision, c.division) << c.name;
        // Holds for the frames-per-second header too: track chunks carry the substituted division
        // and format, not the header's own.
        EXPECT_EQ(chunks[0].timeFormat, MIDITimeFormat::ticksPerBeat) << c.name;
        auto events = file.tracks().at(0).events();
        ASSERT_EQ(events.size(), 2u) << c.name;
        EXPECT_DOUBLE_EQ(*events[1].positionInBeats, 96.0 / c.division) << c.name;
    }
}

class VLMIDIFileOnDisk : public ::testing::Test {
protected:
    midifiletest::ScratchFolder scratch{"midifile-disk"};

    // The stream is a temporary, so it is flushed and closed at the end of that statement and the
    // bytes are in place before the path is returned.
    std::string write(const std::string& name, const Bytes& bytes) {
        const auto path = scratch.path / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // Opening a pipe for reading normally blocks until a writer appears, so a loader that simply
    // opened the path would hang the test instead of failing it.
    std::string fifo(const std::string& name) {
        const auto path = scratch.path / name;
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path.string();
    }
};

TEST_F(VLMIDIFileOnDisk, ReadsAFileByItsPath) {
    VLMIDIFile file(write("song.mid", joined({header(0, 1, 480), kTrack})));
    EXPECT_EQ(file.filename, "song.mid");
    EXPECT_EQ(chunkTypes(file), (std::vector<std::string>{"MThd", "MTrk"}));
}

// Failure to read is not thrown: the object stays usable, keeps its filename and answers like a
// file with no header and no tracks.
TEST_F(VLMIDIFileOnDisk, GivesNoChunksForWhatCannotBeReadAndLogsWhyNamingTheFile) {
    platform::CapturedLog log;
    struct Case {
        const char* name;
        std::string path;
        std::string filename;
    } cases[] = {
        {"missing", (scratch.path / "missing.mid").string(), "missing.mid"},
        {"empty", write("empty.mid", {}), "empty.mid"},
        {"a folder", scratch.path.string(), scratch.path.filename().string()},
        {"a pipe no one writes to", fifo("pipe.mid"), "pipe.mid"},
    };
    for (const auto& c : cases) {
        // The log is shared by all cases, so the count is taken just before construction to show
        // that this file added exactly one line.
        const std::size_t logged = miditest::messagesOf(log).size();
        VLMIDIFile file(c.path);
        // One line names the file and says why it gave nothing.
        const auto messages = miditest::messagesOf(log);
        ASSERT_EQ(messages.size(), logged + 1) << c.name;
        // The message carries the full path, while the filename property holds only its last
        // component.
        EXPECT_NE(messages.back().find(c.path + " is not read: "), std::string::npos) << c.name << ": " << messages.back();
        EXPECT_EQ(file.filename, c.filename) << c.name;
        EXPECT_TRUE(file.chunks.empty()) << c.name;
        EXPECT_EQ(file.format(), 0) << c.name;
        EXPECT_EQ(file.numberOfTracks(), 0) << c.name;
        EXPECT_EQ(file.timeDivision(), 0) << c.name;
        EXPECT_FALSE(file.ticksPerBeat()) << c.name;
        EXPECT_TRUE(file.tracks().empty()) << c.name;
    }
}

TEST_F(VLMIDIFileOnDisk, RefusesAFileLargerThanItsBoundWithALoggedError) {
    platform::CapturedLog log;
    const auto path = write("huge.mid", joined({header(0, 1, 480), kTrack}));
    // The chunks at the front stay valid, so only the size, one byte over the bound, can cause the
    // refusal.
    std::filesystem::resize_file(path, VLMIDIFile::kMaximumFileSize + 1); // sparse: no disk space taken
    VLMIDIFile file(path);
    EXPECT_TRUE(file.chunks.empty());
    EXPECT_EQ(miditest::messagesOf(log),
              (std::vector<std::string>{"MIDI file huge.mid is 67108865 bytes long, more than 67108864; it is not read"}));

    // Cutting off one byte leaves the size exactly at the bound. The zeros after the track form no
    // chunk, so framing ends there with the two real ones.
    std::filesystem::resize_file(path, VLMIDIFile::kMaximumFileSize);
    EXPECT_EQ(chunkTypes(VLMIDIFile(path)), (std::vector<std::string>{"MThd", "MTrk"})) << "the bound itself is read";
}

} // namespace
