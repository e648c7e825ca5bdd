/*
 * Checks the queue that a lazy tap fills while its node renders and that the caller empties when
 * it likes. The fixture plays a frame-counting node, so a sample's value is its frame number and
 * the tests can tell which part of the audio was kept. Rendering comes first, then fillNextBuffer
 * or copyNextBufferList takes out what is queued, oldest frame first, with the time of that frame.
 */
#include "framework/Common/Taps/LazyTap/VLLazyTap.hpp"

#include "FrameCountingUnit.hpp"
#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class VLLazyTapTest : public testkit::NodeGraph {
protected:
    std::shared_ptr<VLNode> node;
    void SetUp() override {
        // The base set-up has to come first, because the new node is attached to the facade's
        // engine and then played through the fixture.
        NodeGraph::SetUp();
        node = taptest::frameCountingNode();
        play(node->avAudioUnitOrNode());
    }
    void renderCycles(int count, AVAudioFrameCount frames) {
        for (int i = 0; i < count; ++i) render(frames);
    }
};

} // namespace

TEST_F(VLLazyTapTest, TheQueueHoldsTheTimeGivenAndOneSecondForNone) {
    struct Case {
        double queueTime;
        std::int32_t frames;
    };
    // Zero, negative and NaN times fall back to one second. The others are multiplied by the
    // sample rate: 0.25 * 44100 = 11025.
    const Case cases[] = {{0.0, 44100}, {-1.0, 44100}, {std::nan(""), 44100}, {2.0, 88200}, {0.25, 11025},
                          {0.01, 441}};
    for (const Case& c : cases) {
        auto tap = VLLazyTap::initWithNode(node, c.queueTime);
        ASSERT_NE(tap, nullptr);
        EXPECT_EQ(tap->queueFrames(), c.frames) << "queue time " << c.queueTime;
        // The head room is a fifth, rounded down: 441 frames give 88.
        EXPECT_EQ(tap->headRoom(), c.frames / 5) << "queue time " << c.queueTime;
        EXPECT_EQ(tap->format().channelCount(), 2u);
    }
}

TEST_F(VLLazyTapTest, WithoutAConsumerTheQueueKeepsTheMostRecentAudioAndDropsNothing) {
    auto tap = VLLazyTap::initWithNode(node, 0.25); // 11025 frames, head room 2205
    ASSERT_NE(tap, nullptr);
    {
        // The watch covers the rendering alone; its scope ends before the test allocates its own
        // buffer.
        testkit::RenderAllocationWatch watch;
        renderCycles(100, 512); // 51200 frames, far more than the queue holds
        EXPECT_EQ(watch.allocations(), 0u);
        EXPECT_EQ(watch.releases(), 0u);
    }
    // Old audio pushed out to make way for new doesn't count as a dropped cycle.
    EXPECT_EQ(tap->droppedCycleCount(), 0u);
    auto buffer = AVAudioPCMBuffer::create(format(), 44100);
    AudioTimeStamp stamp;
    ASSERT_TRUE(tap->fillNextBuffer(*buffer, &stamp));
    const AVAudioFrameCount held = buffer->frameLength();
    // The bounds are 11025 - 2205 - 512 = 8308 and 11025 + 2205 = 13230 frames, since trimming
    // works with some slack.
    EXPECT_GE(held, AVAudioFrameCount(tap->queueFrames() - tap->headRoom() - 512));
    EXPECT_LE(held, AVAudioFrameCount(tap->queueFrames() + tap->headRoom()));
    EXPECT_EQ(buffer->floatChannelData()[1][held - 1], 51199.0f) << "the newest frame is the last rendered";
    EXPECT_EQ(stamp.mSampleTime, double(buffer->floatChannelData()[0][0]));
    // A rise of exactly one per frame shows that the audio was trimmed at its old end only, with
    // no hole inside.
    for (AVAudioFrameCount f = 1; f < held; ++f)
        ASSERT_EQ(buffer->floatChannelData()[0][f], buffer->floatChannelData()[0][f - 1] + 1.0f) << "frame " << f;
}

TEST_F(VLLazyTapTest, WithoutAConsumerTheQueueHoldsTheLastSecondsAsked) {
    // Four seconds rendered into taps asked for 2 s and 0.5 s: each hands back that much of the
    // most recent audio (within a cycle and the head room).
    for (const double seconds : {2.0, 0.5}) {
        SCOPED_TRACE(seconds);
        auto tap = VLLazyTap::initWithNode(node, seconds);
        ASSERT_NE(tap, nullptr);
        // 345 cycles of 512 are 176640 frames, just over four seconds, so both queues overflow.
        renderCycles(345, 512);
        auto buffer = AVAudioPCMBuffer::create(format(), 4 * 44100);
        AudioTimeStamp stamp;
        ASSERT_TRUE(tap->fillNextBuffer(*buffer, &stamp));
        const double held = buffer->frameLength() / 44100.0;
        // For 2 s this allows about 1.99 to 2.4 s. Unlike the test above, the lower bound leaves
        // out the head room.
        EXPECT_GE(held, seconds - 512 / 44100.0);
        EXPECT_LE(held, seconds * 1.2);
    }
}

TEST_F(VLLazyTapTest, ASmallBufferLeavesTheRestOfACycleQueuedForTheNextCall) {
    auto tap = VLLazyTap::initWithNode(node);
    ASSERT_NE(tap, nullptr);
    renderCycles(1, 512);
    auto small = AVAudioPCMBuffer::create(format(), 100);
    AudioTimeStamp stamp;
    for (int call = 0; call < 2; ++call) {
        ASSERT_TRUE(tap->fillNextBuffer(*small, &stamp));
        EXPECT_EQ(small->frameLength(), 100u);
        EXPECT_EQ(small->floatChannelData()[0][0], 100.0f * call);
        EXPECT_EQ(stamp.mSampleTime, 100.0 * call) << "the time of the buffer's first frame";
    }
    // The two calls above took frames 0 to 199 of the 512, which leaves 312, numbered 200 to 511.
    // The list has room for 512, so its byte size must shrink to 312 * 4 = 1248.
    std::vector<float> left(512), right(512);
    AudioBufferList list;
    list.mNumberBuffers = 2;
    list.mBuffers[0] = {1, 512 * 4, left.data()};
    list.mBuffers[1] = {1, 512 * 4, right.data()};
    ASSERT_TRUE(tap->copyNextBufferList(list, &stamp));
    EXPECT_EQ(list.mNumberBuffers, 2u);
    EXPECT_EQ(list.mBuffers[0].mDataByteSize, 312u * 4);
    EXPECT_EQ(left[0], 200.0f);
    EXPECT_EQ(right[311], 511.0f);
    EXPECT_FALSE(tap->copyNextBufferList(list, &stamp));
    EXPECT_EQ(stamp.mSampleTime, 0.0) << "an empty queue zeroes the time stamp";
    EXPECT_FALSE(tap->fillNextBuffer(*small, &stamp));
    // The length was 100 after the earlier calls, so a failed fill must reset it.
    EXPECT_EQ(small->frameLength(), 0u);
}

TEST_F(VLLazyTapTest, ClearEmptiesTheQueueAndDestructionStopsTheRecording) {
    auto tap = VLLazyTap::initWithNode(node);
    ASSERT_NE(tap, nullptr);
    renderCycles(4, 256);
    tap->clear();
    auto buffer = AVAudioPCMBuffer::create(format(), 1024);
    // A null time stamp is allowed when the caller doesn't need the time.
    EXPECT_FALSE(tap->fillNextBuffer(*buffer, nullptr));
    tap.reset();
    renderCycles(4, 256); // renders without the freed queue
}

TEST_F(VLLazyTapTest, ANodeWithoutAnAudioUnitGivesNoTap) {
    platform::CapturedLog log;
    // The fixture's source is a plain node with no audio unit behind it, which the lazy tap can't
    // record from.
    EXPECT_EQ(VLLazyTap::initWithNode(source, 0), nullptr);
    EXPECT_TRUE(logged(log, "AVAudioNode doesn't have an accessible audioUnit"));
}
