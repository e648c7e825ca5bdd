/*
 * Checks how a VLTable fills itself from a shape, a phase and a count, and how it then behaves as
 * an editable run of floats. The constructor turns the phase into an offset in samples and reads
 * the shape at each shifted index. From then on the values stand on their own: the later tests
 * write elements, replace ranges, set the phase or decode stored JSON, and expect nothing to be
 * generated anew.
 */
#include "framework/Common/Internals/VLTable.hpp"

#include "TablesTestSupport.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

TEST(VLTable, GeneratesEveryShapeOverEightValues) {
    struct Case {
        VLTableType type;
        std::vector<float> values;
    };
    const float r = 0.7071068f;
    // Index i reads the shape at i / 8 of a cycle. The sawtooth is -1 + 2 * i / 8, so index 3
    // gives -0.25, and each positive shape is the plain one mapped by (v + 1) / 2, which turns
    // that into 0.375. Custom has no formula and comes out as zeros; noise is absent because its
    // values are random.
    const Case cases[] = {
        {VLTableType::sine, {0, r, 1, r, 3.6e-9f, -r, -1, -r}},
        {VLTableType::triangle, {-1, -0.5, 0, 0.5, 1, 0.5, 0, -0.5}},
        {VLTableType::square, {-1, -1, -1, -1, 1, 1, 1, 1}},
        {VLTableType::sawtooth, {-1, -0.75, -0.5, -0.25, 0, 0.25, 0.5, 0.75}},
        {VLTableType::reverseSawtooth, {1, 0.75, 0.5, 0.25, 0, -0.25, -0.5, -0.75}},
        {VLTableType::positiveSine, {0.5, 0.8535534f, 1, 0.8535534f, 0.5, 0.1464466f, 0, 0.1464466f}},
        {VLTableType::positiveTriangle, {0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25}},
        {VLTableType::positiveSquare, {0, 0, 0, 0, 1, 1, 1, 1}},
        {VLTableType::positiveSawtooth, {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875}},
        {VLTableType::positiveReverseSawtooth, {1, 0.875, 0.75, 0.625, 0.5, 0.375, 0.25, 0.125}},
        {VLTableType::zero, {0, 0, 0, 0, 0, 0, 0, 0}},
        {VLTableType::custom, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const VLTable table(c.type, 0, 8);
        const std::string name = "type " + std::to_string(VLTableTypeRawValue(c.type));
        EXPECT_EQ(table.type(), c.type) << name;
        EXPECT_EQ(table.phase(), 0.0f) << name;
        tablestest::expectValues(table, c.values, 1e-7f, name);
    }
    // The cycle constant is 6.2831853, not 2 pi, so the sine misses zero at half a cycle.
    const VLTable sine(VLTableType::sine, 0, 8);
    // Half of 6.2831853 falls short of pi by about 3.6e-9, and the sine there has that same size.
    // The 1e-7 tolerance above would also accept a plain 0, so this check is far tighter.
    EXPECT_NEAR(sine[4], std::sin(6.2831853 / 2), 1e-15);
    EXPECT_NE(sine[4], 0.0f);
}

TEST(VLTable, PhaseAdvancesTheShapes) {
    struct Case {
        VLTableType type;
        float phase;
        int count;
        std::vector<float> values;
    };
    // The offset is phase * count, and index i reads position (i + offset) % count. With 0.25 over
    // 8 values the offset is 2: index 0 reads position 2, which is -0.5 on the sawtooth, and index
    // 6 wraps to position 0, which is -1. With the offset -2, index 0 sits at position -2 and
    // gives -1 + 2 * -2 / 8 = -1.5.
    const Case cases[] = {
        {VLTableType::sawtooth, 0.25f, 8, {-0.5, -0.25, 0, 0.25, 0.5, 0.75, -1, -0.75}},
        {VLTableType::square, 0.25f, 8, {-1, -1, 1, 1, 1, 1, -1, -1}},
        {VLTableType::positiveSquare, 0.5f, 8, {1, 1, 1, 1, 0, 0, 0, 0}},
        // An odd count uses the integer half; the triangle overshoots +1 at x = h.
        {VLTableType::square, 0, 5, {-1, -1, 1, 1, 1}},
        {VLTableType::triangle, 0, 5, {-1, -0.2f, 1.4f, 0.6f, -0.2f}},
        // A negative phase gives negative positions (remainder with the dividend's sign).
        {VLTableType::sawtooth, -0.25f, 8, {-1.5, -1.25, -1, -0.75, -0.5, -0.25, 0, 0.25}},
    };
    for (const Case& c : cases) {
        const VLTable table(c.type, c.phase, c.count);
        tablestest::expectValues(table, c.values, 1e-6f,
                     "type " + std::to_string(VLTableTypeRawValue(c.type)) + " phase " + std::to_string(c.phase));
    }
    const VLTable sine(VLTableType::sine, 0.25f, 8);
    // 0.25 * 8 = 2 samples, a quarter of a cycle, so the sine starts at its peak.
    EXPECT_EQ(sine.phaseOffset(), 2);
    EXPECT_NEAR(sine[0], 1.0f, 1e-7f);
}

TEST(VLTable, DefaultTableIsAPositiveSineOf4096Values) {
    const VLTable table(VLTableType::positiveSine);
    EXPECT_EQ(table.count(), 4096);
    EXPECT_EQ(table.startIndex(), 0);
    EXPECT_EQ(table.endIndex(), 4096);
    EXPECT_EQ(table[0], 0.5f);
    // The peak lies a quarter of the way in, 4096 / 4 = 1024. max_element returns the first of
    // equal maxima, so an equal value before it would fail here.
    EXPECT_EQ(std::max_element(table.begin(), table.end()) - table.begin(), 1024);
    EXPECT_NEAR(table[1024], 1.0f, 1e-7f);
    EXPECT_EQ(VLTable(VLTableType::sine, 0.25f).phaseOffset(), 1024);
}

TEST(VLTable, EmptyAndNegativeCountsGiveEmptyTables) {
    // A count below 0 acts as 0, and the offset is then 0 too, although the phase is 0.5.
    for (const VLTableType type : VLTableTypeAllCases) {
        for (const int count : {0, -5}) {
            const VLTable table(type, 0.5f, count);
            EXPECT_EQ(table.count(), 0) << "type " << VLTableTypeRawValue(type) << " count " << count;
            EXPECT_EQ(table.phaseOffset(), 0);
        }
    }
}

TEST(VLTable, HugeOrNonFinitePhasesNeverOverflowTheOffset) {
    struct Case {
        const char* name;
        float phase;
    };
    // Converting a float that is NaN, infinite or beyond the range of a 64-bit integer to that
    // integer is undefined in C++, so these phases have to be bounded before they become an
    // offset.
    const Case cases[] = {
        {"huge", 3e38f},
        {"huge negative", -3e38f},
        {"infinite", std::numeric_limits<float>::infinity()},
        {"negative infinite", -std::numeric_limits<float>::infinity()},
        {"not a number", std::numeric_limits<float>::quiet_NaN()},
    };
    for (const Case& c : cases) {
        for (const VLTableType type : VLTableTypeAllCases) {
            const VLTable table(type, c.phase, 64);
            EXPECT_EQ(table.count(), 64) << c.name;
            const std::int64_t offset = table.phaseOffset();
            // Staying within 2^62 leaves room to add an index without overflowing 64 bits.
            EXPECT_LE(std::abs(offset), std::int64_t{1} << 62) << c.name;
            for (const float v : table) {
                if (type != VLTableType::sine && type != VLTableType::positiveSine) {
                    EXPECT_TRUE(std::isfinite(v)) << c.name << ", type " << VLTableTypeRawValue(type);
                }
            }
        }
    }
    EXPECT_EQ(VLTable(VLTableType::sawtooth, std::numeric_limits<float>::quiet_NaN(), 8).phaseOffset(), 0);
    // A phase of 1.5 is kept as given and moves by one and a half cycles.
    const VLTable table(VLTableType::positiveSawtooth, 1.5f, 8);
    EXPECT_EQ(table.phase(), 1.5f);
    // 1.5 * 8 = 12 and 12 % 8 = 4, so index 0 reads 4 / 8 = 0.5. The constructor does not clamp
    // the phase, while setPhase does.
    EXPECT_EQ(table.phaseOffset(), 12);
    EXPECT_EQ(table[0], 0.5f);
}

TEST(VLTable, PhaseSetterClampsWithoutRegenerating) {
    struct Case {
        float written;
        float stored;
    };
    const Case cases[] = {{1.5f, 1}, {-0.2f, 0}, {-0.0f, 0}, {0.3f, 0.3f}, {1, 1}};
    for (const Case& c : cases) {
        VLTable table(VLTableType::sawtooth, 0, 8);
        const std::vector<float> before = table.content();
        table.setPhase(c.written);
        EXPECT_EQ(table.phase(), c.stored) << "written " << c.written;
        // -0.0 compares equal to 0, so the check above cannot tell them apart. The sign bit shows
        // that the stored zero is positive.
        EXPECT_FALSE(std::signbit(table.phase())) << "written " << c.written;
        EXPECT_EQ(table.content(), before) << "written " << c.written;
    }
    VLTable table(VLTableType::sawtooth, 0, 8);
    // NaN passes through the clamp and is stored as it is.
    table.setPhase(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(table.phase()));
}

TEST(VLTable, NoiseHoldsRandomValuesForRunsOf50To256) {
    const VLTable table(VLTableType::noise, 0, 4096);
    std::vector<int> runs;
    int run = 1;
    for (int i = 1; i < table.count(); ++i) {
        if (table[i] == table[i - 1]) {
            ++run;
        } else {
            runs.push_back(run);
            run = 1;
        }
    }
    // Runs of at most 256 need at least 4096 / 256 = 16 to fill the table, and the last one is
    // never pushed, which leaves 15. The loop below would pass on an empty list without this
    // check.
    ASSERT_GE(runs.size(), 4096u / 256u - 1);
    for (const int length : runs) {
        EXPECT_GE(length, 50);
        EXPECT_LE(length, 256);
    }
    // The end of the table may cut the last run short of 50, so only its upper bound can be
    // checked.
    EXPECT_LE(run, 256);
    for (const float v : table) {
        EXPECT_GE(v, -1.0f);
        EXPECT_LE(v, 1.0f);
    }
    // A second table must draw other values, so the random source may not restart from the same
    // state for each table.
    EXPECT_NE(VLTable(VLTableType::noise, 0, 4096).content(), table.content());
}

TEST(VLTable, ValuesMakeACustomTable) {
    // The phase is only recorded here: it does not shift the given values, and 1.5 is not clamped.
    const VLTable table(std::vector<float>{0.1f, 0.2f}, 1.5f);
    EXPECT_EQ(table.type(), VLTableType::custom);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(table.phase(), 1.5f);
    EXPECT_EQ(table.content(), (std::vector<float>{0.1f, 0.2f}));
}

TEST(VLTable, ElementsAndRangesReadAndWrite) {
    VLTable table(std::vector<float>{0, 1, 2, 3, 4});
    table[2] = 20;
    EXPECT_EQ(table[2], 20);
    const auto middle = table.range(1, 3);
    EXPECT_EQ(std::vector<float>(middle.begin(), middle.end()), (std::vector<float>{1, 20}));

    struct Case {
        const char* name;
        int lower;
        int upper;
        std::vector<float> values;
        bool accepted;
        std::vector<float> result;
    };
    // Each case starts from 0, 1, 20, 3, 4, and ranges are half open. Replacing 1 to 2 by three
    // values removes only the 1 and leaves seven elements. The empty range at 5 is valid because 5
    // equals the count, while an upper bound of 6 is refused rather than cut back, with the
    // content unchanged.
    const Case cases[] = {
        {"same length", 1, 3, {7, 8}, true, {0, 7, 8, 3, 4}},
        {"grows", 1, 2, {7, 8, 9}, true, {0, 7, 8, 9, 20, 3, 4}},
        {"shrinks", 0, 4, {}, true, {4}},
        {"appends at the end", 5, 5, {5}, true, {0, 1, 20, 3, 4, 5}},
        {"upper past the end", 3, 6, {9}, false, {0, 1, 20, 3, 4}},
        {"negative lower", -1, 2, {9}, false, {0, 1, 20, 3, 4}},
        {"reversed range", 3, 2, {9}, false, {0, 1, 20, 3, 4}},
    };
    for (const Case& c : cases) {
        VLTable copy(table.content());
        EXPECT_EQ(copy.replaceRange(c.lower, c.upper, c.values), c.accepted) << c.name;
        EXPECT_EQ(copy.content(), c.result) << c.name;
    }
    // An upper bound past the end gives an empty range, not the one element at index 4 that a
    // shortened range would hold.
    EXPECT_TRUE(table.range(4, 7).empty());

    // Writing a table's own values into it.
    VLTable self(std::vector<float>{1, 2, 3});
    // The range 0 to 1 grows from one element to three, so the source values have to be taken
    // before the tail 2, 3 moves.
    self.replaceRange(0, 1, self.samples());
    EXPECT_EQ(self.content(), (std::vector<float>{1, 2, 3, 2, 3}));
}

TEST(VLTable, WorksWithGenericAlgorithms) {
    // The algorithms below need operator[] to return a reference and begin to give writable random
    // access iterators.
    VLTable table(std::vector<float>{3, -1, 2, -5, 4});
    std::swap(table[0], table[4]);
    EXPECT_EQ(table[0], 4);
    const auto split = std::partition(table.begin(), table.end(), [](float v) { return v < 0; });
    EXPECT_EQ(split - table.begin(), 2);
    EXPECT_TRUE(std::all_of(table.begin(), split, [](float v) { return v < 0; }));
    std::sort(table.begin(), table.end());
    EXPECT_EQ(table.content(), (std::vector<float>{-5, -1, 2, 3, 4}));
}

TEST(VLTable, EncodesAndDecodesWithoutRegenerating) {
    // The stored type says sine, but the values are kept as they are.
    nlohmann::json stored = {{"content", {0.25, -0.5, 1.0}}, {"phase", 1.5}, {"type", 0}};
    const auto decoded = VLTable::decode(stored);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().localizedDescription();
    const VLTable& table = **decoded;
    EXPECT_EQ(table.type(), VLTableType::sine);
    EXPECT_EQ(table.phase(), 1.5f);
    EXPECT_EQ(table.content(), (std::vector<float>{0.25f, -0.5f, 1.0f}));

    const VLTable original(VLTableType::triangle, 0.1f, 16);
    nlohmann::json encoded;
    original.encode(encoded);
    EXPECT_EQ(encoded["type"], 1);
    // Going through text shows that floats such as 0.1f survive printing and parsing unchanged,
    // since the checks below compare exactly.
    const auto again = VLTable::decode(nlohmann::json::parse(encoded.dump()));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ((*again)->content(), original.content());
    EXPECT_EQ((*again)->phase(), original.phase());
    EXPECT_EQ((*again)->type(), original.type());
}

TEST(VLTable, DecodingStopsAtTheFirstBadKey) {
    struct Case {
        const char* name;
        std::string json;
        std::string mentions;
    };
    // Raw types run from 0 to 12, so 13 and -1 fail, and 1.5 is refused rather than rounded to a
    // valid case. With content missing and type 99 the error names content, which fixes the order
    // in which those two keys are read.
    const Case cases[] = {
        {"type 13", R"({"content":[1],"phase":0,"type":13})", "type"},
        {"negative type", R"({"content":[1],"phase":0,"type":-1})", "type"},
        {"type as text", R"({"content":[1],"phase":0,"type":"sine"})", "type"},
        {"fractional type", R"({"content":[1],"phase":0,"type":1.5})", "type"},
        {"missing content", R"({"phase":0,"type":1})", "content"},
        {"content of text", R"({"content":["a"],"phase":0,"type":1})", "content"},
        {"missing phase", R"({"content":[1],"type":1})", "phase"},
        {"phase as text", R"({"content":[1],"phase":"x","type":1})", "phase"},
        {"content checked before type", R"({"phase":0,"type":99})", "content"},
        {"not a keyed container", R"([1, 2])", "keyed"},
    };
    for (const Case& c : cases) {
        const auto decoded = VLTable::decode(nlohmann::json::parse(c.json));
        ASSERT_FALSE(decoded.has_value()) << c.name;
        EXPECT_NE(decoded.error().localizedDescription().find(c.mentions), std::string::npos) << c.name;
    }
}

TEST(VLTableType, HasThirteenCasesInRawValueOrder) {
    // Encoded tables store these raw numbers, so reordering the cases would change what a stored
    // table means.
    ASSERT_EQ(VLTableTypeAllCases.size(), 13u);
    for (std::size_t i = 0; i < VLTableTypeAllCases.size(); ++i) {
        EXPECT_EQ(VLTableTypeRawValue(VLTableTypeAllCases[i]), static_cast<std::int64_t>(i));
        EXPECT_EQ(VLTableTypeFromRawValue(static_cast<std::int64_t>(i)), VLTableTypeAllCases[i]);
    }
    EXPECT_FALSE(VLTableTypeFromRawValue(13).has_value());
    EXPECT_FALSE(VLTableTypeFromRawValue(-1).has_value());
    EXPECT_EQ(VLTableTypeFromRawValue(12), VLTableType::noise);
    EXPECT_EQ(VLTableTypeFromRawValue(11), VLTableType::custom);
}
