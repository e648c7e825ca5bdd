/*
 * Checks the two pieces that time note events by audio frames: a fixed-size list of deadlines, and
 * a path that carries events from submitting threads to a target. The deadline list is driven by
 * hand, with advance() moving its frame count and fireDue() running what has come due. The path
 * applies an event inside submit() while nothing renders, and otherwise queues it for the start of
 * the next render cycle. Recording targets note what was applied and at which frame.
 */
#include "app/Audio/FrameDeadlines.hpp"
#include "app/Audio/NotePath.hpp"

#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

TEST(FrameDeadlines, FireOnceTheirFrameIsReachedEarliestFirst) {
    FrameDeadlines<int, 4> deadlines;
    std::vector<int> fired;
    auto fire = [&](int v) { fired.push_back(v); };
    deadlines.schedule(10, 1);
    deadlines.schedule(5, 2);
    deadlines.schedule(5, 3);
    deadlines.advance(4);
    deadlines.fireDue(fire);
    EXPECT_TRUE(fired.empty());
    deadlines.advance(6);
    deadlines.fireDue(fire);
    // Frame 10 is now reached, so all three are due. The two set for frame 5 go first, in the
    // order they were scheduled, although 1 was scheduled before them.
    EXPECT_EQ(fired, (std::vector<int>{2, 3, 1}));
    // Fired deadlines give their slots back, so all four can be filled again; a fifth is refused
    // with false rather than replacing one.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(deadlines.schedule(1, i));
    EXPECT_FALSE(deadlines.schedule(1, 9)) << "every slot taken";
}

TEST(FrameDeadlines, AnEarlierDeadlineAddedAfterAQuietStepOrByAnActionStillFiresOnTime) {
    FrameDeadlines<int, 8> deadlines;
    std::vector<int> fired;
    // The action schedules into the same list while fireDue() is walking it, so the list has to
    // tolerate additions during firing.
    std::function<void(int)> fire = [&](int v) {
        fired.push_back(v);
        if (v == 2) deadlines.schedule(0, 20); // due at once: fires in the same step
        if (v == 20) deadlines.schedule(3, 30);
    };
    deadlines.schedule(100, 1);
    deadlines.fireDue(fire); // nothing due: the soonest deadline is frame 100
    // Comes sooner than the frame 100 that the previous step found, so a remembered soonest
    // deadline must be lowered here or this one would fire late.
    deadlines.schedule(5, 2);
    deadlines.advance(5);
    deadlines.fireDue(fire);
    EXPECT_EQ(fired, (std::vector<int>{2, 20}));
    // Action 30 was scheduled at frame 5 with a delay of 3, so it is due at frame 8: nothing
    // happens at frame 7, and the next single frame fires it.
    deadlines.advance(2);
    deadlines.fireDue(fire);
    EXPECT_EQ(fired.size(), 2u);
    deadlines.advance(1);
    deadlines.fireDue(fire);
    EXPECT_EQ(fired, (std::vector<int>{2, 20, 30}));
    deadlines.clear();
    deadlines.advance(200);
    deadlines.fireDue(fire);
    EXPECT_EQ(fired.size(), 3u) << "cleared, frame 100's action is gone";
    // The list stays usable after clear(), with delays counted from the current frame.
    deadlines.schedule(1, 4);
    deadlines.advance(1);
    deadlines.fireDue(fire);
    EXPECT_EQ(fired.back(), 4);
    EXPECT_EQ(deadlines.pendingCount(), 0u);
}

// A target recording what the path applied, and on which cycle.
class Recorder : public NoteEventTarget {
public:
    // Stamps the event with the frames finished before it, which is the first frame of the cycle
    // that applies it.
    void applyNoteEvent(const NoteEvent& event) override { applied.push_back({event.note, frames}); }
    void advanceFrames(std::uint32_t n) override { frames += n; }
    struct Applied {
        int note;
        std::uint64_t atFrame;
        bool operator==(const Applied&) const = default;
    };
    std::vector<Applied> applied;
    std::uint64_t frames = 0;
};

using NotePathOnEngine = testkit::NodeGraph;

TEST_F(NotePathOnEngine, AppliesAtOnceWhileNothingRendersAndAtTheNextCycleWhileTheEngineRuns) {
    Recorder recorder;
    NotePath path;
    path.setTarget(NoteEvent::Target::source, &recorder);
    path.attach(engine);
    NoteEvent event;
    event.note = 1;
    path.submit(event);
    EXPECT_EQ(recorder.applied, (std::vector<Recorder::Applied>{{1, 0}}));

    play(source->avAudioNode());
    render(256);
    event.note = 2;
    path.submit(event);
    EXPECT_EQ(recorder.applied.size(), 1u) << "waits for the cycle";
    render(128);
    // Event 2 was submitted after 256 frames and carries 256, so it was applied before the second
    // cycle advanced the count.
    EXPECT_EQ(recorder.applied, (std::vector<Recorder::Applied>{{1, 0}, {2, 256}}));
    // The sum has no extra frames, so applying event 1 outside rendering did not move time.
    EXPECT_EQ(recorder.frames, 256u + 128u);

    path.detach();
    event.note = 3;
    path.submit(event);
    EXPECT_EQ(recorder.applied.size(), 3u) << "a detached path applies at once";
}

TEST_F(NotePathOnEngine, AFullQueueDropsAndCountsTheRestOfACycle) {
    Recorder recorder;
    NotePath path;
    path.setTarget(NoteEvent::Target::source, &recorder);
    // The engine must be running before the submissions; otherwise each would be applied at once
    // and the queue would not fill.
    play(source->avAudioNode());
    path.attach(engine);
    for (std::size_t i = 0; i < NotePath::kCapacity + 3; ++i) path.submit(NoteEvent{});
    EXPECT_EQ(path.droppedCount(), 3u);
    render(64);
    EXPECT_EQ(recorder.applied.size(), NotePath::kCapacity);
    path.detach();
}

// While nothing renders, each submitting thread is the consumer in turn. An event another
// thread submits while this one consumes, after its last look at the queue, is applied before
// this one returns rather than waiting for some later event to carry it.
TEST(NotePath, AnEventArrivingWhileAnotherThreadConsumesIsAppliedWithoutALaterEvent) {
    class LateSender : public NoteEventTarget {
    public:
        void applyNoteEvent(const NoteEvent& event) override { applied.push_back(event.note); }
        // Runs on the consumer after its last pop: another thread's event arrives now.
        void advanceFrames(std::uint32_t) override {
            // The late event makes the consumer take another pass and call this again; without the
            // flag each pass would send one more event.
            if (sent || !path) return;
            sent = true;
            // Joining here puts the late submit() entirely inside the first one. It also means
            // submit() may not wait for the current consumer, since that would deadlock.
            std::thread([this] {
                NoteEvent late;
                late.note = 2;
                path->submit(late);
            }).join();
        }
        NotePath* path = nullptr;
        bool sent = false;
        std::vector<int> applied;
    } target;
    NotePath path;
    target.path = &path;
    path.setTarget(NoteEvent::Target::source, &target);
    NoteEvent first;
    first.note = 1;
    path.submit(first);
    // One outer submit() has returned and both events are applied, in order of arrival.
    EXPECT_EQ(target.applied, (std::vector<int>{1, 2}));
}

} // namespace
