/*
 * Checks that a render tap passes its unit's render notifications to a callback, and what happens
 * without a unit or a callback. The frame-counting node makes the output of each cycle
 * recognisable, so a test can tell which cycle the callback saw.
 */
#include "framework/Common/Taps/LazyTap/VLRenderTap.hpp"

#include "FrameCountingUnit.hpp"
#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace {

class VLRenderTapTest : public testkit::NodeGraph {
protected:
    std::shared_ptr<VLNode> unitNode() { return taptest::frameCountingNode(); }
};

} // namespace

TEST_F(VLRenderTapTest, TheCallbackSeesEachPostRenderOutputUntilTheTapIsDestroyed) {
    auto node = unitNode();
    play(node->avAudioUnitOrNode());
    // Declared before the tap, these outlive it; the callback holds references to them.
    std::atomic<int> posts{0};
    std::atomic<float> seen{0.0f};
    auto tap = VLRenderTap::initWithNode(node, [&](AudioUnitRenderActionFlags* flags, const AudioTimeStamp*,
                                                   std::uint32_t, std::uint32_t, AudioBufferList* data) {
        // A render notification comes both before and after the unit renders, and only the later
        // one has this cycle's output.
        if (*flags & kAudioUnitRenderAction_PostRender) {
            seen.store(data->channel(0)[0]);
            posts.fetch_add(1);
        }
        return noErr;
    });
    ASSERT_NE(tap, nullptr);
    {
        testkit::RenderAllocationWatch watch;
        render(256);
        render(256);
        EXPECT_EQ(watch.allocations(), 0u);
    }
    EXPECT_EQ(posts.load(), 2);
    // The first cycle covers frames 0 to 255, so the second one's first sample is 256.
    EXPECT_EQ(seen.load(), 256.0f) << "post-render sees the second cycle's output";
    tap.reset();
    render(256);
    EXPECT_EQ(posts.load(), 2) << "no callback after destruction";
}

TEST_F(VLRenderTapTest, MissingUnitsAreLoggedAndGiveNoTap) {
    platform::CapturedLog log;
    EXPECT_EQ(VLRenderTap::initWithAudioUnit(nullptr, {}), nullptr);
    EXPECT_TRUE(logged(log, "VLRenderTap.initWithAudioUnit needs an audio unit"));
    EXPECT_EQ(VLRenderTap::initWithNode(source, {}), nullptr);
    EXPECT_TRUE(logged(log, "AVAudioNode doesn't have an accessible audioUnit"));
}

TEST_F(VLRenderTapTest, ATapWithoutACallbackIsLoggedButRegistered) {
    auto node = unitNode();
    play(node->avAudioUnitOrNode());
    platform::CapturedLog log;
    auto tap = VLRenderTap::initWithNode(node);
    ASSERT_NE(tap, nullptr);
    EXPECT_TRUE(logged(log, "VLRenderTap.initWithAudioUnit - no render notify block!"));
    // One cycle with no callback set: the tap has to get through it without calling anything.
    render(64);
}
