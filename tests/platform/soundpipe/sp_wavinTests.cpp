/*
 * Checks a WAV reader that returns a sample at a fractional index. writeFile() makes real files
 * with libsndfile in a scratch folder, and Reader owns the module that opens them. An index counts
 * interleaved samples rather than frames, so the same data written as mono or stereo must read
 * back alike. counting() gives each index its own value, which makes a read from a wrong position
 * visible after window changes, seeks and resets.
 */
#include "platform/soundpipe/sp_wavin.hpp"

#include "../avfaudio/ScratchFolder.hpp"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Writes interleaved `samples` as a float file of `format` and returns its path.
std::string writeFile(const avfaudiotest::ScratchFolder& folder, const char* name, int format, int channels,
                      int rate, const std::vector<float>& samples) {
    const std::string path = (folder.path / name).string();
    // libsndfile takes the rate, channels and format from this record when writing; the other
    // fields start at zero.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    // A fatal gtest assertion cannot be used in a function that returns a value, so the failure is
    // recorded above and the write skipped here.
    if (file) {
        // sf_writef_float counts frames, not samples: 3000 stereo samples are 1500 frames.
        sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
        // Closing completes the file, so it must happen before a reader opens the returned path.
        sf_close(file);
    }
    return path;
}

// Sample i of the test signal: distinct at every index, exact in 32-bit float.
std::vector<float> counting(std::size_t count) {
    std::vector<float> samples(count);
    // Dividing by a power of two only changes the exponent, so the values stay exact as long as
    // the index itself fits a float, up to 2^24.
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<float>(i) / 4096.0f;
    return samples;
}

struct Reader {
    sp_data* sp = nullptr;
    sp_wavin* wavin = nullptr;
    Reader() {
        sp_create(&sp);
        sp_wavin_create(&wavin);
    }
    ~Reader() {
        sp_wavin_destroy(&wavin);
        sp_destroy(&sp);
    }
    float at(double index) {
        // The start value of -1 tells a read that wrote nothing from one that wrote silence.
        float out = -1.0f;
        sp_wavin_get_sample(sp, wavin, &out, index);
        return out;
    }
};

constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

} // namespace

TEST(sp_wavin, OpensAWavFileAndReportsItsRateChannelsAndInterleavedCount) {
    avfaudiotest::ScratchFolder folder("sp_wavin-info");
    struct Case {
        const char* name;
        int channels;
        int rate;
        std::size_t frames;
    };
    const Case cases[] = {{"mono.wav", 1, 48000, 3000}, {"stereo.wav", 2, 22050, 1500}, {"empty.wav", 1, 44100, 0}};
    for (const Case& c : cases) {
        Reader reader;
        const auto path = writeFile(folder, c.name, kFloatWav, c.channels, c.rate, counting(c.frames * c.channels));
        ASSERT_EQ(sp_wavin_init(reader.sp, reader.wavin, path.c_str()), SP_OK) << c.name;
        EXPECT_EQ(reader.wavin->sr, c.rate) << c.name;
        EXPECT_EQ(reader.wavin->chans, c.channels) << c.name;
        // The size counts samples over all channels: 1500 stereo frames report 3000.
        EXPECT_EQ(reader.wavin->size, c.frames * c.channels) << c.name;
    }
}

TEST(sp_wavin, RefusesMissingUnreadableAndNonWavFiles) {
    avfaudiotest::ScratchFolder folder("sp_wavin-refused");
    const std::string missing = (folder.path / "missing.wav").string();
    const std::string text = folder.write("text.wav", "not a sound file at all").string();
    // This is a sound file that libsndfile itself can write, so refusing it shows that the
    // container is checked and not just whether the file opens.
    const std::string aiff = writeFile(folder, "tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 1, 44100, counting(100));
    for (const std::string& path : {missing, text, aiff}) {
        Reader reader;
        EXPECT_EQ(sp_wavin_init(reader.sp, reader.wavin, path.c_str()), SP_NOT_OK) << path;
        EXPECT_EQ(reader.wavin->file, nullptr) << path;
        EXPECT_EQ(reader.at(0.0), 0.0f) << "a reader without a file reads silence";
    }
    Reader reader;
    EXPECT_EQ(sp_wavin_init(reader.sp, reader.wavin, nullptr), SP_NOT_OK);
}

TEST(sp_wavin, ReadsFractionalIndicesByLinearInterpolationAcrossWindowsInEitherDirection) {
    avfaudiotest::ScratchFolder folder("sp_wavin-read");
    const std::size_t count = 5000;
    const auto samples = counting(count);
    // The 5000 samples become 5000 mono frames or 2500 stereo ones; the expected value at an index
    // is the same in both.
    for (int channels : {1, 2}) {
        Reader reader;
        const auto path = writeFile(folder, channels == 1 ? "m.wav" : "s.wav", kFloatWav, channels, 44100, samples);
        ASSERT_EQ(sp_wavin_init(reader.sp, reader.wavin, path.c_str()), SP_OK);
        // Forward through several windows, a jump back, window edges and odd offsets.
        const double indices[] = {0.0, 0.5, 1.25, 1022.5, 1023.0, 1023.75, 1024.0, 3999.9, 17.5, 2047.5, 4998.0, 4998.5};
        for (double index : indices) {
            // The sample after the whole index is needed too. The largest index, 4998.5, uses
            // samples 4998 and 4999, the last pair in the vector.
            const auto whole = static_cast<std::size_t>(std::floor(index));
            const double fraction = index - static_cast<double>(whole);
            // Index 1022.5 lies halfway between 1022/4096 and 1023/4096, so about 0.24963 is
            // expected.
            const double expected = samples[whole] + (samples[whole + 1] - samples[whole]) * fraction;
            EXPECT_NEAR(reader.at(index), expected, 1e-6) << channels << " channels, index " << index;
        }
    }
}

TEST(sp_wavin, IndicesOutsideTheFileReadSilence) {
    avfaudiotest::ScratchFolder folder("sp_wavin-outside");
    Reader reader;
    const auto path = writeFile(folder, "m.wav", kFloatWav, 1, 44100, std::vector<float>(100, 0.5f));
    ASSERT_EQ(sp_wavin_init(reader.sp, reader.wavin, path.c_str()), SP_OK);
    EXPECT_EQ(reader.at(-1.0), 0.0f);
    EXPECT_EQ(reader.at(100.0), 0.0f);
    EXPECT_EQ(reader.at(1e12), 0.0f);
    EXPECT_EQ(reader.at(std::nan("")), 0.0f);
    // Index 99.5 lies halfway between the last sample, 0.5, and the 0 after it.
    EXPECT_FLOAT_EQ(reader.at(99.5), 0.25f) << "the last sample fades toward the silence after it";
}

TEST(sp_wavin, SeekingAndResettingKeepLaterReadsExact) {
    avfaudiotest::ScratchFolder folder("sp_wavin-seek");
    const auto samples = counting(3000);
    Reader reader;
    const auto path = writeFile(folder, "s.wav", kFloatWav, 2, 44100, samples);
    ASSERT_EQ(sp_wavin_init(reader.sp, reader.wavin, path.c_str()), SP_OK);
    EXPECT_FLOAT_EQ(reader.at(2000.0), samples[2000]);
    // An odd position falls on the second channel of a stereo frame, here frame 750, so a seek by
    // whole frames alone would not land on it.
    EXPECT_EQ(sp_wavin_seek(reader.sp, reader.wavin, 1501), SP_OK);
    EXPECT_FLOAT_EQ(reader.at(1501.0), samples[1501]);
    EXPECT_FLOAT_EQ(reader.at(2000.0), samples[2000]);
    EXPECT_EQ(sp_wavin_reset_to_start(reader.sp, reader.wavin), SP_OK);
    EXPECT_FLOAT_EQ(reader.at(3.0), samples[3]);
    EXPECT_EQ(sp_wavin_seek(reader.sp, reader.wavin, 1u << 30), SP_OK) << "a seek past the end stops at the end";
    // After the position has been moved to the end, a read near the start must still find its own
    // samples.
    EXPECT_FLOAT_EQ(reader.at(10.0), samples[10]);
}
