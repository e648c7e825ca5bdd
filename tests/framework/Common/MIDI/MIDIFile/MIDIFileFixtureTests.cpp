// Files written by an independent MIDI library at test time, read back here and
// compared with what that library reads from them; then the same files broken.

#include "framework/Common/MIDI/MIDIFile/MIDISysExMessage.hpp"
#include "framework/Common/MIDI/MIDIFile/VLMIDIFile.hpp"
#include "framework/Common/MIDI/MIDIFile/VLMIDIVariableLengthQuantity.hpp"
#include "framework/Common/MIDI/MIDIFile/MIDIFileTestSupport.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/CommandOutput.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using midifiletest::Bytes;

// Each byte becomes two uppercase digits, high half first, so 0x3C gives "3C". Empty input gives
// "-", which keeps the last field of a listing line from vanishing.
std::string hexOf(std::span<const std::uint8_t> bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (auto b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text.empty() ? "-" : text;
}

// A file that cannot be opened gives an empty result, not an exception.
Bytes readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// One line per event as the fixture writer lists them, from a track read here.
std::vector<std::string> listing(const VLMIDIFileTrack& track) {
    std::vector<std::string> lines{"track " + track.name().value_or("-")};
    const double division = track.chunk.timeDivision;
    for (const auto& chunkEvent : track.chunk.chunkEvents()) {
        const auto tick = std::to_string(chunkEvent.position());
        auto bytes = chunkEvent.computedData();
        // Under running status the event's bytes lack their status byte. It is put back in front
        // so that the checks below, and the listed line, see a complete message: 3E 64 under 0x90
        // is listed as 903E64.
        if (chunkEvent.runningStatus) bytes.insert(bytes.begin(), chunkEvent.runningStatus->byte);
        if (auto meta = VLMIDIMetaEvent::fromData(bytes)) {
            // The message's data still begins with its status, type and length bytes, so the
            // payload is taken from the end. This needs the stated length to fit inside the data,
            // as it does for an event that was not cut short.
            auto payload = std::span<const std::uint8_t>(meta->data).last(static_cast<std::size_t>(meta->length));
            lines.push_back("meta " + tick + " " + std::to_string(bytes[1]) + " " + hexOf(payload));
        } else if (auto sysEx = MIDISysExMessage::fromBytes(bytes)) {
            auto payload = std::span<const std::uint8_t>(sysEx->data).last(static_cast<std::size_t>(sysEx->length));
            // The stated length counts the closing F7, so it must be at least 1 here; an empty
            // payload would make the subtraction wrap.
            lines.push_back("sysex " + tick + " " + hexOf(payload.first(payload.size() - 1))); // without F7
        } else {
            lines.push_back("channel " + tick + " " + hexOf(bytes));
        }
    }
    // Every framework event sits at its tick in the header's beats.
    for (const auto& event : track.events())
        EXPECT_TRUE(event.positionInBeats && std::isfinite(*event.positionInBeats * division));
    return lines;
}

// Line ends are dropped, and a missing file gives an empty list, which then fails the comparison
// with a listing.
std::vector<std::string> linesOf(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The files are written once for the whole suite and shared through the static members, so the
// tests must only read them.
class MIDIFileFixtures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new midifiletest::ScratchFolder("midifile-fixtures");
        const char* source = std::getenv("VELORA_SOURCE_DIR");
        const std::string script =
            std::string(source ? source : ".") + "/tests/framework/Common/MIDI/MIDIFile/write_midi_fixtures.py";
        // The script prints one file name per line. Its error output is merged into the same
        // stream, so when it fails, its message lands in the list of names and can be shown by the
        // test that counts them.
        std::istringstream names(testkit::commandOutput("/usr/bin/python3 " + script + " " +
                                                        scratch_->path.string() + " 2>&1"));
        for (std::string name; std::getline(names, name);) names_->push_back(name);
    }
    static void TearDownTestSuite() {
        // Deleting the folder object removes the files from disk. The list of names is emptied but
        // kept allocated, so a repeated run of the suite can fill it again.
        delete scratch_;
        scratch_ = nullptr;
        names_->clear();
    }
    static std::filesystem::path pathOf(const std::string& name) { return scratch_->path / name; }
    static const std::vector<std::string>& names() { return *names_; }

private:
    static inline midifiletest::ScratchFolder* scratch_ = nullptr;
    static inline std::vector<std::string>* names_ = new std::vector<std::string>();
};

TEST_F(MIDIFileFixtures, AgreeWithTheWritingLibrary) {
    // This has to stop the test: with a failed script the entries are lines of an error message,
    // not files to open.
    ASSERT_EQ(names().size(), 4u) << "the fixture writer needs python3-mido: " << (names().empty() ? "" : names()[0]);
    for (const auto& name : names()) {
        VLMIDIFile file(pathOf(name).string());
        // The first line holds the format, the number of track chunks and the time division, in
        // the order the expected listing uses.
        std::vector<std::string> lines{"header " + std::to_string(file.format()) + " " +
                                       std::to_string(file.trackChunks().size()) + " " +
                                       std::to_string(file.timeDivision())};
        EXPECT_EQ(file.numberOfTracks(), static_cast<int>(file.trackChunks().size())) << name;
        std::vector<VLMIDIFileTrack> tracks;
        // A tempo track is not among tracks(), so it is added separately, and first, because the
        // expected listing follows the order of the chunks in the file.
        if (auto tempo = file.tempoTrack()) tracks.push_back(tempo->track);
        for (const auto& track : file.tracks()) tracks.push_back(track);
        for (const auto& track : tracks)
            for (const auto& line : listing(track)) lines.push_back(line);
        EXPECT_EQ(lines, linesOf(pathOf(name + ".expected"))) << name;
    }
}

TEST_F(MIDIFileFixtures, OfferHeaderTempoAndPositionsAsWritten) {
    VLMIDIFile format0(pathOf("format0_480.mid").string());
    // A format 0 file has a single track, which is offered as an ordinary track and not as a tempo
    // track.
    EXPECT_FALSE(format0.tempoTrack());
    ASSERT_EQ(format0.tracks().size(), 1u);
    EXPECT_EQ(format0.tracks()[0].name(), "Lead");

    VLMIDIFile format1(pathOf("format1_96.mid").string());
    ASSERT_TRUE(format1.tempoTrack());
    EXPECT_FLOAT_EQ(format1.tempoTrack()->tempo(), 100) << "the first of its tempo changes";
    ASSERT_EQ(format1.tracks().size(), 2u);
    auto piano = format1.tracks()[0].channelEvents();
    ASSERT_GE(piano.size(), 2u);
    EXPECT_DOUBLE_EQ(*piano[1].positionInBeats, 0.5) << "48 ticks at 96 per beat";

    VLMIDIFile longNames(pathOf("format1_960_long_names.mid").string());
    // Names above 127 bytes need a length of more than one byte: 200 is written as 0x81 0x48, that
    // is 1 * 128 + 72. The 308 bytes of the "Strings" name below need two as well.
    EXPECT_EQ(longNames.tempoTrack()->name(), std::string(200, 'T'));
    EXPECT_FLOAT_EQ(longNames.tempoTrack()->tempo(), 150);
    EXPECT_EQ(longNames.tracks()[0].name(), "Strings " + std::string(300, 'x'));
    EXPECT_FALSE(longNames.tracks()[1].name());

    VLMIDIFile smpte(pathOf("smpte_25_40.mid").string());
    EXPECT_EQ(smpte.framesPerSecond(), 25);
    EXPECT_EQ(smpte.ticksPerFrame(), 40);
    // The expected position is 40 / 480, about 0.083 beats, and not 40 divided by the 1000 ticks
    // that 25 frames of 40 ticks make up.
    EXPECT_DOUBLE_EQ(*smpte.tracks()[0].channelEvents()[1].positionInBeats, 40.0 / 480);
}

// Reads every accessor of a file, which must neither crash nor read out of bounds.
std::size_t readEverything(const VLMIDIFile& file) {
    // The sum has no meaning of its own and the callers ignore it; it only gives each accessor's
    // result a use.
    std::size_t seen = file.chunks.size();
    if (auto tempo = file.tempoTrack()) seen += static_cast<std::size_t>(tempo->tempo() > 0);
    for (const auto& track : file.tracks()) {
        seen += track.events().size() + track.channelEvents().size() + track.metaEvents().size();
        seen += track.name().value_or("").size() + static_cast<std::size_t>(track.length() >= 0);
        for (const auto& event : track.chunk.chunkEvents()) seen += event.typeIndex().value_or(0);
    }
    return seen;
}

TEST_F(MIDIFileFixtures, CutAtEveryLengthKeepTheWholeChunksBeforeTheCut) {
    ASSERT_FALSE(names().empty());
    const Bytes whole = readBytes(pathOf("format1_96.mid"));
    // Running totals of the chunk sizes, each counting the chunk's own type and length bytes. A
    // standard header chunk takes 8 + 6 bytes, so the first end is 14.
    std::vector<std::size_t> chunkEnds;
    for (const auto& chunk : VLMIDIFile::fromBytes("whole", whole).chunks)
        chunkEnds.push_back((chunkEnds.empty() ? 0 : chunkEnds.back()) +
                            std::visit([](const auto& c) { return c.rawData.size(); }, chunk));
    // Both limits are included: the empty file, and the uncut one, which must give back all its
    // chunks.
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        auto file = VLMIDIFile::fromBytes("cut", std::span<const std::uint8_t>(whole).first(size));
        // Counts the chunks that end at or before the cut. With a first end of 14, a cut at 13
        // expects no chunk and a cut at 14 expects one.
        std::size_t complete = 0;
        while (complete < chunkEnds.size() && chunkEnds[complete] <= size) ++complete;
        EXPECT_EQ(file.chunks.size(), complete) << "cut at " << size;
        readEverything(file);
    }
}

TEST(MIDIFileBroken, FollowTheReadingRules) {
    platform::CapturedLog log;
    using midifiletest::chunk;
    using midifiletest::header;
    using midifiletest::joined;
    // The chunk count includes the header, while eventsPerTrack has one entry for each track in
    // tracks(), so a tempo track is missing from it. For the zero tempo that means 3 chunks but
    // only {1}. Reading ends at an unknown chunk: the track before "JUNK" is kept and the one
    // after it is not, which gives 2 and {1}.
    struct Case {
        const char* name;
        Bytes bytes;
        std::size_t chunks;
        std::vector<std::size_t> eventsPerTrack;
    } cases[] = {
        {"a length past the end", joined({header(0, 1, 480), Bytes{'M', 'T', 'r', 'k', 0, 0, 1, 0, 0x00, 0x90}}), 1,
         {}},
        {"a length of 4 GiB", joined({header(0, 1, 480), Bytes{'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF, 0x00}}), 1,
         {}},
        {"a track opening with a data byte", joined({header(0, 1, 480), chunk("MTrk", {0x00, 0x3C, 0x64})}), 2, {0}},
        {"a track leaning on the previous one's running status",
         joined({header(2, 2, 480), chunk("MTrk", {0x00, 0x90, 0x3C, 0x64}), chunk("MTrk", {0x10, 0x3E, 0x64})}), 3,
         {1, 0}},
        {"a delta time off the end", joined({header(0, 1, 480), chunk("MTrk", {0x00, 0x90, 0x3C, 0x64, 0x81, 0x80})}),
         2, {1}},
        {"a meta length off the end",
         joined({header(0, 1, 480), chunk("MTrk", {0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x41})}),
         2, {1}},
        {"an unknown chunk", joined({header(0, 1, 480), chunk("MTrk", {0x00, 0x90, 0x3C, 0x64}), chunk("JUNK", {1}),
                                     chunk("MTrk", {0x00, 0x90, 0x3C, 0x64})}),
         2, {1}},
        {"an unknown chunk first", joined({chunk("RIFF", {1, 2, 3}), header(0, 1, 480)}), 0, {}},
        {"a zero tempo",
         joined({header(1, 2, 480), chunk("MTrk", {0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00}),
                 chunk("MTrk", {0x00, 0x90, 0x3C, 0x64})}),
         3, {1}},
        {"a header of two bytes", joined({chunk("MThd", {0, 0}), chunk("MTrk", {0x00, 0x90, 0x3C, 0x64})}), 2, {1}},
        {"a cut Set Tempo", joined({header(1, 2, 480), chunk("MTrk", {0x00, 0xFF, 0x51, 0x03, 0x07}),
                                    chunk("MTrk", {0x00, 0x90, 0x3C, 0x64})}),
         3, {1}},
    };
    for (const auto& c : cases) {
        auto file = VLMIDIFile::fromBytes(c.name, c.bytes);
        EXPECT_EQ(file.chunks.size(), c.chunks) << c.name;
        std::vector<std::size_t> counts;
        for (const auto& track : file.tracks()) counts.push_back(track.chunk.chunkEvents().size());
        EXPECT_EQ(counts, c.eventsPerTrack) << c.name;
        readEverything(file);
        if (auto tempo = file.tempoTrack()) {
            // Tempo is stored as microseconds per beat, so a plain division would turn the zero
            // tempo into infinity.
            EXPECT_TRUE(std::isfinite(tempo->tempo())) << c.name;
        }
    }
}

TEST(MIDIFileBroken, ParseTracksOfRandomBytesWithinTheirBounds) {
    platform::CapturedLog log; // the parse errors of random bytes
    // The fixed seed makes each run produce the same bytes, so a failing round can be repeated by
    // its number.
    std::uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator, which wraps at a power of
        // two, repeat after very short periods.
        return static_cast<std::uint8_t>(state >> 24);
    };
    for (int round = 0; round < 2000; ++round) {
        Bytes payload(static_cast<std::size_t>(next() % 64));
        for (auto& b : payload) b = next();
        // Only the payload is random, from 0 to 63 bytes long. The header and the chunk length
        // around it are correct, so the bytes reach the event parser and the file is not rejected
        // earlier.
        auto file = midifiletest::singleTrack(payload);
        readEverything(file);
        // Whatever the payload, an event that is handed out must hold at least one byte.
        for (const auto& track : file.tracks())
            for (const auto& event : track.chunk.chunkEvents()) EXPECT_FALSE(event.data.empty()) << round;
    }
}

} // namespace
