#include "EngineTestNodes.hpp"

#include "platform/avfaudio/AVAudioMixerNode.hpp"

#include "platform/avfaudio/UpstreamRender.hpp"
#include "support/AllocationCounter.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// A running engine on the null device: source -> probe -> output, and a second source
// -> output mixer branch the upstream render leaves alone.
class EngineUpstream : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_shared<AVAudioEngine>();
        engine->setDevice(AVAudioEngineDevice::null);
        engine->setPreferredDeviceFormat(48000, 128.0 / 48000);
        ramp = std::make_shared<RampSource>();
        counted = std::make_shared<ConstantSource>(0.5f);
        probe = std::make_shared<Probe>(1u << 16);
        for (auto node : {std::shared_ptr<AVAudioNode>(ramp), std::shared_ptr<AVAudioNode>(counted),
                          std::shared_ptr<AVAudioNode>(probe)})
            engine->attach(node);
        const auto format = AVAudioFormat::standardFormat(48000, 2);
        engine->connect(counted, probe, format);
        const auto mixer = engine->mainMixerNode();
        engine->connect(probe, mixer, 0u, 0u, format);
        engine->connect(ramp, mixer, 0u, 1u, format);
        ASSERT_TRUE(engine->start());
    }
    void TearDown() override { engine->stop(); }

    // Waits until the engine has rendered `cycles` more cycles through the probe.
    void waitForCycles(std::size_t cycles) {
        const std::size_t from = probe->count();
        ASSERT_TRUE(testkit::waitUntil([&] { return probe->count() >= from + cycles; }));
    }

    std::shared_ptr<AVAudioEngine> engine;
    std::shared_ptr<RampSource> ramp;
    std::shared_ptr<ConstantSource> counted;
    std::shared_ptr<Probe> probe;
};

} // namespace

TEST_F(EngineUpstream, ARenderOnTheCallersThreadTakesTheUpstreamFromTheEnginesCycles) {
    auto upstream = engine->upstreamRender(probe);
    ASSERT_TRUE(upstream) << upstream.error();
    auto buffer = AVAudioPCMBuffer::create(AVAudioFormat::standardFormat(48000, 2), 512);
    const AudioBufferList& list = buffer->mutableAudioBufferList();
    EXPECT_FALSE((*upstream)->render(256, list)) << "a render needs a hold";

    waitForCycles(2);
    const int beforeHold = counted->cycles();
    EXPECT_GT(beforeHold, 0);
    (*upstream)->hold();
    const int held = counted->cycles();
    waitForCycles(3);
    EXPECT_EQ(counted->cycles(), held) << "the engine's cycles do not render a held node";
    EXPECT_EQ(probe->record(probe->count() - 1).first, 0.0f) << "its consumer hears silence";

    testkit::RenderAllocationWatch watch;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE((*upstream)->render(256, list));
    EXPECT_EQ(counted->cycles(), held + 4);
    EXPECT_EQ(list.channel(0)[0], 0.5f);
    EXPECT_EQ(list.channel(1)[255], 0.5f);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    EXPECT_FALSE((*upstream)->render((*upstream)->maximumFrames() + 1, list));

    (*upstream)->release();
    waitForCycles(3);
    EXPECT_GT(counted->cycles(), held + 4) << "released, the engine renders it again";
}

TEST_F(EngineUpstream, ARenderGoesStaleAtEveryConnectionChangeAndStop) {
    auto upstream = engine->upstreamRender(probe);
    ASSERT_TRUE(upstream);
    EXPECT_TRUE((*upstream)->isCurrent());
    auto buffer = AVAudioPCMBuffer::create(AVAudioFormat::standardFormat(48000, 2), 512);
    engine->disconnectNodeOutput(ramp);
    EXPECT_FALSE((*upstream)->isCurrent());
    (*upstream)->hold();
    auto refused = (*upstream)->render(128, buffer->mutableAudioBufferList());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, -10867);
    upstream->reset(); // its holds go with it
    waitForCycles(2);
    const int now = counted->cycles();
    waitForCycles(2);
    EXPECT_GT(counted->cycles(), now);

    auto fresh = engine->upstreamRender(probe);
    ASSERT_TRUE(fresh);
    engine->stop();
    EXPECT_FALSE((*fresh)->isCurrent());
    EXPECT_FALSE(engine->upstreamRender(probe)) << "a stopped engine has no upstream to render";
    EXPECT_FALSE(engine->upstreamRender(std::make_shared<Probe>(1))) << "a node of no engine";
}
