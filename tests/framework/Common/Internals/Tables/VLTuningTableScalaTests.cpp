/*
 * Checks how Scala scale text becomes a list of ratios and how a scale file is loaded into a
 * VLTuningTable. The parser drops comments, takes the first remaining line as the description and
 * the next as the note count if it is a whole number, and reads the rest as pitches after an
 * implied 1. The file tests follow that list into the table, which folds and sorts it into the
 * master set and derives note frequencies from middle C. Failures are told apart by their log
 * lines, so the log is captured before the call.
 */
#include "framework/Common/Internals/VLTuningTable.hpp"

#include "TablesTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double kMiddleC = 261.6255653006;

// 1200 cents make an octave, so 100 cents give 2^(1/12), about 1.0595.
double centsRatio(double cents) {
    return std::pow(2.0, cents / 1200.0);
}

std::string fixture(const std::string& name) {
    // Without the variable the path is relative to the working directory, so the tests must then
    // run from the source root. An empty name yields the folder itself, which one case below uses.
    const char* source = std::getenv("VELORA_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/fixtures/scala/" + name;
}

void expectRatios(const std::optional<std::vector<double>>& actual, const std::vector<double>& expected,
                  const std::string& what) {
    // ASSERT leaves only this helper, not the calling test, but that is enough to keep the next
    // line from opening an empty optional.
    ASSERT_TRUE(actual.has_value()) << what;
    tablestest::expectNear(*actual, expected, 1e-12, what);
}

} // namespace

TEST(VLTuningTableScala, ReadsPitchLinesAfterDescriptionAndCount) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<double> ratios;
    };
    // A pitch with a point is cents, and other pitches are ratios. Ratios equal to 1 or 2 are
    // dropped, so 4/2 vanishes, while 1200.0 stays as 2 because the skip does not apply to cents.
    // A numerator that overflows 64 bits becomes 0 and 0 / 4 is kept as 0, but an overflowing
    // whole number is skipped. Some literals are split after a hex escape because the escape would
    // otherwise swallow the digit that follows it.
    const Case cases[] = {
        {"empty text", "", {1}},
        {"comments only", "! one\n!\n  ! three\n", {1}},
        {"description without count", "a scale\n3/2\n5/4\n", {1, 1.5, 1.25}},
        {"count with a word is a pitch line", "desc\n12 notes\n3/2\n", {1, 12, 1.5}},
        {"ratio followed by a comment", "desc\n1\n3/2   ! fifth\n", {1, 1.5}},
        {"cents of zero add nothing", "desc\n1\n0.0\n", {1}},
        {"negative cents count by size", "desc\n1\n-100.0\n", {1, centsRatio(100)}},
        {"cents without a whole part", "desc\n1\n.5\n", {1, centsRatio(0.5)}},
        {"cents without a fraction", "desc\n1\n100.\n", {1, centsRatio(100)}},
        {"whole number ratio", "desc\n1\n5\n", {1, 5}},
        {"unison and octave ratios are skipped", "desc\n4\n1\n2\n1/1\n4/2\n", {1}},
        {"an octave in cents is kept", "desc\n1\n1200.0\n", {1, 2}},
        {"lines after the count are all read", "desc\n1\n3/2\n5/4\n7/4\n", {1, 1.5, 1.25, 1.75}},
        {"count of 127 is accepted", "desc\n127\n3/2\n", {1, 1.5}},
        {"count with a plus sign", "desc\n+2\n3/2\n", {1, 1.5}},
        {"lines split at every kind of line break",
         "desc\r\n2\v3/2\f5/4\xC2\x85" "7/4\xE2\x80\xA8" "9/8\xE2\x80\xA9" "11/8",
         {1, 1.5, 1.25, 1.75, 1.125, 1.375}},
        {"unicode blanks are trimmed", "desc\n1\n\xC2\xA0\xE2\x80\x83" "3/2\xE3\x80\x80\n", {1, 1.5}},
        {"a numerator too long for 64 bits counts as 0", "desc\n1\n99999999999999999999/4\n", {1, 0}},
        {"a whole number too long for 64 bits is skipped", "desc\n1\n99999999999999999999\n3/2\n", {1, 1.5}},
        {"a point decides cents over a fraction", "desc\n1\n3.0/2\n", {1, centsRatio(3)}},
    };
    for (const Case& c : cases) {
        expectRatios(VLTuningTable::frequencies(std::string_view(c.text)), c.ratios, c.name);
    }
}

TEST(VLTuningTableScala, AbsentTextGivesAbsentResult) {
    EXPECT_FALSE(VLTuningTable::frequencies(std::nullopt).has_value());
    EXPECT_FALSE(VLTuningTable::stringTrimmedForLeadingAndTrailingWhiteSpacesFromString(std::nullopt).has_value());
    // Only the ends are trimmed; the blank between the letters stays.
    EXPECT_EQ(VLTuningTable::stringTrimmedForLeadingAndTrailingWhiteSpacesFromString(" \t a b \r\n"), "a b");
}

TEST(VLTuningTableScala, GivesUpOnBadCountsAndInvalidRatios) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // Counts from 1 to 127 are valid, so 0 and 128 end the parse. A bad ratio ends it too instead
    // of being skipped like an unreadable line. An overflowing denominator fails the same way as a
    // zero one, unlike an overflowing numerator, and -5/4 is reported as -5 because only the whole
    // number before the slash is matched.
    const Case cases[] = {
        {"count of 0", "desc\n0\n3/2\n", "ERROR: number of notes in scala file: 0"},
        {"count of 128", "desc\n128\n3/2\n", "ERROR: number of notes in scala file: 128"},
        {"ratio 0", "desc\n1\n0\n", "ERROR: invalid ratio: 0"},
        {"negative whole number", "desc\n1\n-5\n", "ERROR: invalid ratio: -5"},
        {"zero denominator", "desc\n1\n3/0\n", "ERROR: invalid ratio: 3/0"},
        {"denominator too long for 64 bits", "desc\n1\n3/99999999999999999999\n",
         "ERROR: invalid ratio: 3/99999999999999999999"},
        {"negative fraction reads as a negative whole number", "desc\n1\n-5/4\n", "ERROR: invalid ratio: -5"},
    };
    for (const Case& c : cases) {
        const platform::CapturedLog log;
        EXPECT_FALSE(VLTuningTable::frequencies(std::string_view(c.text)).has_value()) << c.name;
        EXPECT_TRUE(tablestest::logged(log, c.message)) << c.name;
        EXPECT_TRUE(tablestest::logged(log, "FATAL ERROR: cannot parse Scala file")) << c.name;
        // The list is logged only when parsing succeeds.
        EXPECT_FALSE(tablestest::logged(log, "frequencies: ")) << c.name;
    }
}

TEST(VLTuningTableScala, LogsUnreadableLinesAndSurplusEntries) {
    {
        const platform::CapturedLog log;
        // A leading plus is accepted in the count but not in cents, so +100.0 is logged and
        // skipped like abc, and parsing goes on.
        const auto ratios = VLTuningTable::frequencies(std::string_view("desc\n1\n+100.0\nabc\n3/2\n"));
        expectRatios(ratios, {1, 1.5}, "unreadable lines");
        EXPECT_TRUE(tablestest::logged(log, "ERROR: error parsing: +100.0"));
        EXPECT_TRUE(tablestest::logged(log, "ERROR: error parsing: abc"));
        EXPECT_TRUE(tablestest::logged(log, "frequencies: [1.0, 1.5]"));
    }
    {
        const platform::CapturedLog log;
        // With no count line the expected count stays 1. The first pitch fits it and the second
        // logs 2 > 1, yet both are kept.
        VLTuningTable::frequencies(std::string_view("a scale\n3/2\n5/4\n"));
        EXPECT_EQ(tablestest::loggedCount(log, "actual frequency cont: 2 > frequency count: 1"), 1);
        EXPECT_EQ(tablestest::loggedCount(log, "actual frequency cont: "), 1);
    }
    {
        // An empty description line is skipped, so the count becomes the description.
        const platform::CapturedLog log;
        // 12 is used up as the description, so the count stays 1 and the second and third pitch
        // each log a surplus line.
        const auto ratios = VLTuningTable::frequencies(std::string_view("\n12\n3/2\n5/4\n7/4\n"));
        expectRatios(ratios, {1, 1.5, 1.25, 1.75}, "count as description");
        EXPECT_EQ(tablestest::loggedCount(log, "actual frequency cont: "), 2);
    }
    {
        const platform::CapturedLog log;
        VLTuningTable::frequencies(std::string_view("! only a comment\n"));
        EXPECT_TRUE(tablestest::logged(log, "frequencies: [1.0]"));
    }
}

TEST(VLTuningTableScala, LoadsFixtureFiles) {
    struct Case {
        const char* file;
        int notes;
        std::vector<double> masterSet;
    };
    std::vector<double> equal12;
    for (int i = 0; i < 12; ++i) equal12.push_back(centsRatio(100.0 * i));
    const Case cases[] = {
        {"equal-12.scl", 12, equal12},
        {"ptolemy-crlf.scl", 7, {1, 9. / 8, 5. / 4, 4. / 3, 3. / 2, 5. / 3, 15. / 8}},
        {"awkward.scl", 6, {1, 1, centsRatio(0.5), centsRatio(100), centsRatio(200), 1.25}},
    };
    for (const Case& c : cases) {
        VLTuningTable table;
        // Starting from 31 notes makes sure the result comes from the file, as a load that did
        // nothing would keep that tuning.
        table.thirtyOneEqualTemperament();
        const std::optional<int> notes = table.scalaFile(fixture(c.file));
        ASSERT_TRUE(notes.has_value()) << c.file;
        EXPECT_EQ(*notes, c.notes) << c.file;
        ASSERT_EQ(table.masterSet().size(), c.masterSet.size()) << c.file;
        for (std::size_t i = 0; i < c.masterSet.size(); ++i) {
            EXPECT_NEAR(table.masterSet()[i], c.masterSet[i], 1e-12) << c.file << ", entry " << i;
        }
        // Middle C sounds the first entry, one period up sounds it an octave higher.
        EXPECT_NEAR(table.frequency(60), c.masterSet[0] * kMiddleC, 1e-9) << c.file;
        EXPECT_NEAR(table.frequency(60 + c.notes), 2 * c.masterSet[0] * kMiddleC, 1e-9) << c.file;
        EXPECT_NEAR(table.frequency(61), c.masterSet[1] * kMiddleC, 1e-9) << c.file;
    }
}

TEST(VLTuningTableScala, TwelveToneFileMatchesTheTwelveToneTable) {
    VLTuningTable fromFile;
    // A fresh table already holds twelve-tone tuning, so another scale is loaded first; otherwise
    // the comparison would pass without the file.
    fromFile.presetHighlandBagPipes();
    ASSERT_EQ(fromFile.scalaFile(fixture("equal-12.scl")), 12);
    const VLTuningTable reference;
    for (int note = 0; note < 128; ++note) {
        EXPECT_NEAR(fromFile.frequency(note), reference.frequency(note), 1e-9) << "note " << note;
        EXPECT_EQ(fromFile.etNNPitchBend(note).value().pitchBend, 8191) << "note " << note;
    }
}

TEST(VLTuningTableScala, RefusedFilesLeaveTheTableAsItWas) {
    struct Case {
        const char* name;
        std::string path;
        std::optional<int> result;
        std::string message;
    };
    // An empty result means that the file could not be read or parsed. The huge cents value
    // parses, so the call gets as far as the table, which refuses the infinite ratio and returns
    // 0. In both situations the former 31-note tuning must stay.
    const Case cases[] = {
        {"missing file", fixture("no-such-scale.scl"), std::nullopt,
         "can't read filePath: " + fixture("no-such-scale.scl")},
        {"a folder", fixture(""), std::nullopt, "can't read filePath: "},
        {"not UTF-8", fixture("not-utf8.scl"), std::nullopt, "can't read filePath: " + fixture("not-utf8.scl")},
        {"zero denominator", fixture("zero-denominator.scl"), std::nullopt, "FATAL ERROR: cannot parse Scala file"},
        // The cents value reads as infinity; the table refuses it like a 0.
        {"huge cents value", fixture("huge-cents.scl"), 0, "Invalid input frequencies"},
    };
    for (const Case& c : cases) {
        VLTuningTable table;
        table.thirtyOneEqualTemperament();
        const auto data = table.tableData();
        const platform::CapturedLog log;
        EXPECT_EQ(table.scalaFile(c.path), c.result) << c.name;
        EXPECT_TRUE(tablestest::logged(log, c.message)) << c.name;
        EXPECT_EQ(table.npo(), 31) << c.name;
        EXPECT_EQ(table.tableData(), data) << c.name;
    }
}

TEST(VLTuningTableScala, OctaveWrittenInCentsDoublesTheUnison) {
    std::string text = "12 tone equal temperament\n12\n";
    for (int i = 1; i <= 11; ++i) text += std::to_string(100 * i) + ".0\n";
    // Being cents, the octave is not skipped, so twelve lines and the implied 1 give 13 ratios.
    // The table folds 2 down to 1 and keeps the duplicate, which sorts next to the unison.
    text += "1200.0\n";
    const auto ratios = VLTuningTable::frequencies(std::string_view(text));
    ASSERT_TRUE(ratios.has_value());
    EXPECT_EQ(ratios->size(), 13u);
    VLTuningTable table;
    EXPECT_EQ(table.tuningTable(*ratios), 13);
    EXPECT_EQ(table.masterSet()[0], 1.0);
    EXPECT_NEAR(table.masterSet()[1], 1.0, 1e-15);
}
