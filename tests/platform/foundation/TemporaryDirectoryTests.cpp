/*
 * Checks that the process has one temporary folder of its own, closed to other users, which is
 * removed with its content at exit but survives the exit of a forked child. The ownership test is
 * tried on folders that differ from a good one in a single respect. Removal can only be seen from
 * outside, so the test binary runs itself again as a child and looks for the child's folder
 * afterwards.
 */
#include "platform/foundation/FileDirectories.hpp"

#include "support/CommandOutput.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The directory text ends in a slash, so parent_path only strips that: "/tmp/x/" becomes "/tmp/x".
// With the slash, filename() would be empty and lstat would follow a link.
fs::path ownFolder() { return fs::path(platform::temporaryDirectory()).parent_path(); }

} // namespace

TEST(TemporaryDirectory, IsAFreshFolderOfThisUserThatOnlyItCanEnter) {
    const std::string text = platform::temporaryDirectory();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '/');
    EXPECT_EQ(platform::temporaryDirectory(), text) << "one folder for the whole process";
    struct stat info{};
    ASSERT_EQ(::lstat(ownFolder().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask keeps the set-id and sticky bits too, so any of them would fail the comparison.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_NE(ownFolder().filename().string().find('-'), std::string::npos);
    EXPECT_TRUE(platform::isOwnTemporaryFolder(ownFolder()));
}

TEST(TemporaryDirectory, AFolderThatIsALinkSomeoneElsesOrOpenIsNotOwn) {
    const fs::path base = ownFolder() / "checks";
    fs::create_directory(base);
    const fs::path good = base / "good", open = base / "open", link = base / "link", file = base / "file",
                   foreign = base / "foreign";
    for (const auto& p : {good, open, foreign}) fs::create_directory(p);
    ::chmod(good.c_str(), 0700);
    ::chmod(open.c_str(), 0755);
    ::chmod(foreign.c_str(), 0700);
    // The link leads to a folder that passes, so being a link is the only reason to refuse it.
    fs::create_directory_symlink(good, link);
    std::ofstream(file) << "x";
    ::chmod(file.c_str(), 0700);
    // Giving a folder to another user takes root. Without that the foreign case is left out,
    // because the folder would still be this user's.
    const bool canGiveAway = ::geteuid() == 0 && ::chown(foreign.c_str(), 65534, 65534) == 0;
    struct Case {
        const char* name;
        fs::path path;
        bool own;
    };
    const Case cases[] = {{"a folder of mode 0700", good, true},    {"a folder others can enter", open, false},
                          {"a link to an own folder", link, false}, {"a file", file, false},
                          {"a missing folder", base / "none", false}};
    for (const Case& c : cases) EXPECT_EQ(platform::isOwnTemporaryFolder(c.path), c.own) << c.name;
    if (canGiveAway) {
        EXPECT_FALSE(platform::isOwnTemporaryFolder(foreign)) << "another user's folder";
    }
    fs::remove_all(base);
}

TEST(TemporaryDirectory, AForkedChildThatExitsLeavesItsParentsFolder) {
    // Asked for before the fork, so the folder exists already and the child inherits the parent's
    // state along with any exit handlers.
    const fs::path folder = ownFolder();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) std::exit(0); // runs the exit handlers
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST(TemporaryDirectory, AProcessRemovesItsFolderWithTheContentWhenItExits) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The variable lets the child test run instead of skipping itself, and the filter keeps the
    // child from running the other tests, this one included.
    const std::string out = testkit::commandOutput("VELORA_TEMPORARY_CHILD=1 '" + self +
                                                   "' --gtest_filter=TemporaryDirectoryChild.* 2>/dev/null");
    const auto start = out.find("folder=");
    ASSERT_NE(start, std::string::npos) << out;
    const std::string folder = out.substr(start + 7, out.find('\n', start) - start - 7);
    EXPECT_NE(fs::path(folder), ownFolder()) << "each process its own folder";
    // The child wrote into this folder before printing its path, so its absence now comes from the
    // child's exit.
    EXPECT_FALSE(fs::exists(folder)) << folder;
}

TEST(TemporaryDirectoryChild, WritesIntoItsFolder) {
    if (!std::getenv("VELORA_TEMPORARY_CHILD")) GTEST_SKIP() << "runs as the child of the exit test";
    const fs::path folder = ownFolder();
    // A file within an inner folder, so that removing the folder has to work through its content
    // and not just delete an empty directory.
    fs::create_directory(folder / "inner");
    std::ofstream(folder / "inner" / "take.caf") << "data";
    std::printf("folder=%s\n", folder.c_str());
    std::fflush(stdout);
}
