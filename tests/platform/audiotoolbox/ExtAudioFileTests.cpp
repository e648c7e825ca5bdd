/*
 * Exercises the ExtAudioFile calls against real sound files made in a scratch folder, either
 * through libsndfile, through the API's own writer or by running ffmpeg. A typical test writes a
 * file, opens it, reads its format and length, sets a client format and then pulls the samples
 * through it to compare them with what went in. The helpers above the tests build format
 * descriptions and wrap the in-and-out size arguments of the property calls. Each opened handle is
 * disposed before its path is written or opened again, and the remaining tests check the status
 * codes of refused calls.
 */
#include "platform/audiotoolbox/ExtAudioFile.hpp"
#include "platform/avfaudio/SoundFile.hpp"
#include "platform/avfaudio/ScratchFolder.hpp"
#include "support/CommandOutput.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::SoundFile;

using avfaudiotest::ScratchFolder;


// Writes interleaved frames with libsndfile.
fs::path writeSound(const fs::path& path, SoundFile::Container container, SoundFile::Encoding encoding, double rate,
                    std::uint32_t channels, const std::vector<float>& interleaved) {
    SoundFile::Description d;
    d.container = container;
    d.encoding = encoding;
    d.sampleRate = rate;
    d.channelCount = channels;
    auto file = SoundFile::create(path, d);
    EXPECT_TRUE(file.has_value());
    // The frame count is samples divided by channels, so 6000 interleaved stereo values are
    // written as 3000 frames; the vector must hold whole frames.
    EXPECT_TRUE((*file)->writeInterleaved(interleaved.data(), static_cast<std::int64_t>(interleaved.size() / channels)));
    // Closing completes the file on disk before a caller opens the returned path or cuts it short.
    EXPECT_TRUE((*file)->close());
    return path;
}

// Describes packed, interleaved 32-bit float PCM. One PCM packet is one frame, so both byte sizes
// are 4 * channels: 4 for mono, 8 for stereo.
AudioStreamBasicDescription floatClient(double rate, std::uint32_t channels) {
    AudioStreamBasicDescription d;
    d.mSampleRate = rate;
    d.mFormatID = kAudioFormatLinearPCMID;
    d.mFormatFlags = kAudioFormatFlagIsFloat;
    d.mBitsPerChannel = 32;
    d.mChannelsPerFrame = channels;
    d.mBytesPerFrame = 4 * channels;
    d.mBytesPerPacket = 4 * channels;
    d.mFramesPerPacket = 1;
    return d;
}

// The frame size comes from integer division done first: 24 bits in stereo give 24 / 8 * 2 = 6
// bytes. A depth that is no multiple of 8 is rounded down, so 12 bits in mono give 1 byte, a
// description the refusal test uses on purpose.
AudioStreamBasicDescription intFormat(double rate, std::uint32_t channels, std::uint32_t bits, std::uint32_t flags) {
    AudioStreamBasicDescription d;
    d.mSampleRate = rate;
    d.mFormatID = kAudioFormatLinearPCMID;
    d.mFormatFlags = flags;
    d.mBitsPerChannel = bits;
    d.mChannelsPerFrame = channels;
    d.mBytesPerFrame = bits / 8 * channels;
    d.mBytesPerPacket = d.mBytesPerFrame;
    d.mFramesPerPacket = 1;
    return d;
}

// Reads the whole file in the client format as interleaved floats, in blocks of `block` frames.
std::vector<float> readAll(ExtAudioFileRef file, std::uint32_t channels, std::uint32_t block = 1000) {
    std::vector<float> all, buffer(static_cast<std::size_t>(block) * channels);
    for (;;) {
        // The list is rebuilt on every pass because a read overwrites mDataByteSize with the bytes
        // it delivered; the full capacity has to be stated again for the next one.
        AudioBufferList list;
        list.mNumberBuffers = 1;
        list.mBuffers[0].mNumberChannels = channels;
        list.mBuffers[0].mDataByteSize = static_cast<std::uint32_t>(buffer.size() * 4);
        list.mBuffers[0].mData = buffer.data();
        // Goes in as the number of frames wanted and comes back as the number delivered. Zero with
        // noErr marks the end of the file.
        std::uint32_t frames = block;
        EXPECT_EQ(ExtAudioFileRead(file, &frames, &list), noErr);
        if (frames == 0) break;
        EXPECT_EQ(list.mBuffers[0].mDataByteSize, frames * 4 * channels);
        // Only the delivered part of the buffer is appended, since a short last block leaves
        // samples of the previous block behind it.
        all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(frames * channels));
    }
    return all;
}

// Fetches the format stored in the file, which stays separate from any client format. The returned
// size must be 40: one 8-byte double and eight 4-byte integers.
AudioStreamBasicDescription fileFormat(ExtAudioFileRef file) {
    AudioStreamBasicDescription d;
    std::uint32_t size = sizeof d;
    EXPECT_EQ(ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileDataFormat, &size, &d), noErr);
    EXPECT_EQ(size, 40u);
    return d;
}

std::int64_t lengthFrames(ExtAudioFileRef file) {
    // Starts at -1 so that a query which writes nothing cannot pass for an empty file.
    std::int64_t frames = -1;
    std::uint32_t size = sizeof frames;
    EXPECT_EQ(ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileLengthFrames, &size, &frames), noErr);
    return frames;
}

TEST(ExtAudioFile, describesPcmFilesAndReadsThemInAFloatClientFormat) {
    ScratchFolder scratch("extaudiofile");
    std::vector<float> stereo;
    for (int i = 0; i < 3000; ++i) {
        // The left values are multiples of 1/128 and the right ones of 1/64, so 16-bit samples
        // hold them without rounding and the mono mix can be compared closely. Frame 0 has
        // -100/128 and 0, which mix to -0.390625.
        stereo.push_back(static_cast<float>(i % 200 - 100) / 128.0f);
        stereo.push_back(static_cast<float>(i % 50) / 64.0f);
    }
    const fs::path path = writeSound(scratch.path / "two.aiff", SoundFile::Container::aiff, SoundFile::Encoding::int16,
                                     48000, 2, stereo);
    ExtAudioFileRef file = nullptr;
    ASSERT_EQ(ExtAudioFileOpenURL(path, &file), noErr);
    ASSERT_NE(file, nullptr);
    const auto d = fileFormat(file);
    EXPECT_EQ(d.mFormatID, kAudioFormatLinearPCMID);
    EXPECT_EQ(d.mSampleRate, 48000);
    EXPECT_EQ(d.mChannelsPerFrame, 2u);
    EXPECT_EQ(d.mBitsPerChannel, 16u);
    // AIFF stores its samples big-endian, and the file format must say so even though the client
    // format set below does not.
    EXPECT_EQ(d.mFormatFlags, kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked);
    EXPECT_EQ(lengthFrames(file), 3000);

    // Stereo to mono is (L + R) / 2, exactly, at the file's rate.
    const auto client = floatClient(48000, 1);
    ASSERT_EQ(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client), noErr);
    // 701 does not divide 3000: four full blocks make 2804 frames and leave 196, so the mix is
    // also checked across block borders and in a partial block.
    const auto mono = readAll(file, 1, 701);
    ASSERT_EQ(mono.size(), 3000u);
    for (std::size_t i = 0; i < mono.size(); ++i)
        ASSERT_FLOAT_EQ(mono[i], (stereo[2 * i] + stereo[2 * i + 1]) / 2) << i;
    EXPECT_EQ(ExtAudioFileDispose(file), noErr);
}

// Checks rate conversion by the number of frames that come out and by comparing the middle of the
// output with an ideal sine, allowing for a small delay in the converter.
TEST(ExtAudioFile, convertsTheRateToTheClientsKeepingTheDurationAndTheTone) {
    ScratchFolder scratch("extaudiofile");
    struct Case {
        double fileRate;
        double clientRate;
    };
    // Covers an exact doubling, a reduction by 147/160 and an increase by 320/147, so both
    // directions and uneven ratios are tried.
    const Case cases[] = {{22050, 44100}, {48000, 44100}, {44100, 96000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileRate);
        // Half a second of sound: 11025 frames at 22050 Hz, for example.
        std::vector<float> sine(static_cast<std::size_t>(c.fileRate / 2));
        for (std::size_t i = 0; i < sine.size(); ++i)
            sine[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / c.fileRate));
        const fs::path path = writeSound(scratch.path / "sine.wav", SoundFile::Container::wav,
                                         SoundFile::Encoding::float32, c.fileRate, 1, sine);
        ExtAudioFileRef file = nullptr;
        ASSERT_EQ(ExtAudioFileOpenURL(path, &file), noErr);
        const auto client = floatClient(c.clientRate, 1);
        ASSERT_EQ(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client), noErr);
        const auto out = readAll(file, 1);
        // The duration must stay the same, so the frame count scales with the rates: 11025 * 44100
        // / 22050 = 22050. The 64 frames of tolerance leave room for the converter's edges.
        const double expected = static_cast<double>(sine.size()) * c.clientRate / c.fileRate;
        EXPECT_NEAR(static_cast<double>(out.size()), expected, 64);
        // Away from the edges the samples follow the same 440 Hz sine at the new rate.
        double worst = 0, lag = 0;
        // Tries each whole-frame offset and keeps the one whose largest error is smallest. At
        // 44100 Hz a 440 Hz cycle lasts about 100 frames, so the 81 offsets span less than one
        // cycle and cannot match a neighbouring one.
        for (int shift = -40; shift <= 40; ++shift) {
            double e = 0;
            for (std::size_t i = 2000; i < 4000; ++i)
                e = std::max(e, std::abs(out[i] - 0.5 * std::sin(2 * M_PI * 440 * (static_cast<double>(i) + shift) /
                                                                  c.clientRate)));
            // The first offset is taken unconditionally, because worst starts at 0 and no error
            // could be below that.
            if (shift == -40 || e < worst) {
                worst = e;
                lag = shift;
            }
        }
        // The tone has an amplitude of 0.5, so this allows an error of 2 percent of it at any
        // compared frame.
        EXPECT_LT(worst, 0.01) << "best lag " << lag;
        EXPECT_EQ(ExtAudioFileDispose(file), noErr);
    }
}

// Writes raw bytes in the file's own sample format, reads them back with that format as the
// client's and expects identical bytes, which catches mistakes in byte order, sign and scaling.
TEST(ExtAudioFile, writesIntegerFilesOfEachTypeThatReadBackExactly) {
    ScratchFolder scratch("extaudiofile");
    struct Case {
        const char* name;
        AudioFileTypeID type;
        std::uint32_t bits;
        std::uint32_t flags;
    };
    // The 8-bit WAV has no signed flag because WAV keeps 8-bit samples unsigned. Only the AIFF row
    // is big-endian.
    const Case cases[] = {
        {"a.wav", kAudioFileWAVEType, 16, kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked},
        {"b.wav", kAudioFileWAVEType, 8, kAudioFormatFlagIsPacked},
        {"c.aif", kAudioFileAIFFType, 24,
         kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked},
        {"d.caf", kAudioFileCAFType, 32, kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = scratch.path / c.name;
        const auto format = intFormat(44100, 2, c.bits, c.flags);
        ExtAudioFileRef out = nullptr;
        // No client format is set on the new file, so the write below hands over samples laid out
        // as in `format`.
        ASSERT_EQ(ExtAudioFileCreateWithURL(path, c.type, &format, nullptr, kAudioFileFlags_EraseFile, &out), noErr);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(format.mBytesPerFrame) * 500);
        // As 37 is odd, each run of 256 bytes takes every byte value once (11, 48, 85 and so on),
        // so extreme samples are included. In the little-endian 32-bit case the first byte of each
        // sample is the lowest, which is why that one is cleared below.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
        // Samples pass through 32-bit floats, which hold 24 significant bits.
        if (c.bits == 32)
            for (std::size_t i = 0; i < bytes.size(); i += 4) bytes[i] = 0;
        AudioBufferList list;
        list.mNumberBuffers = 1;
        list.mBuffers[0].mNumberChannels = 2;
        list.mBuffers[0].mDataByteSize = static_cast<std::uint32_t>(bytes.size());
        list.mBuffers[0].mData = bytes.data();
        ASSERT_EQ(ExtAudioFileWrite(out, 500, &list), noErr);
        // Disposing closes the file, so its header and data are complete before it is opened for
        // reading.
        ASSERT_EQ(ExtAudioFileDispose(out), noErr);

        ExtAudioFileRef in = nullptr;
        ASSERT_EQ(ExtAudioFileOpenURL(path, &in), noErr);
        EXPECT_EQ(fileFormat(in).mBitsPerChannel, c.bits);
        EXPECT_EQ(lengthFrames(in), 500);
        ASSERT_EQ(ExtAudioFileSetProperty(in, kExtAudioFileProperty_ClientDataFormat, sizeof format, &format), noErr);
        // The spare 64 bytes give room for more than 500 frames, 516 in the 16-bit case, so the
        // count returned below is set by the end of the file and not by the buffer.
        std::vector<std::uint8_t> back(bytes.size() + 64, 0);
        // The list from the write is reused; its size field now states the capacity for reading
        // instead of the bytes to write.
        list.mBuffers[0].mDataByteSize = static_cast<std::uint32_t>(back.size());
        list.mBuffers[0].mData = back.data();
        std::uint32_t frames = 600;
        ASSERT_EQ(ExtAudioFileRead(in, &frames, &list), noErr);
        EXPECT_EQ(frames, 500u);
        // Compares just the length of `bytes`; the spare tail of `back` is left out.
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));
        EXPECT_EQ(ExtAudioFileDispose(in), noErr);
    }
}

TEST(ExtAudioFile, createsOverAnExistingFileOnlyWithTheEraseFlag) {
    ScratchFolder scratch("extaudiofile");
    const fs::path path = scratch.path / "kept.wav";
    // The temporary stream is destroyed at the end of the statement, so the 8 characters are on
    // disk before the create calls.
    std::ofstream(path) << "precious";
    const auto format = intFormat(44100, 1, 16, kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked);
    ExtAudioFileRef out = nullptr;
    EXPECT_EQ(ExtAudioFileCreateWithURL(path, kAudioFileWAVEType, &format, nullptr, 0, &out),
              kAudioFilePermissionsError);
    EXPECT_EQ(out, nullptr);
    // The refused call must leave the old content alone as well as return an error.
    EXPECT_EQ(fs::file_size(path), 8u);
    ASSERT_EQ(ExtAudioFileCreateWithURL(path, kAudioFileWAVEType, &format, nullptr, kAudioFileFlags_EraseFile, &out),
              noErr);
    EXPECT_EQ(ExtAudioFileDispose(out), noErr);
    // No frames were written, but even an empty WAV has a header longer than the 8 bytes it
    // replaced.
    EXPECT_GT(fs::file_size(path), 8u);
}

TEST(ExtAudioFile, refusesBadFilesFormatsAndCallsWithStableStatuses) {
    ScratchFolder scratch("extaudiofile");
    // A non-null starting value makes the check below meaningful: a failed open must itself set
    // the handle to null.
    ExtAudioFileRef file = reinterpret_cast<ExtAudioFileRef>(1);
    EXPECT_EQ(ExtAudioFileOpenURL(scratch.path / "missing.wav", &file), kAudio_FileNotFoundError);
    EXPECT_EQ(file, nullptr);
    std::ofstream(scratch.path / "old.sd2") << std::string(4096, '\1');
    EXPECT_EQ(ExtAudioFileOpenURL(scratch.path / "old.sd2", &file), kAudioFileUnsupportedFileTypeError);
    std::ofstream(scratch.path / "junk.wav") << "RIFF1234WAVEnot really";
    EXPECT_EQ(ExtAudioFileOpenURL(scratch.path / "junk.wav", &file), kAudioFileInvalidFileError);

    // A truncated WAV still opens and reads what it holds.
    std::vector<float> ramp(2000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 4000.0f;
    const fs::path whole = writeSound(scratch.path / "whole.wav", SoundFile::Container::wav,
                                      SoundFile::Encoding::int16, 44100, 1, ramp);
    // The header still announces 2000 frames. At 2 bytes a frame the lost 1000 bytes are 500
    // frames, so about 1500 remain, between the bounds checked below.
    fs::resize_file(whole, fs::file_size(whole) - 1000);
    ASSERT_EQ(ExtAudioFileOpenURL(whole, &file), noErr);
    const auto client = floatClient(44100, 1);
    ASSERT_EQ(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client), noErr);
    const auto kept = readAll(file, 1);
    EXPECT_LT(kept.size(), 2000u);
    EXPECT_GT(kept.size(), 1000u);
    // A well-formed AAC description with 1024 frames to a packet. It is refused because a client
    // format must be linear PCM, hence a different status from the malformed PCM that follows.
    const auto compressed = AudioStreamBasicDescription{44100, kAudioFormatMPEG4AACID, 0, 0, 1024, 0, 2, 0, 0};
    EXPECT_EQ(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof compressed, &compressed),
              kExtAudioFileError_NonPCMClientFormat);
    auto odd = intFormat(44100, 1, 12, kAudioFormatFlagIsSignedInteger);
    EXPECT_EQ(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof odd, &odd),
              kAudioFileUnsupportedDataFormatError);
    // Smaller than the 40 bytes the description needs, so the query must fail instead of filling
    // part of it.
    std::uint32_t small = 8;
    AudioStreamBasicDescription d;
    EXPECT_EQ(ExtAudioFileGetProperty(file, kExtAudioFileProperty_FileDataFormat, &small, &d),
              kExtAudioFileError_InvalidPropertySize);
    std::uint32_t frames = 10;
    EXPECT_EQ(ExtAudioFileWrite(file, frames, nullptr), kAudio_ParamError);
    EXPECT_EQ(ExtAudioFileDispose(file), noErr);

    // Each create call below has one thing wrong: first a good format with an unsupported file
    // type, then a supported type with the 12-bit format.
    const auto format = intFormat(44100, 1, 16, kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked);
    EXPECT_EQ(ExtAudioFileCreateWithURL(scratch.path / "x.mp3", 0x4D504733, &format, nullptr, 1, &file),
              kAudioFileUnsupportedFileTypeError);
    EXPECT_EQ(ExtAudioFileCreateWithURL(scratch.path / "x.wav", kAudioFileWAVEType, &odd, nullptr, 1, &file),
              kAudioFileUnsupportedDataFormatError);
}

// Decodes files from an independent encoder. The ffmpeg program must be on the path with the
// listed codecs.
TEST(ExtAudioFile, decodesCompressedAndAuFilesMadeByFFmpeg) {
    ScratchFolder scratch("extaudiofile");
    struct Case {
        const char* name;
        const char* codec;
        std::uint32_t formatID;
        std::uint32_t bits;
    };
    // Compressed formats have no fixed sample size, so they report 0 bits per channel, while the
    // PCM in the .au file reports 16.
    const Case cases[] = {
        {"tone.mp3", "libmp3lame", kAudioFormatMPEGLayer3, 0},
        {"tone.m4a", "aac", kAudioFormatMPEG4AACID, 0},
        {"tone.au", "pcm_s16be", kAudioFormatLinearPCMID, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = scratch.path / c.name;
        testkit::commandOutput(std::string("ffmpeg -v error -y -f lavfi -i 'sine=frequency=440:sample_rate=44100:"
                                           "duration=1' -ac 2 -c:a ") +
                               c.codec + " '" + path.string() + "' 2>&1");
        // A failed ffmpeg run shows up here as a missing file, before any decoding is tried.
        ASSERT_TRUE(fs::exists(path));
        ExtAudioFileRef file = nullptr;
        ASSERT_EQ(ExtAudioFileOpenURL(path, &file), noErr);
        const auto d = fileFormat(file);
        EXPECT_EQ(d.mFormatID, c.formatID);
        EXPECT_EQ(d.mBitsPerChannel, c.bits);
        EXPECT_EQ(d.mChannelsPerFrame, 2u);
        // Lossy encoders work in whole packets and may add padding, 1152 frames to a packet for
        // MP3 and 1024 for AAC, so the length may be off by nearly two of them.
        EXPECT_NEAR(static_cast<double>(lengthFrames(file)), 44100, 2200);
        const auto client = floatClient(44100, 1);
        ASSERT_EQ(ExtAudioFileSetProperty(file, kExtAudioFileProperty_ClientDataFormat, sizeof client, &client), noErr);
        const auto mono = readAll(file, 1);
        // The client rate equals the file's, so the reported length must match the decoded frames
        // exactly, whatever the padding.
        EXPECT_EQ(static_cast<std::int64_t>(mono.size()), lengthFrames(file));
        double peak = 0;
        // The peak shows that a tone was decoded and scaled properly: silence would fail the lower
        // bound, and unscaled integer samples the upper one.
        for (float v : mono) peak = std::max(peak, static_cast<double>(std::abs(v)));
        EXPECT_GT(peak, 0.05);
        EXPECT_LT(peak, 1.0);
        EXPECT_EQ(ExtAudioFileDispose(file), noErr);
    }
}

}  // namespace
