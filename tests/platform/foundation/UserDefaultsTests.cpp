/*
 * Checks a preferences store kept in a JSON file: how values convert between types, when they are
 * written, and what happens with bad files, bad numbers and failed writes. Each test works inside
 * a PrivateHome, created before any path is asked for. Persistence is tested by opening a second
 * UserDefaults on the same file, which can know only what was written there. Log capture starts
 * before the step whose message is expected.
 */
#include "platform/foundation/UserDefaults.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/PrivateHome.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sys/stat.h>

namespace {

// Reads the file whole, line ends included; a file that can't be opened gives an empty string.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Looks for a part of the message, so the tests don't depend on its full wording.
bool anyMessageContains(const platform::CapturedLog& log, const std::string& part) {
    for (const auto& message : log.messages())
        if (message.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(UserDefaults, AbsentKeysReadFalseZeroAndNone) {
    testkit::PrivateHome home;
    UserDefaults defaults(home.config() / "program" / "user-defaults.json");
    EXPECT_FALSE(defaults.boolForKey("initialLinkFlag"));
    EXPECT_EQ(defaults.doubleForKey("initialLinkFlag"), 0.0);
    EXPECT_EQ(defaults.integerForKey("initialLinkFlag"), 0);
    EXPECT_FALSE(defaults.stringForKey("initialLinkFlag"));
    EXPECT_FALSE(std::filesystem::exists(defaults.file())) << "reading writes nothing";
}

TEST(UserDefaults, StoredValuesReadAsEachKind) {
    struct Case {
        const char* name;
        std::function<void(UserDefaults&)> store;
        bool asBool;
        double asDouble;
        std::int64_t asInteger;
        std::optional<std::string> asString;
    };
    // Numbers are true unless zero, while text is true for "YES" but not for "hello" or "-17".
    // Decimal text still reads as a number. Integers drop the fraction towards zero, so -2.75
    // gives -2, and 1e300 is held at the largest 64-bit value.
    const Case cases[] = {
        {"true", [](UserDefaults& d) { d.set(true, "k"); }, true, 1.0, 1, "true"},
        {"false", [](UserDefaults& d) { d.set(false, "k"); }, false, 0.0, 0, "false"},
        {"whole number", [](UserDefaults& d) { d.set(42, "k"); }, true, 42.0, 42, "42"},
        {"zero", [](UserDefaults& d) { d.set(std::int64_t{0}, "k"); }, false, 0.0, 0, "0"},
        {"fraction", [](UserDefaults& d) { d.set(-2.75, "k"); }, true, -2.75, -2, "-2.75"},
        {"huge", [](UserDefaults& d) { d.set(1e300, "k"); }, true, 1e300, std::numeric_limits<std::int64_t>::max(), "1e+300"},
        {"text", [](UserDefaults& d) { d.set("hello", "k"); }, false, 0.0, 0, "hello"},
        {"text YES", [](UserDefaults& d) { d.set("YES", "k"); }, true, 0.0, 0, "YES"},
        {"decimal text", [](UserDefaults& d) { d.set(std::string_view("-17"), "k"); }, false, -17.0, -17, "-17"},
        {"empty text", [](UserDefaults& d) { d.set("", "k"); }, false, 0.0, 0, ""},
    };
    testkit::PrivateHome home;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A file for each case keeps one stored value from being read by the next.
        const auto file = home.config() / "kinds" / (std::string(c.name) + ".json");
        {
            // The inner scope ends this instance before the file is read again.
            UserDefaults defaults(file);
            c.store(defaults);
            EXPECT_EQ(defaults.boolForKey("k"), c.asBool);
        }
        UserDefaults reread(file);
        EXPECT_EQ(reread.boolForKey("k"), c.asBool);
        EXPECT_DOUBLE_EQ(reread.doubleForKey("k"), c.asDouble);
        EXPECT_EQ(reread.integerForKey("k"), c.asInteger);
        EXPECT_EQ(reread.stringForKey("k"), c.asString);
    }
}

TEST(UserDefaults, EveryChangeReachesThePrivateFileAtOnce) {
    testkit::PrivateHome home;
    const auto file = home.config() / "fresh" / "user-defaults.json";
    UserDefaults defaults(file);
    defaults.set(true, "initialLinkFlag");
    defaults.set(120.5, "tempo");
    ASSERT_TRUE(std::filesystem::exists(file));
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask strips the file type bits, leaving the permissions: the file is for its owner
    // alone, and so is its folder.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // The first instance is still alive here, so the values can't have been written only by its
    // destructor.
    UserDefaults other(file);
    EXPECT_TRUE(other.boolForKey("initialLinkFlag"));
    EXPECT_EQ(other.doubleForKey("tempo"), 120.5);

    defaults.removeObjectForKey("initialLinkFlag");
    EXPECT_FALSE(UserDefaults(file).boolForKey("initialLinkFlag"));
    // Removing one key rewrites the file with the other values kept.
    EXPECT_EQ(UserDefaults(file).doubleForKey("tempo"), 120.5);
    EXPECT_TRUE(defaults.synchronize());
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path(), file) << "no temporary file stays behind";
}

TEST(UserDefaults, AFileThatIsNoObjectIsLoggedAndReadAsEmpty) {
    for (const char* text : {"[1, 2]", "{not json", "\"text\""}) {
        SCOPED_TRACE(text);
        testkit::PrivateHome home;
        const auto file = home.config() / "broken.json";
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // UserDefaults reads it.
        std::ofstream(file) << text;
        // Must come before the store, whose constructor reads the file and logs the problem.
        platform::CapturedLog log;
        UserDefaults defaults(file);
        EXPECT_TRUE(anyMessageContains(log, "not a JSON object"));
        EXPECT_FALSE(defaults.boolForKey("1"));
        EXPECT_EQ(fileText(file), text) << "reading leaves the file alone";
    }
}

TEST(UserDefaults, ANumberThatIsNotFiniteIsRefusedAndChangesNothing) {
    testkit::PrivateHome home;
    UserDefaults defaults(home.config() / "numbers.json");
    defaults.set(3.0, "tempo");
    platform::CapturedLog log;
    // JSON has no form for infinity or NaN. Refusing them leaves the earlier 3.0 in place, and a
    // new key is not created.
    defaults.set(std::numeric_limits<double>::infinity(), "tempo");
    defaults.set(std::numeric_limits<double>::quiet_NaN(), "other");
    EXPECT_EQ(defaults.doubleForKey("tempo"), 3.0);
    EXPECT_FALSE(defaults.stringForKey("other"));
    EXPECT_TRUE(anyMessageContains(log, "not finite"));
}

TEST(UserDefaults, AFailedWriteIsLoggedKeptAndWrittenBySynchronize) {
    testkit::PrivateHome home;
    const auto folder = home.config() / "blocked";
    std::filesystem::create_directories(home.config());
    // A plain file now sits at the folder's path, so the folder can't be created and each write
    // fails.
    std::ofstream(folder) << "a file where the folder should be";
    const auto file = folder / "user-defaults.json";
    UserDefaults defaults(file);
    platform::CapturedLog log;
    defaults.set(true, "initialLinkFlag");
    EXPECT_TRUE(anyMessageContains(log, "could not write"));
    EXPECT_TRUE(defaults.boolForKey("initialLinkFlag")) << "the value stays in memory";
    // synchronize tries the write again and reports the result, which is still a failure while the
    // path is blocked.
    EXPECT_FALSE(defaults.synchronize());

    std::filesystem::remove(folder);
    // With the obstacle gone, the value held in memory reaches the disk without being set again.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(UserDefaults(file).boolForKey("initialLinkFlag"));
}

TEST(UserDefaults, TheStandardFileLiesInTheProgramsConfigurationFolder) {
    testkit::PrivateHome home;
    const auto file = UserDefaults::standardFile();
    ASSERT_TRUE(file);
    // Two levels up, because the program has a folder of its own inside the configuration folder.
    EXPECT_EQ(file->parent_path().parent_path(), home.config());
    EXPECT_EQ(file->filename(), "user-defaults.json");
}
