/*
 * Checks the queue that carries events from scheduling threads to the render. Producers add
 * parameter or MIDI events with an absolute or an immediate time, and beginCycle returns those due
 * before the cycle's end as a linked list in time order, keeping later ones for following cycles.
 * A full schedule refuses an event at once, so each accepted event must come out exactly once. The
 * tests step the start time forward from cycle to cycle, as a render would.
 */
#include "platform/audiounit/RenderEventSchedule.hpp"

#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Seen {
    AUEventSampleTime time;
    float value;
};

// Copies time and value out of the list, so the results can still be compared after the next cycle
// has begun. It reads the parameter member, so it suits lists of parameter events only.
std::vector<Seen> collect(const AURenderEvent* e) {
    std::vector<Seen> seen;
    for (; e; e = e->head.next) seen.push_back({e->head.eventSampleTime, e->parameter.value});
    return seen;
}

TEST(RenderEventSchedule, CycleListsAreTimeOrderedWithImmediateTimesResolvedAndLaterEventsKept) {
    platform::RenderEventSchedule schedule(64);
    schedule.scheduleParameter(1100, 0, 0, 1.0f);                      // frame 100 of the first cycle
    schedule.scheduleParameter(AUEventSampleTimeImmediate + 5, 0, 0, 2.0f); // frame 5
    schedule.scheduleParameter(AUEventSampleTimeImmediate, 0, 0, 3.0f);     // frame 0
    schedule.scheduleParameter(1100, 0, 0, 4.0f);                      // same time: after value 1
    // Counted from the start of the next cycle to begin: 1000 + 300 = 1300. The first cycle covers
    // 1000 to 1255, so the event waits for the second, which covers 1256 to 1511.
    schedule.scheduleParameter(AUEventSampleTimeImmediate + 300, 0, 0, 5.0f); // the second cycle
    schedule.scheduleParameter(900, 0, 0, 6.0f);                       // late: first in the list

    testkit::RenderAllocationWatch watch;
    // Only beginCycle runs inside the render scope; the vectors that collect fills stay outside it
    // and do not disturb the allocation count.
    auto beginCycle = [&](AUEventSampleTime start, AUAudioFrameCount frames) {
        platform::RenderThreadScope scope;
        return schedule.beginCycle(start, frames);
    };
    const std::vector<Seen> first = collect(beginCycle(1000, 256));
    // Still all six: the five events just handed out go on counting along with the one kept for
    // later.
    EXPECT_EQ(schedule.pendingCount(), 6u);
    const std::vector<Seen> second = collect(beginCycle(1256, 256));
    EXPECT_EQ(watch.allocations(), 0u);
    const std::vector<std::pair<AUEventSampleTime, float>> expectedFirst = {
        {900, 6}, {1000, 3}, {1005, 2}, {1100, 1}, {1100, 4}};
    ASSERT_EQ(first.size(), expectedFirst.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].time, expectedFirst[i].first) << i;
        EXPECT_EQ(first[i].value, expectedFirst[i].second) << i;
    }
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].time, 1300);
    EXPECT_EQ(second[0].value, 5.0f);
}

TEST(RenderEventSchedule, MIDIEventsKeepTheirBytesAndMalformedOnesAreRefused) {
    platform::RenderEventSchedule schedule(8);
    const std::uint8_t noteOn[] = {0x90, 60, 100};
    EXPECT_TRUE(schedule.scheduleMIDI(AUEventSampleTimeImmediate + 2, 1, 3, noteOn));
    // Lengths 0 and 4 lie outside the accepted range, and a null pointer is refused even with a
    // valid length.
    EXPECT_FALSE(schedule.scheduleMIDI(0, 0, 0, noteOn));
    EXPECT_FALSE(schedule.scheduleMIDI(0, 0, 4, noteOn));
    EXPECT_FALSE(schedule.scheduleMIDI(0, 0, 1, nullptr));
    const AURenderEvent* e = schedule.beginCycle(0, 16);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->head.eventType, AURenderEventType::MIDI);
    EXPECT_EQ(e->MIDI.eventSampleTime, 2);
    EXPECT_EQ(e->MIDI.cable, 1);
    EXPECT_EQ(e->MIDI.length, 3);
    EXPECT_EQ(e->MIDI.data[1], 60);
    // The list ends after one event, so none of the refused ones slipped in.
    EXPECT_EQ(e->head.next, nullptr);
}

TEST(RenderEventSchedule, AFullScheduleRefusesMoreAndLosesNothingItAccepted) {
    platform::RenderEventSchedule schedule(4);
    int accepted = 0;
    // Times 100 to 109 are offered; the first four fill the schedule and the other six are
    // refused.
    for (int i = 0; i < 10; ++i) accepted += schedule.scheduleParameter(100 + i, 0, 0, float(i)) ? 1 : 0;
    EXPECT_EQ(accepted, 4);
    EXPECT_EQ(collect(schedule.beginCycle(0, 1000)).size(), 4u);
    EXPECT_EQ(schedule.beginCycle(1000, 1000), nullptr);
}

TEST(RenderEventSchedule, EventsLeftInTheInboxBehindAFullListArriveWithoutNewOnes) {
    // Five fit the time-ordered list; the sixth waits aside and two stay queued, and nothing is
    // scheduled afterwards to announce them again.
    platform::RenderEventSchedule schedule(5);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(schedule.scheduleParameter(1000 + i, 0, 0, float(i)));
    // Nothing is due yet, but this call already moves events into the ordered list and fills it.
    EXPECT_EQ(schedule.beginCycle(0, 16), nullptr);
    EXPECT_FALSE(schedule.idle());
    const auto first = collect(schedule.beginCycle(1000, 8));
    ASSERT_EQ(first.size(), 5u);
    const auto rest = collect(schedule.beginCycle(1008, 8));
    ASSERT_EQ(rest.size(), 3u);
    // Times 1005 to 1007 are already past when the cycle starts at 1008. They are delivered late
    // with their own times, not moved to the cycle's start.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rest[i].time, 1005 + AUEventSampleTime(i));
    EXPECT_EQ(schedule.beginCycle(1016, 8), nullptr);
    EXPECT_TRUE(schedule.idle());
}

TEST(RenderEventSchedule, ProducersOnSeveralThreadsDeliverEveryEventOnce) {
    platform::RenderEventSchedule schedule(4096);
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&schedule, t] {
            for (int i = 0; i < kEach; ++i)
                while (!schedule.scheduleParameter(AUEventSampleTimeImmediate, 0, AUParameterAddress(t),
                                                   float(i))) {
                }
        });
    std::vector<int> lastValue(kThreads, -1);
    int received = 0;
    AUEventSampleTime now = 0;
    while (received < kThreads * kEach) {
        for (auto* e = schedule.beginCycle(now, 64); e; e = e->head.next) {
            const auto t = e->parameter.parameterAddress;
            // The address names the producer. Strictly rising values rule out both duplicates and
            // swapped events within one producer; nothing is asked about the order between
            // producers.
            EXPECT_GT(int(e->parameter.value), lastValue[t]) << "producer " << t << " out of order";
            lastValue[t] = int(e->parameter.value);
            ++received;
        }
        now += 64;
    }
    for (auto& p : producers) p.join();
    EXPECT_EQ(received, kThreads * kEach);
}

} // namespace
