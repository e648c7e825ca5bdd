/*
 * Fills the process's temporary folder with a file, nested folders and a link to a sibling folder,
 * clears it, and checks that the contents are gone while the folder and the link's target remain.
 */
#include "app/Audio/ClearTmpDirectory.hpp"

#include "platform/foundation/FileDirectories.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(ClearTmpDirectory, EmptiesOnlyTheProcesssOwnFolderAndFollowsNoLink) {
    const fs::path own = fs::path(platform::temporaryDirectory()).parent_path();
    const fs::path outside = own.parent_path() / (own.filename().string() + "-outside");
    fs::create_directory(outside);
    std::ofstream(outside / "keep.txt") << "kept";
    std::ofstream(own / "a.wav") << "a";
    fs::create_directories(own / "sub" / "deeper");
    std::ofstream(own / "sub" / "deeper" / "b.caf") << "b";
    // A removal that went through this link would delete keep.txt, which lies outside the folder.
    fs::create_directory_symlink(outside, own / "link");

    ASSERT_TRUE(clearTmpDirectory().has_value());
    EXPECT_TRUE(fs::is_directory(own)) << "the folder itself stays";
    EXPECT_TRUE(fs::is_empty(own));
    EXPECT_TRUE(fs::exists(outside / "keep.txt")) << "a link's target is not the folder's";
    EXPECT_TRUE(clearTmpDirectory().has_value()) << "an empty folder clears too";
    fs::remove_all(outside);
}
