/*
 * Checks how BuildSettings::load combines built-in values, a JSON file and an environment
 * variable. The tests run in a PrivateHome, where writeConfig puts the file at the path the loader
 * uses, and then load again after each change. Complaints about the file are read from captured
 * stdout.
 */
#include "platform/foundation/BuildSettings.hpp"
#include "support/PrivateHome.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

// Needs a live PrivateHome, which decides the path. The mode is set by chmod because the umask
// would affect the mode of a newly created file. Opening the stream truncates, so a second call
// replaces the text.
std::filesystem::path writeConfig(const testkit::PrivateHome& home, const std::string& text, mode_t mode) {
    const auto file = *BuildSettings::defaultConfigFile();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
    ::chmod(file.c_str(), mode);
    EXPECT_EQ(file, home.config() / "pixtorn" / "build-settings.json");
    return file;
}

}  // namespace

TEST(BuildSettings, BuiltInValuesHoldNoMailingListKey) {
    testkit::PrivateHome home;
    // Cleared so that a key in the environment of the test run cannot turn up in the result.
    home.setVariable("PIXTORN_MAILING_LIST_KEY", std::nullopt);
    const auto settings = BuildSettings::load();
    EXPECT_FALSE(settings.groupIdentifier.empty());
    EXPECT_EQ(settings.assetsBundleIdentifier, "Kestro_Assets");
    EXPECT_FALSE(settings.mailingListKey);
}

TEST(BuildSettings, TheFileOverridesKeyByKeyAndTheKeyOnlyWhenPrivate) {
    testkit::PrivateHome home;
    home.setVariable("PIXTORN_MAILING_LIST_KEY", std::nullopt);
    const std::string text =
        R"({"groupIdentifier":"group.other","makersPage":7,"mailingListIdentifier":"list-1","mailingListKey":"s3cret-key"})";
    writeConfig(home, text, 0600);
    testing::internal::CaptureStdout();
    auto settings = BuildSettings::load();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(settings.groupIdentifier, "group.other");
    EXPECT_EQ(settings.mailingListIdentifier, "list-1");
    // The number 7 is not taken as text: the field stays empty and the output names the key, while
    // its neighbours still apply.
    EXPECT_TRUE(settings.makersPage.empty());
    EXPECT_NE(out.find("\"makersPage\""), std::string::npos) << out;
    EXPECT_EQ(settings.mailingListKey, "s3cret-key");

    // Now group and others can read the file; that costs it the mailing list key but not the other
    // values.
    writeConfig(home, text, 0644);
    testing::internal::CaptureStdout();
    settings = BuildSettings::load();
    out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(settings.mailingListKey);
    EXPECT_EQ(settings.groupIdentifier, "group.other");
    EXPECT_NE(out.find("open to others"), std::string::npos) << out;
    // The complaint must not show the key it refuses.
    EXPECT_EQ(out.find("s3cret"), std::string::npos) << out;

    // The file is still at 0644 and its key refused, so the value can come from the variable
    // alone.
    home.setVariable("PIXTORN_MAILING_LIST_KEY", "from-env");
    EXPECT_EQ(BuildSettings::load().mailingListKey, "from-env");
}

TEST(BuildSettings, AFileThatIsNoObjectLeavesTheBuiltInValues) {
    testkit::PrivateHome home;
    // This is valid JSON, so it is the array at the top level that gets refused, not the syntax.
    writeConfig(home, "[1,2]", 0600);
    testing::internal::CaptureStdout();
    const auto settings = BuildSettings::load();
    const auto out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(settings.groupIdentifier, BuildSettings{}.groupIdentifier);
    EXPECT_NE(out.find("not a JSON object"), std::string::npos);
}
