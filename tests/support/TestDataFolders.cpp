// Every test program keeps its per-user files out of the real home: before any test runs,
// XDG_DATA_HOME, XDG_CACHE_HOME and XDG_CONFIG_HOME point into a folder of the process's
// own, removed when the program ends. Tests that need a home of their own still make a
// testkit::PrivateHome.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct TestDataFolders {
    TestDataFolders() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velora-test-home-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        root = pattern;
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    }
    ~TestDataFolders() {
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
};

const TestDataFolders folders;

}  // namespace
