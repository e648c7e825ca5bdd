/*
 * Checks the 128-entry frequency table that notes are looked up in, first alone and then as the
 * base of VLTuningTable. The plain table starts in twelve-tone tuning and stores what it is given,
 * by note or all at once. VLTuningTable rebuilds those entries from its master set, which discards
 * single edits. The last test runs such rebuilds on one thread while another reads, and expects
 * each read to be one whole table.
 */
#include "framework/Common/Internals/VLTuningTable.hpp"
#include "framework/Common/Internals/VLTuningTableBase.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST(VLTuningTableBase, IsTwelveToneEqualTemperamentAtA440) {
    const VLTuningTableBase table;
    EXPECT_EQ(table.npo(), 12);
    EXPECT_EQ(table.frequency(69), 440.0);
    for (int note = 0; note < 128; ++note) {
        EXPECT_NEAR(table.frequency(note), 440.0 * std::pow(2.0, (note - 69) / 12.0), 1e-9) << "note " << note;
    }
    EXPECT_EQ(table.tableData().size(), 128u);
}

TEST(VLTuningTableBase, NyquistIsHalfTheDefaultSampleRate) {
    EXPECT_EQ(VLTuningTableBase::NYQUIST(), 22050.0);
    EXPECT_EQ(VLTuningTableBase::midiNoteCount, 128);
}

TEST(VLTuningTableBase, StoresAFrequencyUncheckedAndIgnoresNoteNumbersOutsideTheTable) {
    VLTuningTableBase table;
    table.setFrequency(-3.5, 10);
    EXPECT_EQ(table.frequency(10), -3.5);

    const auto before = table.tableData();
    // Outside 0 to 127 the setter does nothing and the getter returns 0, so neither touches memory
    // beyond the table.
    for (const int note : {128, 200, 255, -1, 100000}) {
        table.setFrequency(1234.0, note);
        EXPECT_EQ(table.frequency(note), 0.0) << "note " << note;
    }
    EXPECT_EQ(table.tableData(), before);
}

TEST(VLTuningTableBase, ReplacesAllFrequenciesAtOnce) {
    VLTuningTableBase table;
    std::array<double, 128> data{};
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<double>(i) * 10.0;
    }
    table.setTableData(data);
    EXPECT_EQ(table.tableData(), data);
    EXPECT_EQ(table.frequency(127), 1270.0);
}

TEST(VLTuningTableBase, SetFrequencyLastsUntilTheNextRebuild) {
    VLTuningTable table;
    const double original = table.frequency(60);
    table.setFrequency(1.0, 60);
    EXPECT_EQ(table.frequency(60), 1.0);
    ASSERT_TRUE(table.etNNPitchBend(60).has_value());
    // The edit changed only the table entry, not the master set, so the rebuild brings the old
    // frequency back.
    table.updateTuningTableFromMasterSet();
    EXPECT_EQ(table.frequency(60), original);
}

// Readers on a render thread see either the old table or the new one while the control
// thread rebuilds it over and over, and they allocate nothing.
TEST(VLTuningTableBase, ReadersNeverSeeAHalfWrittenTable) {
    constexpr double kLowReference = 261.6255653006;
    constexpr double kHighReference = 300.0;
    // The reader compares exactly with these two snapshots. A fresh table must therefore hold bit
    // for bit what setting kLowReference produces, or good reads would count as mixed.
    VLTuningTable low;
    VLTuningTable high;
    high.setMiddleCFrequency(kHighReference);
    const auto lowData = low.tableData();
    const auto highData = high.tableData();

    VLTuningTable shared;
    std::atomic<bool> done{false};
    std::atomic<long> mixedReads{0};
    std::atomic<long> reads{0};
    std::atomic<std::uint64_t> allocations{0};

    std::thread reader([&] {
        // Created on the reader thread and outside the render scope, so the count can be read once
        // that scope has ended.
        const testkit::RenderAllocationWatch watch;
        {
            const platform::RenderThreadScope scope;
            while (!done.load()) {
                const auto data = shared.tableData();
                if (data != lowData && data != highData) {
                    mixedReads.fetch_add(1);
                }
                const auto bend = shared.etNNPitchBend(61);
                if (!bend.has_value()) {
                    mixedReads.fetch_add(1);
                }
                reads.fetch_add(1);
            }
        }
        allocations = watch.allocations();
    });

    // Runs at least 3000 rebuilds and goes on until 1000 reads have happened, so a reader that
    // starts late still overlaps with the writes.
    for (int i = 0; i < 3000 || reads.load() < 1000; ++i) {
        shared.setMiddleCFrequency(i % 2 == 0 ? kHighReference : kLowReference);
    }
    // The reader loops until this flag is set, and joining it before the checks makes its counters
    // final.
    done = true;
    reader.join();

    EXPECT_EQ(mixedReads.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(allocations.load(), 0u);
}
