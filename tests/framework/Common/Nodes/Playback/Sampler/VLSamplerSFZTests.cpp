/*
 * Drives the sampler's SFZ loading with small instrument files and WAVs written to a folder, then
 * checks what came out. The load result names the samples that loaded or failed, key and velocity
 * lookups show the mapping the core ended up with, and captured log lines show what was reported.
 * The last test also renders audio, so damaged sample data is followed from the file to the
 * output.
 */
#include "framework/Common/Nodes/Playback/Sampler/SFZTesting.hpp"

#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using samplertest::SFZFolder;
using Buffer = VeloraCore::MappedSampleBuffer;

namespace {

class VLSamplerSFZ : public SFZFolder {
protected:
    // Matches by substring, so a test can pin the stable part of a line without its prefix or
    // trailing values.
    bool loggedLine(const platform::CapturedLog& log, const std::string& text) {
        for (const auto& m : log.messages())
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
};

} // namespace

// Opcodes count only on lines that begin a group or region. The second group replaces the first
// one's keys, so b.wav sits on 50 to 60 with root 55, while both a.wav regions stay on key 48 and
// differ only in velocity.
TEST_F(VLSamplerSFZ, GroupLinesSetKeysAndEachRegionLoadsOneSample) {
    writeWav("a.wav", 0.2f);
    writeWav("b.wav", 0.4f);
    platform::CapturedLog log;
    const VLSFZLoadResult result = sampler->loadSFZ(writeText("i.sfz",
        "<group> key=48\n"
        "<region> lovel=0 hivel=64 sample=a.wav\n"
        "<region> lovel=65 hivel=127\n"
        "lokey=0 hikey=127 key=70\n"
        "<global> lokey=1\n"
        "<group> lokey=50 hikey=60 pitch_keycenter=55\n"
        "<region> loop_mode=loop_continuous loop_start=10 loop_end=3000 sample=b.wav\n"));
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(names(result.loaded), (std::vector<std::string>{"a.wav", "a.wav", "b.wav"}))
        << "a region without a sample reuses the last one";
    ASSERT_NE(at(48, 10), nullptr);
    EXPECT_EQ(at(48, 10)->maximumVelocity, 64);
    ASSERT_NE(at(48, 100), nullptr);
    EXPECT_EQ(at(48, 100)->minimumVelocity, 65) << "the second region has the second line's velocities";
    // Key 47 would be covered if the loose line's lokey=0 or the global line's lokey=1 had reached
    // a region.
    EXPECT_EQ(at(47, 10), nullptr) << "opcodes off group and region lines change nothing";
    const Buffer* b = at(52, 100);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->noteNumber, 55);
    EXPECT_TRUE(b->isLooping);
    EXPECT_EQ(b->loopEndPoint, 3000.0f);
    // 130.81279 is the equal-tempered frequency of note 48: 440 * 2^((48 - 69) / 12).
    EXPECT_TRUE(loggedLine(log, "load 48 130.81279 NN range 48-48 vel 0-64 a.wav")) << "the load line";
    EXPECT_TRUE(loggedLine(log, "load 48 130.81279 NN range 48-48 vel 65-127 a.wav"));
}

TEST_F(VLSamplerSFZ, ValuesAreEightBitUnsignedAndBackslashesStay) {
    // A root of -1 marks a case that loads nothing, so the buffer lookup is skipped for it.
    struct Case { const char* name; std::string sfz; std::vector<std::string> loaded, failed; unsigned note; int root; };
    const Case cases[] = {
        {"a key above 255 is skipped", "<group> key=300\n<region> sample=a.wav\n", {"a.wav"}, {}, 60, 60},
        {"a key of 200 is taken", "<group> pitch_keycenter=200\n<region> sample=a.wav\n", {"a.wav"}, {}, 60, 200},
        {"a negative key is skipped", "<group> lokey=-1 pitch_keycenter=+61\n<region> sample=a.wav\n", {"a.wav"}, {}, 0, 61},
        {"backslashes are part of the name", "<region> sample=Sub\\a.wav\n", {}, {"Sub\\a.wav"}, 0, -1},
        {"no region names a sample", "<group> key=60\n<region> lovel=1\n", {}, {}, 0, -1},
    };
    for (const Case& c : cases) {
        // A skipped value leaves the default in place. With key=300 the region still spans its
        // default keys and has root 60, and with lokey=-1 the range still starts at 0, which is
        // why that case looks up note 0.
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        writeWav("a.wav");
        // This file exists so that turning the backslash into a slash would find it. The load is
        // expected to fail under the literal name instead.
        writeWav("Sub/a.wav");
        writeText("i.sfz", c.sfz);
        const VLSFZLoadResult result = sampler->loadSFZ(dir, "i.sfz");
        EXPECT_EQ(names(result.loaded), c.loaded);
        EXPECT_EQ(names(result.failed), c.failed);
        if (c.root >= 0) {
            ASSERT_NE(at(c.note), nullptr);
            EXPECT_EQ(at(c.note)->noteNumber, c.root);
        }
    }
}

TEST_F(VLSamplerSFZ, AnUnreadableFileIsLoggedAndLeavesTheSamplesAndVoicesAsTheyWere) {
    writeWav("a.wav");
    ASSERT_TRUE(sampler->loadSFZ(writeText("i.sfz", "<region> sample=a.wav\n")).succeeded());
    ASSERT_NE(at(60), nullptr);
    // Capturing starts after the good load, so the message found below can only come from the
    // failed one.
    platform::CapturedLog log;
    const VLSFZLoadResult result = sampler->loadSFZ(dir / "missing.sfz");
    EXPECT_FALSE(result.fileRead);
    EXPECT_TRUE(loggedLine(log, "Could not load SFZ: "));
    EXPECT_NE(at(60), nullptr);
    // A valid key map and no pending voice stop mean the read failed before the loader touched the
    // playing state.
    EXPECT_TRUE(core().isKeyMapValid());
    EXPECT_FALSE(core().stoppingAllVoices);
}

TEST_F(VLSamplerSFZ, DamagedFloatSamplesLoadAsSilenceWithALogLineAndTheNotesStayFinite) {
    // A 32-bit float WAV of a 0.5 sine whose frames 1000 to 1299 hold 1e26, -1e26, NaN and
    // infinities, and whose frames 2000 to 2099 hold 2.0 (float headroom, kept).
    const std::filesystem::path path = dir / "damaged.wav";
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> frames(8000);
    const float damage[] = {1e26f, -1e26f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 2e6f};
    // The six damage values repeat over 300 frames, 50 of each. 2e6 is finite but still beyond the
    // accepted limit, so it counts towards the 300 in the log line.
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = i >= 1000 && i < 1300 ? damage[i % 6]
                    : i >= 2000 && i < 2100 ? 2.0f
                                            : static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * double(i) / 44100.0));
    sf_write_float(file, frames.data(), static_cast<sf_count_t>(frames.size()));
    sf_close(file);

    platform::CapturedLog log;
    ASSERT_TRUE(sampler->loadSFZ(writeText("d.sfz", "<region> lokey=0 hikey=127 pitch_keycenter=69 sample=damaged.wav\n"))
                    .succeeded());
    EXPECT_TRUE(loggedLine(log, "\"damaged.wav\" holds 300 samples that are not finite or beyond"));
    const Buffer* loaded = at(69, 127);
    ASSERT_NE(loaded, nullptr);
    for (std::size_t i = 1000; i < 1300; ++i) ASSERT_EQ(loaded->samples[i], 0.0f) << "frame " << i;
    // Values above 1.0 are not clipped; only those past the limit or not finite become 0.
    EXPECT_EQ(loaded->samples[2050], 2.0f);
    EXPECT_NEAR(loaded->samples[500], frames[500], 1e-6f);

    play(sampler->avAudioNode());
    for (std::uint8_t note : {60, 64, 67, 69}) sampler->play(note, 127, 0, 0.0);
    float peak = 0;
    // 20 cycles of 512 make 10240 frames. Note 60 lies nine semitones below the root and reads at
    // about 0.595 speed, so at the file's own rate it gets some 6000 frames in and, like the
    // faster notes, crosses the damaged stretch.
    for (int cycle = 0; cycle < 20; ++cycle) {
        auto buffer = render(512);
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t f = 0; f < 512; ++f) {
                const float v = buffer->floatChannelData()[c][f];
                ASSERT_TRUE(std::isfinite(v)) << "cycle " << cycle << " frame " << f;
                peak = std::max(peak, std::fabs(v));
            }
    }
    // The largest value left in the sample is 2.0, so four voices at full level add up to 8 at
    // most. One surviving 1e26 would break this bound even though it is finite.
    EXPECT_LE(peak, 4 * 2.0f) << "four notes of the sample at most";
}
