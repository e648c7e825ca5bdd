/*
 * Small sound tables are written into a test bundle, loaded through SFZCollectionFromDB::create,
 * and compared with the sounds that should come out. The first line that is not empty counts as
 * the header, rows that do not parse are skipped with a log entry, and the rest keep their table
 * order. A source that cannot be used as a whole gives a null collection instead, also with a log
 * entry. The last test covers comma tables and the card value that changes the folder.
 */
#include "app/presets/SFZCollectionFromDB.hpp"

#include "BundleFixture.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

namespace {

constexpr const char* kTable = "Sounds/Kestro-SFZDB.tsv";

class SFZCollectionFromDBTest : public BundleFixture {
protected:
    // Each call writes to the same path in the bundle, so a test can build several tables one
    // after the other. The result is null when create refuses the table.
    std::shared_ptr<SFZCollectionFromDB> build(const std::string& table) {
        writeInBundle(kTable, table);
        return SFZCollectionFromDB::create(kAssetsBundleIdentifier, "/instruments", kTable);
    }

    static std::vector<std::int64_t> ids(const SFZCollection& collection) {
        std::vector<std::int64_t> out;
        for (const auto& s : collection.sfzs()) out.push_back(s.id);
        return out;
    }
};

TEST_F(SFZCollectionFromDBTest, keepsTheSoundsAfterTheHeaderInTableOrder) {
    struct Case {
        const char* name;
        std::string table;
        std::vector<std::int64_t> expected;
    };
    // The header is found by position and not by content: a first row with id 5 is dropped and
    // only 6 remains. Lines end at CR LF, so a table with bare LF is one long header and yields no
    // sounds. In the last table an empty id, the id 1x and a row of three columns are skipped,
    // which leaves 1 and 3.
    const Case cases[] = {
        {"header and two sounds", "id\tsfz\tname\tcard\r\n206\ta.sfz\tA\tK\r\n74\tb.sfz\tB\tK\r\n", {206, 74}},
        {"only a header", "id\tsfz\tname\tcard\r\n", {}},
        {"the header is never a sound", "5\ta.sfz\tA\tK\r\n6\tb.sfz\tB\tK\r\n", {6}},
        {"empty lines before the header", "\r\n\t\t\r\nid\tsfz\r\n3\tc.sfz\tC\tK\r\n", {3}},
        {"LF line ends make one header line", "id\tsfz\tname\tcard\n1\ta.sfz\tA\tK\n", {}},
        {"bad rows between good ones", "id\r\n1\ta\tA\tK\r\n\tb\tB\tK\r\n1x\tc\tC\tK\r\n2\td\tD\r\n3\te\tE\tK\r\n",
         {1, 3}},
    };
    for (const auto& c : cases) {
        const auto collection = build(c.table);
        // A table without sounds still has to give a collection. Null is kept for tables that
        // could not be used at all.
        ASSERT_TRUE(collection) << c.name;
        EXPECT_EQ(ids(*collection), c.expected) << c.name;
    }
}

TEST_F(SFZCollectionFromDBTest, storesWhereItReadAndWhatItWasGiven) {
    const auto collection = build("id\r\n206\tKeys/Warm Keys.sfz\tWarm Keys\tKeys, soft\r\n");
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->dbURL(), bundle / kTable);
    EXPECT_EQ(collection->pathToTSV(), kTable);
    EXPECT_EQ(collection->pathToSFZs(), "/instruments");
    EXPECT_EQ(collection->bundleID(), kAssetsBundleIdentifier);
    ASSERT_EQ(collection->sfzs().size(), 1u);
    // The url is the given folder joined with the sfz column. The comma in the card survives
    // because a tsv table is split at tabs only.
    EXPECT_EQ(collection->sfzs()[0],
              (SFZDefinition{206, "/instruments/Keys/Warm Keys.sfz", "Warm Keys", "Keys, soft"}));
}

TEST_F(SFZCollectionFromDBTest, aSkippedRowIsLogged) {
    // The capture must exist before the table is built, since the entry is logged during create.
    // Exactly one entry is expected, so the good row and the header must log nothing.
    platform::CapturedLog log;
    const auto collection = build("id\r\n1\ta\tA\tK\r\nx1\tb\tB\tK\r\n");
    ASSERT_TRUE(collection);
    EXPECT_EQ(ids(*collection), std::vector<std::int64_t>{1});
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].type, OSLogType::error);
    EXPECT_NE(log.entries()[0].message.find("\"x1\""), std::string::npos);
}

TEST_F(SFZCollectionFromDBTest, lookupTakesTheFirstSoundOfAnId) {
    // Id 206 occurs twice, and the lookup must return the earlier row. Id 75 is in no row and
    // gives an empty optional.
    const auto collection = build("id\r\n206\tfirst.sfz\tFirst\tK\r\n74\tb.sfz\tB\tK\r\n206\tsecond.sfz\tSecond\tK\r\n");
    ASSERT_TRUE(collection);
    ASSERT_TRUE(collection->firstSFZ(206));
    EXPECT_EQ(collection->firstSFZ(206)->name, "First");
    EXPECT_EQ(collection->firstSFZ(75), std::nullopt);
}

TEST_F(SFZCollectionFromDBTest, noCollectionWithoutBundleTableOrReadableTable) {
    writeInBundle(kTable, "id\r\n1\ta\tA\tK\r\n");
    writeInBundle("Sounds/list.txt", "id\r\n1\ta\tA\tK\r\n");
    // The bytes C3 A9 are valid UTF-8, so this table shows that the reader wants plain ASCII and
    // not just well-formed text.
    writeInBundle("Sounds/wide.tsv", "id\r\n1\ta\tA\tcaf\xc3\xa9\r\n");
    struct Case {
        const char* name;
        std::string bundleID;
        std::string table;
    };
    const Case cases[] = {
        {"unknown bundle", "Other_Assets", kTable},
        {"identifier with a folder", "../Kestro_Assets", kTable},
        {"missing table", kAssetsBundleIdentifier, "Sounds/missing.tsv"},
        {"table outside the bundle", kAssetsBundleIdentifier, "../outside.tsv"},
        {"neither tsv nor csv", kAssetsBundleIdentifier, "Sounds/list.txt"},
        {"not ASCII", kAssetsBundleIdentifier, "Sounds/wide.tsv"},
    };
    // This table is well formed, so its content gives create no reason to refuse it.
    std::ofstream(resources() / "outside.tsv", std::ios::binary) << "id\r\n1\ta\tA\tK\r\n";
    for (const auto& c : cases) {
        // A fresh capture per case makes each refusal log something of its own.
        platform::CapturedLog log;
        EXPECT_EQ(SFZCollectionFromDB::create(c.bundleID, "/instruments", c.table), nullptr) << c.name;
        EXPECT_FALSE(log.entries().empty()) << c.name;
    }
}

}  // namespace

// Blanks count as part of a name here, both the double one and the one at the end. The id +4 is
// read as 4. The card Sub moves a sound to Sounds/Sub in the bundle, while sub in small letters
// stays in the given folder.
TEST_F(SFZCollectionFromDBTest, aCommaTableKeepsBlanksInNamesAndSendsOnlySubToTheSubFolder) {
    writeInBundle("Sounds/list.csv",
                  "id,sfz,name,card\r\n+4,Keys/Keys.sfz,Warm  Keys ,Keys\r\n300,Deep/Deep.sfz,Deep Sub,Sub\r\n"
                  "301,Other/Other.sfz,Other,sub\r\n");
    const auto collection = SFZCollectionFromDB::create(kAssetsBundleIdentifier, "/instruments", "Sounds/list.csv");
    ASSERT_TRUE(collection);
    ASSERT_EQ(collection->sfzs().size(), 3u);
    EXPECT_EQ(collection->sfzs()[0].id, 4);
    EXPECT_EQ(collection->sfzs()[0].name, "Warm  Keys ");
    EXPECT_EQ(collection->sfzs()[0].url, "/instruments/Keys/Keys.sfz");
    EXPECT_EQ(collection->sfzs()[1].url, bundle / "Sounds/Sub" / "Deep/Deep.sfz");
    EXPECT_EQ(collection->sfzs()[2].url, "/instruments/Other/Other.sfz");
}
