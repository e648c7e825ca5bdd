/*
 * Plays a one-second tone through a player, a mixer and an offline engine, with the player
 * connected at a rate or channel count that differs from the engine's, and judges the conversion
 * by the rendered samples. Pitch is measured by counting sign changes, length by the peak level
 * just before and just after the one-second mark, and channel mapping by comparing left with
 * right. Each case builds its own engine, which has to be started before the player is told to
 * play.
 */
#include "EngineTestNodes.hpp"

#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/AVAudioPlayerNode.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace enginetest;

namespace {

std::shared_ptr<AVAudioPCMBuffer> sine(double rate, AVAudioChannelCount channels, AVAudioFrameCount frames,
                                       double hz) {
    auto buffer = AVAudioPCMBuffer::create(AVAudioFormat::standardFormat(rate, channels), frames);
    buffer->setFrameLength(frames);
    // Each channel gets the same tone with a peak of 0.5, and the phase starts at frame 0.
    for (AVAudioChannelCount c = 0; c < channels; ++c)
        for (AVAudioFrameCount i = 0; i < frames; ++i)
            buffer->floatChannelData()[c][i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hz * i / rate));
    return buffer;
}

int crossings(const std::vector<float>& x, std::size_t from, std::size_t to) {
    int n = 0;
    // Zero counts as positive, so a wave that touches exactly 0 on its way through is counted
    // once. Starting at from + 1 keeps the left neighbour inside the range.
    for (std::size_t i = from + 1; i < to; ++i) n += (x[i - 1] < 0) != (x[i] < 0);
    return n;
}

} // namespace

TEST(AVAudioMixerNodeConversion, APlayerOfAnotherRateOrChannelCountRendersAtTheEnginesFormat) {
    struct Case {
        const char* name;
        double rate;
        AVAudioChannelCount channels;
    };
    const Case cases[] = {{"48 kHz stereo", 48000, 2}, {"48 kHz mono", 48000, 1}, {"22.05 kHz mono", 22050, 1},
                          {"44.1 kHz mono", 44100, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = offlineEngine(stereo(), 512);
        auto player = std::make_shared<AVAudioPlayerNode>();
        auto mixer = std::make_shared<AVAudioMixerNode>();
        engine->attach(player);
        engine->attach(mixer);
        const auto fileFormat = *AVAudioFormat::standardFormat(c.rate, c.channels);
        engine->connect(player, mixer, fileFormat);
        engine->connect(mixer, engine->outputNode(), stereo());
        ASSERT_TRUE(engine->start().has_value());
        // One second of a 1 kHz tone at the file's rate.
        player->scheduleBuffer(sine(c.rate, c.channels, static_cast<AVAudioFrameCount>(c.rate), 1000.0), {});
        player->play();

        auto block = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 512);
        std::vector<float> left, right;
        // 110 blocks of 512 frames make 56320 samples, so the inserts inside the watched scope fit
        // the reserved space and do not allocate themselves.
        left.reserve(60000);
        right.reserve(60000);
        {
            platform::RenderThreadScope scope;
            testkit::RenderAllocationWatch watch;
            for (int i = 0; i < 110; ++i) {
                ASSERT_TRUE(engine->renderOffline(512, *block).has_value());
                left.insert(left.end(), block->floatChannelData()[0], block->floatChannelData()[0] + 512);
                right.insert(right.end(), block->floatChannelData()[1], block->floatChannelData()[1] + 512);
            }
            EXPECT_EQ(watch.allocations(), 0u);
        }
        // The tone keeps its pitch at the engine's rate: 2 crossings per millisecond.
        const double ms = (42000.0 - 2000.0) / 44.1;
        // 40000 frames at 44.1 per millisecond last about 907 ms, which gives some 1814 crossings.
        // Left unconverted, a 48 kHz tone would come out lower in pitch and miss that by far more
        // than 4.
        EXPECT_NEAR(crossings(left, 2000, 42000), 2.0 * ms, 4.0);
        // And its length: one second of the engine's frames (and the converter's short latency).
        double late = 0, after = 0;
        for (std::size_t i = 43000; i < 44000; ++i) late = std::max(late, double(std::fabs(left[i])));
        for (std::size_t i = 44100 + 600; i < left.size(); ++i) after = std::max(after, double(std::fabs(left[i])));
        EXPECT_GT(late, 0.4);
        EXPECT_LT(after, 1e-3);
        // Both sides match in the stereo cases because sine() fills the channels alike, and in the
        // mono cases because the one channel feeds both.
        for (std::size_t i = 0; i < left.size(); i += 101) ASSERT_FLOAT_EQ(left[i], right[i]) << i;
    }
}
