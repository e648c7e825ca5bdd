/*
 * Checks how files are saved, read, looked up and removed below a private per-user folder, and how
 * that folder is found. Each test builds its own PrivateHome first, because the folder lookups
 * read the environment it sets up. Most then take a container folder and pass it with a relative
 * path to the save and retrieve calls. Results are checked on disk through modeOf and contentOf as
 * well as through the returned values.
 */
#include "platform/foundation/FilePersistence.hpp"
#include "support/PrivateHome.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The status starts zeroed, so a path that cannot be read gives mode 0, which matches none of the
// modes expected here.
unsigned modeOf(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    // The mask drops the file type bits: a folder's 040700 becomes 0700.
    return status.st_mode & 0777;
}

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(FilePersistence, FoldersFollowTheXDGVariablesAndArePrivate) {
    testkit::PrivateHome home;
    const auto container = platform::sharedContainerFolder("group.test");
    ASSERT_TRUE(container);
    EXPECT_EQ(*container, home.data() / "group.test");
    EXPECT_EQ(modeOf(home.data()), 0700u);
    EXPECT_EQ(modeOf(*container), 0700u);
    EXPECT_EQ(platform::applicationDataFolder(), home.data() / platform::runningProgramName());
    EXPECT_EQ(platform::applicationCacheFolder(), home.cache() / platform::runningProgramName());
    EXPECT_EQ(platform::xdgConfigHome(), home.config());

    // An unset variable falls back to the default below HOME, which is the root of the private
    // home.
    home.setVariable("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(platform::xdgDataHome(), home.root() / ".local/share");
    home.setVariable("XDG_CACHE_HOME", "relative/is/ignored");
    EXPECT_EQ(platform::xdgCacheHome(), home.root() / ".cache");
    // XDG_DATA_HOME is already unset, so without HOME no base is left to build a container path
    // from.
    home.setVariable("HOME", std::nullopt);
    EXPECT_FALSE(platform::sharedContainerFolder("group.test"));
    EXPECT_FALSE(platform::sharedContainerFolder("../escape"));
}

TEST(FilePersistence, SaveMakesFoldersAndReplacesTheFileAtomically) {
    testkit::PrivateHome home;
    const auto folder = *platform::sharedContainerFolder("g");
    ASSERT_TRUE(platform::saveFile("first", folder, "PresetBanks/a.json"));
    EXPECT_EQ(modeOf(folder / "PresetBanks"), 0700u);
    EXPECT_EQ(modeOf(folder / "PresetBanks/a.json"), 0600u);
    // Saving over an existing file must leave the new text alone, with no second entry beside it.
    ASSERT_TRUE(platform::saveFile("second", folder, "PresetBanks/a.json"));
    EXPECT_EQ(contentOf(folder / "PresetBanks/a.json"), "second");
    // Nothing staged is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "PresetBanks"), fs::directory_iterator()), 1);
    EXPECT_EQ(platform::retrieveFile(folder, "PresetBanks/a.json").value_or(""), "second");
    EXPECT_TRUE(platform::fileExists(folder, "PresetBanks"));
    EXPECT_FALSE(platform::fileExists(folder, "PresetBanks/b.json"));
}

TEST(FilePersistence, PathsThatLeaveTheFolderAreRefused) {
    testkit::PrivateHome home;
    const auto folder = *platform::sharedContainerFolder("g");
    const auto outside = home.root() / "outside";
    fs::create_directories(outside);
    // The link lies inside the folder by name but leads out of it, so comparing path text alone
    // would let link/x.json through.
    fs::create_symlink(outside, folder / "link");
    for (const char* path : {"../x.json", "a/../../x.json", "/tmp/x.json", "", "link/x.json"}) {
        EXPECT_FALSE(platform::saveFile("x", folder, path)) << path;
        EXPECT_FALSE(platform::retrieveFile(folder, path)) << path;
    }
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(home.root() / "x.json"));
}

TEST(FilePersistence, AFolderWhereTheFileBelongsIsAnErrorAndStays) {
    testkit::PrivateHome home;
    const auto folder = *platform::sharedContainerFolder("g");
    // The inner folder makes settings.json a non-empty folder, whose survival shows that nothing
    // was cleared to make room for the file.
    fs::create_directories(folder / "settings.json" / "inner");
    const auto saved = platform::saveFile("{}", folder, "settings.json");
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().localizedDescription().find("folder"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(folder / "settings.json" / "inner"));
    EXPECT_FALSE(platform::retrieveFile(folder, "settings.json"));
    EXPECT_FALSE(platform::removeFile(folder / "settings.json"));
    // Removing something that is not there also reports failure.
    EXPECT_FALSE(platform::removeFile(folder / "missing.json"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}
