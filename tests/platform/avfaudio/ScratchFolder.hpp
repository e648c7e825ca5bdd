#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

namespace avfaudiotest {

// A folder of the test's own below the temporary directory ("<prefix>-<process id>"),
// made at once and removed with all it holds at the end of the test.
struct ScratchFolder {
    explicit ScratchFolder(std::string_view prefix)
        : path(std::filesystem::temp_directory_path() / (std::string(prefix) + "-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path path;
};

} // namespace avfaudiotest
