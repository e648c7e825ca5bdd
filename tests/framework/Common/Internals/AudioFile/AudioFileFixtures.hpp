#pragma once

// Small fixture files for the audio-file tests: sines, ramps and silence written into
// the program's own temporary folder, and a log capture with logging switched on.

#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/foundation/FileDirectories.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace fixtures {

namespace fs = std::filesystem;

inline fs::path temp() { return fs::path(platform::temporaryDirectory()); }

// Channels of a ramp: channel c, frame i holds (i + 1) * step * (c + 1).
inline VLAudioFile::Channels ramp(std::size_t frames, std::size_t channels = 2, float step = 0.001f) {
    VLAudioFile::Channels data(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t i = 0; i < frames; ++i) data[c][i] = static_cast<float>(i + 1) * step * static_cast<float>(c + 1);
    return data;
}

inline VLAudioFile::Channels sine(std::size_t frames, double hz, double rate, float amplitude, std::size_t channels = 2) {
    VLAudioFile::Channels data(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t i = 0; i < frames; ++i)
            data[c][i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    return data;
}

// A file in the framework's format holding `data`, opened for reading.
inline std::shared_ptr<VLAudioFile> cafFile(const VLAudioFile::Channels& data, const std::string& name) {
    auto written = VLAudioFile::createFileFromFloats(data, VLAudioFile::BaseDirectory::temp, name);
    EXPECT_TRUE(written) << (written ? "" : written.error().description());
    if (!written) return nullptr;
    const auto url = (*written)->url();
    (*written)->close();
    auto file = VLAudioFile::forReading(url);
    EXPECT_TRUE(file);
    return file ? *file : nullptr;
}

// A file at `path` with any settings, holding `data` (rate `rate`), opened for reading.
inline std::shared_ptr<VLAudioFile> fileAt(const fs::path& path, const VLAudioFile::Channels& data, double rate,
                                           int bitDepth = 32, bool isFloat = true) {
    const AVAudioSettings settings{{AVSampleRateKey, rate},
                                   {AVNumberOfChannelsKey, static_cast<std::int64_t>(data.size())},
                                   {AVLinearPCMBitDepthKey, bitDepth},
                                   {AVLinearPCMIsFloatKey, isFloat}};
    {
        auto writer = AVAudioFile::forWriting(path, settings);
        EXPECT_TRUE(writer) << (writer ? "" : writer.error().description());
        if (!writer) return nullptr;
        auto buffer = AVAudioPCMBuffer::create(AVAudioFormat::standardFormat(rate, static_cast<AVAudioChannelCount>(data.size())),
                                               static_cast<AVAudioFrameCount>(std::max<std::size_t>(data[0].size(), 1)));
        for (std::size_t c = 0; c < data.size(); ++c) std::ranges::copy(data[c], buffer->floatChannelData()[c]);
        buffer->setFrameLength(static_cast<AVAudioFrameCount>(data[0].size()));
        EXPECT_TRUE((*writer)->writeFromBuffer(*buffer));
    }
    auto file = VLAudioFile::forReading(path);
    EXPECT_TRUE(file);
    return file ? *file : nullptr;
}

// A stereo 16-bit FLAC file of 20000 frames of noise at `path`, cut to half its size so
// that it opens but cannot be read to the end; channel c's noise is shifted by
// c * `channelShift` steps.
inline void writeCutFlac(const fs::path& path, int channelShift) {
    {
        const AVAudioSettings settings{{AVFormatIDKey, kAudioFormatFLAC}, {AVSampleRateKey, 44100.0},
                                       {AVNumberOfChannelsKey, 2}, {AVLinearPCMBitDepthKey, 16}};
        auto writer = AVAudioFile::forWriting(path, settings);
        ASSERT_TRUE(writer);
        auto noise = AVAudioPCMBuffer::create(AVAudioFormat::standardFormat(44100, 2), 20000);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 20000; ++i)
                noise->floatChannelData()[c][i] = static_cast<float>((i * 7919 + c * channelShift) % 2001 - 1000) / 1024.0f;
        noise->setFrameLength(20000);
        ASSERT_TRUE((*writer)->writeFromBuffer(*noise));
    }
    fs::resize_file(path, fs::file_size(path) / 2);
}

// The samples of the file at `url`, read afresh.
inline VLAudioFile::Channels samplesOf(const fs::path& url) {
    auto file = VLAudioFile::forReading(url);
    EXPECT_TRUE(file);
    if (!file) return {};
    const auto& data = (*file)->floatChannelData();
    return data ? *data : VLAudioFile::Channels{};
}

// Captures log entries with logging on; empties the temporary folder afterwards.
struct AudioFileTest : ::testing::Test {
    platform::CapturedLog log;
    bool wasLogging = VLSettings::enableLogging();

    void SetUp() override { VLSettings::setEnableLogging(true); }
    void TearDown() override {
        VLSettings::setEnableLogging(wasLogging);
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(temp(), ec)) fs::remove_all(entry.path(), ec);
    }

    bool logged(const std::string& text) const {
        for (const auto& m : log.messages())
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
};

}  // namespace fixtures
