/*
 * Checks a 128-note tuning table from the outside: the tests load a scale, then read back what was
 * derived from it. A load replaces the master set, a list of ratios to the reference frequency.
 * That set, the reference note and its frequency give the note frequencies, capped at 22050 Hz,
 * and for a note within reach its nearest twelve-tone note, the deviation in cents and a pitch
 * bend. Changes to the reference or the bend span show in the next read without loading again.
 * Refused input must leave the earlier tuning in place.
 */
#include "framework/Common/Internals/VLTuningTable.hpp"

#include "TablesTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kMiddleC = 261.6255653006;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Gives the n ratios 2^(i/n) from 1 up to, but not including, the octave: n = 12 runs from 1 to
// about 1.8877. The cast keeps the division out of integers, where i / n would be 0 and each ratio
// 1. With n = 0 the list is empty.
std::vector<double> equalSteps(int n) {
    std::vector<double> ratios;
    for (int i = 0; i < n; ++i) {
        ratios.push_back(std::pow(2.0, static_cast<double>(i) / n));
    }
    return ratios;
}

} // namespace

TEST(VLTuningTable, StartsAsTwelveToneEqualTemperamentAroundMiddleC) {
    const VLTuningTable table;
    EXPECT_EQ(table.npo(), 12);
    // Other calls pass a tolerance such as 1e-12 here. The 0 leaves no room for rounding, so
    // equalSteps has to land on the table's own doubles.
    tablestest::expectNear(table.masterSet(), equalSteps(12), 0, "master set");
    EXPECT_EQ(table.frequency(60), kMiddleC);
    EXPECT_NEAR(table.frequency(69), 440.0, 1e-9);
    EXPECT_NEAR(table.frequency(0), 8.1758, 1e-4);
    EXPECT_NEAR(table.frequency(127), 12543.85, 1e-2);
    EXPECT_EQ(table.middleCNoteNumber(), 60);
    EXPECT_EQ(table.middleCFrequency(), kMiddleC);
    EXPECT_EQ(table.middleCOctave(), 0);
    EXPECT_EQ(table.etNNPitchBendRangeDown(), -50.0);
    EXPECT_EQ(table.etNNPitchBendRangeUp(), 50.0);
    for (int note = 0; note < 128; ++note) {
        EXPECT_NEAR(table.frequency(note), kMiddleC * std::pow(2.0, (note - 60) / 12.0), 1e-9) << "note " << note;
        const auto bend = table.etNNPitchBend(note);
        const auto delta = table.delta12ET(note);
        // An assertion rather than an expectation, because the lines below dereference both
        // optionals and an empty one has to end the test first.
        ASSERT_TRUE(bend.has_value() && delta.has_value()) << "note " << note;
        EXPECT_EQ(bend->nn, delta->nn) << "note " << note;
        EXPECT_EQ(bend->nn, note);
        EXPECT_NEAR(delta->cents, 0.0, 1e-6) << "note " << note;
        // No deviation is the centre of the span truncated: 8191, not 8192.
        EXPECT_EQ(bend->pitchBend, 8191) << "note " << note;
    }
}

// Entries are taken by magnitude, brought into the octave from 1 up to 2 by a power of two, then
// sorted. So 3 and 0.75 both become 1.5 and 5 becomes 1.25, while 440, 550 and 660 are divided by
// 256, 512 and 512. Duplicates are kept, which is why npo equals the input length.
TEST(VLTuningTable, FoldsSortsAndLoadsListsOfRatios) {
    struct Case {
        const char* name;
        std::vector<double> input;
        std::vector<double> masterSet;
    };
    const Case cases[] = {
        {"ratios above and below the octave", {3, 0.75, 5}, {1.25, 1.5, 1.5}},
        {"negative entries count by their size", {-3}, {1.5}},
        {"frequencies in hertz", {440, 550, 660}, {1.71875, 1.07421875, 1.2890625}},
        {"equal entries stay", {1, 2, 4}, {1, 1, 1}},
        {"a tiny ratio folds up", {1e-300}, {std::ldexp(1e-300, 997)}},
        {"a huge ratio folds down", {1e300}, {std::ldexp(1e300, -996)}},
    };
    for (const Case& c : cases) {
        VLTuningTable table;
        std::vector<double> expected = c.masterSet;
        // The table sorts what it loads, so sorting here lets a row list its ratios in input
        // order, as the hertz row does.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(table.tuningTable(c.input), static_cast<int>(c.input.size())) << c.name;
        tablestest::expectNear(table.masterSet(), expected, 1e-12, c.name);
        EXPECT_EQ(table.npo(), static_cast<int>(c.input.size())) << c.name;
    }
}

TEST(VLTuningTable, RefusesEmptyListsAndListsWithZeroOrNonFiniteEntries) {
    struct Case {
        const char* name;
        std::vector<double> input;
        const char* message;
    };
    const Case cases[] = {
        {"empty list", {}, "No input frequencies"},
        {"zero entry", {1, 0, 1.5}, "Invalid input frequencies"},
        {"infinite entry", {1.5, kInf}, "Invalid input frequencies"},
        {"negative infinite entry", {-kInf}, "Invalid input frequencies"},
        {"not-a-number entry", {kNaN, 1.25}, "Invalid input frequencies"},
    };
    for (const Case& c : cases) {
        VLTuningTable table;
        // A tuning other than the default one, so that a refused list which reset the table would
        // show up as a difference.
        table.thirtyOneEqualTemperament();
        // Plain auto makes copies, so both values hold the state before the refused call even if a
        // getter returns a reference.
        const auto masterSet = table.masterSet();
        const auto data = table.tableData();
        const platform::CapturedLog log;
        // 0 is the sign of refusal. It cannot be confused with success, which returns the number
        // of entries loaded.
        EXPECT_EQ(table.tuningTable(c.input), 0) << c.name;
        EXPECT_TRUE(tablestest::logged(log, c.message)) << c.name;
        EXPECT_EQ(table.masterSet(), masterSet) << c.name;
        EXPECT_EQ(table.tableData(), data) << c.name;
    }
}

// One step is 1200 / 31 = 38.71 cents. With the default span the bend is (cents + 50) / 100 *
// 16383, truncated: note 61 gives 0.8871 * 16383 = 14533. Note 62 lies 77.42 cents up, which is
// nearer to 61 than to 60, so it counts as 22.58 cents below 61 and gets 4492.
TEST(VLTuningTable, ThirtyOneStepsMatchTheWorkedNotes) {
    VLTuningTable table;
    ASSERT_EQ(table.thirtyOneEqualTemperament(), 31);
    struct Case {
        int note;
        double hertz;
        int nn;
        int pitchBend;
        double cents;
    };
    // The last row goes down from middle C: 38.71 cents below is still within 50 of note 60, so nn
    // stays 60 and the bend is 0.1129 * 16383, truncated to 1849.
    const Case cases[] = {
        {61, 267.5413, 60, 14533, 38.71},
        {62, 273.5908, 61, 4492, -22.58},
        {59, 255.8406, 60, 1849, -38.71},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(table.frequency(c.note), c.hertz, 1e-4) << "note " << c.note;
        EXPECT_NEAR(table.frequency(c.note), kMiddleC * std::pow(2.0, (c.note - 60) / 31.0), 1e-9);
        const auto bend = table.etNNPitchBend(c.note);
        const auto delta = table.delta12ET(c.note);
        ASSERT_TRUE(bend && delta) << "note " << c.note;
        EXPECT_EQ(bend->nn, c.nn) << "note " << c.note;
        EXPECT_EQ(bend->pitchBend, c.pitchBend) << "note " << c.note;
        EXPECT_EQ(delta->nn, c.nn) << "note " << c.note;
        EXPECT_NEAR(delta->cents, c.cents, 0.005) << "note " << c.note;
    }
    // 91 is 60 + 31, one whole period up, where the first entry comes round again at twice the
    // frequency.
    EXPECT_NEAR(table.frequency(91), 2 * kMiddleC, 1e-9);
    // Every note below middle C lands on its own entry of the period below.
    for (int note = 0; note < 128; ++note) {
        const double expected = std::min(kMiddleC * std::pow(2.0, (note - 60) / 31.0), 22050.0);
        EXPECT_NEAR(table.frequency(note), expected, 1e-9) << "note " << note;
    }
}

// No 1 is added to a list that lacks it, so the reference note itself sounds 1.09375 times the
// reference frequency. With six entries note 66 starts the next octave, and note 59 wraps back to
// the last entry, 1.875, one octave down.
TEST(VLTuningTable, MasterSetWithoutUnisonStartsMiddleCOnItsFirstEntry) {
    VLTuningTable table;
    const std::vector<double> hexany = {1.09375, 1.25, 1.3125, 1.5, 1.75, 1.875};
    ASSERT_EQ(table.tuningTable(hexany), 6);
    EXPECT_NEAR(table.frequency(60), 1.09375 * kMiddleC, 1e-9);
    EXPECT_NEAR(table.frequency(66), 2 * 1.09375 * kMiddleC, 1e-9);
    EXPECT_NEAR(table.frequency(59), 0.5 * 1.875 * kMiddleC, 1e-9);
}

TEST(VLTuningTable, OneEntryStacksOctavesAndClampsToNyquistWithoutMapEntries) {
    VLTuningTable table;
    ASSERT_EQ(table.equalTemperament(1), 1);
    EXPECT_EQ(table.masterSet(), std::vector<double>{1.0});
    for (int note = 1; note < 128; ++note) {
        const double expected = std::min(kMiddleC * std::pow(2.0, note - 60), 22050.0);
        // Compared as a quotient because the low notes are minute: note 1 is about 4.5e-16 Hz, and
        // an absolute tolerance of 1e-9 would accept even 0 for it.
        EXPECT_NEAR(table.frequency(note) / expected, 1.0, 1e-12) << "note " << note;
    }
    // 261.6 * 2^7 is above 22050 Hz: note 67 and up sit at the limit, whose twelve-tone
    // position lies above 128, so they have no entries.
    EXPECT_NEAR(table.frequency(66), 64 * kMiddleC, 1e-9);
    EXPECT_EQ(table.frequency(67), 22050.0);
    EXPECT_EQ(table.frequency(127), 22050.0);
    EXPECT_FALSE(table.etNNPitchBend(127).has_value());
    EXPECT_FALSE(table.delta12ET(127).has_value());
    // Far below middle C the frequencies get tiny but stay positive.
    EXPECT_GT(table.frequency(0), 0.0);
    // With one step per octave note 0 lies 60 octaves, or 720 semitones, below middle C, far under
    // the lowest twelve-tone note, so it has no entry although its frequency is positive.
    EXPECT_FALSE(table.etNNPitchBend(0).has_value());
}

// The setters named after middle C accept any reference pair. Note 69 at 440 Hz describes the same
// tuning as note 60 at about 261.63 Hz, so the frequencies agree up to rounding and each bend
// stays at the centre.
TEST(VLTuningTable, ReferenceAtA440MatchesTheBaseTable) {
    VLTuningTable table;
    table.setMiddleCNoteNumber(69);
    table.setMiddleCFrequency(440);
    const VLTuningTableBase base;
    for (int note = 0; note < 128; ++note) {
        EXPECT_NEAR(table.frequency(note), base.frequency(note), 1e-9) << "note " << note;
        ASSERT_TRUE(table.etNNPitchBend(note).has_value()) << "note " << note;
        EXPECT_EQ(table.etNNPitchBend(note)->pitchBend, 8191) << "note " << note;
    }
}

// A span of 50 cents reaches 25 either way. Note 61 deviates by 38.71 and loses both entries,
// while note 62 at -22.58 stays: (25 - 22.58) / 50 * 16383 truncates to 792. The deviation is
// placed around the middle of the span's width, so 0 to 50 gives the same number.
TEST(VLTuningTable, NarrowerPitchBendSpanDropsLargeDeviationsAndScalesTheRest) {
    VLTuningTable table;
    table.thirtyOneEqualTemperament();
    table.setEtNNPitchBendRangeDown(-25);
    table.setEtNNPitchBendRangeUp(25);
    EXPECT_FALSE(table.etNNPitchBend(61).has_value());
    EXPECT_FALSE(table.delta12ET(61).has_value());
    ASSERT_TRUE(table.etNNPitchBend(62).has_value());
    EXPECT_EQ(table.etNNPitchBend(62)->pitchBend, 792);
    EXPECT_EQ(table.etNNPitchBend(60)->pitchBend, 8191);

    // Only the width of the span counts, not where it lies.
    table.setEtNNPitchBendRangeDown(0);
    table.setEtNNPitchBendRangeUp(50);
    EXPECT_EQ(table.etNNPitchBend(62)->pitchBend, 792);

    // An empty span divides by zero: no note gets an entry, and nothing breaks.
    table.setEtNNPitchBendRangeUp(0);
    for (int note = 0; note < 128; ++note) {
        EXPECT_FALSE(table.etNNPitchBend(note).has_value()) << "note " << note;
    }
}

TEST(VLTuningTable, NotesAboveTheTableHaveNoFrequencyOrEntries) {
    const VLTuningTable table;
    // Notes 0 to 127 are valid, so 128 is the first past the end and -1 lies just before the
    // start.
    for (const int note : {128, 255, 1000, -1}) {
        EXPECT_EQ(table.frequency(note), 0.0) << "note " << note;
        EXPECT_FALSE(table.etNNPitchBend(note).has_value()) << "note " << note;
        EXPECT_FALSE(table.delta12ET(note).has_value()) << "note " << note;
    }
}

// Each note has to land between 0 and 22050 Hz whatever the reference is. Which value in that
// range it takes is left open here, so this test does not pin down a fallback.
TEST(VLTuningTable, ReferenceFrequencyThatIsNotANumberNeverYieldsNotANumber) {
    for (const double reference : {kNaN, kInf, -kInf, -100.0, 0.0}) {
        VLTuningTable table;
        table.setMiddleCFrequency(reference);
        for (int note = 0; note < 128; ++note) {
            const double f = table.frequency(note);
            EXPECT_FALSE(std::isnan(f)) << "reference " << reference << ", note " << note;
            EXPECT_GE(f, 0.0);
            EXPECT_LE(f, 22050.0);
        }
    }
}

TEST(VLTuningTable, MiddleCOctaveIsKeptButDoesNotMoveNotes) {
    VLTuningTable table;
    const auto data = table.tableData();
    table.setMiddleCOctave(3);
    EXPECT_EQ(table.middleCOctave(), 3);
    EXPECT_EQ(table.tableData(), data);
}

// Each number shifts one twelve-tone step by its cents: 2^(11/12) * 2^(100/1200) = 2 for the last
// note. Unlike lists given to tuningTable, the result is neither folded into the octave nor
// sorted, so 2.0 and a leading 0.5 remain as they are. Sorting or folding here would move notes to
// other keys.
TEST(VLTuningTable, TwelveToneDeviationsMoveSingleNotes) {
    struct Case {
        const char* name;
        std::vector<double> cents;
        std::vector<double> masterSet;
    };
    std::vector<double> lastUp(12, 0.0);
    lastUp[11] = 100;
    std::vector<double> lastUpSet = equalSteps(12);
    lastUpSet[11] = 2.0;
    std::vector<double> firstDown(12, 0.0);
    firstDown[0] = -1200;
    std::vector<double> firstDownSet = equalSteps(12);
    firstDownSet[0] = 0.5;
    const Case cases[] = {
        {"twelve zeros", std::vector<double>(12, 0.0), equalSteps(12)},
        {"last note a semitone up", lastUp, lastUpSet},
        {"first note an octave down stays out of order", firstDown, firstDownSet},
    };
    for (const Case& c : cases) {
        VLTuningTable table;
        table.thirtyOneEqualTemperament();
        table.tuning12ETDeviation(c.cents);
        tablestest::expectNear(table.masterSet(), c.masterSet, 1e-12, c.name);
    }

    VLTuningTable table;
    table.tuning12ETDeviation(lastUp);
    // Note 71 is 60 + 11 and so plays the raised last entry, which equals the octave of note 60.
    EXPECT_NEAR(table.frequency(71), 2 * table.frequency(60), 1e-9);
}

TEST(VLTuningTable, TwelveToneDeviationsRefuseWrongCountsAndNonFiniteValues) {
    struct Case {
        const char* name;
        std::vector<double> cents;
        const char* message;
    };
    std::vector<double> withNaN(12, 0.0);
    withNaN[3] = kNaN;
    std::vector<double> withInf(12, 0.0);
    withInf[7] = kInf;
    const Case cases[] = {
        {"eleven entries", std::vector<double>(11, 0.0), "user error: centsArray must have 12 elements"},
        {"thirteen entries", std::vector<double>(13, 0.0), "user error: centsArray must have 12 elements"},
        {"no entries", {}, "user error: centsArray must have 12 elements"},
        {"not a number", withNaN, "user error: centsArray must hold finite values"},
        {"infinite", withInf, "user error: centsArray must hold finite values"},
    };
    for (const Case& c : cases) {
        VLTuningTable table;
        table.thirtyOneEqualTemperament();
        const auto data = table.tableData();
        // Capturing begins after the table is set up, right before the call whose message is
        // checked.
        const platform::CapturedLog log;
        table.tuning12ETDeviation(c.cents);
        EXPECT_TRUE(tablestest::logged(log, c.message)) << c.name;
        EXPECT_EQ(table.npo(), 31) << c.name;
        EXPECT_EQ(table.tableData(), data) << c.name;
    }
}

TEST(VLTuningTable, HugeDeviationsStayWithinZeroAndNyquist) {
    VLTuningTable table;
    std::vector<double> cents(12, 0.0);
    cents[0] = 1e7;  // 2^8333: infinite ratio
    cents[1] = -1e7; // a ratio of 0
    table.tuning12ETDeviation(cents);
    for (int note = 0; note < 128; ++note) {
        const double f = table.frequency(note);
        EXPECT_FALSE(std::isnan(f)) << "note " << note;
        EXPECT_GE(f, 0.0) << "note " << note;
        EXPECT_LE(f, 22050.0) << "note " << note;
    }
    // The infinite ratio is cut to the upper limit. The ratio of 0 stays 0 Hz, which has no finite
    // position among the twelve-tone notes, hence no entry for note 61.
    EXPECT_EQ(table.frequency(60), 22050.0);
    EXPECT_EQ(table.frequency(61), 0.0);
    EXPECT_FALSE(table.etNNPitchBend(61).has_value());
}

// Cents are 1200 * log2(ratio), so entry j, being 2^(j/12), comes to 100 * j, from 0 up to 1100.
TEST(VLTuningTable, MasterSetInCentsOfTwelveToneTableCountsSemitones) {
    const VLTuningTable table;
    const std::vector<double> cents = table.masterSetInCents();
    ASSERT_EQ(cents.size(), 12u);
    for (std::size_t j = 0; j < cents.size(); ++j) {
        EXPECT_NEAR(cents[j], 100.0 * static_cast<double>(j), 1e-9) << "entry " << j;
    }
}
