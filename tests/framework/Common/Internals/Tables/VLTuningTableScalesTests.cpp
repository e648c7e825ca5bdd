/*
 * Checks the tunings that VLTuningTable can build by itself: equal temperaments, product sets,
 * moments of symmetry and fixed presets. Each loader computes a list of ratios and hands it to the
 * table, which folds the ratios into one octave and sorts them into the master set. The tests
 * compare the returned count, npo and that set, mostly from arrays that pair a loader with its
 * expected outcome. Refused input has to leave the previous tuning in place, which is why several
 * tests load another tuning first.
 */
#include "framework/Common/Internals/VLTuningTable.hpp"

#include "TablesTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace {

// Brings each ratio into 1 up to but not including 2 by octaves and sorts the result, so 27
// becomes 27 / 16 = 1.6875. Ratios must be positive and finite: a 0 would never leave the first
// loop, nor infinity the second. Duplicates are kept.
std::vector<double> folded(std::vector<double> ratios) {
    for (double& r : ratios) {
        while (r < 1) r *= 2;
        while (r >= 2) r /= 2;
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

// A named way of loading a fresh table, the count it returns and the master set it leaves.
struct LoadCase {
    const char* name;
    std::function<int(VLTuningTable&)> load;
    int result;
    std::vector<double> masterSet;
};

void expectLoads(std::span<const LoadCase> cases, double tolerance) {
    for (const LoadCase& c : cases) {
        // A new table for each case, so no case can pass on what an earlier one loaded.
        VLTuningTable table;
        EXPECT_EQ(c.load(table), c.result) << c.name;
        tablestest::expectNear(table.masterSet(), c.masterSet, tolerance, c.name);
    }
}

std::vector<double> cents(const VLTuningTable& table) {
    return table.masterSetInCents();
}

} // namespace

TEST(VLTuningTableScales, EqualTemperamentsReturnTheirNoteCounts) {
    struct Case {
        const char* name;
        std::function<int(VLTuningTable&)> load;
        int notes;
    };
    const Case cases[] = {
        {"equal temperament of 5", [](VLTuningTable& t) { return t.equalTemperament(5); }, 5},
        {"equal temperament of 1", [](VLTuningTable& t) { return t.equalTemperament(1); }, 1},
        {"default tuning", [](VLTuningTable& t) { return t.defaultTuning(); }, 12},
        {"twelve-tone", [](VLTuningTable& t) { return t.twelveToneEqualTemperament(); }, 12},
        {"thirty-one", [](VLTuningTable& t) { return t.thirtyOneEqualTemperament(); }, 31},
        {"equal temperament of 127", [](VLTuningTable& t) { return t.equalTemperament(127); }, 127},
    };
    for (const Case& c : cases) {
        VLTuningTable table;
        // Loads six notes first, so the twelve-tone cases cannot pass on the tuning a fresh table
        // starts with.
        table.hexany(1, 3, 5, 7);
        EXPECT_EQ(c.load(table), c.notes) << c.name;
        EXPECT_EQ(table.npo(), c.notes) << c.name;
        ASSERT_FALSE(table.masterSet().empty());
        EXPECT_EQ(table.masterSet().front(), 1.0) << c.name;
        for (int i = 0; i < c.notes; ++i) {
            EXPECT_NEAR(table.masterSet()[static_cast<std::size_t>(i)], std::exp2(static_cast<double>(i) / c.notes),
                        1e-15)
                << c.name << ", entry " << i;
        }
    }
}

TEST(VLTuningTableScales, EqualTemperamentWithoutNotesIsRefused) {
    // Neither count yields a ratio, so the table gets an empty list, returns 0 and keeps its 31
    // notes.
    for (const int notes : {0, -3}) {
        VLTuningTable table;
        table.thirtyOneEqualTemperament();
        const platform::CapturedLog log;
        EXPECT_EQ(table.equalTemperament(notes), 0) << notes;
        EXPECT_TRUE(tablestest::logged(log, "No input frequencies")) << notes;
        EXPECT_EQ(table.npo(), 31) << notes;
    }
}

TEST(VLTuningTableScales, CombinationProductSetsFoldTheirProducts) {
    // A hexany multiplies each pair of its four numbers: 3, 5, 7, 15, 21 and 35 fold to 1.5, 1.25,
    // 1.75, 1.875, 1.3125 and 1.09375. The major tetrany folds the four numbers themselves, the
    // minor one the products of three, such as 3 * 5 * 7 = 105, which gives 105 / 64 = 1.640625.
    // With 1, 3, 9 and 27 both 1 * 27 and 3 * 9 make 27, and both entries stay, so the count is
    // still 6.
    const LoadCase cases[] = {
        {"hexany 1 3 5 7", [](VLTuningTable& t) { return t.hexany(1, 3, 5, 7); }, 6,
         {1.09375, 1.25, 1.3125, 1.5, 1.75, 1.875}},
        {"major tetrany 1 3 5 7", [](VLTuningTable& t) { return t.majorTetrany(1, 3, 5, 7); }, 4,
         {1, 1.25, 1.5, 1.75}},
        {"minor tetrany 1 3 5 7", [](VLTuningTable& t) { return t.minorTetrany(1, 3, 5, 7); }, 4,
         {1.09375, 1.3125, 1.640625, 1.875}},
        {"hexany 1 3 9 27", [](VLTuningTable& t) { return t.hexany(1, 3, 9, 27); }, 6,
         folded({3, 9, 27, 27, 81, 243})},
    };
    expectLoads(cases, 1e-12);
}

TEST(VLTuningTableScales, RefusedProductSetStillReturnsItsSize) {
    VLTuningTable table;
    const platform::CapturedLog log;
    // Three of the products are 0, so the table refuses the set and keeps its 12 notes. The return
    // value is still 6, so it does not show whether the set was loaded; npo does.
    EXPECT_EQ(table.hexany(0, 3, 5, 7), 6);
    EXPECT_TRUE(tablestest::logged(log, "Invalid input frequencies"));
    EXPECT_EQ(table.npo(), 12);
}

TEST(VLTuningTableScales, MomentOfSymmetryFindsTheNoteCountAndMode) {
    // The generator is a fraction of an octave: log2(1.5) is about 0.58496, or 701.955 cents,
    // while 7 / 12 is 700.
    const double pureFifth = std::log2(1.5);
    struct Case {
        const char* name;
        double generator;
        int level;
        int murchana;
        int notes;
        std::vector<double> cents; // empty: only the count is checked
    };
    // Seven steps of 700 cents, each folded into the octave, give 0, 700, 200, 900, 400, 1100 and
    // 600, which sort into the first row. The murchana picks the starting note along that chain,
    // not along the sorted scale. Murchana 1 starts on 700, so 600 lies 1100 above it and 0 lies
    // 500 above it, which gives the second row. The last murchana starts on 600. Nineteen notes of
    // 7 / 12 contain repeats, as the chain returns to its start after twelve steps, and they still
    // count.
    const Case cases[] = {
        {"tempered fifth, level 5", 7.0 / 12, 5, 0, 7, {0, 200, 400, 600, 700, 900, 1100}},
        {"tempered fifth, level 5, second mode", 7.0 / 12, 5, 1, 7, {0, 200, 400, 500, 700, 900, 1100}},
        {"tempered fifth, level 6", 7.0 / 12, 6, 0, 12, {}},
        {"tempered fifth, level 7", 7.0 / 12, 7, 0, 19, {}},
        {"pure fifth, level 5", pureFifth, 5, 0, 7, {0, 203.910, 407.820, 611.730, 701.955, 905.865, 1109.775}},
        {"pure fifth, level 7", pureFifth, 7, 0, 17, {}},
        {"level above 7 acts as 7", 7.0 / 12, 40, 0, 19, {}},
        {"murchana above the last note acts as the last",
         7.0 / 12, 5, 99, 7, {0, 100, 300, 500, 600, 800, 1000}},
        {"negative murchana acts as 0", 7.0 / 12, 5, -4, 7, {0, 200, 400, 600, 700, 900, 1100}},
        {"generator 0 gives unisons", 0.0, 4, 0, 4, {0, 0, 0, 0}},
        {"generator 1 gives unisons", 1.0, 3, 0, 3, {0, 0, 0}},
        {"generator above 1 acts as 1", 5.0, 3, 0, 3, {0, 0, 0}},
        {"generator below 0 acts as 0", -2.0, 2, 0, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        VLTuningTable table;
        EXPECT_EQ(table.momentOfSymmetry(c.generator, c.level, c.murchana), c.notes) << c.name;
        EXPECT_EQ(table.npo(), c.notes) << c.name;
        if (!c.cents.empty()) {
            // The pure fifth values are written with three decimals, so a tighter tolerance would
            // fail on their rounding.
            tablestest::expectNear(cents(table), c.cents, 1e-3, c.name);
        }
    }
}

TEST(VLTuningTableScales, MomentOfSymmetryAtLevelZeroLeavesTheTable) {
    VLTuningTable table;
    table.thirtyOneEqualTemperament();
    const platform::CapturedLog log;
    EXPECT_EQ(table.momentOfSymmetry(7.0 / 12, 0, 0), 0);
    // A negative level acts as 0: no notes are generated, and the empty list is refused.
    EXPECT_EQ(table.momentOfSymmetry(7.0 / 12, -5, 0), 0);
    EXPECT_EQ(table.npo(), 31);
    EXPECT_TRUE(tablestest::logged(log, "No input frequencies"));
}

TEST(VLTuningTableScales, PresetsLoadTheirRatios) {
    const std::vector<double>& persian = VLTuningTable::persian17NorthIndianMasterSet();
    ASSERT_EQ(persian.size(), 17u);
    EXPECT_TRUE(std::is_sorted(persian.begin(), persian.end()));
    // Builds an expected set from positions, counted from 0, in the seventeen ratios. The list is
    // ascending, so ascending indices give a sorted set. The case with all seventeen compares that
    // list with written ratios, which keeps the cases that use this helper from resting only on
    // the code under test.
    const auto select = [&](std::vector<int> indices) {
        std::vector<double> ratios;
        for (const int i : indices) ratios.push_back(persian[static_cast<std::size_t>(i)]);
        return ratios;
    };
    const LoadCase cases[] = {
        {"khiasmos 22", [](VLTuningTable& t) { return t.khiasmos22Indian(); }, 22,
         folded({1, 256. / 243, 16. / 15, 10. / 9, 9. / 8, 32. / 27, 6. / 5, 5. / 4, 81. / 64, 4. / 3, 27. / 20,
                 45. / 32, 729. / 512, 3. / 2, 128. / 81, 8. / 5, 5. / 3, 27. / 16, 16. / 9, 9. / 5, 15. / 8,
                 243. / 128})},
        {"all seventeen", [](VLTuningTable& t) { return t.presetPersian17NorthIndian00_17(); }, 17,
         {1, 135. / 128, 10. / 9, 9. / 8, 1215. / 1024, 5. / 4, 81. / 64, 4. / 3, 45. / 32, 729. / 512, 3. / 2,
          405. / 256, 5. / 3, 27. / 16, 16. / 9, 15. / 8, 243. / 128}},
        {"kalyan", [](VLTuningTable& t) { return t.presetPersian17NorthIndian01Kalyan(); }, 7,
         {1, 9. / 8, 5. / 4, 45. / 32, 3. / 2, 5. / 3, 15. / 8}},
        {"kafi old", [](VLTuningTable& t) { return t.presetPersian17NorthIndian04KafiOld(); }, 7,
         {1, 10. / 9, 1215. / 1024, 4. / 3, 3. / 2, 5. / 3, 16. / 9}},
        {"lalit 2", [](VLTuningTable& t) { return t.presetPersian17NorthIndian10Lalit2(); }, 7,
         {1, 135. / 128, 5. / 4, 4. / 3, 45. / 32, 5. / 3, 15. / 8}},
        {"champakali", [](VLTuningTable& t) { return t.presetPersian17NorthIndian22Champakali(); }, 7,
         {1, 9. / 8, 81. / 64, 45. / 32, 3. / 2, 27. / 16, 16. / 9}},
        {"parameswari", [](VLTuningTable& t) { return t.presetPersian17NorthIndian25Parameswari(); }, 7,
         {1, 135. / 128, 1215. / 1024, 4. / 3, 3. / 2, 5. / 3, 16. / 9}},
        {"recurrence relation", [](VLTuningTable& t) { return t.presetRecurrenceRelation01(); }, 7,
         {1, 1.0625, 1.25, 1.3125, 1.5, 1.625, 1.71875}},
        {"highland bagpipes", [](VLTuningTable& t) { return t.presetHighlandBagPipes(); }, 7,
         {1, 1.125, 1.21875, 1.3359375, 1.5, 1.625, 1.78125}},
        {"diaphonic tetrachord", [](VLTuningTable& t) { return t.presetDiaphonicTetrachord(); }, 7,
         {1, 27. / 26, 9. / 8, 4. / 3, 18. / 13, 3. / 2, 27. / 16}},
        {"bhairav by its indices", [](VLTuningTable& t) { return t.presetPersian17NorthIndian15Bhairav(); }, 7,
         select({0, 1, 5, 7, 10, 11, 15})},
        {"mohan kauns by its indices", [](VLTuningTable& t) { return t.presetPersian17NorthIndian24MohanKauns(); },
         7, select({0, 3, 5, 7, 10, 11, 14})},
    };
    // The ratios already lie between 1 and 2 and need no folding, so the tolerance leaves room for
    // only a few rounding steps.
    expectLoads(cases, 1e-15);
}

TEST(VLTuningTableScales, EverySevenNoteSelectionStartsOnTheUnisonAndComesFromTheSeventeen) {
    using Preset = int (VLTuningTable::*)();
    // Pointers to member functions let one loop call each preset on a fresh table. The order
    // follows the numbers in the names, so the index in a failure message is the preset's own
    // number.
    const Preset presets[] = {
        &VLTuningTable::presetPersian17NorthIndian01Kalyan,
        &VLTuningTable::presetPersian17NorthIndian02Bilawal,
        &VLTuningTable::presetPersian17NorthIndian03Khamaj,
        &VLTuningTable::presetPersian17NorthIndian04KafiOld,
        &VLTuningTable::presetPersian17NorthIndian05Kafi,
        &VLTuningTable::presetPersian17NorthIndian06Asawari,
        &VLTuningTable::presetPersian17NorthIndian07Bhairavi,
        &VLTuningTable::presetPersian17NorthIndian08Marwa,
        &VLTuningTable::presetPersian17NorthIndian09Purvi,
        &VLTuningTable::presetPersian17NorthIndian10Lalit2,
        &VLTuningTable::presetPersian17NorthIndian11Todi,
        &VLTuningTable::presetPersian17NorthIndian12Lalit,
        &VLTuningTable::presetPersian17NorthIndian13NoName,
        &VLTuningTable::presetPersian17NorthIndian14AnandBhairav,
        &VLTuningTable::presetPersian17NorthIndian15Bhairav,
        &VLTuningTable::presetPersian17NorthIndian16JogiyaTodi,
        &VLTuningTable::presetPersian17NorthIndian17Madhubanti,
        &VLTuningTable::presetPersian17NorthIndian18NatBhairav,
        &VLTuningTable::presetPersian17NorthIndian19AhirBhairav,
        &VLTuningTable::presetPersian17NorthIndian20ChandraKanada,
        &VLTuningTable::presetPersian17NorthIndian21BasantMukhari,
        &VLTuningTable::presetPersian17NorthIndian22Champakali,
        &VLTuningTable::presetPersian17NorthIndian23Patdeep,
        &VLTuningTable::presetPersian17NorthIndian24MohanKauns,
        &VLTuningTable::presetPersian17NorthIndian25Parameswari,
    };
    const std::vector<double>& persian = VLTuningTable::persian17NorthIndianMasterSet();
    int index = 1;
    for (const Preset preset : presets) {
        VLTuningTable table;
        EXPECT_EQ((table.*preset)(), 7) << "preset " << index;
        const std::vector<double>& set = table.masterSet();
        // Ends the test on a wrong size, so front() below is not called on an empty set.
        ASSERT_EQ(set.size(), 7u);
        EXPECT_EQ(set.front(), 1.0) << "preset " << index;
        for (const double r : set) {
            // Compares exactly: a preset has to take its ratios unchanged from the seventeen, and
            // folding leaves values from 1 to below 2 as they are.
            EXPECT_NE(std::find(persian.begin(), persian.end(), r), persian.end()) << "preset " << index;
        }
        ++index;
    }
}
