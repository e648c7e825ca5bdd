/*
 * Tests writing property lists as XML and reading them back. One sample value covers the supported
 * types and goes through our own reader, and through Python's plistlib as an independent judge of
 * the format. Other tests fix the text of reals and base64, feed in malformed documents, and check
 * that a failed write leaves the existing files alone. Tests that touch the disk work in a
 * temporary folder named after the process id, so that parallel runs do not collide.
 */
#include "platform/foundation/PropertyListSerialization.hpp"
#include "support/CommandOutput.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace PropertyListSerialization;

// The values are picked for what tends to get lost: markup characters and quotes, text beyond
// ASCII, zero and high bytes, empty containers, and 3.0, which must come back as a real and not as
// an integer.
PropertyListValue sample() {
    return PropertyListDictionary{
        {"name", "A & B <\"quoted\"> 'it'"},
        {"count", std::int64_t{-42}},
        {"big", std::int64_t{1935764848}},
        {"ratio", 0.01},
        {"whole", 3.0},
        {"tiny", 1e-05},
        {"on", true},
        {"off", false},
        {"bytes", PropertyListData{0, 0, 0, 4, 0, 0, 3, 0x84, 0xFF}},
        {"empty", PropertyListDictionary{}},
        {"list", PropertyListArray{PropertyListValue("é ünïcode"), PropertyListValue(PropertyListArray{}),
                                   PropertyListValue(std::int64_t{7})}},
    };
}

TEST(PropertyListSerialization, TextRoundTripsThroughOurReader) {
    const auto value = sample();
    auto back = propertyListFromXML(xmlText(value));
    ASSERT_TRUE(back) << back.error().description();
    EXPECT_EQ(*back, value);
}

TEST(PropertyListSerialization, RealsAreShortestWithAFractionAndBase64IsStandard) {
    struct Case {
        double value;
        const char* text;
    };
    for (const Case c : {Case{0.0, "0.0"}, Case{1.0, "1.0"}, Case{20000.0, "20000.0"}, Case{0.01, "0.01"},
                         Case{1e-05, "1e-05"}, Case{-6.0, "-6.0"}})
        EXPECT_EQ(realText(c.value), c.text);
    // Three bytes fill four characters exactly; two need one padding sign and one needs two.
    EXPECT_EQ(base64({'M', 'a', 'n'}), "TWFu");
    EXPECT_EQ(base64({'M', 'a'}), "TWE=");
    EXPECT_EQ(base64({'M'}), "TQ==");
    // Line breaks inside the data are skipped, whereas a character outside the alphabet makes the
    // whole text invalid.
    EXPECT_EQ(bytesOfBase64("TW\nE="), (PropertyListData{'M', 'a'}));
    EXPECT_FALSE(bytesOfBase64("T!=="));
}

TEST(PropertyListSerialization, PythonsPlistlibReadsWhatWeWriteAndWeReadWhatItWrites) {
    const fs::path dir = fs::temp_directory_path() / ("plist-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path ours = dir / "ours.plist";
    ASSERT_TRUE(writeXML(sample(), ours));
    // plistlib gives its reading back in its own writer's text, which we then read.
    const fs::path theirs = dir / "theirs.plist";
    // The script stands between double quotes on the shell command line, so it uses only single
    // quotes itself.
    const std::string script = "import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
                               "plistlib.dump(d, open(sys.argv[2],'wb')); print(sorted(d.keys()))";
    const std::string printed =
        testkit::commandOutput("/usr/bin/python3 -c \"" + script + "\" " + ours.string() + " " + theirs.string());
    // The keys are printed sorted, so these three come first; if Python failed, its output would
    // lack them.
    EXPECT_NE(printed.find("'big', 'bytes', 'count'"), std::string::npos) << printed;
    auto back = readXML(theirs);
    ASSERT_TRUE(back) << back.error().description();
    EXPECT_EQ(*back, sample());
    fs::remove_all(dir);
}

// Each text breaks one rule, such as a key without a value, a stray letter in a number, an unknown
// entity, an unsupported type or text after the end.
TEST(PropertyListSerialization, MalformedDocumentsAreErrors) {
    const char* cases[] = {
        "",
        "<plist version=\"1.0\">",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>no key</string></dict></plist>",
        "<plist><integer>12x</integer></plist>",
        "<plist><real></real></plist>",
        "<plist><string>a &bogus; b</string></plist>",
        "<plist><string>a <b>bold</b></string></plist>",
        "<plist><data>!!!</data></plist>",
        "<plist><date>2020-01-01T00:00:00Z</date></plist>",
        "<plist><array><true/></plist>",
        "<plist><true/></plist> trailing",
        "<plist><string>unterminated</plist>",
    };
    for (const char* text : cases) EXPECT_FALSE(propertyListFromXML(text)) << text;
    std::string deep = "<plist>";
    // Ten thousand open arrays must end in an error; a reader that recursed without limit could
    // exhaust the stack first.
    for (int i = 0; i < 10000; ++i) deep += "<array>";
    EXPECT_FALSE(propertyListFromXML(deep));
}

TEST(PropertyListSerialization, AFailedWriteLeavesTheOldFileWhole) {
    const fs::path dir = fs::temp_directory_path() / ("plist-atomic-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "kept.plist";
    ASSERT_TRUE(writeXML(PropertyListValue("first"), path));
    // The parent folder does not exist, and the write fails instead of creating it.
    EXPECT_FALSE(writeXML(PropertyListValue("second"), dir / "missing" / "x.plist"));
    // A directory cannot be replaced by the rename: the write fails and nothing is left behind.
    fs::create_directories(dir / "taken.plist" / "inside");
    EXPECT_FALSE(writeXML(PropertyListValue("third"), dir / "taken.plist"));
    EXPECT_EQ(*readXML(path), PropertyListValue("first"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
    // Only kept.plist and the folder taken.plist may remain; a leftover temporary file would make
    // three.
    EXPECT_EQ(files, 2u);
    fs::remove_all(dir);
}

} // namespace
