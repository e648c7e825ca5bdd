/*
 * Checks taps, which copy what a node renders to a block that runs on another thread. Most tests
 * drive an offline engine by hand, wait until the block has reported the expected number of
 * buffers, remove the tap and only then look at what was collected. Others hold the block on
 * purpose to fill the queue or to catch a removal halfway, run a tap under a device's own
 * rendering, or push cycles straight into a NodeTap without an engine.
 */
#include "EngineTestNodes.hpp"

#include "platform/avfaudio/AVAudioNodeTap.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"
#include "support/RenderCallCounter.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace enginetest;

namespace {

// What a tap block received: each buffer's first sample time, length and left-channel samples.
struct Received {
    // Guards the three vectors, which the tap's thread fills and the test reads. The count is
    // atomic so that a waiting test can poll it without the lock.
    std::mutex mutex;
    std::vector<AVAudioFramePosition> sampleTimes;
    std::vector<AVAudioFrameCount> lengths;
    std::vector<float> samples;
    std::atomic<std::size_t> count{0};

    AVAudioNodeTapBlock block() {
        // The block captures this object by pointer, so the object has to outlive the last call
        // the tap makes.
        return [this](const std::shared_ptr<AVAudioPCMBuffer>& buffer, const AVAudioTime& when) {
            {
                std::lock_guard lock(mutex);
                sampleTimes.push_back(when.sampleTime());
                lengths.push_back(buffer->frameLength());
                const float* left = buffer->floatChannelData()[0];
                samples.insert(samples.end(), left, left + buffer->frameLength());
            }
            // Raised only after the vectors are filled: a test that sees the count reach N finds N
            // complete entries.
            count.fetch_add(1);
        };
    }
};

struct TappedGraph {
    std::shared_ptr<AVAudioEngine> engine = offlineEngine();
    std::shared_ptr<RampSource> source = std::make_shared<RampSource>();
    std::shared_ptr<AVAudioPCMBuffer> output;

    TappedGraph() {
        engine->attach(source);
        engine->connect(source, engine->outputNode(), std::nullopt);
        // gtest's fatal assertions need a function that returns void, which a constructor is not,
        // so a failed start is recorded and the test goes on.
        EXPECT_TRUE(engine->start().has_value());
        output = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 512);
    }
    // Frames must not exceed the 512 that the output buffer holds. A failed assertion ends only
    // this function, and the calling test continues.
    void render(int cycles, AVAudioFrameCount frames = 64) {
        for (int i = 0; i < cycles; ++i) ASSERT_TRUE(engine->renderOffline(frames, *output).has_value());
    }
};

// The value expected from the source at a frame. It repeats every 1000 frames: frames 138 and 1138
// both give 0.138.
float rampValue(AVAudioFramePosition frame) { return static_cast<float>(frame % 1000) / 1000.0f; }

} // namespace

TEST(AVAudioNodeTap, DeliversBuffersOfTheAskedSizeWithTheTimeOfTheirFirstFrame) {
    TappedGraph graph;
    Received received;
    // Buffers of 100 do not line up with cycles of 64, so the tap has to join and split cycles:
    // the first buffer takes 64 frames of cycle 0 and 36 of cycle 1.
    graph.source->installTap(0, 100, std::nullopt, received.block());
    ASSERT_TRUE(graph.source->hasTap(0));
    {
        testkit::RenderAllocationWatch watch;
        graph.render(25); // 1600 frames in cycles of 64: 16 buffers of 100
        EXPECT_EQ(watch.allocations(), 0u);
        EXPECT_EQ(watch.releases(), 0u);
    }
    ASSERT_TRUE(testkit::waitUntil([&] { return received.count.load() == 16; }));
    // Remove the tap before taking the lock. Removal waits for a block in progress, and that block
    // takes the same mutex, so the opposite order could leave both waiting forever.
    graph.source->removeTap(0);
    std::lock_guard lock(received.mutex);
    for (std::size_t i = 0; i < received.sampleTimes.size(); ++i) {
        EXPECT_EQ(received.sampleTimes[i], AVAudioFramePosition(i * 100)) << "buffer " << i;
        EXPECT_EQ(received.lengths[i], 100u) << "buffer " << i;
    }
    // The samples of successive buffers are joined in one vector, so a frame lost or repeated at a
    // buffer's edge shifts the rest of the ramp.
    for (std::size_t f = 0; f < received.samples.size(); ++f)
        ASSERT_FLOAT_EQ(received.samples[f], rampValue(AVAudioFramePosition(f))) << "frame " << f;
    EXPECT_EQ(graph.source->droppedTapCycleCount(0), 0u);
}

TEST(AVAudioNodeTap, AMonoTapOfAStereoNodeTakesTheFirstChannel) {
    TappedGraph graph;
    Received received;
    graph.source->installTap(0, 64, mono(), received.block());
    graph.render(2);
    ASSERT_TRUE(testkit::waitUntil([&] { return received.count.load() == 2; }));
    graph.source->removeTap(0);
    std::lock_guard lock(received.mutex);
    for (std::size_t f = 0; f < received.samples.size(); ++f)
        ASSERT_FLOAT_EQ(received.samples[f], rampValue(AVAudioFramePosition(f)));
}

TEST(AVAudioNodeTap, AFullQueueDropsWholeCyclesAndCountsThem) {
    TappedGraph graph;
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<std::uint64_t> framesDelivered{0};
    // Needs no lock: only the tap's block touches it until removeTap() has returned, and the test
    // reads it after that.
    std::vector<AVAudioFramePosition> times;
    graph.source->installTap(0, 64, std::nullopt,
                             [&](const std::shared_ptr<AVAudioPCMBuffer>& buffer, const AVAudioTime& when) {
                                 times.push_back(when.sampleTime());
                                 entered.store(true);
                                 // Holding the block here keeps the tap's thread from emptying the
                                 // queue while the test renders on.
                                 testkit::waitUntil([&] { return release.load(); });
                                 framesDelivered.fetch_add(buffer->frameLength());
                             });
    graph.render(1);
    ASSERT_TRUE(testkit::waitUntil([&] { return entered.load(); }));
    const int more = 2000; // far more than the queue holds while the block is held
    graph.render(more);
    // Read after rendering has ended and while the block is still held, so the number is final.
    const std::uint64_t dropped = graph.source->droppedTapCycleCount(0);
    EXPECT_GT(dropped, 0u);
    release.store(true);
    // Each cycle is either delivered whole or counted as dropped. With 1500 dropped, for example,
    // 501 cycles remain, or 32064 frames; a cycle cut short would make the sum miss.
    const std::uint64_t expectedFrames = (1 + more - dropped) * 64;
    ASSERT_TRUE(testkit::waitUntil([&] { return framesDelivered.load() == expectedFrames; }));
    graph.source->removeTap(0);
    // Dropped cycles leave gaps, so the times need only rise and not advance by exactly 64.
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]);
}

TEST(AVAudioNodeTap, RefusedTapsAreLoggedErrorsThatInstallNothing) {
    struct Case {
        const char* name;
        AVAudioNodeBus bus;
        AVAudioFrameCount bufferSize;
        std::optional<AVAudioFormat> format;
        bool emptyBlock;
        const char* logged;
    };
    const Case cases[] = {
        {"bus 1", 1, 256, std::nullopt, false, "cannot install a tap on output bus 1"},
        {"buffer size 0", 0, 0, std::nullopt, false, "buffer size above 0"},
        {"empty block", 0, 256, std::nullopt, true, "a tap needs a block"},
        {"other sample rate", 0, 256, stereo(48000), false, "cannot deliver the format"},
    };
    for (const Case& c : cases) {
        TappedGraph graph;
        platform::CapturedLog log;
        Received received;
        graph.source->installTap(c.bus, c.bufferSize, c.format,
                                 c.emptyBlock ? AVAudioNodeTapBlock{} : received.block());
        // Bus 0 is asked about even in the bus 1 case: a refused request must not land on the
        // valid bus either.
        EXPECT_FALSE(graph.source->hasTap(0)) << c.name;
        // With a timeout of 0, the message has to be in the log by the time installTap() returns.
        EXPECT_TRUE(testkit::waitForLogLine(log, c.logged, std::chrono::milliseconds(0))) << c.name;
    }
}

TEST(AVAudioNodeTap, ATapOnAnUnattachedNodeIsALoggedError) {
    platform::CapturedLog log;
    auto node = std::make_shared<RampSource>();
    Received received;
    node->installTap(0, 256, std::nullopt, received.block());
    EXPECT_FALSE(node->hasTap(0));
    EXPECT_TRUE(testkit::waitForLogLine(log, "not attached to an engine", std::chrono::milliseconds(0)));
}

TEST(AVAudioNodeTap, ASecondTapOnTheBusIsRefusedAndTheFirstKeepsDelivering) {
    TappedGraph graph;
    platform::CapturedLog log;
    Received first;
    Received second;
    graph.source->installTap(0, 64, std::nullopt, first.block());
    // The refused call must leave the first tap as it was: the three cycles below still arrive
    // there as three buffers of 64.
    graph.source->installTap(0, 64, std::nullopt, second.block());
    EXPECT_TRUE(testkit::waitForLogLine(log, "a tap is already installed", std::chrono::milliseconds(0)));
    graph.render(3);
    ASSERT_TRUE(testkit::waitUntil([&] { return first.count.load() == 3; }));
    graph.source->removeTap(0);
    EXPECT_EQ(second.count.load(), 0u);
}

TEST(AVAudioNodeTap, RemovalReturnsAfterTheBlockInProgressAndNoBlockFollows) {
    TappedGraph graph;
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    std::atomic<int> calls{0};
    graph.source->installTap(0, 64, std::nullopt, [&](const std::shared_ptr<AVAudioPCMBuffer>&, const AVAudioTime&) {
        calls.fetch_add(1);
        entered.store(true);
        testkit::waitUntil([&] { return release.load(); });
        finished.store(true);
    });
    graph.render(4);
    ASSERT_TRUE(testkit::waitUntil([&] { return entered.load(); }));
    std::atomic<bool> finishedWhenRemoved{false};
    // Removal gets its own thread because it waits for the block, and the block waits for the
    // release that this thread gives. On a single thread the two would block each other.
    std::thread remover([&] {
        graph.source->removeTap(0);
        // Read directly after removeTap() returns, so it is true only if the block had run to its
        // end by then.
        finishedWhenRemoved.store(finished.load());
    });
    release.store(true);
    remover.join();
    EXPECT_TRUE(finishedWhenRemoved.load());
    const int callsAtRemoval = calls.load();
    // Gives a tap that was still alive something to deliver, which would raise the call count.
    graph.render(4);
    EXPECT_FALSE(graph.source->hasTap(0));
    EXPECT_EQ(calls.load(), callsAtRemoval);
}

TEST(AVAudioNodeTap, ABlockThatRemovesItsTapIsTheLast) {
    TappedGraph graph;
    std::atomic<int> calls{0};
    std::atomic<bool> removed{false};
    auto source = graph.source;
    // The block holds its own reference to the node, so the node stays alive while the block runs.
    source->installTap(0, 64, std::nullopt, [&, source](const std::shared_ptr<AVAudioPCMBuffer>&, const AVAudioTime&) {
        calls.fetch_add(1);
        // Called from inside the block, the removal cannot wait for the block to finish as it does
        // from other threads, or it would wait for itself.
        source->removeTap(0);
        removed.store(true);
    });
    graph.render(8);
    ASSERT_TRUE(testkit::waitUntil([&] { return removed.load(); }));
    // The first 8 cycles already filled 8 buffers of 64, so some may have been queued behind the
    // first call. Neither those nor the new ones may reach the block.
    graph.render(8);
    EXPECT_EQ(calls.load(), 1);
}

TEST(AVAudioNodeTap, RemovalWhileADeviceRendersStopsTheBlocks) {
    auto engine = std::make_shared<AVAudioEngine>();
    engine->setDevice(AVAudioEngineDevice::null);
    auto source = std::make_shared<RampSource>();
    engine->attach(source);
    engine->connect(source, engine->outputNode(), std::nullopt);
    ASSERT_TRUE(engine->start().has_value());
    Received received;
    testkit::RenderAllocationWatch watch;
    source->installTap(0, 256, std::nullopt, received.block());
    ASSERT_TRUE(testkit::waitUntil([&] { return received.count.load() >= 4; }));
    source->removeTap(0);
    // Stable from here on, since removeTap() returns only after a block in progress has ended.
    const std::size_t atRemoval = received.count.load();
    // The device renders on until the stop; no block may follow the removal.
    const std::size_t sourceCycles = received.count.load() * 256;
    // sourceCycles is a number of frames, the received buffers times 256. With 4 received, the
    // wait ends once the engine's time has passed 2048.
    ASSERT_TRUE(testkit::waitUntil([&] { return engine->manualRenderingSampleTime() > AVAudioFramePosition(sourceCycles + 1024); }));
    engine->stop();
    EXPECT_EQ(received.count.load(), atRemoval);
    EXPECT_EQ(watch.allocations(), 0u);
    std::lock_guard lock(received.mutex);
    // Steps of exactly 256 mean that no cycle was lost between two delivered buffers.
    for (std::size_t i = 1; i < received.sampleTimes.size(); ++i)
        EXPECT_EQ(received.sampleTimes[i] - received.sampleTimes[i - 1], 256) << "buffer " << i;
}

TEST(AVAudioNodeTap, DestroyingATappedNodeEndsItsTap) {
    std::weak_ptr<RampSource> weak;
    // Declared outside the inner scope because this test never removes the tap itself, so the
    // block may refer to it until the graph is gone.
    Received received;
    {
        TappedGraph graph;
        graph.source->installTap(0, 64, std::nullopt, received.block());
        graph.render(2);
        ASSERT_TRUE(testkit::waitUntil([&] { return received.count.load() == 2; }));
        weak = graph.source;
        // Detaching drops the engine's reference and the end of the scope drops the graph's. If
        // the tap held one too, the weak pointer below would not expire.
        graph.engine->detach(graph.source);
    }
    EXPECT_TRUE(weak.expired());
}

TEST(AVAudioNodeTap, ATappedInputNodeRendersForItsTapWhenTheOutputDoesNotReachIt) {
    TappedGraph graph;
    auto input = AVAudioPCMBuffer::create(graph.engine->manualRenderingFormat(), 512);
    for (AVAudioFrameCount f = 0; f < 512; ++f) input->floatChannelData()[0][f] = input->floatChannelData()[1][f] = 0.25f;
    std::atomic<int> pulls{0};
    // The block returns a pointer into the input buffer, which therefore has to live as long as
    // the engine may pull.
    graph.engine->inputNode()->setManualRenderingInputPCMFormat(graph.engine->manualRenderingFormat(),
                                                                [&](AVAudioFrameCount frames) {
                                                                    pulls.fetch_add(1);
                                                                    // Setting the length also updates the byte sizes in
                                                                    // the list that is returned.
                                                                    input->setFrameLength(frames);
                                                                    return &input->audioBufferList();
                                                                });
    graph.render(1);
    EXPECT_EQ(pulls.load(), 0) << "nothing reaches the input node";
    Received received;
    graph.engine->inputNode()->installTap(0, 64, std::nullopt, received.block());
    graph.render(2);
    ASSERT_TRUE(testkit::waitUntil([&] { return received.count.load() == 2; }));
    EXPECT_EQ(pulls.load(), 2);
    // One cycle of 64 came before the tap and two after it, so the last cycle starts at frame 128
    // and its index 10 is frame 138.
    EXPECT_FLOAT_EQ(graph.output->floatChannelData()[0][10], rampValue(138)) << "the output is the graph's as before";
    graph.engine->inputNode()->removeTap(0);
    graph.render(1);
    EXPECT_EQ(pulls.load(), 2) << "untapped, the input node is left out again";
    std::lock_guard lock(received.mutex);
    for (float sample : received.samples) ASSERT_FLOAT_EQ(sample, 0.25f);
}

TEST(AVAudioNodeTap, TheTapThreadLooksAtTheQueueEveryHalfBufferWithinItsShortestAndLongestRound) {
    const struct {
        double sampleRate;
        AVAudioFrameCount bufferSize;
        long expected;
    } cases[] = {
        {48000, 1024, 10'666'666}, // half of 1024 frames
        {44100, 4410, 50'000'000}, // exactly the longest round
        {44100, 64, 2'000'000},    // shorter than the shortest round
        {48000, 1u << 22, 50'000'000},
        {0, 1024, 50'000'000}, // no rate: the longest round
    };
    // Half the buffer's duration, held between 2 ms and 50 ms. 1024 frames at 48000 Hz last 21.33
    // ms and give 10.67 ms; 64 frames at 44100 Hz would give 0.73 ms and are raised to 2 ms. The
    // tolerance of 1 ns leaves room for rounding.
    for (const auto& c : cases)
        EXPECT_NEAR(platform::NodeTap::roundNanoseconds(c.sampleRate, c.bufferSize), c.expected, 1)
            << c.sampleRate << " Hz, " << c.bufferSize << " frames";
}

TEST(AVAudioNodeTap, CyclesQueuedAtADevicesPaceLeaveOnTheTapThreadsOwnRounds) {
    // One cycle at a time, far below half the queue: no cycle wakes the tap thread, and each
    // buffer still arrives.
    std::atomic<int> delivered{0};
    auto tap = platform::NodeTap::start(*AVAudioFormat::standardFormat(48000, 2), 256, 4096,
                                        [&](const std::shared_ptr<AVAudioPCMBuffer>& buffer, const AVAudioTime&) {
                                            if (buffer->frameLength() == 256) delivered.fetch_add(1);
                                        });
    std::vector<float> left(256, 0.25f), right(256, -0.25f);
    AudioBufferList list;
    list.mNumberBuffers = 2;
    // Channels in this buffer, its size in bytes, and its data: 256 floats of 4 bytes. The list
    // only points at the vectors, so they have to stay alive during each push.
    list.mBuffers[0] = {1, 256 * 4, left.data()};
    list.mBuffers[1] = {1, 256 * 4, right.data()};
    for (int cycle = 0; cycle < 3; ++cycle) {
        // The next push waits until the buffer from this one has arrived, so the queue never holds
        // more than one cycle.
        tap->push(list, 256, cycle * 256, 0);
        ASSERT_TRUE(testkit::waitUntil([&] { return delivered.load() == cycle + 1; })) << "cycle " << cycle;
    }
    tap->stop();
    EXPECT_EQ(tap->droppedCycleCount(), 0u);
}

TEST(AVAudioNodeTap, ATapForTheNewestFramesIsNeverWokenFromTheRenderThreadAndStillReceivesTheCycles) {
    // Cycles pushed far faster than real time, past half the queue (16384 frames) but short of
    // full: the render thread makes no call, and the tap thread's own rounds deliver them all.
    std::atomic<int> delivered{0};
    auto tap = platform::NodeTap::start(
        *AVAudioFormat::standardFormat(48000, 2), 256, 4096,
        [&](const std::shared_ptr<AVAudioPCMBuffer>& buffer, const AVAudioTime&) {
            if (buffer->frameLength() == 256) delivered.fetch_add(1);
        },
        AVAudioNodeTapPace::newestFrames);
    ASSERT_EQ(tap->queueFrames(), 16384u);
    std::vector<float> left(256, 0.25f), right(256, -0.25f);
    AudioBufferList list;
    list.mNumberBuffers = 2;
    list.mBuffers[0] = {1, 256 * 4, left.data()};
    list.mBuffers[1] = {1, 256 * 4, right.data()};
    // 40 cycles of 256 frames make 10240, above half the queue (8192) and below its 16384. Even if
    // the tap's thread takes nothing out in the meantime, no cycle is dropped.
    constexpr int kCycles = 40;
    const testkit::RenderCallWatch calls;
    {
        platform::RenderThreadScope scope;
        for (int cycle = 0; cycle < kCycles; ++cycle) tap->push(list, 256, cycle * 256, 0);
    }
    // Both counts are read before waitUntil() and stop() run, so that calls made by those do not
    // enter the result.
    const auto locks = calls.locks();
    const auto systemCalls = calls.systemCalls();
    EXPECT_TRUE(testkit::waitUntil([&] { return delivered.load() == kCycles; })) << delivered.load();
    tap->stop();
    EXPECT_EQ(tap->droppedCycleCount(), 0u);
    // The zeros are checked only where such calls are counted; the delivery and drop checks above
    // apply in either case.
    if (testkit::renderCallsCounted()) {
        EXPECT_EQ(locks, 0u);
        EXPECT_EQ(systemCalls, 0u);
    }
}
