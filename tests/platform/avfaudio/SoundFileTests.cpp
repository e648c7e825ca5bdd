/*
 * Writes sound files into a scratch folder and reads them back through `SoundFile`. The round trip
 * test runs one sequence for each container and encoding: make samples the encoding can hold,
 * create, write in two parts, close, reopen and compare exactly. The other tests cover integer
 * clipping and the requests that must fail. Lengths and read or write counts are in frames, while
 * the buffers hold interleaved samples, so offsets into them are multiplied by the channel count.
 */
#include "platform/avfaudio/SoundFile.hpp"
#include "ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::SoundFile;
namespace fs = std::filesystem;

using avfaudiotest::ScratchFolder;

// Interleaved samples that every encoding of `bits` bits holds exactly.
std::vector<float> exactRamp(int bits, std::int64_t frames, std::uint32_t channels) {
    // `frames` must be at least 2, because the ramp divides by `frames - 1`.
    std::vector<float> s(static_cast<std::size_t>(frames * channels));
    // For 16 bits this is 32768, so the ramp's `k` runs from -32768 at the first frame to 32767 at
    // the last.
    const double full = std::ldexp(1.0, bits - 1);
    for (std::int64_t i = 0; i < frames; ++i)
        for (std::uint32_t c = 0; c < channels; ++c) {
            // Steps across the whole range, both ends included.
            const double k = std::round(-full + (2 * full - 1) * static_cast<double>(i) / (frames - 1));
            // Odd channels get the mirrored ramp. `-k - 1` swaps -32768 and 32767 and stays in
            // range, where a plain `-k` would reach 32768. Dividing by a power of two is exact,
            // and a float's 24 significant bits hold every step up to 24 bits.
            s[static_cast<std::size_t>(i * channels + c)] = static_cast<float>((c % 2 ? -k - 1 : k) / full);
        }
    return s;
}

TEST(SoundFile, writesAndReadsEveryLosslessEncodingSampleForSample) {
    struct Case {
        const char* name;
        SoundFile::Container container;
        SoundFile::Encoding encoding;
        int bits;  // 0: float data
        const char* extension;
    };
    // The int32 case uses a 24-bit ramp because a float can't hold every 32-bit step, and rounding
    // would break the exact comparison.
    const Case cases[] = {
        {"wav u8", SoundFile::Container::wav, SoundFile::Encoding::unsigned8, 8, "wav"},
        {"wav int16", SoundFile::Container::wav, SoundFile::Encoding::int16, 16, "wav"},
        {"wav int24", SoundFile::Container::wav, SoundFile::Encoding::int24, 24, "wav"},
        {"wav int32 (float-exact values)", SoundFile::Container::wav, SoundFile::Encoding::int32, 24, "wav"},
        {"wav float", SoundFile::Container::wav, SoundFile::Encoding::float32, 0, "wav"},
        {"aiff int16", SoundFile::Container::aiff, SoundFile::Encoding::int16, 16, "aif"},
        {"aifc int24 little-endian", SoundFile::Container::aifc, SoundFile::Encoding::int24, 24, "aifc"},
        {"aifc float", SoundFile::Container::aifc, SoundFile::Encoding::float32, 0, "aifc"},
        {"caf int16", SoundFile::Container::caf, SoundFile::Encoding::int16, 16, "caf"},
        {"caf float", SoundFile::Container::caf, SoundFile::Encoding::float32, 0, "caf"},
        {"flac int16", SoundFile::Container::flac, SoundFile::Encoding::int16, 16, "flac"},
        {"flac int24", SoundFile::Container::flac, SoundFile::Encoding::int24, 24, "flac"},
    };
    ScratchFolder folder("soundfile-tests");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t frames = 1000;
        const std::uint32_t channels = 2;
        std::vector<float> samples = c.bits ? exactRamp(c.bits, frames, channels)
                                            : std::vector<float>(frames * channels);
        // Float data peaks at about 1.5, beyond full scale, so an encoding that clipped it would
        // fail the comparison.
        if (!c.bits)
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)) * 1.5);
        // Cases with the same extension share this path, so each one replaces the file of the case
        // before.
        const fs::path path = folder.path / (std::string("case.") + c.extension);
        {
            // The inner scope ends the writer's life before the same path is opened for reading.
            auto file = SoundFile::create(path, {c.container, c.encoding, 44100, channels, false});
            ASSERT_TRUE(file) << file.error();
            ASSERT_TRUE((*file)->writeInterleaved(samples.data(), 600));
            // The second write must continue where the first ended: 600 frames of 2 channels put
            // its data at sample 1200.
            ASSERT_TRUE((*file)->writeInterleaved(samples.data() + 600 * channels, 400));
            EXPECT_EQ((*file)->length(), frames);
            ASSERT_TRUE((*file)->close());
        }
        auto file = SoundFile::openForReading(path);
        ASSERT_TRUE(file) << file.error();
        EXPECT_EQ((*file)->description().encoding, c.encoding);
        EXPECT_EQ((*file)->description().channelCount, channels);
        EXPECT_EQ((*file)->description().sampleRate, 44100);
        EXPECT_EQ((*file)->length(), frames);
        // Room for 4 more frames of 2 channels, so the read below can ask for 1004 frames and must
        // report just the 1000 that exist.
        std::vector<float> back(samples.size() + 8);
        auto read = (*file)->readInterleaved(back.data(), frames + 4);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(*read, frames);
        for (std::size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(back[i], samples[i]) << "sample " << i;
        // Reading at the end is a success with a count of 0, not an error.
        auto atEnd = (*file)->readInterleaved(back.data(), 10);
        ASSERT_TRUE(atEnd);
        EXPECT_EQ(*atEnd, 0);
    }
}

TEST(SoundFile, clipsIntegerWritesInsteadOfWrappingAround) {
    // The folder name is the same in each test of this process. Each test removes its folder when
    // it ends, so the next one starts with an empty one.
    ScratchFolder folder("soundfile-tests");
    const fs::path path = folder.path / "clip.wav";
    const float loud[] = {1.0f, -1.0f, 2.5f, -3.0f, NAN};
    {
        auto file = SoundFile::create(path, {SoundFile::Container::wav, SoundFile::Encoding::int16, 8000, 1});
        ASSERT_TRUE(file);
        ASSERT_TRUE((*file)->writeInterleaved(loud, 5));
        ASSERT_TRUE((*file)->close());
    }
    auto file = SoundFile::openForReading(path);
    ASSERT_TRUE(file);
    float back[5] = {};
    ASSERT_EQ(*(*file)->readInterleaved(back, 5), 5);
    // The int16 range is uneven: 1.0 would need 32768 and clips to 32767, while -1.0 maps exactly
    // to -32768. So 2.5 must come back as `top` and -3.0 as -1.0.
    const float top = 32767.0f / 32768.0f;
    EXPECT_EQ(back[0], top);
    EXPECT_EQ(back[1], -1.0f);
    EXPECT_EQ(back[2], top);
    EXPECT_EQ(back[3], -1.0f);
}

TEST(SoundFile, refusesFilesItCannotReadOrMake) {
    ScratchFolder folder("soundfile-tests");
    // The name and the first four bytes suggest a wave file, so the refusal has to come from the
    // content after them.
    const fs::path junk = folder.write("junk.wav", "RIFF this is not a wave file at all");
    EXPECT_FALSE(SoundFile::openForReading(junk));
    EXPECT_FALSE(SoundFile::openForReading(folder.path / "missing.wav"));
    EXPECT_FALSE(SoundFile::create(folder.path / "no-such-folder" / "x.wav",
                                   {SoundFile::Container::wav, SoundFile::Encoding::int16, 44100, 1}));
    // FLAC stores integer samples, so float data must be refused when the file is created.
    EXPECT_FALSE(SoundFile::create(folder.path / "x.flac",
                                   {SoundFile::Container::flac, SoundFile::Encoding::float32, 44100, 1}));
    // The container and encoding are a valid pair here, which leaves the channel count of 0 as the
    // reason to refuse.
    EXPECT_FALSE(SoundFile::create(folder.path / "x.wav",
                                   {SoundFile::Container::wav, SoundFile::Encoding::int16, 44100, 0}));
}

}  // namespace
