/*
 * Checks the WavPack decoder on files packed from fixtures, and on one from the command line
 * encoder when it is installed. Decoding yields interleaved floats with channel count, frame count
 * and sample rate, or no value when the file is refused. Failures are observed through two
 * separate channels, standard output for files that do not open and the error log for bad lengths
 * or content. The last test goes through the bridge, where the interleaved result is split into
 * one block per channel for the core.
 */
#include "framework/Common/Nodes/Playback/Sampler/VLWavPackSample.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/Playback/Sampler/SamplerTesting.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSamplerBridge.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSamplerDSP.hpp"
#include "framework/Common/Nodes/Playback/Sampler/WavPackFixtures.hpp"
#include "framework/core/Sampler/MappedSampleBuffer.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace samplertest;
namespace fs = std::filesystem;

namespace {

class VLWavPackSampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests that look for log lines depend on this switch, so it is turned on before each
        // test.
        VLSettings::setEnableLogging(true);
        // Process id and test name keep the folders of tests running in parallel apart, since
        // TearDown deletes the whole folder.
        dir = fs::path(::testing::TempDir()) /
              ("wavpack-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path write(const std::string& name, const WavPackFixture& fixture) {
        const fs::path path = dir / name;
        // A gtest ASSERT cannot be used in a function that returns a value, so a failed write is
        // recorded here and the path is returned anyway.
        EXPECT_TRUE(writeWavPack(path, fixture));
        return path;
    }

    // The text must occur in an entry of error type; the same words logged at another level do not
    // count.
    static bool logged(const platform::CapturedLog& log, const std::string& text) {
        for (const auto& e : log.entries())
            if (e.message.find(text) != std::string::npos && e.type == OSLogType::error) return true;
        return false;
    }

    fs::path dir;
};

} // namespace

// The divisor is 2^(bits - 1). 16384 / 32768, 4194304 / 8388608 and 64 / 128 all give 0.5, the
// lowest integer gives exactly -1, and the highest stays one step below 1.
TEST_F(VLWavPackSampleTest, IntegerSamplesAreScaledByTheirBitDepth) {
    struct Case {
        const char* name;
        int channels;
        int bits;
        std::vector<std::int32_t> samples;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"16-bit mono", 1, 16, {0, 16384, -32768, 32767}, {0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}},
        {"24-bit stereo", 2, 24, {4194304, -4194304, 8388607, 1}, {0.5f, -0.5f, 8388607.0f / 8388608.0f, 1.0f / 8388608.0f}},
        {"8-bit mono", 1, 8, {64, -128}, {0.5f, -1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavPackFixture f;
        f.channels = c.channels;
        f.bitsPerSample = c.bits;
        f.sampleRate = 48000;
        f.samples = c.samples;
        const auto decoded = VLWavPackSample::decode(write("int.wv", f).c_str());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->channelCount, c.channels);
        EXPECT_EQ(decoded->sampleRate, 48000.0f);
        // samples counts single values, so the four values of the stereo case make two frames.
        EXPECT_EQ(decoded->frameCount, static_cast<int>(c.samples.size()) / c.channels);
        ASSERT_EQ(decoded->samples.size(), c.expected.size());
        // Exact comparison works because integers of up to 24 bits fit a float's significand and
        // dividing by a power of two does not round.
        for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(decoded->samples[i], c.expected[i]) << i;
    }
}

TEST_F(VLWavPackSampleTest, FloatSamplesAreTakenBitForBit) {
    const float values[] = {0.25f, -1.75f, 3.0e-3f, -0.0f, 123.5f, std::numeric_limits<float>::denorm_min()};
    WavPackFixture f;
    f.bitsPerSample = 32;
    f.isFloat = true;
    // The fixture stores 32-bit integers, so each float is passed by its bit pattern, not
    // converted by value.
    for (float v : values) f.samples.push_back(std::bit_cast<std::int32_t>(v));
    const auto decoded = VLWavPackSample::decode(write("float.wv", f).c_str());
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->samples.size(), std::size(values));
    // Comparing bits catches what float equality would miss: -0.0 equals 0.0, so a lost sign would
    // go unnoticed. The denormal shows whether tiny values are flushed to zero.
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(decoded->samples[i]), std::bit_cast<std::uint32_t>(values[i])) << i;
}

TEST_F(VLWavPackSampleTest, DamagedFloatSamplesDecodeAsSilenceWithALoggedLine) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Five values are replaced: NaN, both infinities, 1e26 and 2e6. -2.0 and 32768.0 lie outside
    // the usual -1 to 1 range but within the 1e6 limit, so they are kept unscaled.
    const float values[] = {0.25f, nan, inf, 1e26f, -2.0f, 2e6f, -inf, 32768.0f};
    const float expected[] = {0.25f, 0.0f, 0.0f, 0.0f, -2.0f, 0.0f, 0.0f, 32768.0f};
    WavPackFixture f;
    f.bitsPerSample = 32;
    f.isFloat = true;
    for (float v : values) f.samples.push_back(std::bit_cast<std::int32_t>(v));
    platform::CapturedLog log;
    const auto decoded = VLWavPackSample::decode(write("damaged.wv", f).c_str());
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->samples.size(), std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(decoded->samples[i], expected[i]) << i;
    EXPECT_TRUE(logged(log, "5 samples are not finite or beyond +-1e6; they load as 0"));
}

TEST_F(VLWavPackSampleTest, MoreThanTwoChannelsAreReducedToTwo) {
    WavPackFixture f;
    f.channels = 4;
    for (int frame = 0; frame < 100; ++frame)
        for (int c = 0; c < 4; ++c) f.samples.push_back((c + 1) * 1024);
    const auto decoded = VLWavPackSample::decode(write("quad.wv", f).c_str());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->channelCount, 2);
    EXPECT_EQ(decoded->samples.size(), 200u);
    for (std::size_t frame = 0; frame < 100; ++frame) {
        ASSERT_EQ(decoded->samples[2 * frame], 1024.0f / 32768.0f) << frame;
        ASSERT_EQ(decoded->samples[2 * frame + 1], 2048.0f / 32768.0f) << frame;
    }
}

TEST_F(VLWavPackSampleTest, AFileFromTheCommandLineEncoderDecodesToItsSamples) {
    // The shell returns non-zero when the command is not found; the test is then skipped rather
    // than failed.
    if (std::system("command -v wavpack >/dev/null 2>&1") != 0) GTEST_SKIP() << "no wavpack command";
    const fs::path wav = dir / "tone.wav";
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::vector<short> pcm(2 * 2000);
    // A ramp in steps of 37 that wraps over the 16-bit range: it starts at -32768, reaches 32759
    // at index 1771 and continues from -32740. Both signs and values near both extremes are
    // covered.
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<short>((static_cast<int>(i) * 37) % 65536 - 32768);
    SNDFILE* out = sf_open(wav.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr);
    sf_write_short(out, pcm.data(), static_cast<sf_count_t>(pcm.size()));
    sf_close(out);
    const fs::path wv = dir / "tone.wv";
    // The -y option answers the encoder's prompts, so the command cannot stop to wait for input.
    // The single quotes keep a path with spaces in one piece.
    ASSERT_EQ(std::system(("wavpack -q -y '" + wav.string() + "' -o '" + wv.string() + "'").c_str()), 0);
    const auto decoded = VLWavPackSample::decode(wv.c_str());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->channelCount, 2);
    EXPECT_EQ(decoded->frameCount, 2000);
    ASSERT_EQ(decoded->samples.size(), pcm.size());
    // 16-bit PCM is packed losslessly, so every value must come back exactly as pcm / 32768.
    for (std::size_t i = 0; i < pcm.size(); ++i) ASSERT_EQ(decoded->samples[i], pcm[i] / 32768.0f) << i;
}

TEST_F(VLWavPackSampleTest, AFileThatCannotBeOpenedIsReportedOnStandardOutput) {
    const fs::path path = dir / "not-wavpack.wv";
    std::ofstream(path) << "this is not a WavPack file";
    ::testing::internal::CaptureStdout();
    const auto decoded = VLWavPackSample::decode(path.c_str());
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(decoded.has_value());
    // rfind with position 0 can match only at the start, so this is a prefix test. The reason that
    // follows the path comes from the decoder and is left open.
    EXPECT_EQ(printed.rfind("Wavpack error loading " + path.string() + ": ", 0), 0u) << printed;
    EXPECT_EQ(printed.back(), '\n');
}

TEST_F(VLWavPackSampleTest, LengthsThatCannotBeTrustedAreRefusedWithALoggedError) {
    // The encoder writes the declared length into the header whatever it packs (it refuses to declare 0).
    struct Case { const char* name; int channels; std::int64_t declared; };
    // Each length is past what a signed 32-bit count can hold. 2^30 stereo frames would fit as
    // frames, but they make 2^31 samples, one more than the maximum, so the limit has to apply
    // after multiplying by the channels.
    const Case cases[] = {{"2^32 mono frames", 1, std::int64_t(1) << 32},
                          {"2^31 mono frames", 1, std::int64_t(1) << 31},
                          {"2^30 stereo frames", 2, std::int64_t(1) << 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavPackFixture f;
        f.channels = c.channels;
        // Only 1000 values are really packed, so the header's length is far larger than the data
        // behind it.
        f.samples.assign(1000, 1000);
        f.declaredFrames = c.declared;
        const fs::path path = write("length.wv", f);
        // A new capture for each case, so an error logged by an earlier case cannot satisfy this
        // one.
        platform::CapturedLog log;
        ::testing::internal::CaptureStdout();
        const auto decoded = VLWavPackSample::decode(path.c_str());
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(decoded.has_value());
        EXPECT_TRUE(logged(log, "length is unknown, zero or too large")) << printed;
    }
}

TEST_F(VLWavPackSampleTest, ATruncatedFileNeverReadsPastWhatWasDecoded) {
    WavPackFixture f;
    // The largest product, 199999 * 7919, is 1583792081 and still fits an int. It leaves 32081
    // modulo 60000, so the last sample packed is 2081, not zero.
    for (int i = 0; i < 200000; ++i) f.samples.push_back(static_cast<std::int32_t>((i * 7919) % 60000 - 30000));
    const fs::path path = write("long.wv", f);
    fs::resize_file(path, fs::file_size(path) / 2);
    platform::CapturedLog log;
    ::testing::internal::CaptureStdout();
    const auto decoded = VLWavPackSample::decode(path.c_str());
    ::testing::internal::GetCapturedStdout();
    // Refusing the file and returning a partial decode are both accepted. In the second case the
    // buffer keeps the full declared length, and its last value must be 0 where the intact file
    // holds 2081, which shows that the tail was filled rather than decoded.
    if (!decoded) SUCCEED() << "refused";
    else {
        ASSERT_EQ(decoded->samples.size(), 200000u);
        EXPECT_TRUE(logged(log, "frames could be decoded")) << "the short read is logged";
        EXPECT_EQ(decoded->samples.back(), 0.0f) << "what was not decoded is silent";
    }
}

TEST_F(VLWavPackSampleTest, TheBridgeLoadsTheDecodedSampleInterleaved) {
    WavPackFixture f;
    f.channels = 2;
    f.bitsPerSample = 24;
    for (int i = 0; i < 500; ++i) {
        f.samples.push_back(4194304);
        f.samples.push_back(-2097152);
    }
    const fs::path path = write("stereo.wv", f);
    VLSamplerDSP kernel(kRate);
    VLSampleFileDescriptor d;
    // Borrows only the key mapping; the channel and frame counts expected below come from the
    // WavPack file, not from this mono description.
    d.sampleDescriptor = describeMono(constantSample(10, 0.0f)).sampleDescriptor;
    const std::string text = path.string();
    // The descriptor holds a bare pointer, so the string has to stay alive and unchanged until the
    // load call has returned.
    d.path = text.c_str();
    ASSERT_TRUE(doVLSamplerLoadCompressedFile(&kernel, d));
    doVLSamplerBuildKeyMap(&kernel);
    VeloraCore::MappedSampleBuffer* buffer = kernel.sampler.lookupSample(69, 64);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->channelCount, 2);
    EXPECT_EQ(buffer->sampleCount, 500);
    // Index 3 tells the layouts apart. In interleaved order it would be the right channel of frame
    // 1, -0.25, while in planar order it is the left channel of frame 3, 4194304 / 8388608 = 0.5.
    EXPECT_EQ(buffer->samples[3], 0.5f) << "planar in the core: the left channel first";
    EXPECT_EQ(buffer->samples[500 + 3], -0.25f);
    VLSampleFileDescriptor missing = d;
    const std::string gone = (dir / "gone.wv").string();
    missing.path = gone.c_str();
    ::testing::internal::CaptureStdout();
    // The copied descriptor differs only in its path, so the false result is due to the absent
    // file.
    EXPECT_FALSE(doVLSamplerLoadCompressedFile(&kernel, missing));
    ::testing::internal::GetCapturedStdout();
}
