/*
 * Follows one sound from an expression to a file and back. A generator node plays a filtered sine,
 * the rendered samples are written to a WAV file in a temporary folder, and the file is read again
 * to measure level and pitch. The measurements use the samples read back, so they cover rendering,
 * writing and reading together.
 */
#include "framework/Common/Operations/VLOperationOperators.hpp"
#include "framework/core/Operations/VLOperationGenerator.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "tests/support/UnitRenderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

// An oscillator through a filter, written as an expression, played by a generator node and
// saved to a WAV file; the file holds the asked pitch and level.
TEST(VLOperationNewUser, AnOscillatorThroughAFilterRendersToAWavAtTheAskedPitchAndLevel) {
    auto node = VLOperationGenerator::createWithOperation([](const VLOperationGenerator::Operations&) {
        return VLOperation::sineWave(440, 0.5)->lowPassButterworthFilter(8000);
    });
    node->start();
    constexpr std::uint32_t kFrames = 44100;
    testkit::UnitRenderer render(*node->internalAU(), 2, [](std::uint32_t, std::int64_t) { return 0.0f; });
    // Whole cycles of 512 frames overshoot the second: 87 cycles give 44544 frames, of which the
    // first 44100 are saved.
    for (std::uint32_t done = 0; done < kFrames; done += 512) render.render(512);

    char folderTemplate[] = "/tmp/soundops-newuser-XXXXXX";
    // mkdtemp replaces the trailing X characters in place, so the template must be a writable
    // array, and the folder path is taken from it only afterwards.
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::filesystem::path folder = folderTemplate;
    const auto path = folder / "tone.wav";
    {
        const AVAudioSettings settings = {{AVFormatIDKey, kAudioFormatLinearPCM}, {AVSampleRateKey, 44100.0},
                                          {AVNumberOfChannelsKey, 2}, {AVLinearPCMBitDepthKey, 32},
                                          {AVLinearPCMIsFloatKey, true}};
        // The writer lives in this inner block, so it is released before the same path is opened
        // for reading.
        auto file = AVAudioFile::forWriting(path, settings);
        ASSERT_TRUE(file.has_value()) << file.error().description();
        auto buffer = AVAudioPCMBuffer::create(AVAudioFormat::standardFormat(44100, 2), kFrames);
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < kFrames; ++i) buffer->floatChannelData()[c][i] = render.output(c)[i];
        // The capacity alone does not say how many frames are valid; the write takes the frame
        // length, so it is set first.
        buffer->setFrameLength(kFrames);
        ASSERT_TRUE((*file)->writeFromBuffer(*buffer).has_value());
    }

    auto file = AVAudioFile::forReading(path);
    ASSERT_TRUE(file.has_value());
    ASSERT_EQ((*file)->length(), kFrames);
    auto read = AVAudioPCMBuffer::create((*file)->processingFormat(), kFrames);
    ASSERT_TRUE((*file)->readIntoBuffer(*read).has_value());
    const float* left = read->floatChannelData()[0];
    // Level: the peak after the filter has settled; pitch: rising zero crossings in the last
    // half second.
    float peak = 0.0f;
    int rising = 0;
    // Starting at 22050 skips the filter's onset and keeps i - 1 inside the buffer. The 22050
    // frames left are half a second, so 440 Hz gives 220 rising crossings, and the tolerance of 1
    // covers the edges of the window.
    for (std::uint32_t i = kFrames / 2; i < kFrames; ++i) {
        peak = std::max(peak, std::fabs(left[i]));
        rising += left[i - 1] < 0.0f && left[i] >= 0.0f;
    }
    // The cutoff of 8000 Hz lies far above 440 Hz, so the filter leaves the sine's level of 0.5
    // almost unchanged.
    EXPECT_NEAR(peak, 0.5f, 0.01f);
    EXPECT_NEAR(rising, 220, 1) << "440 Hz over half a second";
    EXPECT_EQ(read->floatChannelData()[1][1000], left[1000]) << "a mono expression plays on both channels";
    std::filesystem::remove_all(folder);
}

} // namespace
