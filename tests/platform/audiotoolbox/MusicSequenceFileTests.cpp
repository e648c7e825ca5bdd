// Standard MIDI files written by an independent library load into a sequence as that
// library reads them; exported sequences read back through that library and through
// Debian's midicsv; damaged files fail and leave the sequence as it was.

#include "platform/audiotoolbox/MusicSequence.hpp"

#include "framework/Common/MIDI/MIDIFile/MIDIFileTestSupport.hpp"
#include "support/CommandOutput.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Without the variable the scripts are looked up from the current directory, so the test then has
// to run from the source root.
std::string sourceDir() {
    const char* source = std::getenv("VELORA_SOURCE_DIR");
    return source ? source : ".";
}

// A file that cannot be opened gives an empty vector, not an error.
Bytes readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// snprintf cuts the text at 159 characters. That suits the short lines built here; sysex data of
// any length is appended to a std::string two digits at a time instead.
std::string format(const char* pattern, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// The sequence in the listing shape of list_with_mido.py.
std::vector<std::string> listing(MusicSequence sequence) {
    MusicTrack tempo;
    MusicSequenceGetTempoTrack(sequence, &tempo);
    std::int16_t resolution = 0;
    // The size goes in as the room available and comes back as the size of the property.
    std::uint32_t size = sizeof resolution;
    MusicTrackGetProperty(tempo, kSequenceTrackProperty_TimeResolution, &resolution, &size);
    std::vector<std::string> lines{"resolution " + std::to_string(resolution)};
    std::uint32_t count = 0;
    MusicSequenceGetTrackCount(sequence, &count);
    // The count leaves out the tempo track, so the loop runs one step further: step 0 is the tempo
    // track and step t is music track t - 1.
    for (std::uint32_t t = 0; t <= count; ++t) {
        MusicTrack track = tempo;
        if (t > 0) {
            MusicSequenceGetIndTrack(sequence, t - 1, &track);
            lines.push_back("track");
        }
        MusicEventIterator iterator;
        NewMusicEventIterator(track, &iterator);
        // `has` is read only after the call succeeded, so an error ends the walk just as the end
        // of the track does.
        for (bool has; MusicEventIteratorHasCurrentEvent(iterator, &has) == noErr && has;
             MusicEventIteratorNextEvent(iterator)) {
            MusicTimeStamp time;
            MusicEventType type;
            const void* data;
            std::uint32_t dataSize;
            MusicEventIteratorGetEventInfo(iterator, &time, &type, &data, &dataSize);
            const auto* p = static_cast<const std::uint8_t*>(data);
            if (type == kMusicEventType_ExtendedTempo) {
                ExtendedTempoEvent event;
                // The event data is reached through a byte pointer, so it is copied into a struct
                // rather than read through a cast pointer.
                std::memcpy(&event, p, sizeof event);
                lines.push_back(format("tempo %.6f %.6f", time, event.bpm));
            } else if (type == kMusicEventType_Meta && p[0] == 0x58) {
                // The event's data starts after an 8-byte header of type, padding and length. Its
                // first two bytes are the numerator and the denominator as a power of two, so 6/8
                // is listed as 6 and 3.
                lines.push_back(format("timesig %.6f %d %d", time, p[8], p[9]));
            } else if (type == kMusicEventType_MIDINoteMessage) {
                MIDINoteMessage note;
                std::memcpy(&note, p, sizeof note);
                lines.push_back(format("note %.6f %d %d %d %.3f", time, note.channel, note.note, note.velocity,
                                       static_cast<double>(note.duration)));
            } else if (type == kMusicEventType_MIDIChannelMessage) {
                lines.push_back(format("channel %.6f %d %d %d", time, p[0], p[1], p[2]));
            } else if (type == kMusicEventType_MIDIRawData) {
                std::string hex;
                // The size reported for the event includes its header, so the loop starts behind
                // the header and runs to the full size.
                for (std::uint32_t i = kMIDIRawDataHeaderSize; i < dataSize; ++i) hex += format("%02X", p[i]);
                lines.push_back(format("sysex %.6f ", time) + hex);
            }
        }
        DisposeMusicEventIterator(iterator);
    }
    return lines;
}

// The path goes into the command line unquoted, which relies on the temporary folder and the file
// names being free of spaces.
std::vector<std::string> midoListing(const std::filesystem::path& path) {
    return splitLines(testkit::commandOutput("/usr/bin/python3 " + sourceDir() +
                                             "/tests/platform/audiotoolbox/list_with_mido.py " + path.string()));
}

// Owns one sequence handle for the length of a scope, so it is disposed even when an assertion
// leaves the test early. Copies would share the handle and dispose it twice, so it is used in
// place.
struct Sequence {
    MusicSequence sequence = nullptr;
    Sequence() { NewMusicSequence(&sequence); }
    ~Sequence() { DisposeMusicSequence(sequence); }
};

// Runs the Python script that writes the fixture files once for the whole suite, as starting it
// for each test would be slow. The tests share the folder and only add files under new names, so
// the fixtures stay unchanged whatever order the tests run in.
class MusicSequenceFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/musicsequence-files-XXXXXX";
        folder_ = new std::filesystem::path(mkdtemp(pattern));
        const std::string script = sourceDir() + "/tests/framework/Common/MIDI/MIDIFile/write_midi_fixtures.py";
        names_ = new std::vector<std::string>(
            splitLines(testkit::commandOutput("/usr/bin/python3 " + script + " " + folder_->string() + " 2>&1")));
    }
    static void TearDownTestSuite() {
        // The overload taking an error code does not throw, so a folder that cannot be removed
        // does not fail the suite.
        std::error_code ignored;
        std::filesystem::remove_all(*folder_, ignored);
        delete folder_;
        delete names_;
    }
    static std::filesystem::path pathOf(const std::string& name) { return *folder_ / name; }
    static bool haveFixtures() { return names_->size() == 4; }

private:
    // Held by pointer so that both live exactly from suite set-up to tear-down, rather than until
    // static destruction.
    static inline std::filesystem::path* folder_ = nullptr;
    static inline std::vector<std::string>* names_ = nullptr;
};

TEST_F(MusicSequenceFiles, LoadAsTheWritingLibraryReadsThem) {
    ASSERT_TRUE(haveFixtures()) << "the fixture writer needs python3-mido";
    for (const char* name : {"format0_480.mid", "format1_96.mid", "format1_960_long_names.mid"}) {
        Sequence s;
        ASSERT_EQ(MusicSequenceFileLoad(s.sequence, pathOf(name), kMusicSequenceFile_MIDIType, 0), noErr) << name;
        EXPECT_EQ(listing(s.sequence), midoListing(pathOf(name))) << name;
    }
    Sequence s;
    MusicSequenceFileLoad(s.sequence, pathOf("format1_96.mid"), kMusicSequenceFile_MIDIType, 0);
    std::uint32_t count = 0;
    MusicSequenceGetTrackCount(s.sequence, &count);
    EXPECT_EQ(count, 2u) << "the conductor track became the tempo track";
    double seconds = 0;
    // Beat 5 lies one beat past the tempo change at beat 4, so the answer depends on both tempos:
    // 2.4 + 0.7 = 3.1 s.
    MusicSequenceGetSecondsForBeats(s.sequence, 5, &seconds);
    EXPECT_NEAR(seconds, 4 * 0.6 + 0.7, 1e-9) << "0.6 s per beat for four beats, then 0.7 s";
}

TEST_F(MusicSequenceFiles, ExportReadsBackThroughTheWritingLibraryAndMidicsv) {
    ASSERT_TRUE(haveFixtures()) << "the fixture writer needs python3-mido";
    // The 960 file holds events between two ticks at 480, so it goes out at its own division.
    const std::pair<const char*, std::int16_t> cases[] = {
        {"format0_480.mid", 480}, {"format1_96.mid", 480}, {"format1_960_long_names.mid", 960}};
    for (const auto& [name, resolution] : cases) {
        Sequence s;
        ASSERT_EQ(MusicSequenceFileLoad(s.sequence, pathOf(name), kMusicSequenceFile_MIDIType, 0), noErr) << name;
        Bytes data;
        ASSERT_EQ(MusicSequenceFileCreateData(s.sequence, kMusicSequenceFile_MIDIType,
                                              kMusicSequenceFileFlags_EraseFile, resolution, &data),
                  noErr);
        const auto exported = pathOf(std::string("exported-") + name);
        writeBytes(exported, data);
        // The division is read from bytes 12 and 13, so the data must hold the 14 bytes of a
        // complete header chunk first.
        ASSERT_GE(data.size(), 14u);
        // The division is stored high byte first: 480 is 0x01E0, read back as 1 * 256 + 224.
        EXPECT_EQ(data[12] * 256 + data[13], resolution) << name;

        // The exported file read by the independent library lists the loaded sequence.
        auto expected = listing(s.sequence);
        // The loaded sequence keeps the resolution of its own file, 96 for one of these, while the
        // export uses the one asked for. Event times are listed in beats, so this first line is
        // the only one that should differ.
        expected[0] = "resolution " + std::to_string(resolution);
        EXPECT_EQ(midoListing(exported), expected) << name;

        // midicsv: a format-1 header and one Note_on_c and one Note_off_c per note.
        const auto csv = splitLines(testkit::commandOutput("midicsv " + exported.string() + " 2>&1"));
        ASSERT_FALSE(csv.empty()) << name << ": needs Debian's midicsv";
        std::uint32_t tracks = 0;
        MusicSequenceGetTrackCount(s.sequence, &tracks);
        // The track count leaves out the tempo track, which the file stores as a track of its own.
        // The 96 file loads with two tracks, so its export must report three.
        EXPECT_EQ(csv[0], "0, 0, Header, 1, " + std::to_string(tracks + 1) + ", " + std::to_string(resolution)) << name;
        std::size_t ons = 0, offs = 0, notes = 0;
        for (const auto& line : csv) {
            // Each comparison adds 0 or 1, and the commas on both sides make sure a whole field
            // matches.
            ons += line.find(", Note_on_c,") != std::string::npos;
            offs += line.find(", Note_off_c,") != std::string::npos;
        }
        for (const auto& line : expected) notes += line.rfind("note ", 0) == 0;
        // midicsv prints a note-on with velocity 0 as Note_on_c, so equal counts also show that
        // notes are ended with real note-off messages.
        EXPECT_EQ(ons, notes) << name;
        EXPECT_EQ(offs, notes) << name;
        EXPECT_EQ(csv.back(), "0, 0, End_of_file") << name;
    }
}

using midifiletest::chunk;
using midifiletest::header;
using midifiletest::joined;

// Key 60 goes on at velocity 100, goes off 0x60 = 96 ticks later, and the track ends at once. At a
// division of 96 the note lasts exactly one beat.
const Bytes kNote = {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};

// A sequence already holding one loaded file, to show a failed load changes nothing.
struct LoadedSequence : Sequence {
    std::vector<std::string> before;
    LoadedSequence() {
        // An ASSERT macro returns from the function it is in, which a constructor does not allow,
        // so the load is checked with EXPECT.
        EXPECT_EQ(MusicSequenceFileLoadData(sequence, joined({header(0, 1, 96), chunk("MTrk", kNote)}),
                                            kMusicSequenceFile_MIDIType, 0),
                  noErr);
        before = listing(sequence);
    }
};

TEST(MusicSequenceFileData, RefusesDamagedFilesAndChangesNothing) {
    // Files that break the format must give InvalidFile, while readable files of a kind that is
    // not supported must give InvalidSequenceType: format 2, and a division such as 0xE728, whose
    // top bit marks frames per second instead of ticks per beat.
    struct Case {
        const char* name;
        // Several cases turn on variable-length quantities, where a set top bit means another byte
        // follows. 0x81 0x80 therefore stops in the middle of a number, five bytes exceed the
        // limit of four, and 0x8F 0xFF 0xFF 0x7F claims 33554431 bytes where one is left.
        Bytes bytes;
        OSStatus status;
    } cases[] = {
        {"nothing", {}, kMusicSequenceErr_InvalidFile},
        {"no header", chunk("MTrk", kNote), kMusicSequenceErr_InvalidFile},
        {"a chunk length past the end", joined({header(0, 1, 480), Bytes{'M', 'T', 'r', 'k', 0, 0, 1, 0, 0x00, 0x90}}),
         kMusicSequenceErr_InvalidFile},
        {"a length of 4 GiB", joined({header(0, 1, 480), Bytes{'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF, 0}}),
         kMusicSequenceErr_InvalidFile},
        {"fewer tracks than the header says", joined({header(1, 3, 480), chunk("MTrk", kNote)}),
         kMusicSequenceErr_InvalidFile},
        {"a track opening with a data byte", joined({header(0, 1, 480), chunk("MTrk", {0x00, 0x3C, 0x64})}),
         kMusicSequenceErr_InvalidFile},
        {"a track leaning on the previous track's running status",
         joined({header(1, 2, 480), chunk("MTrk", {0x00, 0x90, 0x3C, 0x64}), chunk("MTrk", {0x10, 0x3E, 0x64})}),
         kMusicSequenceErr_InvalidFile},
        {"a delta time off the end", joined({header(0, 1, 480), chunk("MTrk", {0x00, 0x90, 0x3C, 0x64, 0x81, 0x80})}),
         kMusicSequenceErr_InvalidFile},
        {"a five-byte quantity", joined({header(0, 1, 480), chunk("MTrk", {0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 1, 1})}),
         kMusicSequenceErr_InvalidFile},
        {"a meta length off the end",
         joined({header(0, 1, 480), chunk("MTrk", {0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 0x41})}),
         kMusicSequenceErr_InvalidFile},
        {"a note cut after its key", joined({header(0, 1, 480), chunk("MTrk", {0x00, 0x90, 0x3C})}),
         kMusicSequenceErr_InvalidFile},
        {"a status where data belongs", joined({header(0, 1, 480), chunk("MTrk", {0x00, 0x90, 0x3C, 0x90})}),
         kMusicSequenceErr_InvalidFile},
        {"a division of 0", joined({header(0, 1, 0), chunk("MTrk", kNote)}), kMusicSequenceErr_InvalidFile},
        {"format 2", joined({header(2, 1, 480), chunk("MTrk", kNote)}), kAudioToolboxErr_InvalidSequenceType},
        {"frames per second", joined({header(0, 1, 0xE728), chunk("MTrk", kNote)}),
         kAudioToolboxErr_InvalidSequenceType},
    };
    for (const auto& c : cases) {
        // A new sequence for each case keeps one failure from colouring the next.
        LoadedSequence s;
        EXPECT_EQ(MusicSequenceFileLoadData(s.sequence, c.bytes, kMusicSequenceFile_MIDIType, 0), c.status) << c.name;
        EXPECT_EQ(listing(s.sequence), s.before) << c.name;
    }
}

TEST(MusicSequenceFileData, ReadsWhatGoodFilesMayHold) {
    // In the velocity 0 case the delta 0x83 0x60 is 3 * 128 + 96 = 480 ticks, one beat, after
    // which key 64 ends without a new status byte. Key 65 starts there and is never ended; the
    // track's end comes 0x87 0x40 = 960 ticks later and closes it at two beats.
    struct Case {
        const char* name;
        Bytes bytes;
        // In the repeated key case the note-ons fall at ticks 0 and 96 and the note-offs at 192
        // and 288. Pairing the first with the first gives two notes of 192 ticks, or 0.4 beats;
        // pairing the last on with the first off would give 0.2 and 0.6. In the zero tempo case
        // the track ends at tick 0 with its note still open, hence a length of 0.
        std::vector<std::string> listed;
    } cases[] = {
        {"an unknown chunk is skipped", joined({header(0, 1, 96), chunk("JUNK", {1, 2}), chunk("MTrk", kNote)}),
         {"resolution 96", "track", "note 0.000000 0 60 100 1.000"}},
        {"a zero tempo reads 120",
         joined({header(0, 1, 480), chunk("MTrk", {0x00, 0xFF, 0x51, 0x03, 0, 0, 0, 0x00, 0x90, 0x3C, 0x64})}),
         {"resolution 480", "tempo 0.000000 120.000000", "track", "note 0.000000 0 60 100 0.000"}},
        {"velocity 0 ends a note, running status carries, an open note ends with its track",
         joined({header(0, 1, 480),
                 chunk("MTrk", {0x00, 0x91, 0x40, 0x50, 0x83, 0x60, 0x40, 0x00, 0x00, 0x41, 0x50, 0x87, 0x40, 0xFF,
                                0x2F, 0x00})}),
         {"resolution 480", "track", "note 0.000000 1 64 80 1.000", "note 1.000000 1 65 80 2.000"}},
        {"a repeated key pairs first on with first off",
         joined({header(0, 1, 480), chunk("MTrk", {0x00, 0x90, 0x3C, 0x10, 0x60, 0x90, 0x3C, 0x20, 0x60, 0x80, 0x3C,
                                                   0x00, 0x60, 0x80, 0x3C, 0x00})}),
         {"resolution 480", "track", "note 0.000000 0 60 16 0.400", "note 0.200000 0 60 32 0.400"}},
    };
    for (const auto& c : cases) {
        Sequence s;
        EXPECT_EQ(MusicSequenceFileLoadData(s.sequence, c.bytes, kMusicSequenceFile_MIDIType, 0), noErr) << c.name;
        EXPECT_EQ(listing(s.sequence), c.listed) << c.name;
    }
}

// One sequence takes every attempt, so a change left behind by any cut would still show in the
// single comparison after the loop.
TEST_F(MusicSequenceFiles, CutAtEveryLengthFailAndChangeNothing) {
    ASSERT_TRUE(haveFixtures()) << "the fixture writer needs python3-mido";
    const Bytes whole = readBytes(pathOf("format1_96.mid"));
    LoadedSequence s;
    // The bound leaves out the full length, since the whole file is valid and must load.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_NE(MusicSequenceFileLoadData(s.sequence, cut, kMusicSequenceFile_MIDIType, 0), noErr) << size;
    }
    EXPECT_EQ(listing(s.sequence), s.before);
    // Loading the whole file into the same sequence shows that the cuts caused the failures, and
    // also that the file was read at all, as empty data is refused.
    EXPECT_EQ(MusicSequenceFileLoadData(s.sequence, whole, kMusicSequenceFile_MIDIType, 0), noErr);
}

TEST(MusicSequenceFileData, FailsClearlyForMissingFiles) {
    Sequence s;
    EXPECT_EQ(MusicSequenceFileLoad(s.sequence, "/nonexistent/song.mid", kMusicSequenceFile_MIDIType, 0),
              kMusicSequenceErr_FileNotFound);
    // This path exists but is a directory, and it is reported in the same way as a missing file.
    EXPECT_EQ(MusicSequenceFileLoad(s.sequence, "/tmp", kMusicSequenceFile_MIDIType, 0), kMusicSequenceErr_FileNotFound);
}

TEST(MusicSequenceFileData, ExportsAtFourHundredEightyTicksWhenAskedForNone) {
    Sequence s;
    MusicTrack track;
    MusicSequenceNewTrack(s.sequence, &track);
    const MIDINoteMessage note{0, 60, 100, 0, 0.5f};
    MusicTrackNewMIDINoteEvent(track, 1, &note);
    Bytes data;
    // The resolution argument is 0, which selects 480 ticks per beat.
    ASSERT_EQ(MusicSequenceFileCreateData(s.sequence, kMusicSequenceFile_MIDIType, 0, 0, &data), noErr);
    // Compares every byte: a format 1 header for two tracks, a tempo track holding only its end
    // marker, and the note's track. The note starts at beat 1, so its delta is 480 ticks, written
    // 0x83 0x60; half a beat is 240 ticks, written 0x81 0x70 as 128 + 112.
    const Bytes expected = joined({header(1, 2, 480), chunk("MTrk", {0x00, 0xFF, 0x2F, 0x00}),
                                   chunk("MTrk", {0x83, 0x60, 0x90, 60, 100, 0x81, 0x70, 0x80, 60, 0, 0x00, 0xFF,
                                                  0x2F, 0x00})});
    EXPECT_EQ(data, expected);
}

} // namespace
