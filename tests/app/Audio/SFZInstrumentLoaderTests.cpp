/*
 * Writes small sample files and SFZ texts into a test folder, loads them into a sampler and checks
 * the outcome through the loaded and failed names, the buffer that answers for a note and
 * velocity, and the log. Sample files are written at differing levels, so one sample value tells
 * which file a key ended up with. A load replaces the sound in force only if it brings in a
 * sample, so tests that compare two loads copy values out in between. Other tests follow the sound
 * into rendered output, compare this loader with the sampler's own and count allocations during
 * rendering.
 */
#include "app/Audio/SFZInstrumentLoader.hpp"

#include "framework/Common/Nodes/Playback/Sampler/SFZTesting.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using samplertest::SFZFolder;
using Buffer = VeloraCore::MappedSampleBuffer;

namespace {

// TEST_F takes its suite name from the fixture class, so the shared fixture is derived here
// without additions. The check callbacks below take this type as well.
class SFZInstrumentLoader : public SFZFolder {};

struct Case {
    const char* name;
    std::string sfz;
    std::vector<std::string> wav; // sample files written as WAV, each at its own level
    std::vector<std::string> wv;  // sample files written as WavPack
    // Names expected in result.loaded, in the order of the SFZ text. A compressed sibling appears
    // under its own .wv name, not the one written in the text.
    std::vector<std::string> loaded;
    // Names expected in result.failed. A sample passed over for its ending or its blank path
    // belongs in neither list.
    std::vector<std::string> failed;
    // Null where the two lists say enough. Otherwise it runs after the load, while the sampler
    // still holds this case's sound.
    std::function<void(SFZInstrumentLoader&)> check;
};

// A missing buffer gives -1, which none of the written levels equals, so a level comparison fails
// instead of reading through null.
float levelOf(const Buffer* b) { return b ? b->samples[10] : -1.0f; }

} // namespace

TEST_F(SFZInstrumentLoader, ReadsTheOpcodesOfEachLineInFileOrder) {
    const Case cases[] = {
        {"a folder with a blank, a backslash and a WAV file", "<region> sample=Grand Piano\\c4.wav\n",
         {"Grand Piano/c4.wav"}, {}, {"Grand Piano/c4.wav"}, {}, nullptr},
        {"the compressed sibling wins", "sample=Grand Piano\\c4.wav\n", {"Grand Piano/c4.wav"}, {"Grand Piano/c4.wv"},
         {"Grand Piano/c4.wv"}, {},
         [](SFZInstrumentLoader& t) { EXPECT_NEAR(levelOf(t.at(60)), 0.25f, 1e-4f); }},
        {"the sibling rule also holds for AIFF names", "sample=x.aif\n", {}, {"x.wv"}, {"x.wv"}, {}, nullptr},
        {"an opcode after the sample ends up in its path, yet still sets its value",
         "sample=a.wav lokey=10\n<region> sample=b.wav\n", {"a.wav", "b.wav"}, {}, {"b.wav"}, {},
         [](SFZInstrumentLoader& t) {
             // The first line's path becomes "a.wav lokey=10", which is passed over without
             // counting as failed. Its lokey=10 stays in force all the same, so b.wav starts at
             // key 10 and key 9 has no buffer.
             EXPECT_EQ(t.at(9), nullptr);
             ASSERT_NE(t.at(10), nullptr);
             EXPECT_EQ(t.at(10)->minimumNoteNumber, 10);
         }},
        {"key= sets root, low and high key", "key=48\nsample=x.wv\n", {}, {"x.wv"}, {"x.wv"}, {},
         [](SFZInstrumentLoader& t) {
             const Buffer* b = t.at(48);
             ASSERT_NE(b, nullptr);
             EXPECT_EQ(b->noteNumber, 48);
             EXPECT_EQ(b->minimumNoteNumber, 48);
             EXPECT_EQ(b->maximumNoteNumber, 48);
             // Equal temperament with key 69 at 440 Hz: 440 * 2^((48 - 69) / 12) is about 130.81.
             EXPECT_NEAR(b->noteFrequency, 130.8128f, 1e-3f);
             EXPECT_EQ(t.at(49), nullptr);
         }},
        {"loop modes: none before the first, no_loop, any other",
         "key=10 sample=a.wav\nloop_mode=loop_continuous\nkey=20 loop_start=100 loop_end=3000 sample=b.wav\n"
         "loop_mode=no_loop\nkey=30 sample=c.wav\nloop_mode=one_shot\nkey=40 sample=d.wav\n",
         {"a.wav", "b.wav", "c.wav", "d.wav"}, {}, {"a.wav", "b.wav", "c.wav", "d.wav"}, {},
         [](SFZInstrumentLoader& t) {
             // The mode carries over from line to line: a.wav is read before any loop_mode, b.wav
             // under loop_continuous and c.wav under no_loop. In this reader one_shot turns
             // looping on just as loop_continuous does.
             EXPECT_FALSE(t.at(10)->isLooping);
             EXPECT_TRUE(t.at(20)->isLooping);
             EXPECT_EQ(t.at(20)->loopStartPoint, 100.0f);
             EXPECT_EQ(t.at(20)->loopEndPoint, 3000.0f);
             EXPECT_FALSE(t.at(30)->isLooping);
             EXPECT_TRUE(t.at(40)->isLooping);
         }},
        {"<global> resets keys, velocities and loop points but not the loop mode",
         "lokey=5 hikey=6 lovel=3 hivel=4 loop_mode=loop_continuous loop_start=10\n<global>\nsample=a.wav\n",
         {"a.wav"}, {}, {"a.wav"}, {},
         [](SFZInstrumentLoader& t) {
             // Key 100 and velocity 127 lie outside the ranges 5 to 6 and 3 to 4 set before
             // <global>, so finding a buffer here already shows that both ranges were widened
             // again.
             const Buffer* b = t.at(100, 127);
             ASSERT_NE(b, nullptr);
             EXPECT_EQ(b->minimumNoteNumber, 0);
             EXPECT_EQ(b->maximumNoteNumber, 127);
             EXPECT_EQ(b->minimumVelocity, 0);
             EXPECT_EQ(b->maximumVelocity, 127);
             EXPECT_TRUE(b->isLooping);
         }},
        {"<global> after sample= on the same line cancels the sample", "sample=a.wav <global>\n", {"a.wav"}, {}, {},
         {}, nullptr},
        {"values stay in force across lines", "<group> lokey=20 hikey=30 pitch_keycenter=25\n<region> sample=a.wav\n"
         "<region> lokey=31 hikey=40 sample=b.wav\n",
         {"a.wav", "b.wav"}, {}, {"a.wav", "b.wav"}, {},
         [](SFZInstrumentLoader& t) {
             // Keys 25 and 35 belong to different regions. The second region changes only the key
             // range, so its root stays 25, below its own lowest key of 31.
             EXPECT_EQ(t.at(25)->noteNumber, 25);
             EXPECT_EQ(t.at(35)->noteNumber, 25) << "the root key is inherited";
         }},
        {"comments only at the start of a line", "// sample=a.wav\nkey=20 // sample=b.wav\n", {"a.wav", "b.wav"}, {},
         {"b.wav"}, {}, nullptr},
        {"five-character AIFF and upper-case endings are ignored", "sample=a.aiff\nsample=b.WAV\nsample=c.WV\n",
         {"a.aiff", "b.WAV", "c.WV"}, {}, {}, {}, nullptr},
        {"a missing sample is skipped and reading goes on", "key=10 sample=missing.wav\nkey=20 sample=a.wav\n",
         {"a.wav"}, {}, {"a.wav"}, {"missing.wav"},
         [](SFZInstrumentLoader& t) { EXPECT_NE(t.at(20), nullptr); }},
        {"a missing compressed sample is skipped", "key=10 sample=gone.wv\nkey=20 sample=a.wav\n", {"a.wav"}, {},
         {"a.wav"}, {"gone.wv"}, nullptr},
        {"malformed values are skipped", "lokey=abc hikey=99999999999 lovel=1.5 hivel loop_start=x loop_end= sample\n"
         "loop_mode=loop key=+12 loop_start=1e3 sample=a.wav\n",
         {"a.wav"}, {}, {"a.wav"}, {},
         [](SFZInstrumentLoader& t) {
             // key=+12 is accepted with its sign and sets all three keys to 12, and loop_start=1e3
             // is read as 1000. The others change nothing: lovel=1.5 is not cut to 1, and the bare
             // hivel leaves the top velocity at 127, which this lookup needs.
             const Buffer* b = t.at(12, 127);
             ASSERT_NE(b, nullptr);
             EXPECT_EQ(b->maximumNoteNumber, 12);
             EXPECT_EQ(b->minimumVelocity, 0);
             EXPECT_EQ(b->loopStartPoint, 1000.0f);
         }},
        {"a sample path that is only blanks loads nothing", "sample=   \n", {}, {}, {}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh folder, a .wv left by an earlier case would win over this case's .wav of
        // the same name, as with c4 in the first two cases.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        float level = 0.1f;
        // The level rises before each write, so the first WAV gets 0.2 and the second 0.3. WavPack
        // files keep the helper's own level, which the sibling case expects to be 0.25.
        for (const std::string& name : c.wav) writeWav(name, level += 0.1f);
        for (const std::string& name : c.wv) writeWv(name);
        ::testing::internal::CaptureStdout();
        const VLSFZLoadResult result = loadSFZAndFixBackslash(*sampler, writeText("Instrument.sfz", c.sfz));
        ::testing::internal::GetCapturedStdout();
        // Holds even for the cases that load nothing, because fileRead speaks of the SFZ text and
        // not of its samples.
        EXPECT_TRUE(result.fileRead);
        EXPECT_EQ(names(result.loaded), c.loaded);
        EXPECT_EQ(names(result.failed), c.failed);
        // Checked after every case, since a load that brings in no sample must leave the key map
        // valid too.
        EXPECT_TRUE(core().isKeyMapValid());
        EXPECT_FALSE(core().stoppingAllVoices) << "the voices are restarted";
        if (c.check) c.check(*this);
    }
}

TEST_F(SFZInstrumentLoader, CRLFLineEndsLoadAsLFLineEnds) {
    writeWav("a.wav", 0.3f);
    writeWav("b.wav", 0.6f);
    // Each region line ends with its sample name, so a carriage return left on the line would
    // become part of the path and the file would not be found.
    const std::string lf = "<group> lokey=0 hikey=59 pitch_keycenter=48\n<region> sample=a.wav\n"
                           "<group> lokey=60 hikey=127 pitch_keycenter=72\n<region> loop_mode=loop sample=b.wav\n";
    std::string crlf;
    for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    const auto first = loadSFZAndFixBackslash(*sampler, writeText("lf.sfz", lf));
    const Buffer* low = at(30);
    const Buffer* high = at(90);
    ASSERT_TRUE(low && high);
    // The levels are copied out now because low and high point at buffers of the first load; after
    // the second load the keys are looked up afresh.
    const float lowLevel = levelOf(low), highLevel = levelOf(high);
    const auto second = loadSFZAndFixBackslash(*sampler, writeText("crlf.sfz", crlf));
    EXPECT_EQ(names(first.loaded), names(second.loaded));
    ASSERT_NE(at(30), nullptr);
    EXPECT_EQ(levelOf(at(30)), lowLevel);
    EXPECT_EQ(at(90)->noteNumber, 72);
    EXPECT_EQ(levelOf(at(90)), highLevel);
    EXPECT_TRUE(at(90)->isLooping);
}

TEST_F(SFZInstrumentLoader, AFileThatCannotBeReadOrLoadsNoSampleIsLoggedAndKeepsTheSamplesInForce) {
    struct Refused {
        const char* name;
        std::function<std::filesystem::path(SFZInstrumentLoader&)> make;
        // Expected fileRead: false when the text itself could not be read, true when it was read
        // but brought in no sample. In both cases succeeded() is false.
        bool read;
        const char* why;
    };
    // The byte E9 followed by a dot is not valid UTF-8, so that text is refused as a whole. The
    // folder case has a path that exists and carries the right ending, yet cannot be opened as a
    // file.
    const Refused cases[] = {
        {"missing", [](SFZInstrumentLoader& t) { return t.dir / "nothing.sfz"; }, false, "no such file"},
        {"not UTF-8", [](SFZInstrumentLoader& t) { return t.writeText("latin1.sfz", "sample=caf\xE9.wav\n"); }, false,
         "text encoding"},
        {"a folder", [](SFZInstrumentLoader& t) {
             std::filesystem::create_directories(t.dir / "folder.sfz");
             return t.dir / "folder.sfz";
         }, false, "couldn't be opened"},
        {"its only sample is missing",
         [](SFZInstrumentLoader& t) { return t.writeText("hollow.sfz", "key=60 sample=gone.wav\n"); }, true,
         "names no sample that loads"},
        {"it names no sample", [](SFZInstrumentLoader& t) { return t.writeText("bare.sfz", "// nothing\nkey=60\n"); },
         true, "names no sample that loads"},
    };
    // A sound at level 0.5 is put in force first. Its text sets no keys, so it covers key 60,
    // where it must still be found after each refused load.
    writeWav("a.wav", 0.5f);
    loadSFZAndFixBackslash(*sampler, writeText("good.sfz", "sample=a.wav\n"));
    ASSERT_NE(at(60), nullptr);
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = c.make(*this);
        // A new capture for each case, so that a line logged by an earlier case cannot satisfy the
        // search below.
        platform::CapturedLog log;
        const VLSFZLoadResult result = loadSFZAndFixBackslash(*sampler, file);
        EXPECT_EQ(result.fileRead, c.read);
        EXPECT_FALSE(result.succeeded());
        EXPECT_NEAR(levelOf(at(60)), 0.5f, 1e-4f) << "the earlier samples stay in force";
        EXPECT_TRUE(core().isKeyMapValid());
        EXPECT_FALSE(core().stoppingAllVoices);
        bool logged = false;
        // All three fragments must stand in the same entry; fragments spread over several entries
        // do not count.
        for (const auto& e : log.entries())
            logged |= e.message.find("loadSFZAndFixBackslash(url:)") != std::string::npos &&
                      e.message.find(file.filename().string()) != std::string::npos &&
                      e.message.find(c.why) != std::string::npos;
        EXPECT_TRUE(logged) << "one line under the loader's name names the file and says why";
    }
    // A later good load still takes over.
    writeWav("b.wav", 0.25f);
    EXPECT_TRUE(loadSFZAndFixBackslash(*sampler, writeText("other.sfz", "sample=b.wav\n")).succeeded());
    EXPECT_NEAR(levelOf(at(60)), 0.25f, 1e-4f);
}

TEST_F(SFZInstrumentLoader, ABrokenSampleIsLoggedAtErrorLevelAndSkipped) {
    writeText("broken.wav", "RIFF....WAVEfmt garbage");
    writeWav("good.wav");
    writeText("broken2.wv", "wvpk not really");
    {
        // Opening for writing and closing at once leaves a well-formed WAV with a header and no
        // frames, a different failure from the two files filled with text.
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        sf_close(sf_open((dir / "empty.wav").c_str(), SFM_WRITE, &info));
    }
    platform::CapturedLog log;
    ::testing::internal::CaptureStdout();
    // The good sample comes last, so loading it shows that three failures in a row do not end the
    // reading.
    const auto result = loadSFZAndFixBackslash(
        *sampler, writeText("i.sfz", "key=10 sample=broken.wav\nkey=11 sample=broken2.wv\nkey=12 sample=empty.wav\n"
                                     "key=20 sample=good.wav\n"));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(names(result.failed), (std::vector<std::string>{"broken.wav", "broken2.wv", "empty.wav"}));
    EXPECT_EQ(names(result.loaded), std::vector<std::string>{"good.wav"});
    int errors = 0;
    // The condition adds 0 or 1 for each entry, so the exact count also catches a failure that is
    // logged twice.
    for (const auto& e : log.entries())
        errors += e.type == OSLogType::error && e.message.find("Could not load sample") != std::string::npos;
    EXPECT_EQ(errors, 3) << "one error line per failed sample";
}

TEST_F(SFZInstrumentLoader, LoadedNotesPlayAtTheirPitchThroughTheEngine) {
    writeWav("a.wav", 0.5f);
    loadSFZAndFixBackslash(*sampler, writeText("i.sfz", "key=60 loop_mode=loop_continuous sample=a.wav\n"));
    play(sampler->avAudioNode());
    // Key 60 is the sample's root and 127 the top velocity, so the output is expected at the very
    // level written to the file.
    sampler->play(60, 127, 0, 0.0);
    auto buffer = render(512);
    EXPECT_NEAR(buffer->floatChannelData()[0][200], 0.5f, 1e-3f);
}

TEST_F(SFZInstrumentLoader, BothLoadersReadAnInstrumentOfGroupAndRegionLinesAlike) {
    // Keys on group lines; velocity, loop and the sample last on region lines.
    const std::string sfz =
        "// two zones with two layers each\n"
        "<group> lokey=0 hikey=59 pitch_keycenter=48\n"
        "<region> lovel=0 hivel=80 loop_mode=loop_continuous loop_start=200 loop_end=3900 sample=Soft Low.wav\n"
        "<region> lovel=81 hivel=127 loop_mode=loop_continuous loop_start=200 loop_end=3900 sample=Loud Low.wv\n"
        "<group> lokey=60 hikey=127 pitch_keycenter=72\n"
        "<region> lovel=0 hivel=127 loop_mode=no_loop sample=High.wav\n";
    // High exists in both forms, at 0.6 as WAV and 0.125 as WavPack, so its level tells which file
    // a loader picked.
    writeWav("Soft Low.wav", 0.2f);
    writeWv("Loud Low.wv");
    writeWav("High.wav", 0.6f);
    writeWv("High.wv", 0.125f);
    // Holds plain copies of the fields, because the second loader replaces the buffers that the
    // first pass looked at.
    struct Seen { int root; int lowVelocity; bool looping; float level; };
    std::vector<std::vector<Seen>> seen;
    std::vector<std::vector<std::string>> loaded;
    // Both write the same text to the same path, so the loader is the only difference between the
    // two passes.
    const std::function<VLSFZLoadResult()> loaders[] = {
        [&] { return sampler->loadSFZ(writeText("i.sfz", sfz)); },
        [&] { return loadSFZAndFixBackslash(*sampler, writeText("i.sfz", sfz)); },
    };
    for (const auto& load : loaders) {
        loaded.push_back(names(load().loaded));
        std::vector<Seen> s;
        // One probe for each region: velocity 50 falls in the layer 0 to 80, 100 in the layer 81
        // to 127, and key 90 in the upper zone.
        for (auto [note, velocity] : {std::pair{40u, 50u}, {40u, 100u}, {90u, 100u}}) {
            const Buffer* b = at(note, velocity);
            ASSERT_NE(b, nullptr);
            s.push_back({b->noteNumber, b->minimumVelocity, b->isLooping, b->samples[10]});
        }
        seen.push_back(s);
    }
    EXPECT_EQ(loaded[0], (std::vector<std::string>{"Soft Low.wav", "Loud Low.wv", "High.wv"}));
    EXPECT_EQ(loaded[0], loaded[1]);
    for (std::size_t i = 0; i < seen[0].size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[0][i].root, seen[1][i].root);
        EXPECT_EQ(seen[0][i].lowVelocity, seen[1][i].lowVelocity);
        EXPECT_EQ(seen[0][i].looping, seen[1][i].looping);
        // Exact equality is fair here, as both loaders take the sample from the same file.
        EXPECT_EQ(seen[0][i].level, seen[1][i].level);
    }
    EXPECT_EQ(seen[0][2].level, 0.125f) << "the compressed sibling of High.wav";
}

TEST_F(SFZInstrumentLoader, TheRenderThreadStaysFreeOfAllocationsWhileNotesPlayAndASoundLoads) {
    writeWav("a.wav", 0.5f);
    writeWv("b.wv", 0.25f);
    const auto first = writeText("first.sfz", "loop_mode=loop_continuous sample=a.wav\n");
    const auto second = writeText("second.sfz", "loop_mode=loop_continuous sample=b.wv\n");
    loadSFZAndFixBackslash(*sampler, first);
    play(sampler->avAudioNode());
    for (std::uint8_t note : {60, 64, 67}) sampler->play(note, 100, 0, 0.0);
    // Rendered once before the watch exists, so whatever starting up allocates is not counted.
    render(256);
    testkit::RenderAllocationWatch watch;
    for (int i = 0; i < 6; ++i) {
        // Even turns load the second sound and odd turns the first, so each load differs from the
        // sound in force. Notes started on earlier turns are not stopped here before the change.
        loadSFZAndFixBackslash(*sampler, i % 2 == 0 ? second : first);
        sampler->play(static_cast<std::uint8_t>(70 + i), 100, 0, 0.0);
        render(256);
        render(256);
    }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    // Guards against counts that are zero merely because nothing was sounding.
    auto buffer = render(256);
    EXPECT_NE(buffer->floatChannelData()[0][100], 0.0f) << "the last notes sound from the new sound";
}
