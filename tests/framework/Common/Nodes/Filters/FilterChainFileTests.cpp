/*
 * Renders two sines through three filter nodes in series, stores the result as a WAV file, reads
 * it back and judges it by spectrum, peak and mean. Each node is built on the one before it, so
 * playing the last one draws audio through the whole chain. The file is closed before it is
 * reopened, and the analysis uses only the samples that were read back.
 */
#include "framework/Common/Nodes/Filters/DCBlock/VLDCBlock.hpp"
#include "framework/Common/Nodes/Filters/HighPassFilter/VLHighPassFilter.hpp"
#include "framework/Common/Nodes/Filters/MoogLadder/VLMoogLadder.hpp"

#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "platform/soundpipe/Spectrum.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr double kLowHz = 200.0, kHighHz = 12000.0;

// A source of two sines of amplitude 0.4 each, at 200 Hz and 12 kHz, on every channel.
class TwoTones : public AVAudioNode {
public:
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t f = 0; f < cycle.frameCount; ++f) {
            // Time comes from the running frame count, so both sines continue without a jump from
            // one render cycle to the next.
            const double t = static_cast<double>(frame_ + f) / kRate;
            const auto s = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * kLowHz * t) +
                                              0.4 * std::sin(2 * std::numbers::pi * kHighHz * t));
            for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) output.channel(c)[f] = s;
        }
        frame_ += cycle.frameCount;
    }

private:
    std::int64_t frame_ = 0;
};

// Returns the largest magnitude within four bins of a frequency, since a tone seldom falls exactly
// on a bin. With 32768 samples, 200 Hz is bin 148.6, rounded to 149, and bins 145 to 153 are
// searched. The bin must be at least 4, or the unsigned start index wraps round.
double levelNear(const std::vector<double>& mags, std::size_t count, double hz) {
    const auto k = static_cast<std::size_t>(std::lround(hz * static_cast<double>(count) / kRate));
    double m = 0;
    for (std::size_t i = k - 4; i <= k + 4; ++i) m = std::max(m, mags[i]);
    return m;
}

using FilterChainFile = testkit::NodeGraph;

TEST_F(FilterChainFile, ASourceThroughTheLadderTheHighPassAndTheDCBlockRendersToAFilteredWAV) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("velora-filter-chain-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "chain.wav";

    auto tones = std::make_shared<VLNode>(std::make_shared<TwoTones>(), true);
    auto ladder = VLMoogLadder::create(tones, 16000, 0.0);
    auto highPass = std::make_shared<VLHighPassFilter>(ladder, 6900, 0);
    auto dcBlock = VLDCBlock::create(highPass);
    play(dcBlock->avAudioNode());

    {
        auto file = AVAudioFile::forWriting(path, audioSettings(format()));
        ASSERT_TRUE(file.has_value());
        for (int cycle = 0; cycle < 12; ++cycle) ASSERT_TRUE((*file)->writeFromBuffer(*render(4096)));
        (*file)->close();
    }

    auto reread = AVAudioFile::forReading(path);
    ASSERT_TRUE(reread.has_value());
    ASSERT_EQ((*reread)->length(), 12 * 4096);
    auto buffer = AVAudioPCMBuffer::create((*reread)->processingFormat(), 12 * 4096);
    ASSERT_TRUE((*reread)->readIntoBuffer(*buffer));
    std::filesystem::remove_all(dir);

    for (std::uint32_t c = 0; c < 2; ++c)
        for (std::uint32_t f = 0; f < buffer->frameLength(); ++f)
            ASSERT_TRUE(std::isfinite(buffer->floatChannelData()[c][f])) << c << " " << f;

    // The last 32768 frames, past every filter's settling.
    const std::size_t count = 32768;
    // The file holds 12 * 4096 = 49152 frames, so the analysed part starts at frame 16384, about
    // 0.37 s in.
    const float* left = buffer->floatChannelData()[0] + (buffer->frameLength() - count);
    const auto mags = sptest::magnitudes(std::vector<float>(left, left + count));
    // Both tones enter with the same amplitude, so their ratio at the output measures the
    // filtering alone.
    const double high = levelNear(mags, count, kHighHz), low = levelNear(mags, count, kLowHz);
    // 200 Hz is five octaves under the 6900 Hz high-pass: about 60 dB down against 12 kHz.
    EXPECT_LT(20 * std::log10(low / high), -50.0);

    // What is left is chiefly the 12 kHz sine of amplitude 0.4. If the low tone came through as
    // well, the peak would approach 0.8 and break the upper bound. The mean gathers a plain sum
    // here and is divided by the count only in its check, which shows that no constant offset
    // remains.
    float peak = 0, mean = 0;
    for (std::size_t i = 0; i < count; ++i) {
        peak = std::max(peak, std::fabs(left[i]));
        mean += left[i];
    }
    EXPECT_GT(peak, 0.2f); // 12 kHz passes both filters
    EXPECT_LT(peak, 0.6f);
    EXPECT_NEAR(mean / count, 0.0f, 1e-3f);
}

} // namespace
