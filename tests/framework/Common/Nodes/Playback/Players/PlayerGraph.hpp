#pragma once

#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace playertest {

// The offline graph of the test kit with a scratch folder of generated WAV files.
class PlayerGraph : public testkit::NodeGraph {
protected:
    void SetUp() override {
        NodeGraph::SetUp();
        folder = std::filesystem::temp_directory_path() / ("players-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        NodeGraph::TearDown();
        std::filesystem::remove_all(folder);
    }
    // A WAV file of `frames` frames whose channel c, frame i holds `value(c, i)`, open for reading.
    std::shared_ptr<VLAudioFile> wav(const std::string& name, double rate, AVAudioChannelCount channels,
                                     AVAudioFrameCount frames, const std::function<float(int, int)>& value) {
        const auto path = folder / name;
        {
            auto writer = AVAudioFile::forWriting(path, audioSettings(*AVAudioFormat::standardFormat(rate, channels)));
            EXPECT_TRUE(writer.has_value());
            if (frames > 0) {
                auto buffer = AVAudioPCMBuffer::create(AVAudioFormat::standardFormat(rate, channels), frames);
                buffer->setFrameLength(frames);
                for (AVAudioChannelCount c = 0; c < channels; ++c)
                    for (AVAudioFrameCount i = 0; i < frames; ++i) buffer->floatChannelData()[c][i] = value(c, i);
                EXPECT_TRUE((*writer)->writeFromBuffer(*buffer).has_value());
            }
        }
        auto file = VLAudioFile::forReading(path);
        EXPECT_TRUE(file.has_value());
        return file ? *file : nullptr;
    }
    // Each frame tells its number.
    static float numbered(int, int i) { return static_cast<float>(i) / 100000.0f; }
    // Renders `frames` frames in cycles of 512 and returns the left channel.
    std::vector<float> renderLeft(AVAudioFrameCount frames) {
        std::vector<float> left;
        while (frames > 0) {
            const AVAudioFrameCount n = std::min<AVAudioFrameCount>(frames, 512);
            auto out = render(n);
            left.insert(left.end(), out->floatChannelData()[0], out->floatChannelData()[0] + n);
            frames -= n;
        }
        return left;
    }

    std::filesystem::path folder;
};

} // namespace playertest
