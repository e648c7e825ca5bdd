/*
 * Runs engines on the null device, where an engine's own render thread pulls the graph, and checks
 * pacing, live graph edits, shutdown and two engines at once. A test attaches nodes, connects them
 * towards the output node and starts the engine. From then on cycles happen without the test
 * calling for them, so it waits on a Probe's growing cycle count before it checks anything. Where
 * exact counts matter, the engine is stopped first so that the record no longer grows.
 */
#include "EngineTestNodes.hpp"

#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "support/AllocationCounter.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace enginetest;

namespace {

// Both settings are made before start. The second argument is a duration in seconds: 128 / 48000
// is about 2.67 ms, which must come back as a buffer of 128 frames.
std::shared_ptr<AVAudioEngine> nullDeviceEngine() {
    auto engine = std::make_shared<AVAudioEngine>();
    engine->setDevice(AVAudioEngineDevice::null);
    engine->setPreferredDeviceFormat(48000, 128.0 / 48000);
    return engine;
}

using testkit::waitUntil;

} // namespace

TEST(AVAudioEngineDevice, TheNullDeviceRendersInRealTimeWithTheRequestedFormat) {
    auto engine = nullDeviceEngine();
    auto probe = std::make_shared<Probe>(4096);
    engine->attach(probe);
    engine->connect(probe, engine->outputNode(), std::nullopt);
    ASSERT_TRUE(engine->start());
    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(engine->openedDeviceName(), "null");
    EXPECT_EQ(engine->deviceSampleRate(), 48000);
    EXPECT_EQ(engine->deviceBufferFrames(), 128u);
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return probe->count() >= 75; })); // 75 * 128 frames = 0.2 s
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    engine->stop();
    EXPECT_FALSE(engine->isRunning());
    // The bound is half of the nominal 0.2 s, which leaves room for cycles delivered early. There
    // is no upper check here, so a slow machine is limited only by the wait's own timeout.
    EXPECT_GT(elapsed, 0.1) << "the null device keeps real time instead of racing";
}

TEST(AVAudioEngineDevice, GraphChangesWhileRunningAreFollowedWithoutAMissedCycle) {
    auto engine = nullDeviceEngine();
    auto probe = std::make_shared<Probe>(100000);
    auto mixer = std::make_shared<AVAudioMixerNode>();
    engine->attach(probe);
    engine->attach(mixer);
    engine->connect(mixer, probe, std::nullopt);
    engine->connect(probe, engine->outputNode(), std::nullopt);
    ASSERT_TRUE(engine->start());

    // The loop below allocates sources on the test thread while this watch is active, yet zero is
    // expected at the end: only what happens while rendering may count.
    testkit::RenderAllocationWatch watch;
    std::vector<std::shared_ptr<ConstantSource>> sources;
    for (int round = 1; round <= 20; ++round) {
        auto s = std::make_shared<ConstantSource>(0.125f);
        engine->attach(s);
        engine->connect(s, mixer, 0, static_cast<AVAudioNodeBus>(round - 1), std::nullopt);
        sources.push_back(s);
        // Waits for two more cycles, not one. The first may have begun before connect returned and
        // still play the old graph; the second must have begun after it.
        const std::size_t seen = probe->count();
        ASSERT_TRUE(waitUntil([&] { return probe->count() > seen + 1; }));
        // Each source adds 0.125, so round 3 must give 0.375. Multiples of 0.125 are exact in
        // binary, so the sum gathers no rounding error.
        EXPECT_FLOAT_EQ(probe->record(probe->count() - 1).first, 0.125f * round) << "round " << round;
        // In round 5 the oldest of five sources leaves, so the level must fall from 0.625 to 0.5
        // before a replacement restores it.
        if (round % 5 == 0) {
            engine->detach(sources.front());
            sources.erase(sources.begin());
            const std::size_t after = probe->count();
            ASSERT_TRUE(waitUntil([&] { return probe->count() > after + 1; }));
            EXPECT_FLOAT_EQ(probe->record(probe->count() - 1).first, 0.125f * static_cast<float>(sources.size()));
            // Put the count back so the next round's expectation holds.
            auto s2 = std::make_shared<ConstantSource>(0.125f);
            engine->attach(s2);
            // Buses 105, 110, 115 and 120 cannot collide with buses 0 to 19 used by the rounds, so
            // no existing source is displaced.
            engine->connect(s2, mixer, 0, static_cast<AVAudioNodeBus>(100 + round), std::nullopt);
            sources.push_back(s2);
        }
    }
    // Stopping comes before the counters and records are read, so no cycle can add to them during
    // the checks.
    engine->stop();
    EXPECT_EQ(watch.allocations(), 0u) << "the render thread never allocates";
    EXPECT_EQ(watch.releases(), 0u) << "the render thread never frees";

    // Every cycle follows the one before it: no cycle was skipped or repeated.
    ASSERT_GT(probe->count(), 20u);
    for (std::size_t i = 1; i < probe->count(); ++i) {
        ASSERT_EQ(probe->record(i).sampleTime, probe->record(i - 1).sampleTime + probe->record(i - 1).frames)
            << "cycle " << i;
    }
    EXPECT_EQ(engine->refusedCycleCount(), 0u);
}

TEST(AVAudioEngineDevice, DestroyingARunningEngineJoinsItsRenderThreadFirst) {
    std::weak_ptr<Probe> weakProbe;
    for (int i = 0; i < 5; ++i) {
        auto engine = nullDeviceEngine();
        auto probe = std::make_shared<Probe>(10000);
        weakProbe = probe;
        engine->attach(probe);
        engine->connect(probe, engine->outputNode(), std::nullopt);
        ASSERT_TRUE(engine->start());
        ASSERT_TRUE(waitUntil([&] { return probe->count() > 2; }));
        // The engine must hold the last reference to the probe. With the test's own reference
        // still alive, the weak pointer could not expire and would say nothing about the
        // destructor.
        probe.reset();
        engine.reset(); // no stop: the destructor stops and frees
        EXPECT_TRUE(weakProbe.expired());
    }
}

TEST(AVAudioEngineDevice, TwoEnginesRunSideBySide) {
    auto a = nullDeviceEngine(), b = nullDeviceEngine();
    auto pa = std::make_shared<Probe>(1000), pb = std::make_shared<Probe>(1000);
    a->attach(pa);
    b->attach(pb);
    a->connect(pa, a->outputNode(), std::nullopt);
    b->connect(pb, b->outputNode(), std::nullopt);
    ASSERT_TRUE(a->start());
    ASSERT_TRUE(b->start());
    EXPECT_TRUE(waitUntil([&] { return pa->count() > 5 && pb->count() > 5; }));
    a->stop();
    // Read after stop has returned, so this count is final: the other engine keeps rendering below
    // while this one must not gain a cycle.
    const std::size_t frozen = pa->count();
    EXPECT_TRUE(waitUntil([&] { return pb->count() > frozen + 5 || pb->count() > 20; }));
    EXPECT_EQ(pa->count(), frozen);
}

TEST(AVAudioEngineDevice, ManualRenderingModeCanOnlyChangeWhileStopped) {
    auto engine = nullDeviceEngine();
    ASSERT_TRUE(engine->start());
    // The refusal comes back as a false result, not an exception, and the identical call succeeds
    // once the engine is stopped.
    EXPECT_FALSE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, stereo(), 512));
    engine->stop();
    EXPECT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, stereo(), 512));
    EXPECT_TRUE(engine->isInManualRenderingMode());
    EXPECT_EQ(engine->manualRenderingMaximumFrameCount(), 512u);
    engine->disableManualRenderingMode();
    EXPECT_FALSE(engine->isInManualRenderingMode());
}
