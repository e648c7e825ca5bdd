/*
 * Checks when the engine asks nodes to allocate and release their render resources, and what a
 * refusal or a call in the wrong state leads to. Accountant counts these calls and keeps the setup
 * it was given, so a test can follow one node through start, graph edits, detach and stop.
 * Allocation belongs to start, and release to stop or to an earlier detach, once for each
 * allocation. The last test covers real-time manual mode, where rendering goes through a block.
 */
#include "EngineTestNodes.hpp"

#include "platform/avfaudio/AVAudioMixerNode.hpp"

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// Records the render-resource calls the engine makes.
class Accountant : public ConstantSource {
public:
    explicit Accountant(bool refuse = false) : ConstantSource(0.5f), refuse_(refuse) {}
    // Counts the call even when it refuses, and keeps a copy of the setup so it can be checked
    // after start returns. A false result tells the engine that the node cannot run.
    bool allocateRenderResources(const RenderSetup& setup) override {
        ++allocations;
        lastSetup = setup;
        return !refuse_;
    }
    void deallocateRenderResources() override { ++deallocations; }
    int allocations = 0, deallocations = 0;
    RenderSetup lastSetup;

private:
    bool refuse_;
};

} // namespace

TEST(AVAudioEngineResources, NodesAreAllocatedOnStartWithTheirFormatAndReleasedOnStop) {
    auto engine = offlineEngine(mono(48000), 777);
    auto node = std::make_shared<Accountant>();
    auto mixer = std::make_shared<AVAudioMixerNode>();
    engine->attach(node);
    engine->attach(mixer);
    engine->connect(node, mixer, mono(48000));
    engine->connect(mixer, engine->outputNode(), mono(48000));
    EXPECT_EQ(node->allocations, 0) << "nothing is allocated before start";
    ASSERT_TRUE(engine->start());
    EXPECT_EQ(node->allocations, 1);
    EXPECT_TRUE(node->renderResourcesAllocated());
    // The setup combines the engine's maximum of 777 frames with the format of the node's own
    // output connection, here one channel at 48000 Hz.
    EXPECT_EQ(node->lastSetup.maximumFramesToRender, 777u);
    EXPECT_EQ(node->lastSetup.sampleRate, 48000);
    EXPECT_EQ(node->lastSetup.outputChannelCount, 1u);
    EXPECT_EQ(node->lastSetup.outputFormat, mono(48000));

    // A graph change elsewhere keeps the node's resources.
    auto other = std::make_shared<ConstantSource>(0.1f);
    engine->attach(other);
    engine->connect(other, mixer, 0, 1, mono(48000));
    // The new source joins the running graph, but the count stays at 1: nodes already in use are
    // not allocated again.
    EXPECT_EQ(node->allocations, 1);

    engine->stop();
    EXPECT_EQ(node->deallocations, 1);
    EXPECT_FALSE(node->renderResourcesAllocated());
}

TEST(AVAudioEngineResources, ADetachedNodeIsReleasedOnceTheRenderThreadHasLeftIt) {
    auto engine = offlineEngine();
    auto node = std::make_shared<Accountant>();
    engine->attach(node);
    engine->connect(node, engine->outputNode(), stereo());
    ASSERT_TRUE(engine->start());
    auto buffer = AVAudioPCMBuffer::create(stereo(), 512);
    ASSERT_TRUE(engine->renderOffline(64, *buffer));
    // renderOffline has returned, so no cycle is using the node and its resources can go during
    // this call.
    engine->detach(node);
    EXPECT_EQ(node->deallocations, 1) << "no render is in progress: released at once";
    ASSERT_TRUE(engine->renderOffline(64, *buffer));
    // The buffer held 0.5 from the first render, so 0 shows that an output without a source is
    // written as silence and not left as it was.
    EXPECT_FLOAT_EQ(buffer->floatChannelData()[0][0], 0.0f);
    engine->stop();
    // The node was released on detach, so stop must not release it a second time.
    EXPECT_EQ(node->deallocations, 1) << "released once";
}

TEST(AVAudioEngineResources, ANodeRefusingItsResourcesFailsTheStart) {
    auto engine = offlineEngine();
    auto node = std::make_shared<Accountant>(true);
    engine->attach(node);
    engine->connect(node, engine->outputNode(), stereo());
    // Attach and connect accept the node, since resources are requested only here. One refusing
    // node is enough to make start fail and leave the engine not running.
    auto started = engine->start();
    EXPECT_FALSE(started);
    EXPECT_FALSE(engine->isRunning());
}

TEST(AVAudioEngineResources, RealTimeManualModeRendersThroughTheBlockOnly) {
    auto engine = std::make_shared<AVAudioEngine>();
    ASSERT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::realtime, stereo(), 256));
    auto node = std::make_shared<ConstantSource>(0.25f);
    engine->attach(node);
    engine->connect(node, engine->outputNode(), stereo());
    // The block is obtained before start and the same one is used afterwards: it reports an error
    // until the engine runs and then renders without being fetched again.
    auto block = engine->manualRenderingBlock();
    auto buffer = AVAudioPCMBuffer::create(stereo(), 512);
    std::int32_t err = 0;
    EXPECT_EQ(block(64, &buffer->mutableAudioBufferList(), &err), AVAudioEngineManualRenderingStatus::error)
        << "not started";
    ASSERT_TRUE(engine->start());
    EXPECT_FALSE(engine->renderOffline(64, *buffer)) << "renderOffline is for offline mode";
    EXPECT_EQ(block(64, &buffer->mutableAudioBufferList(), &err), AVAudioEngineManualRenderingStatus::success);
    EXPECT_FLOAT_EQ(buffer->floatChannelData()[1][63], 0.25f);
    // The buffer holds 512 frames, so 300 would fit; the engine's maximum of 256 is what refuses
    // it.
    EXPECT_EQ(block(300, &buffer->mutableAudioBufferList(), &err), AVAudioEngineManualRenderingStatus::error)
        << "more than the maximum frame count";
    // Only the successful render of 64 frames moves the position. The calls refused before start,
    // in the wrong mode and over the maximum add nothing.
    EXPECT_EQ(engine->manualRenderingSampleTime(), 64);
}
