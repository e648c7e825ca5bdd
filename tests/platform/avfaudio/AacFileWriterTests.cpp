/*
 * Round-trip tests for AAC encoding: two sine channels are written to an .m4a in a scratch folder,
 * inspected with ffprobe, then decoded and compared with the source. The ffprobe command must be
 * available to the shell. The remaining tests check that bad input to the writer or the decoder
 * comes back as an error.
 */
#include "platform/avfaudio/AacFileWriter.hpp"
#include "platform/avfaudio/MediaDecoder.hpp"
#include "ScratchFolder.hpp"
#include "support/CommandOutput.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::AacFileWriter;
using platform::MediaDecoder;

using avfaudiotest::ScratchFolder;

// The channels differ in frequency and level, so swapped or duplicated channels would ruin the
// signal-to-noise ratio.
std::vector<std::vector<float>> sines(double rate, std::int64_t frames) {
    std::vector<std::vector<float>> c(2, std::vector<float>(static_cast<std::size_t>(frames)));
    for (std::int64_t i = 0; i < frames; ++i) {
        c[0][static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * i / rate));
        c[1][static_cast<std::size_t>(i)] = static_cast<float>(0.3 * std::sin(2 * M_PI * 1000 * i / rate));
    }
    return c;
}

// Signal-to-noise ratio in dB of `decoded` against `reference` over the frames both hold.
double snrDb(const std::vector<float>& reference, const std::vector<float>& decoded) {
    double signal = 0, noise = 0;
    const std::size_t n = std::min(reference.size(), decoded.size());
    // Adding to i instead of subtracting from n avoids unsigned wrap-around for short input. With
    // 44100 frames, indices 2048 to 40003 are compared.
    for (std::size_t i = 2048; i + 4096 < n; ++i) {  // edges hold the codec's ramp-in and -out
        signal += reference[i] * reference[i];
        noise += (reference[i] - decoded[i]) * (reference[i] - decoded[i]);
    }
    // The floor on noise prevents division by zero when both signals are identical. A result of 25
    // dB means the signal has about 316 times the energy of the error.
    return 10 * std::log10(signal / std::max(noise, 1e-30));
}

std::string probe(const fs::path& file, const char* entries) {
    // With nw=1 the output is plain key=value lines, which the caller searches as substrings.
    // Error output is merged in so that it appears in the failure message.
    const std::string command = std::string("ffprobe -v error -of default=nw=1 -show_entries ") +
                                entries + " '" + file.string() + "' 2>&1";
    return testkit::commandOutput(command);
}

TEST(AacFileWriter, writesAnM4aThatFFmpegReadsBackCloseToTheSource) {
    struct Case {
        double rate;
        int expectedRate;
    };
    // The 96000 case expects the file at 48000; the other rates must be kept.
    const Case cases[] = {{44100, 44100}, {48000, 48000}, {96000, 48000}, {22050, 22050}};
    ScratchFolder folder("aac-tests");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const auto frames = static_cast<std::int64_t>(c.rate);  // one second
        const auto source = sines(c.rate, frames);
        // Every case uses the same name, so the writer has to replace the file left by the
        // previous one.
        const fs::path path = folder.path / "take.m4a";
        auto written = AacFileWriter::write(path, source, c.rate);
        ASSERT_TRUE(written) << written.error();

        const std::string info = probe(path, "format_tags=major_brand:stream=codec_name,profile,sample_rate,channels");
        EXPECT_NE(info.find("codec_name=aac"), std::string::npos) << info;
        EXPECT_NE(info.find("profile=LC"), std::string::npos) << info;
        EXPECT_NE(info.find("channels=2"), std::string::npos) << info;
        EXPECT_NE(info.find("sample_rate=" + std::to_string(c.expectedRate)), std::string::npos) << info;
        EXPECT_NE(info.find("major_brand=M4A"), std::string::npos) << info;

        auto decoded = MediaDecoder::decode(path);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->sampleRate, c.expectedRate);
        ASSERT_EQ(decoded->channels.size(), 2u);
        // One second must come back exactly. AAC-LC codes 1024 frames per packet, so 44100 frames
        // need at least 44 packets, or 45056 frames, and the excess must not show.
        EXPECT_EQ(decoded->frames(), c.expectedRate);  // priming and padding trimmed
        // After a rate change, samples with the same index no longer represent the same instant,
        // so the comparison would mean nothing.
        if (c.rate == c.expectedRate) {
            EXPECT_GT(snrDb(source[0], decoded->channels[0]), 25.0);
            EXPECT_GT(snrDb(source[1], decoded->channels[1]), 25.0);
        }
    }
}

TEST(AacFileWriter, refusesInputItCannotEncode) {
    ScratchFolder folder("aac-tests");
    // Three separate refusals: no channels, a zero sample rate, and a parent folder that does not
    // exist.
    EXPECT_FALSE(AacFileWriter::write(folder.path / "none.m4a", {}, 44100));
    EXPECT_FALSE(AacFileWriter::write(folder.path / "rate.m4a", sines(44100, 10), 0));
    EXPECT_FALSE(AacFileWriter::write(folder.path / "missing" / "x.m4a", sines(44100, 10), 44100));
}

TEST(MediaDecoder, reportsAnErrorForFilesThatAreNotMedia) {
    ScratchFolder folder("aac-tests");
    // The media extension on plain text means the decoder has to judge the content, not the name.
    const fs::path junk = folder.write("junk.m4a", "not a media file");
    EXPECT_FALSE(MediaDecoder::decode(junk));
    EXPECT_FALSE(MediaDecoder::decode(folder.path / "missing.m4a"));
}

}  // namespace
