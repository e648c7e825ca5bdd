/*
 * Checks how VLNodeTiming converts between clock times and playback positions, for one node and
 * for several started together. The fixture puts the source into play before each case, but
 * start() takes effect only once render() has run. While a timing runs, its position follows the
 * time passed in; stopping it or setting a position ends that and leaves a fixed position.
 */
#include "framework/Common/Internals/AudioTimeHelpers.hpp"
#include "framework/Common/Internals/VLNodeTiming.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

namespace {

class VLNodeTimingTest : public testkit::NodeGraph {
protected:
    void SetUp() override {
        NodeGraph::SetUp();
        play(source->outputNode());
    }
};

} // namespace

TEST_F(VLNodeTimingTest, StartsOnlyOnceTheNodeHasRenderedAndConvertsBetweenPositionsAndTimes) {
    VLNodeTiming timing(source);
    timing.setPosition(5);
    // Nothing has been rendered, so there is no node time to tie the start to. The call is ignored
    // and the position set before is kept.
    timing.start(audioTimeNow());
    EXPECT_FALSE(timing.isStarted()); // no render yet
    EXPECT_FALSE(timing.audioTime(5));
    EXPECT_DOUBLE_EQ(timing.position(std::nullopt), 5.0);

    render();
    // The start lies a quarter of a second ahead, so the timing already counts as started before
    // that time arrives.
    const AVAudioTime t = offset(audioTimeNow(), 0.25);
    timing.start(t);
    ASSERT_TRUE(timing.isStarted());
    EXPECT_NEAR(timing.position(t), 5.0, 1e-6);
    EXPECT_NEAR(timing.position(offset(t, 3.0)), 8.0, 1e-6);
    // The position is 5 plus the distance from the start time, and it also runs backwards: one
    // second earlier gives 4, three seconds later gives 8.
    EXPECT_NEAR(timing.position(offset(t, -1.0)), 4.0, 1e-6);
    const auto back = timing.audioTime(5);
    ASSERT_TRUE(back && back->isHostTimeValid());
    EXPECT_NEAR(static_cast<double>(back->hostTime()), static_cast<double>(t.hostTime()), 1e3);
    EXPECT_TRUE(back->isSampleTimeValid());

    // Stopped, it holds the position reached; setting one stops it too.
    timing.stop();
    EXPECT_FALSE(timing.isStarted());
    const double held = timing.idleTime();
    // The stop comes about 0.25 s before the start time, so 5 - 0.25 = 4.75 is held. The wide
    // tolerance allows for the time the test itself takes.
    EXPECT_NEAR(held, 4.75, 0.5);
    // A stopped timing ignores the time it is asked about.
    EXPECT_DOUBLE_EQ(timing.position(offset(t, 100.0)), held);
    timing.start(t);
    timing.setPosition(2);
    EXPECT_FALSE(timing.isStarted());
    EXPECT_DOUBLE_EQ(timing.currentTime(), 2.0);
}

TEST_F(VLNodeTimingTest, SyncStartStartsEveryTimingAtOneTimeAndSynchronizingFollowsARunningOne) {
    EXPECT_TRUE(VLTiming::syncStart({}).isHostTimeValid());
    render();
    auto a = std::make_shared<VLNodeTiming>(source);
    auto b = std::make_shared<VLNodeTiming>(source);
    a->setPosition(7);
    // The common position of 1.5 overrides the 7 set on one of them.
    const AVAudioTime start = VLTiming::syncStart({a, b}, 1.5);
    ASSERT_TRUE(a->isStarted() && b->isStarted());
    EXPECT_NEAR(a->position(start), 1.5, 1e-6);
    EXPECT_NEAR(b->position(start), 1.5, 1e-6);
    EXPECT_EQ(a->baseTime()->hostTime(), b->baseTime()->hostTime());

    VLNodeTiming follower(source);
    follower.setPosition(3);
    VLNodeTiming stopped(source);
    stopped.setPosition(9);
    // A stopped timing offers nothing to follow, so the follower keeps its own 3.
    follower.synchronizeWith(stopped);
    EXPECT_FALSE(follower.isStarted());
    EXPECT_DOUBLE_EQ(follower.position(std::nullopt), 3.0);

    // Two seconds after the common start the running one is at 1.5 + 2 = 3.5, which replaces the
    // follower's 3.
    const AVAudioTime later = offset(start, 2.0);
    follower.synchronizeWith(*a, later);
    ASSERT_TRUE(follower.isStarted());
    EXPECT_NEAR(follower.position(later), a->position(later), 1e-6);
    EXPECT_NEAR(follower.position(later), 3.5, 1e-6);
}
