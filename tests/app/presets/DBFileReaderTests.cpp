/*
 * Checks the table reader in two layers: parseRows splits a text by given separators, and rows
 * picks the separators from a file's extension, reads the file and logs an error when it refuses.
 * A refusal is nullopt, which differs from an empty table.
 */
#include "app/presets/DBFileReader.hpp"

#include "BundleFixture.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<DBFileReader::Row>;

TEST(DBFileReaderParse, splitsAtTheWholeSeparatorsOnlyAndDropsEmptyLines) {
    struct Case {
        const char* name;
        std::string text;
        std::string line;
        std::string column;
        Rows expected;
    };
    // Separators match only as a whole, so a lone LF or CR stays inside its column. A line of
    // nothing but column separators is dropped, yet empty columns beside text are kept: "a", tab,
    // tab, "b", tab gives four columns, the second and fourth empty.
    const Case cases[] = {
        {"lines ending in LF only are one line", "id\tsfz\n1\ta\tb\tc\n", "\r\n", "\t",
         {{"id", "sfz\n1", "a", "b", "c\n"}}},
        {"a final CR LF adds no line", "h\r\n1\ta\r\n", "\r\n", "\t", {{"h"}, {"1", "a"}}},
        {"empty and separator-only lines are dropped", "\r\nh\r\n\r\n\t\t\r\n2\tb", "\r\n", "\t",
         {{"h"}, {"2", "b"}}},
        {"empty columns are kept", "a\t\tb\t", "\r\n", "\t", {{"a", "", "b", ""}}},
        {"a lone CR is part of its line", "a\rb\r\nc", "\r\n", "\t", {{"a\rb"}, {"c"}}},
        {"a comma is text between tabs", "1\ta,b", "\r\n", "\t", {{"1", "a,b"}}},
        {"commas split with the comma separator", "1,a b,\tc", "\r\n", ",", {{"1", "a b", "\tc"}}},
        {"blanks are not trimmed", " a \t b", "\r\n", "\t", {{" a ", " b"}}},
        {"a text without the separator is one line", "x\ty", "\r\n", "\t", {{"x", "y"}}},
        {"an empty text has no rows", "", "\r\n", "\t", {}},
        {"an empty separator splits nothing", "a\tb\r\nc", "", "", {{"a\tb\r\nc"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DBFileReader::parseRows(c.text, c.line, c.column), c.expected) << c.name;
}

class DBFileReaderFile : public BundleFixture {};

TEST_F(DBFileReaderFile, readsTabAndCommaTablesByTheirExtensionAndRefusesOthers) {
    struct Case {
        const char* name;
        std::string file;
        std::string text;
        std::optional<Rows> expected;
    };
    // Extensions are matched by case, and a file named just "tsv" has none. The accented letter is
    // stored as two bytes above 127, which refuses the whole file and not just its row. An empty
    // file is accepted with zero rows.
    const Case cases[] = {
        {"tsv", "a.tsv", "id\tsfz\r\n1\tx,y\r\n", Rows{{"id", "sfz"}, {"1", "x,y"}}},
        {"csv", "a.csv", "id,sfz\r\n1,x\ty\r\n", Rows{{"id", "sfz"}, {"1", "x\ty"}}},
        {"upper-case extension", "b.TSV", "id\tsfz\r\n", std::nullopt},
        {"other extension", "c.txt", "id\tsfz\r\n", std::nullopt},
        {"no extension", "tsv", "id\tsfz\r\n", std::nullopt},
        {"a byte outside 7-bit ASCII", "d.tsv", "id\tsfz\r\n1\tcaf\xc3\xa9\r\n", std::nullopt},
        {"an empty file", "e.tsv", "", Rows{}},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps one case's entries from counting in the next.
        platform::CapturedLog log;
        const auto path = writeInBundle(c.file, c.text);
        EXPECT_EQ(DBFileReader::rows(path), c.expected) << c.name;
        // Holds both ways: a refusal must log something and a success nothing.
        EXPECT_EQ(log.entries().empty(), c.expected.has_value()) << c.name << ": a refusal is logged";
    }
}

TEST_F(DBFileReaderFile, aMissingFileOrAFolderGivesNoRowsAndALoggedError) {
    // The folder carries a valid extension, so it passes that check and fails only on being read.
    std::filesystem::create_directories(bundle / "folder.tsv");
    for (const auto& path : {bundle / "missing.tsv", bundle / "folder.tsv"}) {
        platform::CapturedLog log;
        EXPECT_EQ(DBFileReader::rows(path), std::nullopt) << path;
        // Exactly one entry is expected, and asserting it guards the indexing below.
        ASSERT_EQ(log.entries().size(), 1u) << path;
        EXPECT_EQ(log.entries()[0].type, OSLogType::error);
        EXPECT_NE(log.entries()[0].message.find(path.string()), std::string::npos);
    }
}

}  // namespace
