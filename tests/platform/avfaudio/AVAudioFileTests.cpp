#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AacFileWriter.hpp"
#include "ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using avfaudiotest::ScratchFolder;

std::shared_ptr<AVAudioPCMBuffer> ramp(double rate, AVAudioChannelCount channels, AVAudioFrameCount frames) {
    auto buffer = AVAudioPCMBuffer::create(AVAudioFormat::standardFormat(rate, channels), frames);
    for (AVAudioChannelCount c = 0; c < channels; ++c)
        for (AVAudioFrameCount i = 0; i < frames; ++i)
            buffer->floatChannelData()[c][i] = static_cast<float>(static_cast<int>(i % 200) - 100) / 128.0f * (c ? -1 : 1);
    buffer->setFrameLength(frames);
    return buffer;
}

AVAudioSettings settings(double rate, int channels, int depth, bool isFloat) {
    return {{AVFormatIDKey, kAudioFormatLinearPCM}, {AVSampleRateKey, rate},
            {AVNumberOfChannelsKey, channels},       {AVLinearPCMBitDepthKey, depth},
            {AVLinearPCMIsFloatKey, isFloat}};
}

TEST(AVAudioFile, writesAndReadsBackEveryContainerSampleForSample) {
    struct Case {
        const char* name;
        AVAudioSettings settings;
        AVAudioCommonFormat onDisk;
    };
    const Case cases[] = {
        {"x.wav", settings(44100, 2, 16, false), AVAudioCommonFormat::pcmFormatInt16},
        {"x.wav", settings(44100, 2, 8, false), AVAudioCommonFormat::pcmFormatInt32},
        {"x.wav", settings(48000, 1, 24, false), AVAudioCommonFormat::pcmFormatInt32},
        {"x.wav", settings(44100, 2, 32, true), AVAudioCommonFormat::pcmFormatFloat32},
        {"x.aif", settings(22050, 2, 16, false), AVAudioCommonFormat::pcmFormatInt16},
        {"x.aifc", settings(44100, 2, 32, true), AVAudioCommonFormat::pcmFormatFloat32},
        {"x.caf", settings(96000, 2, 32, true), AVAudioCommonFormat::pcmFormatFloat32},
        {"x.caf", settings(44100, 4, 24, false), AVAudioCommonFormat::pcmFormatInt32},
        {"x.flac", {{AVFormatIDKey, kAudioFormatFLAC}, {AVSampleRateKey, 44100.0}, {AVNumberOfChannelsKey, 2},
                    {AVLinearPCMBitDepthKey, 16}}, AVAudioCommonFormat::pcmFormatInt16},
    };
    ScratchFolder folder("avaudiofile-tests");
    for (const Case& c : cases) {
        const double rate = *audioSettingNumber(c.settings, AVSampleRateKey);
        const auto channels = static_cast<AVAudioChannelCount>(*audioSettingNumber(c.settings, AVNumberOfChannelsKey));
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(channels) + " ch");
        const fs::path path = folder.path / c.name;
        auto source = ramp(rate, channels, 1000);
        {
            auto writer = AVAudioFile::forWriting(path, c.settings);
            ASSERT_TRUE(writer) << writer.error().localizedDescription();
            EXPECT_EQ((*writer)->processingFormat(), *AVAudioFormat::standardFormat(rate, channels));
            ASSERT_TRUE((*writer)->writeFromBuffer(*source));
            EXPECT_EQ((*writer)->length(), 1000);
            // A reader opened while the writer lives sees every written frame (FLAC
            // stores its frame count only when it is finished).
            if (path.extension() != ".flac") {
                auto early = AVAudioFile::forReading(path);
                ASSERT_TRUE(early);
                EXPECT_EQ((*early)->length(), 1000);
            }
        }
        auto reader = AVAudioFile::forReading(path);
        ASSERT_TRUE(reader) << reader.error().localizedDescription();
        EXPECT_EQ((*reader)->fileFormat().commonFormat(), c.onDisk);
        EXPECT_TRUE((*reader)->fileFormat().isInterleaved());
        EXPECT_EQ((*reader)->fileFormat().sampleRate(), rate);
        EXPECT_EQ((*reader)->processingFormat(), *AVAudioFormat::standardFormat(rate, channels));
        ASSERT_EQ((*reader)->length(), 1000);
        auto back = AVAudioPCMBuffer::create((*reader)->processingFormat(), 1200);
        ASSERT_TRUE((*reader)->readIntoBuffer(*back));
        ASSERT_EQ(back->frameLength(), 1000u);
        for (AVAudioChannelCount ch = 0; ch < channels; ++ch)
            for (AVAudioFrameCount i = 0; i < 1000; ++i)
                ASSERT_EQ(back->floatChannelData()[ch][i], source->floatChannelData()[ch][i]) << ch << "/" << i;
        // At the end a read gives no frames and no error.
        ASSERT_TRUE((*reader)->readIntoBuffer(*back));
        EXPECT_EQ(back->frameLength(), 0u);
    }
}

TEST(AVAudioFile, readsFromTheFramePositionInPieces) {
    ScratchFolder folder("avaudiofile-tests");
    const fs::path path = folder.path / "pieces.caf";
    auto source = ramp(44100, 2, 500);
    {
        auto writer = AVAudioFile::forWriting(path, settings(44100, 2, 32, true));
        ASSERT_TRUE(writer);
        ASSERT_TRUE((*writer)->writeFromBuffer(*source));
    }
    auto reader = AVAudioFile::forReading(path);
    ASSERT_TRUE(reader);
    (*reader)->setFramePosition(100);
    auto piece = AVAudioPCMBuffer::create((*reader)->processingFormat(), 64);
    ASSERT_TRUE((*reader)->readIntoBuffer(*piece, 50));
    EXPECT_EQ(piece->frameLength(), 50u);
    EXPECT_EQ(piece->floatChannelData()[0][0], source->floatChannelData()[0][100]);
    EXPECT_EQ((*reader)->framePosition(), 150);
    (*reader)->setFramePosition(480);
    ASSERT_TRUE((*reader)->readIntoBuffer(*piece));
    EXPECT_EQ(piece->frameLength(), 20u);
    EXPECT_EQ(piece->floatChannelData()[1][19], source->floatChannelData()[1][499]);
}

TEST(AVAudioFile, readsAacInM4aThroughTheMediaDecoder) {
    ScratchFolder folder("avaudiofile-tests");
    const fs::path path = folder.path / "tone.m4a";
    std::vector<std::vector<float>> tone(1, std::vector<float>(44100));
    for (std::size_t i = 0; i < tone[0].size(); ++i) tone[0][i] = static_cast<float>(0.5 * std::sin(i * 0.0627));
    ASSERT_TRUE(platform::AacFileWriter::write(path, tone, 44100));
    auto reader = AVAudioFile::forReading(path);
    ASSERT_TRUE(reader) << reader.error().localizedDescription();
    EXPECT_EQ((*reader)->length(), 44100);
    EXPECT_EQ((*reader)->processingFormat(), *AVAudioFormat::standardFormat(44100, 1));
    auto back = AVAudioPCMBuffer::create((*reader)->processingFormat(), 44100);
    ASSERT_TRUE((*reader)->readIntoBuffer(*back));
    EXPECT_EQ(back->frameLength(), 44100u);
    EXPECT_NEAR(back->floatChannelData()[0][22050], tone[0][22050], 0.05);
}

TEST(AVAudioFile, refusesWhatItCannotOpenCreateOrWrite) {
    ScratchFolder folder("avaudiofile-tests");
    const fs::path junk = folder.write("junk.wav", "this is no audio");
    struct Case {
        const char* name;
        bool failed;
    };
    const Case cases[] = {
        {"missing file", !AVAudioFile::forReading(folder.path / "missing.wav")},
        {"not audio", !AVAudioFile::forReading(junk)},
        {"a folder", !AVAudioFile::forReading(folder.path)},
        {"unknown extension", !AVAudioFile::forWriting(folder.path / "x.xyz", settings(44100, 2, 16, false))},
        {"missing folder", !AVAudioFile::forWriting(folder.path / "none" / "x.wav", settings(44100, 2, 16, false))},
        {"odd bit depth", !AVAudioFile::forWriting(folder.path / "x.wav", settings(44100, 2, 12, false))},
        {"no channels", !AVAudioFile::forWriting(folder.path / "x.wav", settings(44100, 0, 16, false))},
        {"zero rate", !AVAudioFile::forWriting(folder.path / "x.wav", settings(0, 2, 16, false))},
        {"AAC data in a WAV file",
         !AVAudioFile::forWriting(folder.path / "x.wav", {{AVFormatIDKey, kAudioFormatMPEG4AAC}})},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.failed) << c.name;

    auto writer = AVAudioFile::forWriting(folder.path / "w.caf", settings(44100, 2, 32, true));
    ASSERT_TRUE(writer);
    auto mono = ramp(44100, 1, 10);
    EXPECT_FALSE((*writer)->writeFromBuffer(*mono));  // not the processing format
    EXPECT_EQ((*writer)->length(), 0);
    auto stereo = ramp(44100, 2, 10);
    EXPECT_FALSE((*writer)->readIntoBuffer(*stereo));  // open for writing
}

}  // namespace
