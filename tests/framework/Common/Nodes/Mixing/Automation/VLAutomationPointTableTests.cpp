/*
 * Checks the fixed-size table that holds automation points until a render cycle reaches them.
 * Tests fill it with add and play the renderer's part by calling handOver for successive cycles,
 * collecting what the callback receives. A point handed over is marked as triggered and stays in
 * the table, so it keeps its place but does not go out again until clear empties the table. The
 * last test does the adding and the handing over on two threads at once.
 */
#include "framework/Common/Nodes/Mixing/Automation/VLAutomationPointTable.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Handed {
    std::int64_t eventTime;
    std::uint32_t rampDuration;
    std::uint64_t address;
    float value;
};

// The point starts untriggered, so it is still waiting to be handed over.
AutomationPoint point(std::uint64_t address, float value, std::int64_t sampleTime, std::uint32_t ramp = 0)
{
    return AutomationPoint{address, value, sampleTime, 0, ramp, false};
}

// Runs one render cycle and copies the callback's arguments, so that a test can compare them after
// handOver has returned.
std::vector<Handed> cycle(VLAutomationPointTable& table, std::int64_t start, std::uint32_t frames)
{
    std::vector<Handed> out;
    table.handOver(start, frames, [&](std::int64_t t, std::uint32_t d, std::uint64_t a, float v) {
        out.push_back({t, d, a, v});
    });
    return out;
}

TEST(VLAutomationPointTable, HoldsTwoThousandFortySevenPointsAndRefusesTheNext)
{
    auto table = std::make_unique<VLAutomationPointTable>();
    for (int i = 0; i < 2047; ++i) ASSERT_TRUE(table->add(point(0, 1.0f, i))) << i;
    EXPECT_FALSE(table->add(point(0, 2.0f, 5000)));
    EXPECT_EQ(table->count(), 2047);
    // The refused point must not have overwritten the last accepted one.
    EXPECT_EQ(table->at(2046).sampleTime, 2046);
}

struct DueCase {
    const char* name;
    std::int64_t pointTime;
    std::int64_t cycleStart;
    std::uint32_t frames;
    bool handed;
    std::int64_t eventTime;
};

TEST(VLAutomationPointTable, HandsPointsOverAtTheFrameTheyAreDue)
{
    const std::int64_t imm = kAutomationImmediateTime;
    // A cycle covers start up to but not including start + frames: from 512 with 512 frames, 1023
    // goes out and 1024 waits. The event time is the immediate time plus the distance from the
    // cycle start, so 70000 in a cycle from 69888 gives 112. Late points get no distance at all.
    const DueCase cases[] = {
        {"immediate point goes out at the cycle start", imm, 0, 512, true, imm},
        {"point at 100 in a cycle from 0 lands on frame 100", 100, 0, 512, true, imm + 100},
        {"point at the first frame lands on frame 0", 512, 512, 512, true, imm},
        {"point at the last frame lands on it", 1023, 512, 512, true, imm + 511},
        {"point past the cycle waits", 1024, 512, 512, false, 0},
        {"late point goes out at once", 100, 512, 512, true, imm},
        {"point in a later cycle of a timeline not at 0", 70000, 69888, 256, true, imm + 112},
        {"zero frames hand over only immediate and late points", 10, 10, 0, false, 0},
    };
    // A fresh table per case keeps earlier points out of the count.
    for (const auto& c : cases) {
        VLAutomationPointTable table;
        table.add(point(3, 0.25f, c.pointTime, 64));
        const auto handed = cycle(table, c.cycleStart, c.frames);
        ASSERT_EQ(handed.size(), c.handed ? 1u : 0u) << c.name;
        if (c.handed) {
            EXPECT_EQ(handed[0].eventTime, c.eventTime) << c.name;
            EXPECT_EQ(handed[0].rampDuration, 64u) << c.name;
            EXPECT_EQ(handed[0].address, 3u) << c.name;
            EXPECT_EQ(handed[0].value, 0.25f) << c.name;
            EXPECT_TRUE(table.at(0).triggered) << c.name;
        }
    }
}

TEST(VLAutomationPointTable, EachPointIsHandedOverOnceAndInInsertionOrder)
{
    VLAutomationPointTable table;
    table.add(point(1, 0.1f, 300));
    table.add(point(0, 0.2f, 100));
    table.add(point(2, 0.3f, 100));
    table.add(point(5, 0.4f, 900));
    auto first = cycle(table, 0, 512);
    ASSERT_EQ(first.size(), 3u);
    // The point due at 300 comes before those due at 100: the table does not sort by time.
    EXPECT_EQ(first[0].address, 1u);
    EXPECT_EQ(first[1].address, 0u);
    EXPECT_EQ(first[2].address, 2u);
    EXPECT_EQ(first[1].eventTime, first[2].eventTime);
    auto second = cycle(table, 512, 512);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].address, 5u);
    // 900 lies 388 frames after the cycle start at 512.
    EXPECT_EQ(second[0].eventTime, kAutomationImmediateTime + 388);
    EXPECT_TRUE(cycle(table, 1024, 512).empty());
}

TEST(VLAutomationPointTable, ClearZeroesEveryEntry)
{
    VLAutomationPointTable table;
    table.add(point(7, 1.0f, 5, 10));
    // This hands the point over first, so clear has a triggered mark to remove as well.
    cycle(table, 0, 16);
    table.clear();
    EXPECT_EQ(table.count(), 0);
    const AutomationPoint& p = table.at(0);
    EXPECT_EQ(p.address, 0u);
    EXPECT_EQ(p.sampleTime, 0);
    EXPECT_FALSE(p.triggered);
    table.add(point(1, 1.0f, 5));
    // The new point takes entry 0 again; a triggered mark left there would hold it back.
    EXPECT_EQ(cycle(table, 0, 16).size(), 1u);
}

TEST(VLAutomationPointTable, ValidateMovesOnlyLatePointsThatAreNotImmediateOrZero)
{
    VLAutomationPointTable table;
    table.add(point(0, 1.0f, 0));
    table.add(point(0, 1.0f, kAutomationImmediateTime));
    table.add(point(0, 1.0f, 40));
    table.add(point(0, 1.0f, 400));
    std::vector<std::int64_t> reported;
    // With the current time at 100, the point at 40 moves to 100 and its old time is reported; 400
    // is still ahead and stays.
    table.validate(100, [&](std::int64_t old) { reported.push_back(old); });
    EXPECT_EQ(table.at(0).sampleTime, 0);
    EXPECT_EQ(table.at(1).sampleTime, kAutomationImmediateTime);
    EXPECT_EQ(table.at(2).sampleTime, 100);
    EXPECT_EQ(table.at(3).sampleTime, 400);
    EXPECT_EQ(reported, std::vector<std::int64_t>{40});
}

// Points added on one thread while another runs render cycles reach the scheduler whole and
// exactly once.
TEST(VLAutomationPointTable, PointsAddedWhileRenderingArriveWholeAndOnce)
{
    auto table = std::make_unique<VLAutomationPointTable>();
    std::atomic<bool> done{false};
    std::vector<int> seen(2047, 0);
    // This flag and the counters are plain variables: the render thread alone touches them until
    // join, after which the test may read them.
    bool whole = true;
    std::thread render([&] {
        std::int64_t start = 0;
        for (;;) {
            // One more full pass after the last point was added.
            const bool finished = done.load();
            table->handOver(start, 64, [&](std::int64_t, std::uint32_t d, std::uint64_t a, float v) {
                // A point's index is repeated in its address, its value and, plus one, its ramp,
                // so a half-written point shows up as a mismatch.
                whole = whole && d == a + 1 && v == static_cast<float>(a);
                if (a < seen.size()) ++seen[a];
            });
            start += 64;
            // Seeing the flag is not enough, since the last point is due at 2046 and the cycles
            // may not have got that far yet.
            if (finished && start >= 4096) break;
        }
    });
    for (std::uint64_t i = 0; i < 2047; ++i)
        table->add(point(i, static_cast<float>(i), static_cast<std::int64_t>(i), static_cast<std::uint32_t>(i + 1)));
    done.store(true);
    render.join();
    EXPECT_TRUE(whole);
    for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], 1) << "point " << i;
}

} // namespace
